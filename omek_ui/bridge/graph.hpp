#pragma once

#include "omek_core/profile.hpp"
#include "omek_core/runner.hpp"

#include <optional>
#include <string>
#include <vector>

namespace omek_ui::bridge {
class WindowPort;
}

// The temperature graph of the run page and of the editor's profile preview, prepared for
// the GraphData global: both curves as path commands in a view box of 1000 × 400 units
// (y grows downward), the step bands and the ticks of both axes as fractions of the plot.
namespace omek_ui::bridge::graph {

// The scaling of both axes, computed once per graph and shared by all its parts.
struct Frame {
    double y_lo = 0.0;    // °C at the bottom of the plot
    double y_hi = 0.0;    // °C at the top
    double span_c = 1.0;  // y_hi − y_lo when that is above 1, else 1
    double total_s = 1.0; // length of the time axis in seconds, never below 1

    // The height fraction from the top of temperature `temp_c`: 0.96 at y_lo, 0.04 at y_hi,
    // clamped between them; not-a-number for a temperature that is not a number.
    double position(double temp_c) const;

    // The frame of a graph of `profile` with the `measured` points at run time `now_s`:
    // the profile's range widened to every measured temperature, then by 8 % of its width
    // on both sides (5 °C when it is narrower than 1 °C); the planned duration, or the run
    // time when that is longer.
    static Frame of(const omek_core::PlannedProfile& profile,
                    const std::vector<omek_core::TempPoint>& measured, std::optional<double> now_s);
};

// Fills GraphData from a planned profile, the measured points and the present run time
// (none for the editor's preview, which then has no cursor). Every property is written,
// in the order bands, temp_ticks, time_ticks, planned_path, measured_path, time_label,
// cursor; lists equal to the ones shown change nothing on the screen. A plan whose total
// is not finite (a hold of 1e308 minutes) has no time axis to draw on: cleared as for no
// plan at all.
void push(WindowPort& window, const omek_core::PlannedProfile& profile,
          const std::vector<omek_core::TempPoint>& measured, std::optional<double> now_s);

// The run page's graph: push() with the snapshot's plan, measured history and elapsed time;
// without a plan the graph is emptied (no paths, bands or ticks, label "Zeit", no cursor).
void push_run(WindowPort& window, const omek_core::RunnerSnapshot& snapshot);

// Empties the graph: no paths, bands or ticks, the label "Zeit" and no cursor.
void clear(WindowPort& window);

// Round values for about `count` ticks between a and b (either order): a step of 1, 2, 5
// or 10 times a power of ten, values from the first multiple of the step at or above the
// lower bound up to the upper bound. When no multiple fits, the lower bound alone and the
// upper one when the two differ by more than 1e-9. At most 64 values, and the values stop
// where adding the step no longer changes them; a bound or step that is not finite gives
// no value.
std::vector<double> nice_ticks(unsigned count, double a, double b);

// "M x y" for the first point and " L x y" for each further one, x = 1000 × the time
// fraction (clamped to 0 .. 1) and y = 400 × Frame::position, each with two decimals;
// empty for no points.
std::string path_commands(const std::vector<omek_core::TempPoint>& points, const Frame& frame);

}  // namespace omek_ui::bridge::graph
