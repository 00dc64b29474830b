#pragma once

#include "omek_core/program.hpp"

// Short builders for the steps that the firing-core tests put into programs. Every field
// that a builder does not name keeps the payload's default (unit minutes, no confirmation).
namespace omek_test {

inline omek_core::Step start() { return omek_core::Step::default_for(omek_core::StepKind::Start); }
inline omek_core::Step end() { return omek_core::Step::default_for(omek_core::StepKind::End); }

inline omek_core::Step hold(double minutes) {
    return omek_core::Step::hold(omek_core::HoldStep{.duration_min = minutes});
}

// A heating ramp with neither rate nor duration (10 °C per minute).
inline omek_core::Step heat(double target_c) {
    return omek_core::Step::heat(omek_core::RampStep{.target_c = target_c});
}
inline omek_core::Step heat_at(double target_c, double rate) {
    return omek_core::Step::heat(
        omek_core::RampStep{.target_c = target_c, .rate_c_per_min = rate});
}
inline omek_core::Step heat_in(double target_c, double minutes) {
    return omek_core::Step::heat(
        omek_core::RampStep{.target_c = target_c, .duration_min = minutes});
}

// A cooling ramp with neither rate nor duration (natural cooling).
inline omek_core::Step cool(double target_c) {
    return omek_core::Step::cool(omek_core::RampStep{.target_c = target_c});
}
inline omek_core::Step cool_at(double target_c, double rate) {
    return omek_core::Step::cool(
        omek_core::RampStep{.target_c = target_c, .rate_c_per_min = rate});
}
inline omek_core::Step cool_in(double target_c, double minutes) {
    return omek_core::Step::cool(
        omek_core::RampStep{.target_c = target_c, .duration_min = minutes});
}

}  // namespace omek_test
