#pragma once

#include <concepts>

namespace omek_ui::bridge {

// `value` limited to low .. high as two comparisons limit it: a value that is not a number
// stays not a number (as Rust's clamp keeps it), where std::clamp leaves it undefined.
template <std::floating_point Number>
constexpr Number clamp_keeping_nan(Number value, Number low, Number high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

}  // namespace omek_ui::bridge
