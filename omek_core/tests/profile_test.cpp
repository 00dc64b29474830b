/*
 * Runs planned_profile on small programs and checks the points, bands, total time and temperature
 * range it returns. The step builders make the steps, program() wraps them, and most tests hand
 * the result to expect_invariants for the rules common to all profiles before checking their own
 * numbers. Step durations are in minutes and rates in °C per minute, while the profile counts in
 * seconds, so a factor of 60 stands between input and expectation. Ramp and hold results are
 * mostly compared exactly, natural cooling times against decimals within kThreeDecimals.
 */
#include "omek_core/profile.hpp"

#include "omek_core/tests/step_builders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using omek_core::HoldStep;
using omek_core::PlannedProfile;
using omek_core::Program;
using omek_core::RampStep;
using omek_core::Step;
using omek_core::StepBand;
using omek_core::StepKind;
using omek_core::TempPoint;
using omek_core::profile::planned_profile;

namespace {

using namespace omek_test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The examples give times and temperatures to three decimals.
constexpr double kThreeDecimals = 0.0005;


Program program(std::vector<Step> steps) {
    Program p = Program::create("Profil");
    p.steps = std::move(steps);
    return p;
}

// The invariants every profile keeps, whatever the steps.
void expect_invariants(const PlannedProfile& profile, const Program& p, double start_c) {
    // ASSERT leaves only this helper, not the calling test, and guards front() against an empty
    // list.
    ASSERT_FALSE(profile.points.empty());
    EXPECT_EQ(profile.points.front().t_s, 0.0);
    // Not-a-number equals nothing, not even itself, so such a start cannot be compared.
    if (!std::isnan(start_c)) {
        EXPECT_EQ(profile.points.front().temp_c, start_c);
    }
    // Equal times are allowed: a step that takes no time still adds a point at the time of the one
    // before it.
    for (std::size_t i = 1; i < profile.points.size(); ++i) {
        EXPECT_LE(profile.points[i - 1].t_s, profile.points[i].t_s) << "point " << i;
    }
    ASSERT_EQ(profile.bands.size(), p.steps.size());
    for (std::size_t i = 0; i < profile.bands.size(); ++i) {
        const StepBand& band = profile.bands[i];
        EXPECT_EQ(band.step_index, i);
        EXPECT_EQ(band.kind, p.steps[i].kind());
        EXPECT_EQ(band.label, label(p.steps[i].kind()));
        if (i == 0) {
            EXPECT_EQ(band.start_s, 0.0);
            if (!std::isnan(start_c)) {
                EXPECT_EQ(band.start_c, start_c);
            }
        } else {
            EXPECT_EQ(band.start_s, profile.bands[i - 1].end_s);
            // After a step that ended at not-a-number only the times can be shown to join up.
            if (!std::isnan(band.start_c)) {
                EXPECT_EQ(band.start_c, profile.bands[i - 1].end_c);
            }
        }
    }
    EXPECT_EQ(profile.total_s, profile.bands.empty() ? 0.0 : profile.bands.back().end_s);
}

void expect_point(const TempPoint& point, double t_s, double temp_c) {
    EXPECT_NEAR(point.t_s, t_s, kThreeDecimals);
    EXPECT_NEAR(point.temp_c, temp_c, kThreeDecimals);
}

TEST(PlannedProfile, ProgramWithoutSteps) {
    const Program p = program({});
    const PlannedProfile profile = planned_profile(p, 35.0);
    EXPECT_EQ(profile.points, (std::vector<TempPoint>{{0.0, 35.0}}));
    EXPECT_TRUE(profile.bands.empty());
    EXPECT_EQ(profile.total_s, 0.0);
    EXPECT_EQ(profile.min_c, 35.0);
    EXPECT_EQ(profile.max_c, 35.0);
}

TEST(PlannedProfile, StartAndEndTakeNoTime) {
    const Program p = program({start(), end()});
    const PlannedProfile profile = planned_profile(p, 20.0);
    expect_invariants(profile, p, 20.0);
    EXPECT_EQ(profile.points, (std::vector<TempPoint>(3, TempPoint{0.0, 20.0})));
    EXPECT_EQ(profile.bands[0], (StepBand{"Start", 0, 0.0, 0.0, 20.0, 20.0, StepKind::Start}));
    EXPECT_EQ(profile.bands[1], (StepBand{"Ende", 1, 0.0, 0.0, 20.0, 20.0, StepKind::End}));
    EXPECT_EQ(profile.total_s, 0.0);
}

TEST(PlannedProfile, HeatHoldAndNaturalCooling) {
    // Heating 180 °C at 5 °C/min takes 36 minutes, up to 2160 s; the hold adds 1800 s and ends at
    // 3960 s.
    const Program p = program({start(), heat_at(200, 5), hold(30), cool(80), end()});
    const PlannedProfile profile = planned_profile(p, 20.0);
    expect_invariants(profile, p, 20.0);

    // One start point, one each for the start, heat, hold and end steps, and eight for natural
    // cooling.
    ASSERT_EQ(profile.points.size(), 13u);
    expect_point(profile.points[0], 0.0, 20.0);
    expect_point(profile.points[1], 0.0, 20.0);
    expect_point(profile.points[2], 2160.0, 200.0);
    expect_point(profile.points[3], 3960.0, 200.0);
    // These follow 20 + 180 * exp(-t / 300), with t counted from 3960 s. The curve meets 80 °C at
    // t = 300 * ln(180 / 60) = 329.584 s, which is cut into eight equal parts of 41.198 s; the
    // first gives 20 + 180 * exp(-0.1373) = 176.903 °C. Seven points are listed here, and the
    // eighth is the target.
    const double natural[7][2] = {{4001.198, 176.903}, {4042.396, 156.770}, {4083.594, 139.221},
                                  {4124.792, 123.923}, {4165.990, 110.588}, {4207.188, 98.964},
                                  {4248.386, 88.832}};
    for (int k = 0; k < 7; ++k) expect_point(profile.points[4 + k], natural[k][0], natural[k][1]);
    expect_point(profile.points[11], 4289.584, 80.0);
    // Exact, since the last point carries the target itself and not a value computed from the
    // curve.
    EXPECT_EQ(profile.points[11].temp_c, 80.0);
    expect_point(profile.points[12], 4289.584, 80.0);

    EXPECT_EQ(profile.bands[1].label, "Heizen");
    EXPECT_EQ(profile.bands[1].end_s, 2160.0);
    EXPECT_EQ(profile.bands[1].end_c, 200.0);
    EXPECT_EQ(profile.bands[2].label, "Halten");
    EXPECT_EQ(profile.bands[2].end_s, 3960.0);
    EXPECT_EQ(profile.bands[2].end_c, 200.0);
    EXPECT_EQ(profile.bands[3].label, "Abkühlen");
    EXPECT_NEAR(profile.bands[3].end_s, 4289.584, kThreeDecimals);
    EXPECT_EQ(profile.bands[3].end_c, 80.0);
    EXPECT_NEAR(profile.total_s, 4289.584, kThreeDecimals);
    EXPECT_EQ(profile.min_c, 20.0);
    EXPECT_EQ(profile.max_c, 200.0);
}

TEST(PlannedProfile, CoolingRampFasterThanNatureFollowsTheNaturalCurve) {
    const PlannedProfile natural =
        planned_profile(program({start(), heat_at(200, 5), hold(30), cool(80), end()}), 20.0);
    // 120 °C at 100 °C/min would take 72 s, less than the 329.584 s nature needs, so the slower
    // natural curve decides.
    const Program p = program({start(), heat_at(200, 5), hold(30), cool_at(80, 100), end()});
    const PlannedProfile fast = planned_profile(p, 20.0);
    expect_invariants(fast, p, 20.0);
    EXPECT_EQ(fast.points, natural.points);
    EXPECT_EQ(fast.total_s, natural.total_s);

    // Ten minutes of ramp time is more than nature's 329.6 s, so is a rate of 0.5 °C/min.
    const Program slow_by_duration =
        program({start(), heat_at(200, 5), hold(30), cool_in(80, 10), end()});
    EXPECT_EQ(planned_profile(slow_by_duration, 20.0).total_s, 3960.0 + 600.0);
    const Program fast_by_duration =
        program({start(), heat_at(200, 5), hold(30), cool_in(80, 1), end()});
    EXPECT_EQ(planned_profile(fast_by_duration, 20.0).points, natural.points);
}

TEST(PlannedProfile, CoolingRampSlowerThanNatureTakesItsRampTime) {
    const Program p = program({start(), heat_at(200, 5), hold(30), cool_at(80, 0.5), end()});
    const PlannedProfile profile = planned_profile(p, 20.0);
    expect_invariants(profile, p, 20.0);
    // A ramp slower than nature is a straight line and adds one point instead of eight: 120 °C at
    // 0.5 °C/min is 240 minutes, and 3960 + 14400 = 18360 s.
    ASSERT_EQ(profile.points.size(), 6u);
    EXPECT_EQ(profile.points[4], (TempPoint{18360.0, 80.0}));
    EXPECT_EQ(profile.total_s, 18360.0);
}

TEST(PlannedProfile, HeatingRampAlreadyAboveTargetTakesNoTime) {
    const Program p = program({start(), heat_at(100, 5), hold(10), end()});
    const PlannedProfile profile = planned_profile(p, 150.0);
    expect_invariants(profile, p, 150.0);
    // The band stays at 150 °C and does not drop to the target of 100 °C; the hold after it then
    // keeps 150 °C.
    EXPECT_EQ(profile.bands[1], (StepBand{"Heizen", 1, 0.0, 0.0, 150.0, 150.0, StepKind::Heat}));
    EXPECT_EQ(profile.bands[2].start_c, 150.0);
    EXPECT_EQ(profile.bands[2].end_s, 600.0);
}

// All cases heat by 200 °C, from 20 to 220. At the default 10 °C/min that takes 20 minutes, at the
// lower limit of 0.01 it takes 20000 minutes = 1,200,000 s, and at the upper limit of 6000 it
// takes 2 s. A step without a usable time still ends at its target, as a jump in the curve.
TEST(PlannedProfile, HeatingRampTimes) {
    const struct {
        const char* name;
        Step step;
        double end_s;
    } cases[] = {
        {"duration of 60 minutes", heat_in(220, 60), 3600.0},
        {"neither rate nor duration: 10 °C per minute", heat(220), 1200.0},
        {"rate of 5 °C per minute", heat_at(220, 5), 2400.0},
        {"negative rate counts by its absolute value", heat_at(220, -5), 2400.0},
        {"tiny rate clamped to 0.01", heat_at(220, 0.0001), 1'200'000.0},
        {"huge rate clamped to 6000", heat_at(220, 1e9), 2.0},
        {"negative duration counts as 0", heat_in(220, -5), 0.0},
        {"not-a-number duration counts as 0", heat_in(220, kNaN), 0.0},
        {"not-a-number rate gives no time", heat_at(220, kNaN), 0.0},
        {"rate wins over duration",
         Step::heat(RampStep{.target_c = 220, .rate_c_per_min = 5, .duration_min = 1}), 2400.0},
    };
    for (const auto& c : cases) {
        const Program p = program({start(), c.step, end()});
        const PlannedProfile profile = planned_profile(p, 20.0);
        expect_invariants(profile, p, 20.0);
        EXPECT_EQ(profile.bands[1].end_s, c.end_s) << c.name;
        EXPECT_EQ(profile.bands[1].end_c, 220.0) << c.name;
        EXPECT_EQ(profile.points.back().temp_c, 220.0) << c.name;
    }
}

// Negative and not-a-number durations count as zero, so the time cannot run backwards.
TEST(PlannedProfile, HoldTimes) {
    const struct {
        double minutes;
        double end_s;
    } cases[] = {{30.0, 1800.0}, {0.5, 30.0}, {0.0, 0.0}, {-10.0, 0.0}, {kNaN, 0.0}};
    for (const auto& c : cases) {
        const Program p = program({start(), hold(c.minutes), end()});
        const PlannedProfile profile = planned_profile(p, 20.0);
        expect_invariants(profile, p, 20.0);
        EXPECT_EQ(profile.bands[1].end_s, c.end_s) << c.minutes;
        EXPECT_EQ(profile.bands[1].end_c, 20.0) << c.minutes;
    }
}

TEST(PlannedProfile, NaturalCoolingBelowTheFloorStopsAt2005ButEndsAtTheTarget) {
    const Program p = program({start(), cool(15), end()});
    const PlannedProfile profile = planned_profile(p, 200.0);
    expect_invariants(profile, p, 200.0);
    ASSERT_EQ(profile.points.size(), 11u);  // start point, start step, eight cooling, end
    EXPECT_GT(profile.points[8].temp_c, 20.05);
    // The curve tends to 20 °C and cannot reach 15 °C, so its time is taken at 20.05 °C: 300 *
    // ln(180 / 0.05) = 2456.607 s. The last point then carries the target of 15 °C instead of
    // 20.05 °C.
    expect_point(profile.points[9], 2456.607, 15.0);
    EXPECT_EQ(profile.points[9].temp_c, 15.0);
    EXPECT_NEAR(profile.total_s, 2456.607, kThreeDecimals);
    EXPECT_EQ(profile.min_c, 15.0);
    EXPECT_EQ(profile.max_c, 200.0);
}

TEST(PlannedProfile, CoolingRampAlreadyAtOrBelowTargetTakesNoTime) {
    // Targets equal to or above the start, with and without a ramp: a cooling step does not raise
    // the temperature or spend its ramp time.
    for (const Step& step : {cool(20), cool(30), cool_at(30, 5), cool_in(25, 30)}) {
        const Program p = program({start(), step, end()});
        const PlannedProfile profile = planned_profile(p, 20.0);
        expect_invariants(profile, p, 20.0);
        EXPECT_EQ(profile.bands[1],
                  (StepBand{"Abkühlen", 1, 0.0, 0.0, 20.0, 20.0, StepKind::Cool}));
        EXPECT_EQ(profile.points.size(), 4u);
    }
}

TEST(PlannedProfile, CoolingBelowTwentyDegrees) {
    // Without a ramp nature gives no time from 20 °C, so the band ends at 20 °C.
    const Program natural = program({start(), cool(10), end()});
    const PlannedProfile profile = planned_profile(natural, 20.0);
    expect_invariants(profile, natural, 20.0);
    EXPECT_EQ(profile.bands[1], (StepBand{"Abkühlen", 1, 0.0, 0.0, 20.0, 20.0, StepKind::Cool}));

    // With a ramp its own time holds: 10 °C at 5 °C per minute is 120 s.
    const Program ramped = program({start(), cool_at(10, 5), end()});
    const PlannedProfile by_rate = planned_profile(ramped, 20.0);
    expect_invariants(by_rate, ramped, 20.0);
    EXPECT_EQ(by_rate.bands[1], (StepBand{"Abkühlen", 1, 0.0, 120.0, 20.0, 10.0, StepKind::Cool}));
    EXPECT_EQ(by_rate.min_c, 10.0);
}

TEST(PlannedProfile, CoolingWithoutRampFromJustAboveTheFloorTakesNoTime) {
    // 20.04 °C lies below the natural floor: no natural time and no ramp time.
    const Program p = program({start(), cool(10), end()});
    const PlannedProfile profile = planned_profile(p, 20.04);
    expect_invariants(profile, p, 20.04);
    EXPECT_EQ(profile.bands[1].end_s, 0.0);
    // A cooling step without time ends where it began, whereas a heating step without time that
    // starts below its target ends at the target.
    EXPECT_EQ(profile.bands[1].end_c, 20.04);
}

TEST(PlannedProfile, NotANumberTemperaturesAreLeftOutOfTheRange) {
    // A cooling target of not-a-number: nature runs down to the 20.05 °C floor and the last
    // point carries the target.
    const Program p = program({start(), cool(kNaN), heat_at(300, 10), end()});
    const PlannedProfile profile = planned_profile(p, 200.0);
    expect_invariants(profile, p, 200.0);
    EXPECT_TRUE(std::isnan(profile.bands[1].end_c));
    // points[9] holds the not-a-number target and is passed over, which leaves the point before it
    // as the lowest.
    EXPECT_EQ(profile.min_c, profile.points[8].temp_c);  // lowest natural point
    EXPECT_EQ(profile.max_c, 300.0);

    // The unusable start point drops out as well, and the heating target of 100 °C alone sets both
    // limits.
    const PlannedProfile from_nan = planned_profile(program({start(), heat(100), end()}), kNaN);
    EXPECT_EQ(from_nan.min_c, 100.0);
    EXPECT_EQ(from_nan.max_c, 100.0);
}

}  // namespace
