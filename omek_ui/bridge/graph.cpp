/*
 * Turns a planned profile and the measured temperatures into the paths, bands and ticks of the
 * GraphData global. push computes one Frame and scales curves, bands, ticks and cursor with it, so
 * all of them line up on the same two axes. The lists are built first and then moved into the
 * global. A run without a plan, or a plan without a finite length, goes to clear, which writes the
 * same properties as push, so nothing of an earlier graph stays behind. No state is kept here
 * between calls.
 */
#include "omek_ui/bridge/graph.hpp"

#include "omek_base/text.hpp"
#include "omek_core/format.hpp"
#include "omek_core/program.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/bridge/numbers.hpp"
#include "omek_ui/bridge/view_text.hpp"

#include <cmath>
#include <cstddef>
#include <string_view>

namespace omek_ui::bridge::graph {
namespace {

// The plot keeps 16 of its 400 units free above and below the curves.
constexpr double kPlotBottom = 384.0;
// 400 units less 16 at the top and 16 at the bottom. Together with kPlotBottom it fixes the range
// of Frame::position: 384 / 400 = 0.96 down to 16 / 400 = 0.04. Change the two constants together.
constexpr double kPlotHeight = 368.0;
constexpr double kViewHeight = 400.0;
constexpr double kViewWidth = 1000.0;

// Wanted counts, not exact ones. nice_ticks divides by the count minus one, so neither may be
// below 2.
constexpr unsigned kTempTickCount = 4;
constexpr unsigned kTimeTickCount = 5;
// From two minutes on the time axis counts in minutes.
constexpr double kMinutesFromS = 120.0;
// A value list can never need more: the wanted counts are 4 and 5.
constexpr std::size_t kMaxTicks = 64;

void append_point(std::string& out, double x, double y) {
    out += omek_base::fixed_decimal_text(x, 2);
    out += ' ';
    out += omek_base::fixed_decimal_text(y, 2);
}

QString path_text(const std::vector<omek_core::TempPoint>& points, const Frame& frame) {
    const std::string text = path_commands(points, frame);
    // The commands are plain ASCII (M, L, digits, point, sign and blank), so reading them as
    // Latin-1 loses nothing.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

double Frame::position(double temp_c) const {
    // With y_lo 5.6 and span_c 208.8, 20 °C gives f = 14.4 / 208.8 = 0.069 and the position (384 -
    // 25.38) / 400 = 0.897.
    const double f = clamp_keeping_nan((temp_c - y_lo) / span_c, 0.0, 1.0);
    return (kPlotBottom - kPlotHeight * f) / kViewHeight;
}

Frame Frame::of(const omek_core::PlannedProfile& profile,
                const std::vector<omek_core::TempPoint>& measured, std::optional<double> now_s) {
    // Starts from the plan's range, so without measured points the axis is that of the plan alone.
    double lo = profile.min_c;
    double hi = profile.max_c;
    for (const omek_core::TempPoint& point : measured) {
        // fmin and fmax pass over a temperature that is not a number.
        lo = std::fmin(lo, point.temp_c);
        hi = std::fmax(hi, point.temp_c);
    }
    // A range of 20 to 200 °C gets a margin of 14.4, so the axis runs from 5.6 to 214.4. A flat 20
    // °C plan gets 5 and runs from 15 to 25, which keeps its line in the middle.
    const double margin = std::fabs(hi - lo) < 1.0 ? 5.0 : (hi - lo) * 0.08;
    Frame frame;
    frame.y_lo = lo - margin;
    frame.y_hi = hi + margin;
    const double span_c = frame.y_hi - frame.y_lo;
    // Both comparisons are also false for a value that is not a number, so span_c and total_s fall
    // back to 1 and remain usable as divisors.
    frame.span_c = span_c > 1.0 ? span_c : 1.0;
    frame.total_s = profile.total_s > 1.0 ? profile.total_s : 1.0;
    // The time axis grows with a run that lasts longer than planned.
    if (now_s && *now_s >= frame.total_s) frame.total_s = *now_s;
    return frame;
}

void push(WindowPort& window, const omek_core::PlannedProfile& profile,
          const std::vector<omek_core::TempPoint>& measured, std::optional<double> now_s) {
    if (!std::isfinite(profile.total_s)) {
        clear(window);
        return;
    }
    const Frame frame = Frame::of(profile, measured, now_s);
    const double total_s = frame.total_s;

    std::vector<GraphBand> bands;
    bands.reserve(profile.bands.size());
    for (const omek_core::StepBand& band : profile.bands) {
        // The negated comparison also drops a band whose start or end is not a number.
        if (!(band.start_s < band.end_s)) continue;  // steps that take no time
        // Fractions of the frame's time axis, not of the plan: when a plan of 3600 s has been
        // running for 4000 s, a band from 1800 to 3600 s gets x 0.45 and width 0.45, and the space
        // to its right stays free.
        const double x = clamp_keeping_nan(band.start_s / total_s, 0.0, 1.0);
        const double end = clamp_keeping_nan(band.end_s / total_s, 0.0, 1.0);
        bands.push_back(GraphBand{.kind = qt_text(omek_core::key(band.kind)),
                                  .width = static_cast<float>(end - x),
                                  .x = static_cast<float>(x)});
    }

    std::vector<GraphTick> temp_ticks;
    for (const double value : nice_ticks(kTempTickCount, frame.y_lo, frame.y_hi)) {
        temp_ticks.push_back(GraphTick{.label = qt_text(omek_core::format::number(value)),
                                       .pos = static_cast<float>(frame.position(value))});
    }

    // Decided by the frame's length, so a run that outlasts a short plan changes from seconds to
    // minutes on reaching 120 s. The tick labels and the axis title must use this same flag.
    const bool minutes = total_s >= kMinutesFromS;
    std::vector<GraphTick> time_ticks;
    // The tick values are chosen in seconds; in minutes only their labels are converted.
    for (const double value : nice_ticks(kTimeTickCount, 0.0, total_s)) {
        const double shown = minutes ? value / 60.0 : value;
        time_ticks.push_back(
            GraphTick{.label = qt_text(omek_core::format::number(shown)),
                      .pos = static_cast<float>(clamp_keeping_nan(value / total_s, 0.0, 1.0))});
    }

    GraphData& graph = window.globals().graph_data;
    graph.set_bands(std::move(bands));
    graph.set_temp_ticks(std::move(temp_ticks));
    graph.set_time_ticks(std::move(time_ticks));
    graph.set_planned_path(path_text(profile.points, frame));
    graph.set_measured_path(path_text(measured, frame));
    graph.set_time_label(minutes ? QStringLiteral("Zeit (min)") : QStringLiteral("Zeit (s)"));
    // A cursor lies within 0 to 1, so -1 can stand for no cursor.
    graph.set_cursor(now_s ? static_cast<float>(clamp_keeping_nan(*now_s / total_s, 0.0, 1.0))
                           : -1.0f);
}

void push_run(WindowPort& window, const omek_core::RunnerSnapshot& snapshot) {
    if (snapshot.planned) {
        push(window, *snapshot.planned, snapshot.ist, snapshot.elapsed_s);
        return;
    }
    clear(window);
}

void clear(WindowPort& window) {
    GraphData& graph = window.globals().graph_data;
    graph.set_planned_path(QString());
    graph.set_measured_path(QString());
    graph.set_bands({});
    graph.set_temp_ticks({});
    graph.set_time_ticks({});
    graph.set_time_label(QStringLiteral("Zeit"));
    graph.set_cursor(-1.0f);
}

// Example for 4 ticks from 5.6 to 214.4: raw is 208.8 / 3 = 69.6, magnitude 10 and ratio 6.96, so
// the step is 50. The first multiple at or above 5.6 is 50, and the values are 50, 100, 150 and
// 200.
std::vector<double> nice_ticks(unsigned count, double a, double b) {
    const double lo = std::fmin(a, b);
    const double hi = std::fmax(a, b);
    const double span = hi - lo;
    // The lower limit of 1e-9 keeps the logarithm below finite when both bounds are equal.
    const double raw = std::fmax(span, 1e-9) / (static_cast<double>(count) - 1.0);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double ratio = raw / magnitude;
    double step = 10.0 * magnitude;
    if (ratio <= 1.5) {
        step = magnitude;
    } else if (ratio <= 3.0) {
        step = 2.0 * magnitude;
    } else if (ratio <= 7.0) {
        step = 5.0 * magnitude;
    }
    std::vector<double> ticks;
    // Tests a and b themselves, because fmin and fmax would hide a single bound that is not a
    // number.
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(step) || !(step > 0.0)) {
        return ticks;
    }
    const double first = step * std::ceil(lo / step);
    // Repeated addition gathers rounding errors: 0.1 added three times ends slightly above 0.3.
    // The small allowance keeps such a last value.
    const double limit = hi + step * 1e-9;
    if (first > limit) {
        ticks.push_back(lo);
        if (std::fabs(span) > 1e-9) ticks.push_back(hi);
        return ticks;
    }
    // Far from zero a tiny step may no longer change the value: the values stop there
    // instead of repeating forever.
    for (double value = first; value <= limit && ticks.size() < kMaxTicks; value += step) {
        if (!ticks.empty() && !(value > ticks.back())) break;
        ticks.push_back(value);
    }
    return ticks;
}

std::string path_commands(const std::vector<omek_core::TempPoint>& points, const Frame& frame) {
    std::string out;
    if (points.empty()) return out;
    // "L 1000.00 384.00 " is at most 17 characters for points inside the frame.
    out.reserve(points.size() * 18);
    bool first = true;
    for (const omek_core::TempPoint& point : points) {
        // On an axis of 3600 s reaching from 5.6 to 214.4 °C, a first point at 1800 s and 20 °C
        // becomes "M 500.00 358.62".
        const double x = clamp_keeping_nan(point.t_s / frame.total_s, 0.0, 1.0) * kViewWidth;
        const double y = frame.position(point.temp_c) * kViewHeight;
        out += first ? "M " : " L ";
        append_point(out, x, y);
        first = false;
    }
    return out;
}

}  // namespace omek_ui::bridge::graph
