/*
 * Exercises validate_program and the two text forms of ValidationError with GoogleTest. Step
 * builders make the steps, program() wraps them under a name, and fault() turns the validator's
 * result into an optional error that a table row can compare. One table fixes which fault wins
 * when a program has several; a second builds errors directly and compares their German texts. The
 * remaining tests cover a NaN target, an unchanged input, validator and message working together,
 * and the debug form with its stream operator.
 */
#include "omek_core/validation.hpp"

#include "omek_core/tests/step_builders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using omek_core::HoldStep;
using omek_core::MarkerStep;
using omek_core::Program;
using omek_core::RampStep;
using omek_core::Step;
using omek_core::StepKind;
using omek_core::ValidationError;
using omek_core::validation::validate_program;

namespace {

using namespace omek_test;

// Used in the table as a duration and a rate, whose errors carry just the index and so still
// compare equal. A NaN target needs its own test, because ImplausibleTemp stores the value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinity passes a plain "> 0" comparison, so its rows prove that the validator also demands a
// finite value.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sets rate and duration together, the combination that yields AmbiguousRamp. With (80, 0, 60) the
// rate is bad as well, which shows that ambiguity is reported before the rate is looked at; with
// (2000, 5, 60) the target is refused first.
Step cool_both(double target_c, double rate, double minutes) {
    return Step::cool(RampStep{.target_c = target_c, .rate_c_per_min = rate,
                               .duration_min = minutes});
}

// The assignment replaces whatever steps create() supplied, so the list in a row is the complete
// program and the expected indices count from its first entry. The blank-name rows also need
// create() to leave such a name blank.
Program program(std::string name, std::vector<Step> steps) {
    Program p = Program::create(std::move(name));
    p.steps = std::move(steps);
    return p;
}

// The error of validating, or nullopt when the program is valid.
std::optional<ValidationError> fault(const Program& p) {
    // The result converts to true on success, and error() may be read just in the other case,
    // hence the early return.
    const auto result = validate_program(p);
    if (result) return std::nullopt;
    return result.error();
}

// Rows with two faults pin the order. In {start, hold 10, heat_at(200, 0), hold 0, end} the rate
// at position 2 is reported and the hold at position 3 is never reached. Other rows sit on the
// limits: 1400 passes and 1400.5 fails, the smallest positive hold passes and -0.0 fails, since
// -0.0 > 0.0 is false.
TEST(Validation, ReportsTheFirstFaultInCheckOrder) {
    using E = ValidationError;
    const struct {
        // Printed when the row fails, as the compared values alone would not tell which row it
        // was.
        const char* name;
        Program program;
        // nullopt expects a valid program. Two optionals are equal if both are empty or both hold
        // equal errors, so a right reason with a wrong index still fails the row.
        std::optional<ValidationError> error;
    } cases[] = {
        {"blank name, whatever the steps", program("   ", {start(), heat(5000), end()}),
         E::EmptyName{}},
        {"blank name and no steps", program("", {}), E::EmptyName{}},
        {"name of white space only", program("\t\u00A0\u3000", {start(), end()}),
         E::EmptyName{}},
        {"no steps", program("Glasur", {}), E::MissingStartOrEnd{}},
        {"start alone", program("Glasur", {start()}), E::MissingStartOrEnd{}},
        {"end before start", program("Glasur", {end(), start()}), E::FirstMustBeStart{}},
        {"start then hold", program("Glasur", {start(), hold(10)}), E::LastMustBeEnd{}},
        {"start and end", program("Glasur", {start(), end()}), std::nullopt},
        {"interior start", program("Glasur", {start(), start(), end()}), std::nullopt},
        {"interior end", program("Glasur", {start(), end(), end()}), std::nullopt},
        {"target too hot", program("Glasur", {start(), heat(1500), end()}),
         E::ImplausibleTemp{1, 1500.0}},
        {"target of exactly -20", program("Glasur", {start(), heat(-20), end()}), std::nullopt},
        {"target of exactly 1400", program("Glasur", {start(), heat(1400), end()}),
         std::nullopt},
        {"target of 1400.5", program("Glasur", {start(), heat(1400.5), end()}),
         E::ImplausibleTemp{1, 1400.5}},
        {"target of -20.5", program("Glasur", {start(), heat(-20.5), end()}),
         E::ImplausibleTemp{1, -20.5}},
        {"temperature before ambiguity",
         program("Glasur", {start(), cool_both(2000, 5, 60), end()}),
         E::ImplausibleTemp{1, 2000.0}},
        {"ambiguity before the rate", program("Glasur", {start(), cool_both(80, 0, 60), end()}),
         E::AmbiguousRamp{1}},
        {"hold of 0 minutes", program("Glasur", {start(), heat(100), hold(0), end()}),
         E::InvalidHoldDuration{2}},
        {"hold of 0.001 minutes", program("Glasur", {start(), hold(0.001), end()}),
         std::nullopt},
        {"hold of the smallest positive value",
         program("Glasur", {start(), hold(std::numeric_limits<double>::denorm_min()), end()}),
         std::nullopt},
        {"hold of -0", program("Glasur", {start(), hold(-0.0), end()}),
         E::InvalidHoldDuration{1}},
        {"hold of infinity", program("Glasur", {start(), hold(kInf), end()}),
         E::InvalidHoldDuration{1}},
        {"hold of NaN", program("Glasur", {start(), hold(kNaN), end()}),
         E::InvalidHoldDuration{1}},
        {"negative ramp duration", program("Glasur", {start(), cool_in(80, -5), end()}),
         E::InvalidRampDuration{1}},
        {"zero ramp duration", program("Glasur", {start(), cool_in(80, 0), end()}),
         E::InvalidRampDuration{1}},
        {"infinite ramp duration", program("Glasur", {start(), cool_in(80, kInf), end()}),
         E::InvalidRampDuration{1}},
        {"ramp duration of 1 minute", program("Glasur", {start(), cool_in(80, 1), end()}),
         std::nullopt},
        {"NaN rate", program("Glasur", {start(), heat_at(200, kNaN), end()}),
         E::InvalidRampRate{1}},
        {"zero rate", program("Glasur", {start(), heat_at(200, 0), end()}),
         E::InvalidRampRate{1}},
        {"negative rate", program("Glasur", {start(), heat_at(200, -5), end()}),
         E::InvalidRampRate{1}},
        {"infinite rate", program("Glasur", {start(), heat_at(200, kInf), end()}),
         E::InvalidRampRate{1}},
        {"ramp with neither rate nor duration", program("Glasur", {start(), heat(200), end()}),
         std::nullopt},
        {"two faults: the lower position wins",
         program("Glasur", {start(), hold(10), heat_at(200, 0), hold(0), end()}),
         E::InvalidRampRate{2}},
        {"the default steps", program("Glasur", {start(), Step::default_for(StepKind::Heat),
                                                 Step::default_for(StepKind::Hold),
                                                 Step::default_for(StepKind::Cool), end()}),
         std::nullopt},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure.
    for (const auto& c : cases) {
        EXPECT_EQ(fault(c.program), c.error) << c.name;
    }
}

// Places the bad target behind a valid hold, so the index must be 2: start is 0, the hold is 1,
// the ramp is 2.
TEST(Validation, NotANumberTargetIsImplausible) {
    // NaN is not equal to itself, so the field is checked on its own.
    const auto got = fault(program("Glasur", {start(), hold(5), heat(kNaN), end()}));
    // ASSERT ends the test here when there is no error; the lines below dereference the optional.
    ASSERT_TRUE(got.has_value());
    // get_if gives a null pointer for another reason, which the next assertion catches before temp
    // is used.
    const auto* temp = std::get_if<ValidationError::ImplausibleTemp>(&got->variant());
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->index, 2u);
    EXPECT_TRUE(std::isnan(temp->temp_c));
    EXPECT_EQ(got->message(), "Schritt 2: Temperatur NaN °C ist nicht plausibel");
}

// The zero rate makes validation fail, so the comparison covers a program that was refused, not
// one that passed.
TEST(Validation, ChangesNothing) {
    const Program p = program("Glasur", {start(), heat_at(200, 0), end()});
    // Must be taken before the call, or there would be nothing to compare the program with
    // afterwards.
    const Program copy = p;
    (void)validate_program(p);
    EXPECT_EQ(p, copy);
}

// Builds the errors without a program, so values can be chosen for their formatting: a two-digit
// position, a negative fraction, 1e20 written out without exponent, NaN and both infinities.
TEST(ValidationError, Texts) {
    using E = ValidationError;
    const struct {
        ValidationError error;
        const char* text;
    } cases[] = {
        {E::MissingStartOrEnd{},
         "Programm muss mindestens einen Start- und einen Ende-Schritt haben"},
        {E::FirstMustBeStart{}, "Erster Schritt muss vom Typ Start sein"},
        {E::LastMustBeEnd{}, "Letzter Schritt muss vom Typ Ende sein"},
        {E::EmptyName{}, "Programmname darf nicht leer sein"},
        {E::ImplausibleTemp{1, 1500.0}, "Schritt 1: Temperatur 1500 °C ist nicht plausibel"},
        {E::ImplausibleTemp{3, -25.5}, "Schritt 3: Temperatur -25.5 °C ist nicht plausibel"},
        {E::ImplausibleTemp{12, 1400.5}, "Schritt 12: Temperatur 1400.5 °C ist nicht plausibel"},
        {E::ImplausibleTemp{1, 1e20},
         "Schritt 1: Temperatur 100000000000000000000 °C ist nicht plausibel"},
        {E::ImplausibleTemp{1, kNaN}, "Schritt 1: Temperatur NaN °C ist nicht plausibel"},
        {E::ImplausibleTemp{1, kInf}, "Schritt 1: Temperatur inf °C ist nicht plausibel"},
        {E::ImplausibleTemp{1, -kInf}, "Schritt 1: Temperatur -inf °C ist nicht plausibel"},
        {E::InvalidHoldDuration{2}, "Schritt 2: Haltedauer muss größer als 0 sein"},
        {E::InvalidRampRate{4}, "Schritt 4: Rate muss größer als 0 sein"},
        {E::InvalidRampDuration{5}, "Schritt 5: Rampendauer muss größer als 0 sein"},
        {E::AmbiguousRamp{1}, "Schritt 1: entweder Rate oder Dauer angeben, nicht beides"},
    };
    for (const auto& c : cases) {
        // message() returns a std::string, so comparing it with the const char* compares
        // characters, not pointers.
        EXPECT_EQ(c.error.message(), c.text);
    }
}

// Joins the two halves: the position and temperature found by the validator must arrive in the
// text.
TEST(ValidationError, MessagesOfValidationMatchTheExamples) {
    // The arrow needs an error to be present; 1500 lies above the limit of 1400, at position 1.
    EXPECT_EQ(fault(program("Glasur", {start(), heat(1500), end()}))->message(),
              "Schritt 1: Temperatur 1500 °C ist nicht plausibel");
    // heat(100) is a valid ramp without rate or duration, so validation goes on to the hold at
    // position 2.
    EXPECT_EQ(fault(program("Glasur", {start(), heat(100), hold(0), end()}))->message(),
              "Schritt 2: Haltedauer muss größer als 0 sein");
}

TEST(ValidationError, DebugFormNamesVariantAndFields) {
    using E = ValidationError;
    // The reason structs have no text methods, so they are wrapped in ValidationError explicitly
    // before the call.
    EXPECT_EQ(ValidationError(E::ImplausibleTemp{1, 1500.0}).debug_string(),
              "ImplausibleTemp { index: 1, temp_c: 1500 }");
    EXPECT_EQ(ValidationError(E::AmbiguousRamp{3}).debug_string(), "AmbiguousRamp { index: 3 }");
    EXPECT_EQ(ValidationError(E::EmptyName{}).debug_string(), "EmptyName");
    // Covers operator<<, which has to give the same form as debug_string().
    std::ostringstream out;
    out << ValidationError(E::InvalidHoldDuration{2});
    EXPECT_EQ(out.str(), "InvalidHoldDuration { index: 2 }");
}

}  // namespace
