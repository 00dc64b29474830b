/*
 * Computes the planned temperature curve of a program, with one band per step. ProfileBuilder
 * takes the steps in order, and each step starts from the time and temperature that the one before
 * left in t_ and c_. Heating and holding add one point at their end, while cooling may add several
 * to follow the natural curve. finish then adds the total time and the temperature range and gives
 * the result away, so it has to be the last call.
 */
#include "omek_core/profile.hpp"

#include <cmath>
#include <optional>

namespace omek_core::profile {
namespace {

// The working state of the computation: the curve and bands so far, and the current time
// and temperature.
class ProfileBuilder {
public:
    // The first point makes sure that finish has a front() to read, even for a program without
    // steps.
    explicit ProfileBuilder(double start_c) : c_(start_c) { add_point(); }

    void add_step(std::size_t index, const Step& step) {
        const double t0 = t_;
        const double c0 = c_;
        switch (step.kind()) {
            case StepKind::Start:
            case StepKind::End:
                add_point();
                break;
            case StepKind::Heat:
                heat(*step.as_ramp());
                break;
            case StepKind::Hold:
                // fmax: a not-a-number hold time counts as 0.
                t_ = t_ + std::fmax(60.0 * step.as_hold()->duration_min, 0.0);
                add_point();
                break;
            case StepKind::Cool:
                cool(*step.as_ramp());
                break;
        }
        profile_.bands.push_back(StepBand{.label = std::string(label(step.kind())),
                                          .step_index = index,
                                          .start_s = t0,
                                          .end_s = t_,
                                          .start_c = c0,
                                          .end_c = c_,
                                          .kind = step.kind()});
    }

    PlannedProfile finish() && {
        profile_.total_s = t_;
        // fmin/fmax skip a not-a-number temperature; the first point always takes part.
        profile_.min_c = profile_.points.front().temp_c;
        profile_.max_c = profile_.points.front().temp_c;
        for (const TempPoint& point : profile_.points) {
            profile_.min_c = std::fmin(profile_.min_c, point.temp_c);
            profile_.max_c = std::fmax(profile_.max_c, point.temp_c);
        }
        return std::move(profile_);
    }

private:
    void add_point() { add_point(t_, c_); }
    void add_point(double t_s, double temp_c) { profile_.points.push_back({t_s, temp_c}); }

    // The rate's absolute value clamped to 0.01 .. 6000 °C per minute.
    static double clamped_rate(double rate_c_per_min) {
        return Ramp::rate(rate_c_per_min).rate_c_per_min(0.0);
    }

    void heat(const RampStep& ramp) {
        const double difference = ramp.target_c - c_;
        if (difference <= 0.0) {  // already at or above the target
            add_point();
            return;
        }
        double minutes = 0.0;
        // A rate goes before a duration, and 10 °C per minute applies when neither is given: from
        // 20 to 200 °C that is 18 minutes.
        if (ramp.rate_c_per_min) {
            minutes = std::fabs(difference) / clamped_rate(*ramp.rate_c_per_min);
        } else if (ramp.duration_min) {
            minutes = std::fmax(*ramp.duration_min, 0.0);
        } else {
            minutes = std::fabs(difference) / 10.0;
        }
        t_ = t_ + std::fmax(60.0 * minutes, 0.0);
        c_ = ramp.target_c;
        add_point();
    }

    void cool(const RampStep& ramp) {
        if (c_ - ramp.target_c <= 0.0) {  // already at or below the target
            add_point();
            return;
        }
        // The natural curve approaches 20 °C and never reaches it; it is followed down to
        // 20.05 °C at most.
        const double floor_c = ramp.target_c > 20.05 ? ramp.target_c : 20.05;
        double natural_s = 0.0;
        if (floor_c < c_ && c_ - 20.0 > 0.0) {
            // Solves the curve 20 + (c_ - 20) * exp(-0.2 * minutes) for the time at which it
            // reaches floor_c: from 1020 to 120 °C the ratio is 0.1, which gives about 11.5
            // minutes or 691 s.
            const double ratio = (floor_c - 20.0) / (c_ - 20.0);
            if (ratio > 0.0 && ratio < 1.0) natural_s = std::log(ratio) / -0.2 * 60.0;
        }

        std::optional<double> ramp_s;
        if (ramp.rate_c_per_min) {
            ramp_s = std::fabs(c_ - ramp.target_c) / clamped_rate(*ramp.rate_c_per_min) * 60.0;
        } else if (ramp.duration_min) {
            ramp_s = std::fmax(*ramp.duration_min, 0.0) * 60.0;
        }

        // The slower of the two wins: from 1020 to 120 °C, 50 °C per minute needs 1080 s and is
        // kept, while 100 °C per minute would need 540 s, less than the 691 s of the natural
        // curve, so the curve is used.
        if (ramp_s && natural_s <= *ramp_s) {  // nature can follow the ramp
            t_ = t_ + std::fmax(*ramp_s, 0.0);
            c_ = ramp.target_c;
            add_point();
            return;
        }
        // Without a ramp, a start at or below 20.05 °C does not cool further, so time and
        // temperature stay and the target is not taken over.
        if (natural_s <= 0.0) {
            add_point();
            return;
        }
        // t_ and c_ must keep the step's start values during the loop, as each point is computed
        // from them; they move on only afterwards.
        for (int k = 1; k <= 7; ++k) {
            const double elapsed_s = natural_s * k / 8.0;
            add_point(t_ + elapsed_s, 20.0 + (c_ - 20.0) * std::exp(-0.2 * elapsed_s / 60.0));
        }
        // The last point takes the target itself, so a target below 20.05 °C counts as reached
        // when the curve gets to 20.05 °C.
        add_point(t_ + natural_s, ramp.target_c);
        t_ = t_ + natural_s;
        c_ = ramp.target_c;
    }

    PlannedProfile profile_;
    double t_ = 0.0;
    double c_;
};

}  // namespace

PlannedProfile planned_profile(const Program& program, double start_c) {
    ProfileBuilder builder(start_c);
    for (std::size_t index = 0; index < program.steps.size(); ++index) {
        builder.add_step(index, program.steps[index]);
    }
    return std::move(builder).finish();
}

}  // namespace omek_core::profile
