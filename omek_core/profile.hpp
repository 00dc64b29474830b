#pragma once

#include "omek_core/program.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace omek_core {

// One point of a temperature curve: the planned one, and the runner's measured history.
struct TempPoint {
    double t_s;     // seconds since the start of the run
    double temp_c;  // °C

    friend bool operator==(const TempPoint&, const TempPoint&) = default;
};

// Where in time and temperature one step of a program lies.
struct StepBand {
    std::string label;       // label(kind): "Start", "Heizen", "Halten", "Abkühlen", "Ende"
    std::size_t step_index;  // 0-based position of the step in the program
    double start_s;          // seconds since the start where the step begins
    double end_s;            // where it ends; equal to start_s when it takes no planned time
    double start_c;          // planned °C at the step's beginning
    double end_c;            // planned °C at the step's end
    StepKind kind;

    friend bool operator==(const StepBand&, const StepBand&) = default;
};

// The planned temperature curve of a program. Times never decrease from one point to the
// next; each band begins where the previous one ends; the first band begins at
// (0, start temperature); total_s is the last band's end_s.
struct PlannedProfile {
    std::vector<TempPoint> points;  // in time order; the first is (0, start temperature)
    std::vector<StepBand> bands;    // one per step, in step order
    double total_s = 0.0;           // planned duration; 0 for a program without steps
    double min_c = 0.0;             // lowest temp_c among the points, not-a-number ignored
    double max_c = 0.0;             // highest temp_c among the points, not-a-number ignored

    friend bool operator==(const PlannedProfile&, const PlannedProfile&) = default;
};

}  // namespace omek_core

namespace omek_core::profile {

// The curve that `program` is expected to follow from `start_c` (°C). Every list of steps
// gives a profile, valid or not; never fails, no side effects.
//   start, end:   no time.
//   heating ramp: no time when already at or above the target; else to the target in
//                 |difference| / rate (the rate's absolute value clamped to 0.01 .. 6000),
//                 or in the duration (negative or not-a-number counts as 0), or at
//                 10 °C per minute without either.
//   hold:         the hold time (negative or not-a-number counts as 0) at the temperature.
//   cooling ramp: no time when already at or below the target; else the ramp's time when
//                 natural cooling toward 20 °C (20 + (c - 20) × e^(-0.2 × minutes)) can keep
//                 up with it, else the natural curve down to the target (but not below
//                 20.05 °C) as seven intermediate points and a last point at the target.
// A rate wins over a duration when a ramp has both.
PlannedProfile planned_profile(const Program& program, double start_c);

}  // namespace omek_core::profile
