#include "omek_ui/bridge/editor.hpp"

#include "omek_core/program.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using omek_core::HoldStep;
using omek_core::MarkerStep;
using omek_core::Program;
using omek_core::RampStep;
using omek_core::Step;
using omek_core::StepBand;
using omek_core::StepKind;
using omek_core::TimeUnit;
using omek_ui::bridge::EditorState;
using omek_ui::bridge::StepField;
namespace editor = omek_ui::bridge::editor;

constexpr double kInf = std::numeric_limits<double>::infinity();

Step heat_at(double target_c, double rate, TimeUnit unit = TimeUnit::Minutes) {
    return Step::heat(RampStep{.target_c = target_c, .rate_c_per_min = rate, .time_unit = unit});
}
Step heat_in(double target_c, double minutes, TimeUnit unit = TimeUnit::Minutes) {
    return Step::heat(RampStep{.target_c = target_c, .duration_min = minutes, .time_unit = unit});
}
Step cool_to(double target_c) { return Step::cool(RampStep{.target_c = target_c}); }
Step hold_for(double minutes, TimeUnit unit = TimeUnit::Minutes) {
    return Step::hold(HoldStep{.duration_min = minutes, .time_unit = unit});
}

// --- number syntax -------------------------------------------------------------------

TEST(ParseNumber, ReadsTheFieldGrammar) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"12,5", 12.5},
        {"+3", 3.0},
        {"-0,5", -0.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"1E-2", 0.01},
        {"2e+3", 2000.0},
        {"0", 0.0},
        {"007", 7.0},
        {" 42\t", 42.0},
        {"\u00a012,5\u00a0", 12.5},  // no-break spaces around the number
        {"\u2003" "7" "\u3000", 7.0},  // em space and ideographic space
        {"1e-999", 0.0},               // too small: zero
        {"1e999", kInf},               // too large: infinite
        {"-1e999", -kInf},
        {"1e99999999999999999999999", kInf},
        {"0.000000001e315", 1e306},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"1.000,5", std::nullopt},
        {"1 000", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"nan", std::nullopt},
        {"infinity", std::nullopt},
        {"0x10", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {".", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"1e2.5", std::nullopt},
        {"\u2212" "5", std::nullopt},  // the typographic minus is not a sign
    };
    for (const Case& c : cases) {
        const auto value = editor::parse_number(c.text);
        ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.text;
        if (value) {
            EXPECT_EQ(*value, *c.expected) << c.text;
        }
    }
}

TEST(ParseNumber, OverflowAndUnderflowKeepTheirClassWhateverTheExponentSign) {
    // 1 followed by 400 zeros, scaled down by 10: still far too large.
    const std::string huge = "1" + std::string(400, '0') + "e-10";
    EXPECT_EQ(editor::parse_number(huge), kInf);
    // 0.000…1 with 400 zeros, scaled up by 10: still far too small.
    const std::string tiny = "0." + std::string(400, '0') + "1e10";
    const auto value = editor::parse_number(tiny);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 0.0);
    const auto negative_tiny = editor::parse_number("-1e-999");
    ASSERT_TRUE(negative_tiny.has_value());
    EXPECT_EQ(*negative_tiny, 0.0);
    EXPECT_TRUE(std::signbit(*negative_tiny));
}

TEST(StepFieldFromKey, KnowsTheFourFieldsExactly) {
    using omek_ui::bridge::step_field_from_key;
    EXPECT_EQ(step_field_from_key("target"), StepField::Target);
    EXPECT_EQ(step_field_from_key("rate"), StepField::Rate);
    EXPECT_EQ(step_field_from_key("duration"), StepField::Duration);
    EXPECT_EQ(step_field_from_key("hold"), StepField::Hold);
    EXPECT_EQ(step_field_from_key("Target"), std::nullopt);
    EXPECT_EQ(step_field_from_key("note"), std::nullopt);
    EXPECT_EQ(step_field_from_key(""), std::nullopt);
}

// --- writing a field -----------------------------------------------------------------

TEST(WriteField, StoresPerMinuteWithinTheLimits) {
    struct Case {
        const char* name;
        Step step;
        StepField field;
        TimeUnit unit;
        double value;
        Step expected;
    };
    const Case cases[] = {
        {"target above the limit", heat_at(200, 5), StepField::Target, TimeUnit::Minutes, 1403,
         heat_at(1400, 5)},
        {"target below the limit", cool_to(-18), StepField::Target, TimeUnit::Minutes, -23,
         cool_to(-20)},
        {"rate 0 in minutes", heat_in(200, 30), StepField::Rate, TimeUnit::Minutes, 0,
         heat_at(200, 0.01)},
        {"rate 0 in seconds", heat_in(200, 30, TimeUnit::Seconds), StepField::Rate,
         TimeUnit::Seconds, 0, heat_at(200, 0.01, TimeUnit::Seconds)},
        {"rate 0 in hours", heat_at(200, 5, TimeUnit::Hours), StepField::Rate, TimeUnit::Hours, 0,
         heat_at(200, 0.01, TimeUnit::Hours)},
        {"rate 310 °C/h", heat_at(200, 5, TimeUnit::Hours), StepField::Rate, TimeUnit::Hours, 310,
         heat_at(200, 310.0 / 60.0, TimeUnit::Hours)},
        {"rate 0.1 °C/s", heat_at(200, 5, TimeUnit::Seconds), StepField::Rate, TimeUnit::Seconds,
         0.1, heat_at(200, 0.1 / (1.0 / 60.0), TimeUnit::Seconds)},
        {"duration 0 in seconds", heat_at(200, 5, TimeUnit::Seconds), StepField::Duration,
         TimeUnit::Seconds, 0, heat_in(200, 1.0 / 60.0, TimeUnit::Seconds)},
        {"duration 0 in minutes", heat_at(200, 5), StepField::Duration, TimeUnit::Minutes, 0,
         heat_in(200, 1.0 / 60.0)},
        {"duration 0 in hours", heat_at(200, 5, TimeUnit::Hours), StepField::Duration,
         TimeUnit::Hours, 0, heat_in(200, 1.0 / 60.0, TimeUnit::Hours)},
        {"duration 1.5 h", heat_at(200, 5, TimeUnit::Hours), StepField::Duration, TimeUnit::Hours,
         1.5, heat_in(200, 90, TimeUnit::Hours)},
        {"negative duration", heat_at(200, 5), StepField::Duration, TimeUnit::Minutes, -4,
         heat_in(200, 1.0 / 60.0)},
        {"hold 0 in hours", hold_for(30, TimeUnit::Hours), StepField::Hold, TimeUnit::Hours, 0,
         hold_for(1.0 / 60.0, TimeUnit::Hours)},
        {"hold 90 s", hold_for(30, TimeUnit::Seconds), StepField::Hold, TimeUnit::Seconds, 90,
         hold_for(90 * (1.0 / 60.0), TimeUnit::Seconds)},
        {"hold field of a ramp", heat_at(200, 5), StepField::Hold, TimeUnit::Minutes, 7,
         heat_at(200, 5)},
        {"target of a hold", hold_for(30), StepField::Target, TimeUnit::Minutes, 7, hold_for(30)},
        {"rate of a hold", hold_for(30), StepField::Rate, TimeUnit::Minutes, 7, hold_for(30)},
        {"start step", Step::default_for(StepKind::Start), StepField::Target, TimeUnit::Minutes,
         7, Step::default_for(StepKind::Start)},
        {"infinite", heat_at(200, 5), StepField::Target, TimeUnit::Minutes, kInf, heat_at(200, 5)},
        {"minus infinite", heat_at(200, 5), StepField::Rate, TimeUnit::Minutes, -kInf,
         heat_at(200, 5)},
        {"not a number", hold_for(30), StepField::Hold, TimeUnit::Minutes, std::nan(""),
         hold_for(30)},
    };
    for (const Case& c : cases) {
        Step step = c.step;
        editor::write_field(step, c.field, c.unit, c.value);
        EXPECT_EQ(step, c.expected) << c.name;
    }
}

// --- converting a step ---------------------------------------------------------------

TEST(ConvertStep, KeepsWhatStillFitsAndDefaultsTheRest) {
    const Step notified_hours_hold =
        Step::hold(HoldStep{.duration_min = 45, .time_unit = TimeUnit::Hours, .notify = true});
    struct Case {
        const char* name;
        Step step;
        StepKind kind;
        double start_c;
        Step expected;
    };
    const Case cases[] = {
        {"heat to cool keeps a target below the start", heat_at(200, 5), StepKind::Cool, 250,
         Step::cool(RampStep{.target_c = 200, .rate_c_per_min = 5})},
        {"heat to heat replaces a target not above the start", heat_at(200, 5), StepKind::Heat,
         250, heat_at(350, 5)},
        {"heat to heat keeps a target above the start", heat_at(200, 5), StepKind::Heat, 20,
         heat_at(200, 5)},
        {"cool from 1000 °C without a usable target", heat_at(1100, 5), StepKind::Cool, 1000,
         Step::cool(RampStep{.target_c = 900, .rate_c_per_min = 5})},
        {"cool from 60 °C", heat_at(200, 5), StepKind::Cool, 60,
         Step::cool(RampStep{.target_c = 60, .rate_c_per_min = 5})},
        {"cool from 150 °C", heat_at(200, 5), StepKind::Cool, 150,
         Step::cool(RampStep{.target_c = 80, .rate_c_per_min = 5})},
        {"heat near the top", cool_to(80), StepKind::Heat, 1350, heat_at(1400, 5)},
        {"a duration is kept, a rate not made", heat_in(300, 40), StepKind::Cool, 500,
         Step::cool(RampStep{.target_c = 300, .duration_min = 40})},
        {"a ramp with neither gets 5 °C/min", cool_to(80), StepKind::Cool, 200,
         Step::cool(RampStep{.target_c = 80, .rate_c_per_min = 5})},
        {"hold to heat keeps unit and notify", notified_hours_hold, StepKind::Heat, 100,
         Step::heat(RampStep{.target_c = 200,
                             .rate_c_per_min = 5,
                             .time_unit = TimeUnit::Hours,
                             .notify = true})},
        {"hold to hold keeps the duration", notified_hours_hold, StepKind::Hold, 100,
         notified_hours_hold},
        {"heat to hold takes 30 minutes in the step's unit", heat_at(200, 5, TimeUnit::Seconds),
         StepKind::Hold, 100, hold_for(30, TimeUnit::Seconds)},
        {"a start step gives minutes", Step::start(MarkerStep{.notify = true}), StepKind::Hold,
         20, Step::hold(HoldStep{.duration_min = 30, .notify = true})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editor::convert_step(c.step, c.kind, c.start_c), c.expected) << c.name;
    }
}

// --- the selected step's span --------------------------------------------------------

StepBand band(StepKind kind, double start_s, double end_s, double start_c, double end_c) {
    return StepBand{.label = std::string(omek_core::label(kind)),
                    .step_index = 1,
                    .start_s = start_s,
                    .end_s = end_s,
                    .start_c = start_c,
                    .end_c = end_c,
                    .kind = kind};
}

TEST(BandSummary, ShowsTemperaturesChangeDurationAndRate) {
    struct Case {
        const char* name;
        StepBand band;
        TimeUnit unit;
        const char* expected;
    };
    const Case cases[] = {
        {"heat over 30 minutes", band(StepKind::Heat, 0, 1800, 20, 200), TimeUnit::Minutes,
         "20 °C → 200 °C · +180 °C · 30 min · 6 °C/min"},
        {"the same in hours", band(StepKind::Heat, 0, 1800, 20, 200), TimeUnit::Hours,
         "20 °C → 200 °C · +180 °C · 0.5 h · 360 °C/h"},
        {"cool", band(StepKind::Cool, 240, 569.584, 200, 80), TimeUnit::Minutes,
         "200 °C → 80 °C · −120 °C · 5.5 min · 21.8 °C/min"},
        {"heat without time", band(StepKind::Heat, 60, 60, 150, 150), TimeUnit::Minutes,
         "150 °C → 150 °C · +0 °C"},
        {"hold", band(StepKind::Hold, 2160, 3960, 200, 200), TimeUnit::Seconds,
         "hält 200 °C · 1800 s"},
        {"a creeping change shows no rate", band(StepKind::Heat, 0, 3600, 20, 20.05),
         TimeUnit::Minutes, "20 °C → 20.1 °C · +0.1 °C · 60 min"},
        {"start", band(StepKind::Start, 0, 0, 20, 20), TimeUnit::Minutes, ""},
        {"end", band(StepKind::End, 10, 10, 80, 80), TimeUnit::Minutes, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(editor::band_summary(c.band, c.unit), c.expected) << c.name;
    }
}

TEST(StepWarning, NamesARampThatHasNothingToDo) {
    EXPECT_EQ(editor::step_warning(band(StepKind::Heat, 60, 60, 150, 150)),
              "Ohne Wirkung: hier sind schon 150 °C erreicht. Ziel höher setzen oder Schritt "
              "verschieben.");
    EXPECT_EQ(editor::step_warning(band(StepKind::Cool, 60, 60, 20, 20)),
              "Ohne Wirkung: hier sind es nur 20 °C. Ziel tiefer setzen oder Schritt "
              "verschieben.");
    EXPECT_EQ(editor::step_warning(band(StepKind::Heat, 0, 1800, 20, 200)), std::nullopt);
    EXPECT_EQ(editor::step_warning(band(StepKind::Cool, 0, 300, 200, 80)), std::nullopt);
    EXPECT_EQ(editor::step_warning(band(StepKind::Hold, 60, 60, 20, 20)), std::nullopt);
    EXPECT_EQ(editor::step_warning(band(StepKind::Start, 0, 0, 20, 20)), std::nullopt);
}

// --- changes against the saved copy --------------------------------------------------

TEST(HasChanges, ComparesNameAndStepsButNotIdentityOrTimes) {
    Program saved = Program::create("Glasur");
    saved.steps.insert(saved.steps.begin() + 1, heat_at(200, 5));
    const EditorState unchanged{.program = saved, .last_saved = saved};

    struct Case {
        const char* name;
        std::string field_name;
        std::function<void(Program&)> edit;
        bool never_saved;
        bool expected;
    };
    const auto no_edit = [](Program&) {};
    const Case cases[] = {
        {"nothing", "Glasur", no_edit, false, false},
        {"never saved", "Glasur", no_edit, true, true},
        {"another name", "Glasur 2", no_edit, false, true},
        {"a trailing blank", "Glasur ", no_edit, false, true},
        {"the program's own name is not compared", "Glasur",
         [](Program& p) { p.name = "anders"; }, false, false},
        {"id and times", "Glasur",
         [](Program& p) {
             p.id = omek_base::Uuid::new_v4();
             p.touch();
         },
         false, false},
        {"one step more", "Glasur", [](Program& p) { p.append_step(hold_for(30)); }, false, true},
        {"a rate", "Glasur", [](Program& p) { p.steps[1].as_ramp()->rate_c_per_min = 5.000001; },
         false, true},
        {"rate to duration", "Glasur",
         [](Program& p) {
             p.steps[1].as_ramp()->rate_c_per_min.reset();
             p.steps[1].as_ramp()->duration_min = 5;
         },
         false, true},
        {"a unit", "Glasur",
         [](Program& p) { p.steps[1].as_ramp()->time_unit = TimeUnit::Hours; }, false, true},
        {"a note", "Glasur", [](Program& p) { p.steps[0].as_marker()->note = ""; }, false, true},
        {"a notify flag", "Glasur", [](Program& p) { p.steps[2].as_marker()->notify = false; },
         false, true},
        {"a kind", "Glasur", [](Program& p) { p.steps[1] = cool_to(200); }, false, true},
    };
    for (const Case& c : cases) {
        EditorState state = unchanged;
        c.edit(state.program);
        if (c.never_saved) state.last_saved.reset();
        EXPECT_EQ(state.has_changes(c.field_name), c.expected) << c.name;
    }
}

}  // namespace
