/*
 * Decides whether a program's name, step order and step values are acceptable, and turns a refusal
 * into text. validate_program checks the program as a whole first, then walks the steps and passes
 * ramps to check_ramp; the first failed check returns at once with a reason wrapped in
 * std::unexpected. message() and debug_string() later visit that reason with one lambda per
 * alternative, sharing the index formatting. Nothing is kept between calls.
 */
#include "omek_core/validation.hpp"

#include "omek_base/text.hpp"

#include <charconv>
#include <cmath>
#include <ostream>

namespace omek_core {
namespace {

// to_chars ignores the locale, so large positions get no digit grouping.
std::string index_text(std::size_t index) {
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so the conversion fits and
    // its error code needs no check.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, index);
    // to_chars writes no terminating zero; the end pointer it returns bounds the text.
    return std::string(buffer, result.ptr);
}

// Prints the position as stored, counted from 0: index 1, the second step, gives "Schritt 1: ".
std::string step_prefix(std::size_t index) { return "Schritt " + index_text(index) + ": "; }

// Every positive finite value counts, also the smallest; zero of either sign, negative
// values, infinities and not-a-number do not.
bool positive_finite(double value) { return std::isfinite(value) && value > 0.0; }

// Both limits are inclusive: -20 and 1400 pass, -20.5 and 1400.5 do not. NaN and the infinities
// are refused.
bool plausible_target(double temp_c) {
    return std::isfinite(temp_c) && temp_c >= -20.0 && temp_c <= 1400.0;
}

// Inherits from the given lambdas and merges their call operators into one overload set, from
// which std::visit picks by the reason's type. A reason added to the variant without a matching
// lambda stops the build.
template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
// Clang before 17 (used for the fuzz build) does not deduce an aggregate's arguments.
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

std::string ValidationError::message() const {
    // std::visit needs the same return type from all handlers. Those returning a bare literal
    // therefore spell out std::string; otherwise they would yield const char*.
    return std::visit(
        Overloaded{
            [](const MissingStartOrEnd&) -> std::string {
                return "Programm muss mindestens einen Start- und einen Ende-Schritt haben";
            },
            [](const FirstMustBeStart&) -> std::string {
                return "Erster Schritt muss vom Typ Start sein";
            },
            [](const LastMustBeEnd&) -> std::string {
                return "Letzter Schritt muss vom Typ Ende sein";
            },
            [](const EmptyName&) -> std::string { return "Programmname darf nicht leer sein"; },
            [](const ImplausibleTemp& e) {
                return step_prefix(e.index) + "Temperatur " +
                       omek_base::shortest_decimal_text(e.temp_c) + " °C ist nicht plausibel";
            },
            [](const InvalidHoldDuration& e) {
                return step_prefix(e.index) + "Haltedauer muss größer als 0 sein";
            },
            [](const InvalidRampRate& e) {
                return step_prefix(e.index) + "Rate muss größer als 0 sein";
            },
            [](const InvalidRampDuration& e) {
                return step_prefix(e.index) + "Rampendauer muss größer als 0 sein";
            },
            [](const AmbiguousRamp& e) {
                return step_prefix(e.index) + "entweder Rate oder Dauer angeben, nicht beides";
            },
        },
        variant_);
}

std::string ValidationError::debug_string() const {
    // Shared by the reasons whose sole field is the index, for example "AmbiguousRamp { index: 3
    // }". The handlers that call it need the [&] capture.
    const auto with_index = [](const char* name, std::size_t index) {
        return std::string(name) + " { index: " + index_text(index) + " }";
    };
    return std::visit(
        Overloaded{
            [](const MissingStartOrEnd&) -> std::string { return "MissingStartOrEnd"; },
            [](const FirstMustBeStart&) -> std::string { return "FirstMustBeStart"; },
            [](const LastMustBeEnd&) -> std::string { return "LastMustBeEnd"; },
            [](const EmptyName&) -> std::string { return "EmptyName"; },
            [](const ImplausibleTemp& e) {
                return "ImplausibleTemp { index: " + index_text(e.index) +
                       ", temp_c: " + omek_base::shortest_decimal_text(e.temp_c) + " }";
            },
            [&](const InvalidHoldDuration& e) { return with_index("InvalidHoldDuration", e.index); },
            [&](const InvalidRampRate& e) { return with_index("InvalidRampRate", e.index); },
            [&](const InvalidRampDuration& e) { return with_index("InvalidRampDuration", e.index); },
            [&](const AmbiguousRamp& e) { return with_index("AmbiguousRamp", e.index); },
        },
        variant_);
}

// GoogleTest also prints values through this operator, so a failed comparison shows the reason and
// its fields.
std::ostream& operator<<(std::ostream& out, const ValidationError& error) {
    return out << error.debug_string();
}

}  // namespace omek_core

namespace omek_core::validation {
namespace {

// The order decides which fault is seen: a target of 2000 with both rate and duration is
// ImplausibleTemp, and a rate of 0 beside a duration is AmbiguousRamp.
std::expected<void, ValidationError> check_ramp(std::size_t index, const RampStep& ramp) {
    if (!plausible_target(ramp.target_c)) {
        return std::unexpected(ValidationError::ImplausibleTemp{index, ramp.target_c});
    }
    if (ramp.rate_c_per_min && ramp.duration_min) {
        return std::unexpected(ValidationError::AmbiguousRamp{index});
    }
    // At most one of the two is set from here on, so the order of these branches does not matter.
    if (ramp.rate_c_per_min) {
        if (!positive_finite(*ramp.rate_c_per_min)) {
            return std::unexpected(ValidationError::InvalidRampRate{index});
        }
    } else if (ramp.duration_min) {
        if (!positive_finite(*ramp.duration_min)) {
            return std::unexpected(ValidationError::InvalidRampDuration{index});
        }
    }
    // Reached with a valid rate, a valid duration or neither; an empty std::expected<void, ...>
    // means success.
    return {};
}

}  // namespace

std::expected<void, ValidationError> validate_program(const Program& program) {
    if (omek_base::is_blank(program.name)) return std::unexpected(ValidationError::EmptyName{});
    const std::vector<Step>& steps = program.steps;
    // Has to come before front() and back(), which are undefined on an empty vector. It also
    // refuses a lone step, which would be first and last at once.
    if (steps.size() < 2) return std::unexpected(ValidationError::MissingStartOrEnd{});
    if (steps.front().kind() != StepKind::Start) {
        return std::unexpected(ValidationError::FirstMustBeStart{});
    }
    if (steps.back().kind() != StepKind::End) {
        return std::unexpected(ValidationError::LastMustBeEnd{});
    }
    // Runs in ascending order, so of several faulty steps the lowest position is reported. Steps
    // that are neither hold nor ramp pass without a check.
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const Step& step = steps[index];
        if (const HoldStep* hold = step.as_hold()) {
            if (!positive_finite(hold->duration_min)) {
                return std::unexpected(ValidationError::InvalidHoldDuration{index});
            }
        } else if (const RampStep* ramp = step.as_ramp()) {
            // Hands the error on unchanged; check_ramp has already put the index into it.
            if (auto checked = check_ramp(index, *ramp); !checked) return checked;
        }
    }
    return {};
}

}  // namespace omek_core::validation
