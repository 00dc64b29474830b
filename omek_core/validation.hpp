#pragma once

#include "omek_core/program.hpp"

#include <cstddef>
#include <expected>
#include <iosfwd>
#include <type_traits>
#include <string>
#include <variant>

namespace omek_core {

// Why a program may not be stored or run. A plain value; one variant per reason, with the
// 0-based position of the faulty step where there is one.
class ValidationError {
public:
    struct MissingStartOrEnd {
        friend bool operator==(const MissingStartOrEnd&, const MissingStartOrEnd&) = default;
    };
    struct FirstMustBeStart {
        friend bool operator==(const FirstMustBeStart&, const FirstMustBeStart&) = default;
    };
    struct LastMustBeEnd {
        friend bool operator==(const LastMustBeEnd&, const LastMustBeEnd&) = default;
    };
    struct EmptyName {
        friend bool operator==(const EmptyName&, const EmptyName&) = default;
    };
    struct ImplausibleTemp {
        std::size_t index;
        double temp_c;  // the refused target temperature, °C
        friend bool operator==(const ImplausibleTemp&, const ImplausibleTemp&) = default;
    };
    struct InvalidHoldDuration {
        std::size_t index;
        friend bool operator==(const InvalidHoldDuration&, const InvalidHoldDuration&) = default;
    };
    struct InvalidRampRate {
        std::size_t index;
        friend bool operator==(const InvalidRampRate&, const InvalidRampRate&) = default;
    };
    struct InvalidRampDuration {
        std::size_t index;
        friend bool operator==(const InvalidRampDuration&, const InvalidRampDuration&) = default;
    };
    struct AmbiguousRamp {
        std::size_t index;
        friend bool operator==(const AmbiguousRamp&, const AmbiguousRamp&) = default;
    };

    using Variant = std::variant<MissingStartOrEnd, FirstMustBeStart, LastMustBeEnd, EmptyName,
                                 ImplausibleTemp, InvalidHoldDuration, InvalidRampRate,
                                 InvalidRampDuration, AmbiguousRamp>;

    template <typename Reason>
        requires std::is_constructible_v<Variant, Reason>
    ValidationError(Reason reason) : variant_(reason) {}  // NOLINT: implicit by design

    const Variant& variant() const { return variant_; }

    // The German display text, for example
    // "Schritt 1: Temperatur 1500 °C ist nicht plausibel". Positions are written as plain
    // decimal numbers; the temperature as its shortest decimal text without exponent
    // (1500, -25.5, 1400.5, NaN, inf, -inf).
    std::string message() const;

    // The debug form: the variant's name and its fields by name,
    // for example "ImplausibleTemp { index: 1, temp_c: 1500 }".
    std::string debug_string() const;

    friend bool operator==(const ValidationError&, const ValidationError&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ValidationError& error);

private:
    Variant variant_;
};

}  // namespace omek_core

namespace omek_core::validation {

// Decides whether `program` may be stored or run; reports the first fault in this order:
// a name that is blank after trimming white space (EmptyName); fewer than two steps
// (MissingStartOrEnd); a first step that is not a start step (FirstMustBeStart); a last
// step that is not an end step (LastMustBeEnd); then each step from position 0 on:
//   start and end steps: always accepted, also in the interior;
//   holds: duration_min finite and greater than 0, else InvalidHoldDuration;
//   ramps: target_c finite and within -20 .. 1400 °C, else ImplausibleTemp; not both a
//          rate and a duration, else AmbiguousRamp; a rate finite and greater than 0, else
//          InvalidRampRate; a duration (without rate) finite and greater than 0, else
//          InvalidRampDuration; a ramp with neither is valid.
// Changes nothing and has no other effect.
std::expected<void, ValidationError> validate_program(const Program& program);

}  // namespace omek_core::validation
