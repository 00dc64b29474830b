/*
 * Builds the display texts for temperatures, rates, durations and elapsed times. Rates and
 * durations are first converted to the wanted unit; like temperatures they then pass through
 * number for the rounding and get their unit text. clock works apart from these, on whole seconds
 * in integer arithmetic.
 */
#include "omek_core/format.hpp"

#include "omek_base/text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace omek_core::format {
namespace {

// A 64-bit value has at most 20 digits, so the buffer is large enough and the error code needs no
// check.
std::string unsigned_text(std::uint64_t value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string two_digits(std::uint64_t value) {
    std::string out = unsigned_text(value);
    if (out.size() < 2) out.insert(0, 1, '0');
    return out;
}

// The non-negative whole seconds of `seconds`, without the undefined behaviour of a
// float-to-integer conversion out of range: huge and infinite times saturate.
std::uint64_t whole_seconds(double seconds) {
    const double rounded = std::round(seconds > 0.0 ? seconds : 0.0);  // NaN fails `> 0`
    // 2^64 is exact as a double while the largest 64-bit integer is not, so the limit is compared
    // in this form.
    constexpr double kTwoTo64 = 18446744073709551616.0;
    if (rounded >= kTwoTo64) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(rounded);
}

}  // namespace

std::string number(double value) {
    if (!std::isfinite(value)) return "\u2014";
    const double rounded = std::round(value);
    // 199.96 is 0.04 away from 200 and gives "200", while 199.9 is 0.1 away and keeps its digit;
    // without this branch the first would read "200.0".
    if (std::fabs(value - rounded) < 0.05) {
        // -0.04 rounds to negative zero; a minus sign before a zero would only confuse.
        return omek_base::shortest_decimal_text(rounded == 0.0 ? 0.0 : rounded);
    }
    return omek_base::fixed_decimal_text(value, 1);
}

std::string temperature(double value_c) { return number(value_c) + " °C"; }

std::string rate(TimeUnit unit, double rate_c_per_min) {
    switch (unit) {
        case TimeUnit::Seconds:
            return number(rate_c_per_min * (1.0 / 60.0)) + " °C/s";
        case TimeUnit::Minutes:
            return number(rate_c_per_min) + " °C/min";
        case TimeUnit::Hours:
            return number(rate_c_per_min * 60.0) + " °C/h";
    }
    return number(rate_c_per_min) + " °C/min";
}

std::string duration(TimeUnit unit, double duration_min) {
    switch (unit) {
        case TimeUnit::Seconds:
            return number(duration_min / (1.0 / 60.0)) + " s";
        case TimeUnit::Minutes:
            return number(duration_min) + " min";
        case TimeUnit::Hours:
            return number(duration_min / 60.0) + " h";
    }
    return number(duration_min) + " min";
}

std::string clock(double seconds) {
    const std::uint64_t s = whole_seconds(seconds);
    // The rounding is done before the split, so 3599.6 s becomes 3600 and shows "1:00:00" instead
    // of "59:60"; 3661 s gives "1:01:01".
    if (s < 3600) return unsigned_text(s / 60) + ":" + two_digits(s % 60);
    return unsigned_text(s / 3600) + ":" + two_digits(s % 3600 / 60) + ":" + two_digits(s % 60);
}

}  // namespace omek_core::format
