/*
 * Checks the program editor from its pure functions up to the controller behind the window. The
 * first tests call number parsing, field writing, step conversion, the band texts and
 * has_changes() directly, mostly through tables of cases. The Editor fixture then opens a stored
 * or new program through the window's callbacks, selects a step and edits it, since the step
 * callbacks act on the selection. Results are compared in three places: the editor state, the
 * properties shown by the view and the files in the programs directory. The last tests cover the
 * preview graph during a run, the order of the view's writes and a controller whose window is
 * gone.
 */
#include "omek_ui/bridge/editor.hpp"

#include "omek_core/program.hpp"
#include "omek_core/program_file.hpp"
#include "omek_core/storage.hpp"
#include "omek_ui/app.hpp"
#include "omek_ui/tests/controller_fixture.hpp"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>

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

// What parse_number() returns for a number too large for a double. The writers ignore it, so it
// must not be confused with a refusal, which is nullopt.
constexpr double kInf = std::numeric_limits<double>::infinity();

// A heating ramp led by its rate. The rate is stored in °C per minute whatever the unit is; the
// unit governs how numbers are shown and typed.
Step heat_at(double target_c, double rate, TimeUnit unit = TimeUnit::Minutes) {
    return Step::heat(RampStep{.target_c = target_c, .rate_c_per_min = rate, .time_unit = unit});
}
// A heating ramp led by its duration, in minutes again. The rate stays unset, and this absence is
// what makes it a timed ramp.
Step heat_in(double target_c, double minutes, TimeUnit unit = TimeUnit::Minutes) {
    return Step::heat(RampStep{.target_c = target_c, .duration_min = minutes, .time_unit = unit});
}
// A cooling ramp with neither rate nor duration, which the editor presents as mode "auto".
Step cool_to(double target_c) { return Step::cool(RampStep{.target_c = target_c}); }
Step hold_for(double minutes, TimeUnit unit = TimeUnit::Minutes) {
    return Step::hold(HoldStep{.duration_min = minutes, .time_unit = unit});
}

// --- number syntax -------------------------------------------------------------------

TEST(ParseNumber, ReadsTheFieldGrammar) {
    // An empty `expected` means that the text has to be refused as a whole.
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // One optional sign, digits with at most one point or comma, then an optional exponent with
    // digits of its own; blanks around the number are dropped, blanks inside refuse it. At least
    // one digit has to stand before the exponent. Too large a number is still a number, while the
    // words "inf" and "nan" are not. In "0.000000001e315" the exponent alone exceeds the range of
    // a double, yet the value 1e306 fits, so digits and exponent have to be weighed together.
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
        // Stops at a mismatch, since the values can be compared only when both sides have one.
        ASSERT_EQ(value.has_value(), c.expected.has_value()) << c.text;
        if (value) {
            // Compared exactly: the parser has to deliver the nearest double, and infinities
            // compare equal to themselves.
            EXPECT_EQ(*value, *c.expected) << c.text;
        }
    }
}

TEST(ParseNumber, OverflowAndUnderflowKeepTheirClassWhateverTheExponentSign) {
    // 1 followed by 400 zeros, scaled down by 10: still far too large.
    const std::string huge = "1" + std::string(400, '0') + "e-10";
    // 1e400 times 1e-10 is 1e390, beyond the largest double of about 1.8e308. A negative exponent
    // alone therefore does not mean "too small".
    EXPECT_EQ(editor::parse_number(huge), kInf);
    // 0.000…1 with 400 zeros, scaled up by 10: still far too small.
    const std::string tiny = "0." + std::string(400, '0') + "1e10";
    // The first digit that counts stands at 1e-401, and 1e10 lifts it only to 1e-391, still below
    // the smallest double.
    const auto value = editor::parse_number(tiny);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 0.0);
    const auto negative_tiny = editor::parse_number("-1e-999");
    ASSERT_TRUE(negative_tiny.has_value());
    EXPECT_EQ(*negative_tiny, 0.0);
    // −0.0 compares equal to 0.0, so the kept sign shows only through signbit().
    EXPECT_TRUE(std::signbit(*negative_tiny));
}

// The keys are matched exactly and with their case. commit_value() and adjust_value() receive such
// keys, and "note" is not among them because a note is no number.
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
    // `value` is given in `unit`, as the user would type it; `expected` holds what is stored per
    // minute.
    struct Case {
        const char* name;
        Step step;
        StepField field;
        TimeUnit unit;
        double value;
        Step expected;
    };
    // Targets are held between −20 and 1400 °C, rates at 0.01 °C/min or more, durations and holds
    // at one second (1/60 min) or more, whichever unit is used. 1.5 h becomes 90 min, and 310 °C/h
    // becomes 310/60 °C/min. Writing a rate removes the duration and the other way round. A field
    // that the step does not have, and a value that is not finite, leave the step as it was.
    // Quotients such as 0.1 / (1.0 / 60.0) are written out because the steps are compared exactly.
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
        // write_field() changes the step in place, so each case works on a copy.
        Step step = c.step;
        editor::write_field(step, c.field, c.unit, c.value);
        // Compares the whole step, so a rate left behind beside a new duration would show up here
        // too.
        EXPECT_EQ(step, c.expected) << c.name;
    }
}

// --- converting a step ---------------------------------------------------------------

TEST(ConvertStep, KeepsWhatStillFitsAndDefaultsTheRest) {
    // Unit and flag both differ from what a fresh HoldStep has here, so the conversions can show
    // that they are carried over.
    const Step notified_hours_hold =
        Step::hold(HoldStep{.duration_min = 45, .time_unit = TimeUnit::Hours, .notify = true});
    // `start_c` is the temperature at which the step begins; it decides whether the old target
    // still makes sense for the new kind.
    struct Case {
        const char* name;
        Step step;
        StepKind kind;
        double start_c;
        Step expected;
    };
    // A heating target has to lie above the start and a cooling one below it; equality is not
    // enough. Otherwise heating takes the start plus 100, at most 1400: from 1350 it gets 1400.
    // Cooling takes the start minus 100 but does not go below 80: from 150 it gets 80, not 50. A
    // start already below 80 is used as it is, so 60 gives 60. A ramp keeps its rate or duration
    // and gets 5 °C/min only when it has neither.
    const Case cases[] = {
        {"heat to cool keeps a target below the start", heat_at(200, 5), StepKind::Cool, 250,
         Step::cool(RampStep{.target_c = 200, .rate_c_per_min = 5})},
        {"heat to heat replaces a target not above the start", heat_at(200, 5), StepKind::Heat,
         250, heat_at(350, 5)},
        {"heat to heat keeps a target above the start", heat_at(200, 5), StepKind::Heat, 20,
         heat_at(200, 5)},
        {"a heat target at the start is replaced", heat_at(250, 5), StepKind::Heat, 250,
         heat_at(350, 5)},
        {"a cool target at the start is replaced", heat_at(250, 5), StepKind::Cool, 250,
         Step::cool(RampStep{.target_c = 150, .rate_c_per_min = 5})},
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
    // Times are in seconds, unlike the minutes stored in the steps. The label is derived from the
    // kind, so a case needs to name only the kind.
    return StepBand{.label = std::string(omek_core::label(kind)),
                    .step_index = 1,
                    .start_s = start_s,
                    .end_s = end_s,
                    .start_c = start_c,
                    .end_c = end_c,
                    .kind = kind};
}

TEST(BandSummary, ShowsTemperaturesChangeDurationAndRate) {
    // `unit` is the unit in which duration and rate are written out; the band itself does not
    // carry one.
    struct Case {
        const char* name;
        StepBand band;
        TimeUnit unit;
        const char* expected;
    };
    // 180 °C in 1800 s read as 30 min and 6 °C/min, or as 0.5 h and 360 °C/h. The cooling band
    // lasts 329.584 s, so 7200 / 329.584 gives 21.8 °C/min. A band without time drops duration and
    // rate, which also avoids a division by zero. A rate that would round to zero is left out, as
    // with 0.05 °C in an hour. The rate is shown without a sign, while the change carries one,
    // with a typographic minus that parse_number() would not accept.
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
    // The sign of a useless ramp is a band of zero length. Heating finds its target already
    // reached, cooling finds the oven too cold, and the temperature named is that of the band.
    EXPECT_EQ(editor::step_warning(band(StepKind::Heat, 60, 60, 150, 150)),
              "Ohne Wirkung: hier sind schon 150 °C erreicht. Ziel höher setzen oder Schritt "
              "verschieben.");
    EXPECT_EQ(editor::step_warning(band(StepKind::Cool, 60, 60, 20, 20)),
              "Ohne Wirkung: hier sind es nur 20 °C. Ziel tiefer setzen oder Schritt "
              "verschieben.");
    EXPECT_EQ(editor::step_warning(band(StepKind::Heat, 0, 1800, 20, 200)), std::nullopt);
    EXPECT_EQ(editor::step_warning(band(StepKind::Cool, 0, 300, 200, 80)), std::nullopt);
    // A hold or a start step of zero length is no ramp and gets no warning.
    EXPECT_EQ(editor::step_warning(band(StepKind::Hold, 60, 60, 20, 20)), std::nullopt);
    EXPECT_EQ(editor::step_warning(band(StepKind::Start, 0, 0, 20, 20)), std::nullopt);
}

// --- changes against the saved copy --------------------------------------------------

TEST(HasChanges, ComparesNameAndStepsButNotIdentityOrTimes) {
    // A new program consists of a start and an end step. The ramp goes between them, so in the
    // cases below index 0 is the start, 1 the ramp and 2 the end.
    Program saved = Program::create("Glasur");
    saved.steps.insert(saved.steps.begin() + 1, heat_at(200, 5));
    // Program and saved copy start out identical; each case then changes one thing.
    const EditorState unchanged{.program = saved, .last_saved = saved};

    // `field_name` is the text in the name field, passed separately, because the name typed there
    // counts and not the one in the program.
    struct Case {
        const char* name;
        std::string field_name;
        std::function<void(Program&)> edit;
        bool never_saved;
        bool expected;
    };
    const auto no_edit = [](Program&) {};
    // The name is compared to the last blank and the steps down to the last digit: 5.000001
    // against 5 is a change. Unit, note, flag and kind count as well, and so does setting a note
    // to the empty text. Identity and timestamps do not count, and a program that was never saved
    // counts as changed even without an edit.
    const Case cases[] = {
        {"nothing", "Glasur", no_edit, false, false},
        {"never saved", "Glasur", no_edit, true, true},
        {"another name", "Glasur 2", no_edit, false, true},
        {"a trailing blank", "Glasur ", no_edit, false, true},
        {"the program's own name is not compared", "Glasur",
         [](Program& p) { p.name = "anders"; }, false, false},
        {"id and times", "Glasur",
         [](Program& p) {
             // A new id and a new change time must not make the editor ask about unsaved changes.
             p.id = omek_base::Uuid::new_v4();
             p.touch();
         },
         false, false},
        {"one step more", "Glasur", [](Program& p) { p.append_step(hold_for(30)); }, false, true},
        {"a rate", "Glasur", [](Program& p) { p.steps[1].as_ramp()->rate_c_per_min = 5.000001; },
         false, true},
        {"rate to duration", "Glasur",
         [](Program& p) {
             // Removes the rate before setting the duration, so that the ramp stays led by one of
             // the two.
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
        // Without a saved copy there is nothing to compare with, and has_changes() has to answer
        // true.
        if (c.never_saved) state.last_saved.reset();
        EXPECT_EQ(state.has_changes(c.field_name), c.expected) << c.name;
    }
}

// --- the controller's editor: lifecycle ---------------------------------------------

using omek_ui::AppPage;

// Opens, edits, saves and leaves programs through the window's callbacks, as the program
// list, the editor page and the unsaved-changes dialog invoke them.
class Editor : public omek_ui::testing::ControllerFixture {
protected:
    // Every test gets a controller of its own; the test of a running program makes a second one
    // after changing a setting.
    void SetUp() override {
        ControllerFixture::SetUp();
        make_controller(true);
    }

    // Inside the fixture this method hides the namespace alias of the same name, so in the TEST_F
    // bodies editor() means the view's properties and callbacks, not the free functions.
    omek_ui::ProgramEditor& editor() { return globals().program_editor; }
    omek_ui::Navigation& navigation() { return globals().navigation; }

    // Returns a copy. A snapshot taken before an action stays as it was, and each call has to be
    // made anew to see the current state.
    std::optional<EditorState> editor_state() { return controller_->state().borrow()->editor; }

    // Opens `steps` as a stored program named "Test" and selects `selected` (-1: none).
    void open_steps(std::vector<Step> steps, int selected = -1) {
        // The steps travel the full way: they are written to a file by store() and read back by
        // open(). The steps that create() supplied are replaced, so a caller has to bring its own
        // start and end.
        Program program = Program::create("Test");
        program.steps = std::move(steps);
        globals().program_list.open(store(program));
        // An ASSERT in a helper leaves only the helper; the calling test carries on and has to
        // cope with a program that did not open.
        ASSERT_TRUE(editor_state().has_value());
        // Opening leaves no step selected, so -1 needs no call.
        if (selected >= 0) editor().select_step(selected);
    }

    // Reads the directory through a store of its own, so the result shows what is on disk and not
    // what the controller or the program list remembers. An unreadable directory fails the test
    // and yields an empty list.
    std::vector<Program> stored_programs() {
        const auto programs = omek_core::ProgramStore{programs_dir()}.list();
        EXPECT_TRUE(programs.has_value());
        return programs.value_or(std::vector<Program>{});
    }

    std::vector<QString> step_titles() {
        std::vector<QString> titles;
        for (const auto& row : editor().steps()) titles.push_back(row.title);
        return titles;
    }
};

TEST_F(Editor, CreatingOpensANewProgramWithoutStoringIt) {
    // A marker text. It tells the actions that leave the status line alone from those that clear
    // it, and later tests use it the same way.
    navigation().set_status_message(QStringLiteral("alt"));
    globals().program_list.create();

    EXPECT_EQ(navigation().page(), AppPage::ProgramEdit);
    EXPECT_EQ(status_line(), QStringLiteral("alt"));  // set directly: the line stays
    EXPECT_EQ(editor().name(), QStringLiteral("Neues Programm"));
    ASSERT_EQ(editor().steps().size(), 2u);
    // Titles count from 1 while the index counts from 0. Start and end cannot be edited, which the
    // list has to know to keep them in place.
    const omek_ui::StepListItem start{.details = "", .kind = "start", .title = "1. Start",
                                      .index = 0, .editable = false, .notify = true};
    const omek_ui::StepListItem end{.details = "· Fertig", .kind = "end", .title = "2. Ende",
                                    .index = 1, .editable = false, .notify = true};
    EXPECT_EQ(editor().steps()[0], start);
    EXPECT_EQ(editor().steps()[1], end);
    EXPECT_EQ(editor().selected(), -1);
    EXPECT_FALSE(editor().selected_editable());
    // With no step selected the mode falls back to "auto", and the other step texts below are
    // empty.
    EXPECT_EQ(editor().step_ramp_mode(), QStringLiteral("auto"));
    EXPECT_EQ(editor().step_kind(), QString());
    EXPECT_EQ(editor().step_target_text(), QString());
    EXPECT_EQ(editor().step_rate_text(), QString());
    EXPECT_EQ(editor().step_duration_text(), QString());
    EXPECT_EQ(editor().step_hold_text(), QString());
    EXPECT_EQ(editor().step_band_text(), QString());
    EXPECT_EQ(editor().step_warning(), QString());
    EXPECT_EQ(editor().total_text(), QStringLiteral("Gesamt 0:00"));
    // The preview of a start and an end step: three points at 0 s and 20 °C.
    EXPECT_EQ(globals().graph_data.planned_path(),
              QStringLiteral("M 0.00 200.00 L 0.00 200.00 L 0.00 200.00"));
    // −1 means that no cursor is drawn; a preview has no current time.
    EXPECT_EQ(globals().graph_data.cursor(), -1.0f);
    EXPECT_TRUE(stored_programs().empty());
    const auto state = editor_state();
    ASSERT_TRUE(state.has_value());
    // The empty saved copy is what makes a freshly created program count as changed.
    EXPECT_FALSE(state->last_saved.has_value());
    EXPECT_EQ(state->program.name, "Neues Programm");
}

TEST_F(Editor, BackRightAfterCreatingAsksFirst) {
    globals().program_list.create();
    navigation().set_status_message(QStringLiteral("alt"));
    // back() from the editor is a request for the program list. The page stays, the dialog comes
    // up, and the requested page is kept in the state until the user answers.
    navigation().back();

    EXPECT_EQ(navigation().page(), AppPage::ProgramEdit);
    EXPECT_TRUE(editor().show_changes_dialog());
    EXPECT_EQ(status_line(), QStringLiteral("alt"));
    ASSERT_TRUE(editor_state().has_value());
    EXPECT_EQ(editor_state()->pending_page, AppPage::Programs);

    // A program stored meanwhile: the list is refreshed on entering it.
    store(omek_ui::app::example_program());
    editor().unsaved_discard();
    EXPECT_EQ(navigation().page(), AppPage::Programs);
    EXPECT_FALSE(editor().show_changes_dialog());
    EXPECT_FALSE(editor_state().has_value());
    EXPECT_EQ(status_line(), QStringLiteral("alt"));  // entered, not navigated
    ASSERT_EQ(globals().program_list.programs().size(), 1u);
    EXPECT_EQ(globals().program_list.programs()[0].name, QStringLiteral("Beispiel Glasur"));
    // Only the example is on disk: the discarded program left no file behind.
    EXPECT_EQ(stored_programs().size(), 1u);
}

TEST_F(Editor, AnUnchangedProgramClosesWithoutAsking) {
    const QString id = store(omek_ui::app::example_program());
    navigation().set_status_message(QStringLiteral("alt"));
    globals().program_list.open(id);
    EXPECT_EQ(navigation().page(), AppPage::ProgramEdit);
    EXPECT_EQ(status_line(), QStringLiteral("alt"));  // set directly: the line stays
    EXPECT_EQ(editor().name(), QStringLiteral("Beispiel Glasur"));

    // The saved copy equals the open program, so the request is carried out directly and the
    // editor state is dropped.
    navigation().back();
    EXPECT_EQ(navigation().page(), AppPage::Programs);
    EXPECT_FALSE(editor().show_changes_dialog());
    EXPECT_FALSE(editor_state().has_value());
    // Navigating clears the status line, unlike opening a program above, which only sets the page.
    EXPECT_EQ(status_line(), QString());
}

TEST_F(Editor, ANameTypedBackCountsAsUnchanged) {
    globals().program_list.open(store(omek_ui::app::example_program()));
    editor().set_name(QStringLiteral("Beispiel Glasur 2"));  // the name field writes back
    navigation().navigate(AppPage::Menu);
    EXPECT_TRUE(editor().show_changes_dialog());
    EXPECT_EQ(navigation().page(), AppPage::ProgramEdit);

    editor().unsaved_continue();
    EXPECT_FALSE(editor().show_changes_dialog());
    // Continuing also forgets the requested page; otherwise a later save could still leave the
    // editor.
    EXPECT_EQ(editor_state()->pending_page, std::nullopt);
    // Changes are judged by comparing with the saved copy and not by a flag set on editing, so
    // restoring the old name makes the question unnecessary.
    editor().set_name(QStringLiteral("Beispiel Glasur"));
    navigation().navigate(AppPage::Menu);
    EXPECT_FALSE(editor().show_changes_dialog());
    EXPECT_EQ(navigation().page(), AppPage::Menu);
    EXPECT_FALSE(editor_state().has_value());
}

TEST_F(Editor, SavingStoresTheEditsAndLeavingThenNeedsNoDialog) {
    Program example = omek_ui::app::example_program();
    // Made a day ago, so that the save's change time is plainly later.
    example.created_at -= std::chrono::hours(24);
    example.updated_at = example.created_at;
    globals().program_list.open(store(example));
    editor().set_name(QStringLiteral("Glasur neu"));
    // Step 2 is the hold. The new step lands behind it at index 3 and becomes the selection, so
    // the target typed next goes to the new step.
    editor().select_step(2);
    editor().add_step();
    editor().commit_value(QStringLiteral("target"), QStringLiteral("250"));

    editor().save();
    EXPECT_EQ(status_line(), QStringLiteral("Gespeichert"));
    EXPECT_EQ(navigation().page(), AppPage::ProgramEdit);
    // Saving also refreshes the program list, without a visit to its page.
    ASSERT_EQ(globals().program_list.programs().size(), 1u);
    EXPECT_EQ(globals().program_list.programs()[0].name, QStringLiteral("Glasur neu"));

    const auto stored = stored_programs();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, example.id);
    EXPECT_EQ(stored[0].name, "Glasur neu");
    // A save renews the change time and keeps id and creation time, so the file is replaced and
    // not joined by a second one.
    EXPECT_EQ(stored[0].created_at, example.created_at);
    EXPECT_GT(stored[0].updated_at, example.updated_at);
    ASSERT_EQ(stored[0].steps.size(), 6u);
    // The added step came with 5 °C/min; only its target was typed.
    EXPECT_EQ(stored[0].steps[3], heat_at(250, 5));
    EXPECT_EQ(stored[0].steps, editor_state()->program.steps);
    // The saved copy has to follow the file exactly. If it lagged behind, back() below would ask
    // about changes that are already stored.
    EXPECT_EQ(editor_state()->last_saved, stored[0]);

    navigation().back();
    EXPECT_FALSE(editor().show_changes_dialog());
    EXPECT_EQ(navigation().page(), AppPage::Programs);
    EXPECT_EQ(status_line(), QString());
}

TEST_F(Editor, ABlankNameIsRefusedAndTheDialogStays) {
    globals().program_list.create();
    // A name of blanks only counts as empty when saving, although the editor accepts it as typed.
    editor().set_name(QStringLiteral("   "));
    editor().save();
    const QString refused = QStringLiteral(
        "Speichern: Validierung fehlgeschlagen: Programmname darf nicht leer sein");
    EXPECT_EQ(status_line(), refused);
    EXPECT_TRUE(stored_programs().empty());

    navigation().navigate(AppPage::Menu);
    EXPECT_TRUE(editor().show_changes_dialog());
    // A save from the dialog leaves the editor only if it succeeds. Here it is refused, so dialog,
    // page and requested page all stay for another answer.
    editor().unsaved_save();
    EXPECT_TRUE(editor().show_changes_dialog());
    EXPECT_EQ(navigation().page(), AppPage::ProgramEdit);
    EXPECT_EQ(status_line(), refused);
    const auto state = editor_state();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->pending_page, AppPage::Menu);
    EXPECT_EQ(state->program.name, "   ");  // the program keeps the refused name
    // The name in the field equals the one in the program, but no save has succeeded yet, so the
    // program still counts as changed.
    EXPECT_TRUE(state->has_changes("   "));
    EXPECT_TRUE(stored_programs().empty());
}

TEST_F(Editor, AfterContinuingTheLaterRequestDecides) {
    globals().program_list.create();
    navigation().navigate(AppPage::Menu);
    // Withdraws the request for the menu. The next one has to decide alone where a successful save
    // leads.
    editor().unsaved_continue();
    EXPECT_FALSE(editor().show_changes_dialog());
    EXPECT_EQ(navigation().page(), AppPage::ProgramEdit);

    navigation().navigate(AppPage::Protocols);
    EXPECT_TRUE(editor().show_changes_dialog());
    editor().unsaved_save();
    EXPECT_EQ(navigation().page(), AppPage::Protocols);
    EXPECT_FALSE(editor().show_changes_dialog());
    // The page is entered without clearing the status line, so the message of the save remains
    // readable after the change of page.
    EXPECT_EQ(status_line(), QStringLiteral("Gespeichert"));
    EXPECT_FALSE(editor_state().has_value());
    ASSERT_EQ(stored_programs().size(), 1u);
    EXPECT_EQ(stored_programs()[0].name, "Neues Programm");
}

TEST_F(Editor, LeavingWithoutAPendingPageEntersTheProgramList) {
    globals().program_list.create();
    // Called directly, leaving does not ask. It drops the unsaved program and, with no requested
    // page, falls back to the program list.
    controller_->leave_editor();
    EXPECT_EQ(navigation().page(), AppPage::Programs);
    EXPECT_FALSE(editor_state().has_value());
    controller_->leave_editor();  // nothing open: the programs page again
    EXPECT_EQ(navigation().page(), AppPage::Programs);
}

TEST_F(Editor, NavigatingToTheEditorPageItselfIsNoLeaving) {
    globals().program_list.create();
    navigation().set_status_message(QStringLiteral("alt"));
    // Asking for the page already shown is no departure: the program stays open and no question
    // comes up, but the status line is cleared as by other navigation.
    navigation().navigate(AppPage::ProgramEdit);
    EXPECT_FALSE(editor().show_changes_dialog());
    EXPECT_EQ(navigation().page(), AppPage::ProgramEdit);
    EXPECT_EQ(status_line(), QString());
    EXPECT_TRUE(editor_state().has_value());
}

TEST_F(Editor, AnIdThatIsNoUuidOrHasNoReadableFileLeavesTheOpenProgram) {
    const QString id = store(omek_ui::app::example_program());
    globals().program_list.open(id);
    // Selects a step so that the test can see whether a failed load disturbs the selection too.
    editor().select_step(1);
    const auto before = editor_state();

    // Three failures in turn: a text that is no id, an id without a file, and a file that cannot
    // be read. After each of them the program opened before has to be intact.
    globals().program_list.open(QStringLiteral("kein-programm"));
    EXPECT_EQ(status_line(), QStringLiteral("Ungültige Programm-ID"));
    EXPECT_EQ(editor_state()->program, before->program);
    EXPECT_EQ(editor_state()->selected, 1u);

    const std::string missing = omek_base::Uuid::new_v4().to_string();
    globals().program_list.open(QString::fromStdString(missing));
    EXPECT_EQ(status_line(), QString::fromStdString("Laden: Programm nicht gefunden: " + missing));
    EXPECT_EQ(editor_state()->program, before->program);
    EXPECT_EQ(navigation().page(), AppPage::ProgramEdit);

    const std::string broken = omek_base::Uuid::new_v4().to_string();
    // The temporary stream is flushed and closed at the end of this statement, so the incomplete
    // JSON is on disk before open() reads it.
    std::ofstream(programs_dir() / (broken + ".json")) << "{";
    globals().program_list.open(QString::fromStdString(broken));
    // Only the beginning is compared, because the rest is the parser's own wording.
    EXPECT_TRUE(status_line().startsWith(QStringLiteral("Laden: JSON-Fehler: ")))
        << status_line().toStdString();
    EXPECT_EQ(editor_state()->program, before->program);
    EXPECT_EQ(editor().name(), QStringLiteral("Beispiel Glasur"));
}

TEST_F(Editor, AMissingFileDoesNotOpenTheEditor) {
    // Starts from the list, so that a wrong switch to the editor page would be noticed.
    navigation().set_page(AppPage::Programs);
    globals().program_list.open(QString::fromStdString(omek_base::Uuid::new_v4().to_string()));
    EXPECT_TRUE(status_line().startsWith(QStringLiteral("Laden: Programm nicht gefunden: ")));
    EXPECT_EQ(navigation().page(), AppPage::Programs);
    EXPECT_FALSE(editor_state().has_value());
}

// --- the controller's editor: step operations ---------------------------------------

Step start_step() { return Step::start(MarkerStep{.notify = true, .note = "Ofen beladen"}); }
// The default end step carries the note "Fertig" and notifies, as the example program's list rows
// show.
Step end_step() { return Step::default_for(StepKind::End); }

TEST_F(Editor, StepOperationsFollowTheirRules) {
    using Actions = std::function<void(omek_ui::ProgramEditor&)>;
    // Turns both keys and typed texts into QStrings, decoding UTF-8 for texts such as "heiß".
    const auto field = [](const char* key) { return QString::fromUtf8(key); };
    // Every row opens its own program, performs `actions` and names the steps and the selection
    // expected afterwards.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int selected;  // -1: none
        Actions actions;
        std::vector<Step> expected;
        // nullopt stands for no selection, which the view reports as −1.
        std::optional<std::size_t> expected_selection;
    };
    const Step heat200 = heat_at(200, 5);
    const Step hold30 = hold_for(30);
    const Step cool80 = cool_to(80);
    // The common starting point, with indices 0 start, 1 heat, 2 hold, 3 cool and 4 end. The steps
    // between start and end are the only ones that may be copied, moved or removed.
    const std::vector<Step> four{start_step(), heat200, hold30, cool80, end_step()};
    // A new step heats to 100 °C above the end of the step before it, at most to 1400: 20 gives
    // 120, then 220. It goes behind the selection, but not behind the end step. "+" and "−" work
    // in the step's own unit: 300 °C/h becomes 310, and an hour becomes 1.5 h. Changing the ramp
    // mode takes the number from the planned band, 180 °C in 30 min being 6 °C/min; a band without
    // time gives 5 °C/min or 10 min. Removing clears the selection when its index would fall on
    // the end step.
    const Case cases[] = {
        // adding
        {"adding to a new program", {start_step(), end_step()}, -1,
         [](auto& e) { e.add_step(); }, {start_step(), heat_at(120, 5), end_step()}, 1},
        {"adding again after the new step", {start_step(), end_step()}, -1,
         [](auto& e) { e.add_step(); e.add_step(); },
         {start_step(), heat_at(120, 5), heat_at(220, 5), end_step()}, 2},
        {"adding without a selection follows the step before the end",
         {start_step(), heat_at(300, 5), end_step()}, -1, [](auto& e) { e.add_step(); },
         {start_step(), heat_at(300, 5), heat_at(400, 5), end_step()}, 2},
        {"adding after a step ending at 1350 °C", {start_step(), heat_at(1350, 50), end_step()}, 1,
         [](auto& e) { e.add_step(); },
         {start_step(), heat_at(1350, 50), heat_at(1400, 5), end_step()}, 2},
        {"adding with the end step selected goes before it", {start_step(), end_step()}, 1,
         [](auto& e) { e.add_step(); }, {start_step(), heat_at(120, 5), end_step()}, 1},
        {"adding after a cool step", four, 3, [](auto& e) { e.add_step(); },
         {start_step(), heat200, hold30, cool80, heat_at(180, 5), end_step()}, 4},
        // "−" and "+"
        {"+ on a target of 1398 °C", {start_step(), heat_at(1398, 5), end_step()}, 1,
         [&](auto& e) { e.adjust_value(field("target"), 1); },
         {start_step(), heat_at(1400, 5), end_step()}, 1},
        {"− on a cool target of −18 °C", {start_step(), cool_to(-18), end_step()}, 1,
         [&](auto& e) { e.adjust_value(field("target"), -1); },
         {start_step(), cool_to(-20), end_step()}, 1},
        {"+ on 300 °C/h", {start_step(), heat_at(200, 5, TimeUnit::Hours), end_step()}, 1,
         [&](auto& e) { e.adjust_value(field("rate"), 1); },
         {start_step(), heat_at(200, 310.0 / 60.0, TimeUnit::Hours), end_step()}, 1},
        {"+ on the rate of a timed ramp starts from 0",
         {start_step(), heat_in(200, 30), end_step()}, 1,
         [&](auto& e) { e.adjust_value(field("rate"), 1); },
         {start_step(), heat_at(200, 1), end_step()}, 1},
        {"+ on a duration in hours", {start_step(), heat_in(200, 60, TimeUnit::Hours), end_step()},
         1, [&](auto& e) { e.adjust_value(field("duration"), 1); },
         {start_step(), heat_in(200, 90, TimeUnit::Hours), end_step()}, 1},
        {"− on a duration of 10 s",
         {start_step(), heat_in(200, 10.0 / 60.0, TimeUnit::Seconds), end_step()}, 1,
         [&](auto& e) { e.adjust_value(field("duration"), -1); },
         {start_step(), heat_in(200, 1.0 / 60.0, TimeUnit::Seconds), end_step()}, 1},
        {"+ on a hold in hours", {start_step(), hold_for(30, TimeUnit::Hours), end_step()}, 1,
         [&](auto& e) { e.adjust_value(field("hold"), 1); },
         {start_step(), hold_for(60, TimeUnit::Hours), end_step()}, 1},
        {"+ on the hold field of a ramp", {start_step(), heat200, end_step()}, 1,
         [&](auto& e) { e.adjust_value(field("hold"), 1); }, {start_step(), heat200, end_step()},
         1},
        {"+ without a selection", {start_step(), heat200, end_step()}, -1,
         [&](auto& e) { e.adjust_value(field("target"), 1); }, {start_step(), heat200, end_step()},
         std::nullopt},
        // typed numbers
        {"0 as a rate", {start_step(), heat_in(200, 30), end_step()}, 1,
         [&](auto& e) { e.commit_value(field("rate"), field("0")); },
         {start_step(), heat_at(200, 0.01), end_step()}, 1},
        {"0 as a duration in seconds",
         {start_step(), heat_at(200, 5, TimeUnit::Seconds), end_step()}, 1,
         [&](auto& e) { e.commit_value(field("duration"), field("0")); },
         {start_step(), heat_in(200, 1.0 / 60.0, TimeUnit::Seconds), end_step()}, 1},
        {"12,5 as a target", {start_step(), heat200, end_step()}, 1,
         [&](auto& e) { e.commit_value(field("target"), field("12,5")); },
         {start_step(), heat_at(12.5, 5), end_step()}, 1},
        {"+3 as a hold", {start_step(), hold30, end_step()}, 1,
         [&](auto& e) { e.commit_value(field("hold"), field("+3")); },
         {start_step(), hold_for(3), end_step()}, 1},
        {"letters only", {start_step(), heat200, end_step()}, 1,
         [&](auto& e) { e.commit_value(field("target"), field("heiß")); },
         {start_step(), heat200, end_step()}, 1},
        {"1e999", {start_step(), heat200, end_step()}, 1,
         [&](auto& e) { e.commit_value(field("target"), field("1e999")); },
         {start_step(), heat200, end_step()}, 1},
        // ramp modes: 20 °C to 200 °C in 30 minutes
        {"rate from the band", {start_step(), heat_in(200, 30), end_step()}, 1,
         [](auto& e) { e.set_ramp_mode(QStringLiteral("rate")); },
         {start_step(), heat_at(200, 6), end_step()}, 1},
        {"duration from the band", {start_step(), heat_at(200, 6), end_step()}, 1,
         [](auto& e) { e.set_ramp_mode(QStringLiteral("duration")); },
         {start_step(), heat_in(200, 30), end_step()}, 1},
        {"auto removes both", {start_step(), heat_at(200, 6), end_step()}, 1,
         [](auto& e) { e.set_ramp_mode(QStringLiteral("auto")); },
         {start_step(), Step::heat(RampStep{.target_c = 200}), end_step()}, 1},
        {"an unknown mode is auto", {start_step(), heat_in(200, 30), end_step()}, 1,
         [](auto& e) { e.set_ramp_mode(QStringLiteral("schnell")); },
         {start_step(), Step::heat(RampStep{.target_c = 200}), end_step()}, 1},
        {"rate of a band without time", {start_step(), heat_in(10, 30), end_step()}, 1,
         [](auto& e) { e.set_ramp_mode(QStringLiteral("rate")); },
         {start_step(), heat_at(10, 5), end_step()}, 1},
        {"duration of a band without time", {start_step(), heat_at(10, 6), end_step()}, 1,
         [](auto& e) { e.set_ramp_mode(QStringLiteral("duration")); },
         {start_step(), heat_in(10, 10), end_step()}, 1},
        {"a hold has no ramp mode", {start_step(), hold30, end_step()}, 1,
         [](auto& e) { e.set_ramp_mode(QStringLiteral("rate")); },
         {start_step(), hold30, end_step()}, 1},
        // kinds
        {"heat to cool below its start", {start_step(), heat_at(250, 5), heat200, end_step()}, 2,
         [](auto& e) { e.set_step_kind(QStringLiteral("cool")); },
         {start_step(), heat_at(250, 5), Step::cool(RampStep{.target_c = 200, .rate_c_per_min = 5}),
          end_step()}, 2},
        {"heat to heat below its start", {start_step(), heat_at(250, 5), heat200, end_step()}, 2,
         [](auto& e) { e.set_step_kind(QStringLiteral("heat")); },
         {start_step(), heat_at(250, 5), heat_at(350, 5), end_step()}, 2},
        {"hold to cool from 20 °C", {start_step(), hold30, end_step()}, 1,
         [](auto& e) { e.set_step_kind(QStringLiteral("cool")); },
         {start_step(), Step::cool(RampStep{.target_c = 20, .rate_c_per_min = 5}), end_step()}, 1},
        {"the start step keeps its kind", {start_step(), hold30, end_step()}, 0,
         [](auto& e) { e.set_step_kind(QStringLiteral("hold")); },
         {start_step(), hold30, end_step()}, 0},
        {"\"start\" and \"end\" are ignored", {start_step(), hold30, end_step()}, 1,
         [](auto& e) {
             // Neither marker kind can be chosen for a step, and "Heat" fails on its capital
             // letter, so three requests in a row leave the hold untouched.
             e.set_step_kind(QStringLiteral("start"));
             e.set_step_kind(QStringLiteral("end"));
             e.set_step_kind(QStringLiteral("Heat"));
         },
         {start_step(), hold30, end_step()}, 1},
        // units
        {"a unit is set, values stay", {start_step(), heat200, end_step()}, 1,
         [](auto& e) { e.set_time_unit(QStringLiteral("hours")); },
         {start_step(), heat_at(200, 5, TimeUnit::Hours), end_step()}, 1},
        {"a hold's unit", {start_step(), hold30, end_step()}, 1,
         [](auto& e) { e.set_time_unit(QStringLiteral("seconds")); },
         {start_step(), hold_for(30, TimeUnit::Seconds), end_step()}, 1},
        {"the start step has no unit", {start_step(), hold30, end_step()}, 0,
         [](auto& e) { e.set_time_unit(QStringLiteral("hours")); },
         {start_step(), hold30, end_step()}, 0},
        {"an unknown unit", {start_step(), hold30, end_step()}, 1,
         [](auto& e) { e.set_time_unit(QStringLiteral("Hours")); },
         {start_step(), hold30, end_step()}, 1},
        // removing, copying, moving
        {"removing the last interior step clears the selection", four, 3,
         [](auto& e) { e.remove_step(); }, {start_step(), heat200, hold30, end_step()},
         std::nullopt},
        {"removing an earlier step keeps the index", four, 1, [](auto& e) { e.remove_step(); },
         {start_step(), hold30, cool80, end_step()}, 1},
        {"the start step is not removed", four, 0, [](auto& e) { e.remove_step(); }, four, 0},
        {"copying selects the copy", four, 2, [](auto& e) { e.duplicate_step(); },
         {start_step(), heat200, hold30, hold30, cool80, end_step()}, 3},
        {"the end step is not copied", four, 4, [](auto& e) { e.duplicate_step(); }, four, 4},
        {"▼ moves down and the selection follows", four, 1, [](auto& e) { e.move_step_down(); },
         {start_step(), hold30, heat200, cool80, end_step()}, 2},
        {"▲ moves up", four, 3, [](auto& e) { e.move_step_up(); },
         {start_step(), heat200, cool80, hold30, end_step()}, 2},
        {"▲ stops below the start step", four, 1, [](auto& e) { e.move_step_up(); }, four, 1},
        {"▼ stops above the end step", four, 3, [](auto& e) { e.move_step_down(); }, four, 3},
        // notes and flags
        {"a note of blanks clears it", four, 0,
         [](auto& e) { e.commit_note(QStringLiteral("   ")); },
         {Step::start(MarkerStep{.notify = true}), heat200, hold30, cool80, end_step()}, 0},
        {"a note is stored with its blanks", four, 4,
         [](auto& e) { e.commit_note(QStringLiteral(" kalt ")); },
         {start_step(), heat200, hold30, cool80,
          Step::end(MarkerStep{.notify = true, .note = " kalt "})},
         4},
        {"a ramp has no note", four, 1, [](auto& e) { e.commit_note(QStringLiteral("x")); }, four,
         1},
        {"notify on a ramp", four, 1, [](auto& e) { e.set_notify(true); },
         {start_step(), Step::heat(RampStep{.target_c = 200, .rate_c_per_min = 5, .notify = true}),
          hold30, cool80, end_step()}, 1},
        {"notify off on the start step", four, 0, [](auto& e) { e.set_notify(false); },
         {Step::start(MarkerStep{.notify = false, .note = "Ofen beladen"}), heat200, hold30, cool80,
          end_step()}, 0},
        // selecting
        {"an index past the end clears the selection", four, 2, [](auto& e) { e.select_step(5); },
         four, std::nullopt},
        {"-1 clears the selection", four, 2, [](auto& e) { e.select_step(-1); }, four,
         std::nullopt},
    };
    for (const Case& c : cases) {
        // The cases share one controller. Opening the next program replaces the one edited before
        // without asking about its changes, so no case depends on the previous one.
        open_steps(c.steps, c.selected);
        c.actions(editor());
        const auto state = editor_state();
        ASSERT_TRUE(state.has_value()) << c.name;
        EXPECT_EQ(state->program.steps, c.expected) << c.name;
        // Selection and steps are checked in the state first and then in the view, so a change
        // that was made but not pushed fails as well.
        EXPECT_EQ(state->selected, c.expected_selection) << c.name;
        EXPECT_EQ(editor().selected(),
                  c.expected_selection ? static_cast<int>(*c.expected_selection) : -1)
            << c.name;
        EXPECT_EQ(editor().steps().size(), c.expected.size()) << c.name;
    }
}

TEST_F(Editor, WithoutAnOpenProgramTheStepCallbacksDoNothing) {
    // Sets the page only; no program has been opened, so there is no editor state for the
    // callbacks to work on.
    navigation().set_page(AppPage::Programs);
    editor().add_step();
    editor().select_step(0);
    editor().set_step_kind(QStringLiteral("hold"));
    editor().commit_value(QStringLiteral("target"), QStringLiteral("5"));
    // Even a save is silent here: it reports nothing and writes no file.
    editor().save();
    EXPECT_FALSE(editor_state().has_value());
    EXPECT_TRUE(editor().steps().empty());
    EXPECT_EQ(status_line(), QString());
    EXPECT_TRUE(stored_programs().empty());
}

// --- committing a field unchanged ------------------------------------------------------

TEST_F(Editor, ACommittedTextThatWasNotEditedStoresNothing) {
    // 5 °C/min shown in seconds reads "0.1", which would store 6 °C/min.
    open_steps({start_step(), heat_at(200, 5, TimeUnit::Seconds), end_step()}, 1);
    // 5 °C/min are 0.083 °C/s, rounded to one decimal for display. Read back, 0.1 °C/s would be 6
    // °C/min, so merely leaving the field would alter the program.
    ASSERT_EQ(editor().step_rate_text(), QStringLiteral("0.1"));
    // The text equals what the field shows, so it is taken as not edited and the exact value
    // stays.
    editor().commit_value(QStringLiteral("rate"), QStringLiteral("0.1"));
    EXPECT_EQ(editor_state()->program.steps[1], heat_at(200, 5, TimeUnit::Seconds));
    // The duration field shows the default 10 minutes; committing it keeps the rate.
    ASSERT_EQ(editor().step_duration_text(), QStringLiteral("600"));
    // Storing this would do more than round: it would turn the rate ramp into a timed one.
    editor().commit_value(QStringLiteral("duration"), QStringLiteral("600"));
    EXPECT_EQ(editor_state()->program.steps[1], heat_at(200, 5, TimeUnit::Seconds));

    // An edited text is stored, and what the field then shows is again left alone.
    editor().commit_value(QStringLiteral("rate"), QStringLiteral("0.2"));
    // 0.2 °C/s are stored as about 12 °C/min, computed the same way as in the expected value
    // because the comparison is exact.
    EXPECT_EQ(editor_state()->program.steps[1],
              heat_at(200, 0.2 / (1.0 / 60.0), TimeUnit::Seconds));
    editor().adjust_value(QStringLiteral("rate"), 1);
    // The stored rate after "+" may differ from the displayed 0.3 in its last digits. The snapshot
    // shows that committing the displayed text does not replace it.
    const Step stepped = editor_state()->program.steps[1];
    EXPECT_EQ(editor().step_rate_text(), QStringLiteral("0.3"));
    editor().commit_value(QStringLiteral("rate"), QStringLiteral("0.3"));
    EXPECT_EQ(editor_state()->program.steps[1], stepped);

    // A one-minute hold shown in hours reads "0", which would store one second.
    open_steps({start_step(), hold_for(1, TimeUnit::Hours), end_step()}, 1);
    // One minute is 0.017 h, which one decimal shows as 0.
    ASSERT_EQ(editor().step_hold_text(), QStringLiteral("0"));
    editor().commit_value(QStringLiteral("hold"), QStringLiteral("0"));
    EXPECT_EQ(editor_state()->program.steps[1], hold_for(1, TimeUnit::Hours));
    // "0,0" is a different text from the "0" shown, so it counts as edited. It is read as zero and
    // raised to the shortest hold of one second.
    editor().commit_value(QStringLiteral("hold"), QStringLiteral("0,0"));
    EXPECT_EQ(editor_state()->program.steps[1], hold_for(1.0 / 60.0, TimeUnit::Hours));
}

// The pad types a comma where the field shows a point: the same text all the same.
TEST_F(Editor, ACommittedTextReadsBothSeparatorsAlike) {
    // `shown` is what the field displays for the step and `typed` what is committed. The two
    // differ at most in the separator, so no row may change its step.
    const struct {
        const char* field;
        Step step;
        const char* shown;
        const char* typed;
    } cases[] = {
        {"rate", heat_at(200, 5, TimeUnit::Seconds), "0.1", "0,1"},
        {"rate", heat_at(200, 5, TimeUnit::Seconds), "0.1", "0.1"},
        {"duration", heat_at(200, 5, TimeUnit::Hours), "0.2", "0,2"},
        {"hold", hold_for(20, TimeUnit::Hours), "0.3", "0,3"},
    };
    for (const auto& c : cases) {
        open_steps({start_step(), c.step, end_step()}, 1);
        // Reads the property that belongs to the case's field; whatever is neither rate nor
        // duration is the hold.
        const auto shown = [&] {
            const std::string field = c.field;
            return field == "rate"       ? editor().step_rate_text()
                   : field == "duration" ? editor().step_duration_text()
                                         : editor().step_hold_text();
        };
        // Secures the premise: if the field showed another text, the commit below would be a real
        // edit and the case would prove nothing.
        ASSERT_EQ(shown(), QString::fromUtf8(c.shown)) << c.field;
        editor().commit_value(QString::fromUtf8(c.field), QString::fromUtf8(c.typed));
        // Without the common reading of both separators, 0,2 h would store a duration of 12 min
        // and drop the rate, and 0,3 h would turn the 20 min hold into 18 min.
        EXPECT_EQ(editor_state()->program.steps[1], c.step) << c.field << " " << c.typed;
    }
}

// --- the editor view ---------------------------------------------------------------------

TEST_F(Editor, ValuesAreShownInTheStepsUnit) {
    // From 20 to 200 °C at 5 °C/min takes 36 minutes, shown as 0.6 h, and the rate reads 300 °C/h.
    // Duration and hold are not part of this step and show their defaults in the same unit.
    open_steps({start_step(), heat_at(200, 5, TimeUnit::Hours), end_step()}, 1);
    EXPECT_EQ(editor().step_kind(), QStringLiteral("heat"));
    EXPECT_TRUE(editor().show_ramp());
    EXPECT_EQ(editor().step_time_unit(), QStringLiteral("hours"));
    EXPECT_EQ(editor().step_unit_suffix(), QStringLiteral("h"));
    EXPECT_EQ(editor().step_ramp_mode(), QStringLiteral("rate"));
    EXPECT_EQ(editor().step_target_text(), QStringLiteral("200"));
    EXPECT_EQ(editor().step_rate_text(), QStringLiteral("300"));
    EXPECT_EQ(editor().step_duration_text(), QStringLiteral("0.2"));  // 10 minutes in hours
    EXPECT_EQ(editor().step_hold_text(), QStringLiteral("0.5"));      // 30 minutes in hours
    EXPECT_EQ(editor().step_band_text(),
              QStringLiteral("20 °C → 200 °C · +180 °C · 0.6 h · 300 °C/h"));
    EXPECT_TRUE(editor().selected_editable());

    open_steps({start_step(), hold_for(30, TimeUnit::Seconds), end_step()}, 1);
    EXPECT_EQ(editor().step_kind(), QStringLiteral("hold"));
    EXPECT_TRUE(editor().show_hold());
    EXPECT_EQ(editor().step_hold_text(), QStringLiteral("1800"));
    EXPECT_EQ(editor().step_rate_text(), QStringLiteral("0.1"));  // 5 °C/min in seconds
    // A hold has no target and no default for one, so this field stays empty while the rate still
    // shows a default.
    EXPECT_EQ(editor().step_target_text(), QString());
    EXPECT_EQ(editor().step_ramp_mode(), QStringLiteral("auto"));
    EXPECT_EQ(editor().step_band_text(), QStringLiteral("hält 20 °C · 1800 s"));
    // The total is written as minutes and seconds and does not follow the unit of the selected
    // step.
    EXPECT_EQ(editor().total_text(), QStringLiteral("Gesamt 30:00"));

    open_steps({start_step(), heat_in(200, 90, TimeUnit::Hours), end_step()}, 1);
    EXPECT_EQ(editor().step_ramp_mode(), QStringLiteral("duration"));
    EXPECT_EQ(editor().step_duration_text(), QStringLiteral("1.5"));
    // The field shows the default, not the 2 °C/min that 180 °C in 90 minutes amount to; that
    // figure belongs to the band text.
    EXPECT_EQ(editor().step_rate_text(), QStringLiteral("300"));  // the default 5 °C/min

}

TEST_F(Editor, TheExampleProgram) {
    globals().program_list.open(store(omek_ui::app::example_program()));
    // 180 °C at 60 °C/min take 3 minutes, the hold takes 1 and the cooling about 5.5, together
    // 9:30.
    EXPECT_EQ(editor().total_text(), QStringLiteral("Gesamt 9:30"));
    EXPECT_EQ(step_titles(), (std::vector<QString>{"1. Start", "2. Heizen", "3. Halten",
                                                   "4. Abkühlen", "5. Ende"}));
    const std::vector<QString> details{"· Ofen beladen", "→ 200 °C @ 60 °C/min", "1 min",
                                       "→ 80 °C", "· Fertig"};
    for (std::size_t i = 0; i < details.size(); ++i) {
        const auto& row = editor().steps()[i];
        EXPECT_EQ(row.details, details[i]) << i;
        EXPECT_EQ(row.index, static_cast<int>(i));
        // Everything between the first and the last row can be edited.
        EXPECT_EQ(row.editable, i != 0 && i != 4) << i;
        // The flags of start, hold and end come from the example program; the two ramps do not
        // notify.
        EXPECT_EQ(row.notify, i == 0 || i == 2 || i == 4) << i;
    }
    EXPECT_EQ(editor().steps()[3].kind, QStringLiteral("cool"));

    editor().select_step(3);
    EXPECT_EQ(editor().step_band_text(),
              QStringLiteral("200 °C → 80 °C · −120 °C · 5.5 min · 21.8 °C/min"));
    EXPECT_EQ(editor().step_warning(), QString());
    // The cooling step states neither rate nor duration. The 21.8 °C/min in its band text come
    // from the planned curve and not from a stored number.
    EXPECT_EQ(editor().step_ramp_mode(), QStringLiteral("auto"));
    EXPECT_EQ(editor().step_target_text(), QStringLiteral("80"));

    editor().select_step(0);
    EXPECT_EQ(editor().step_kind(), QStringLiteral("start"));
    EXPECT_TRUE(editor().show_marker());
    EXPECT_EQ(editor().step_note(), QStringLiteral("Ofen beladen"));
    EXPECT_TRUE(editor().step_notify());
    // Markers have no time unit, and the view falls back to minutes for them.
    EXPECT_EQ(editor().step_time_unit(), QStringLiteral("minutes"));
    EXPECT_EQ(editor().step_band_text(), QString());
    EXPECT_EQ(editor().step_warning(), QString());
    EXPECT_FALSE(editor().selected_editable());
    // Even for a marker the number fields hold the defaults of 5 °C/min, 10 min and 30 min,
    // although it has none of these values.
    EXPECT_EQ(editor().step_rate_text(), QStringLiteral("5"));
    EXPECT_EQ(editor().step_duration_text(), QStringLiteral("10"));
    EXPECT_EQ(editor().step_hold_text(), QStringLiteral("30"));

    editor().select_step(4);
    EXPECT_EQ(editor().step_kind(), QStringLiteral("end"));
    EXPECT_EQ(editor().step_note(), QStringLiteral("Fertig"));
    EXPECT_EQ(editor().step_band_text(), QString());
}

TEST_F(Editor, ARampWithNothingToDoIsWarnedAbout) {
    // The second ramp wants 200 °C when 300 are already reached, and the third wants to cool to
    // 400 from there. Both bands have no length, so the temperature stays at 300 for each.
    open_steps({start_step(), heat_at(300, 5), heat_at(200, 5), cool_to(400), end_step()}, 2);
    EXPECT_EQ(editor().step_band_text(), QStringLiteral("300 °C → 300 °C · +0 °C"));
    EXPECT_EQ(editor().step_warning(),
              QStringLiteral("Ohne Wirkung: hier sind schon 300 °C erreicht. Ziel höher setzen "
                             "oder Schritt verschieben."));
    editor().select_step(3);
    EXPECT_EQ(editor().step_warning(),
              QStringLiteral("Ohne Wirkung: hier sind es nur 300 °C. Ziel tiefer setzen oder "
                             "Schritt verschieben."));
    // The ramp that does the work gets no warning, and the one shown before has to disappear.
    editor().select_step(1);
    EXPECT_EQ(editor().step_warning(), QString());
}

TEST_F(Editor, ClearingTheSelectionKeepsUnitAndNotify) {
    // Hours and the set flag differ from the view's fallback values, so the test can tell "kept"
    // from "reset".
    open_steps({start_step(),
                Step::heat(RampStep{.target_c = 200, .rate_c_per_min = 5,
                                    .time_unit = TimeUnit::Hours, .notify = true}),
                end_step()},
               1);
    // Clearing empties the step's texts and its kind but does not write unit and flag, which
    // therefore keep the values of the step selected last.
    editor().select_step(-1);
    EXPECT_EQ(editor().selected(), -1);
    EXPECT_FALSE(editor().selected_editable());
    EXPECT_EQ(editor().step_kind(), QString());
    EXPECT_FALSE(editor().show_ramp());
    EXPECT_EQ(editor().step_note(), QString());
    EXPECT_EQ(editor().step_ramp_mode(), QStringLiteral("auto"));
    EXPECT_EQ(editor().step_target_text(), QString());
    EXPECT_EQ(editor().step_rate_text(), QString());
    EXPECT_EQ(editor().step_duration_text(), QString());
    EXPECT_EQ(editor().step_hold_text(), QString());
    EXPECT_EQ(editor().step_band_text(), QString());
    EXPECT_EQ(editor().step_warning(), QString());
    EXPECT_EQ(editor().step_time_unit(), QStringLiteral("hours"));
    EXPECT_TRUE(editor().step_notify());
}

TEST_F(Editor, IgnoredRequestsLeaveTheFieldsAsTyped) {
    open_steps({start_step(), heat_at(200, 5), end_step()}, 1);
    // The number field writes every edit back into its property.
    const auto typed = [&](const char* text) {
        // Writes the property alone, as typing does before anything is committed.
        editor().set_step_target_text(QString::fromUtf8(text));
    };
    typed("heiß");
    // A text that is no number is ignored without a push, so the user still sees what was typed
    // and can correct it.
    editor().commit_value(QStringLiteral("target"), QStringLiteral("heiß"));
    EXPECT_EQ(editor().step_target_text(), QStringLiteral("heiß"));
    // The four requests each name something that does not exist for them. None may refresh the
    // view, since a refresh would overwrite the typed text.
    editor().set_step_kind(QStringLiteral("end"));
    editor().set_time_unit(QStringLiteral("weeks"));
    editor().adjust_value(QStringLiteral("note"), 1);
    editor().commit_value(QStringLiteral("note"), QStringLiteral("5"));
    EXPECT_EQ(editor().step_target_text(), QStringLiteral("heiß"));

    // A number too large for any field changes nothing, but the field shows the value again.
    typed("1e999");
    editor().commit_value(QStringLiteral("target"), QStringLiteral("1e999"));
    // Infinity is recognised as a number, so this request counts as handled. The step is
    // unchanged, and the push restores its 200.
    EXPECT_EQ(editor().step_target_text(), QStringLiteral("200"));
    typed("x");
    editor().set_ramp_mode(QStringLiteral("irgendwas"));  // read as "auto": rewritten
    EXPECT_EQ(editor().step_target_text(), QStringLiteral("200"));
    // The unknown mode really took effect: the ramp has lost its rate, and the refreshed view says
    // so.
    EXPECT_EQ(editor().step_ramp_mode(), QStringLiteral("auto"));
}

TEST_F(Editor, ARampWithBothRateAndDurationIsARateRamp) {
    // The store refuses such a step, but a file written elsewhere is read as it stands.
    Program program = Program::create("Beides");
    program.steps.insert(program.steps.begin() + 1,
                         Step::heat(RampStep{.target_c = 200, .rate_c_per_min = 2,
                                             .duration_min = 90}));
    // The file text is produced directly, bypassing the check made when a program is stored.
    const auto text = omek_core::program_file::write(program);
    ASSERT_TRUE(text.has_value());
    // No program has been stored in this test yet, so the directory may still be missing.
    std::filesystem::create_directories(programs_dir());
    std::ofstream(programs_dir() / (program.id.to_string() + ".json")) << *text;
    globals().program_list.open(QString::fromStdString(program.id.to_string()));
    ASSERT_TRUE(editor_state().has_value());
    editor().select_step(1);

    // If both values are present the rate wins, and the duration field shows its default and not
    // the 90 minutes from the file.
    EXPECT_EQ(editor().step_ramp_mode(), QStringLiteral("rate"));
    EXPECT_EQ(editor().step_rate_text(), QStringLiteral("2"));
    EXPECT_EQ(editor().step_duration_text(), QStringLiteral("10"));  // the default
    // "+" on the duration starts from 0, not from the duration the rate overrides.
    editor().adjust_value(QStringLiteral("duration"), 1);
    // 0 plus one minute gives a timed ramp of 1 minute; the write also removed the rate, so the
    // step is led by one value again.
    EXPECT_EQ(editor_state()->program.steps[1], heat_in(200, 1));
}

// --- the preview during a run ----------------------------------------------------------

TEST_F(Editor, ThePreviewOutlastsTheTicksOfARunAndTheRunsGraphReturns) {
    // The controller is made anew after this change, so that it is built with the faster
    // simulation.
    settings_.sim_speed = 10.0;
    make_controller(true);
    const QString example = store(omek_ui::app::example_program());
    // The run waits for an acknowledgement at first; confirm_ack() gives it, and the ticks after
    // it bring the runner to Running.
    globals().program_list.start(example);
    globals().run_view.confirm_ack();
    for (int i = 0; i < 5; ++i) controller_->tick();
    ASSERT_EQ(controller_->state().borrow()->runner.state(), omek_core::RunnerState::Running);
    // A reference to the live object, so the checks below see what was written last.
    const omek_ui::GraphData& graph = globals().graph_data;
    // The path of the running program's plan, kept to recognise the run's graph when it comes
    // back.
    const QString run_path = graph.planned_path();
    ASSERT_FALSE(run_path.isEmpty());

    const QString preview = QStringLiteral("M 0.00 200.00 L 0.00 200.00 L 0.00 200.00");
    // Opening the editor hands the graph over to the preview while the run goes on behind it.
    globals().program_list.create();
    EXPECT_EQ(graph.planned_path(), preview);
    const QString elapsed = globals().run_view.elapsed();
    // These ticks would draw the run's graph again if the open editor did not take precedence.
    for (int i = 0; i < 20; ++i) controller_->tick();
    EXPECT_EQ(graph.planned_path(), preview);
    EXPECT_EQ(graph.measured_path(), QString());
    EXPECT_EQ(graph.cursor(), -1.0f);
    EXPECT_NE(globals().run_view.elapsed(), elapsed);  // the run view still follows the run
    editor().add_step();
    controller_->tick();
    EXPECT_NE(graph.planned_path(), preview);  // the edited program's own curve
    // Differs from both the empty preview and the run, so the edited program is what is drawn,
    // even after a tick.
    EXPECT_NE(graph.planned_path(), run_path);

    navigation().back();
    editor().unsaved_discard();
    EXPECT_EQ(navigation().page(), AppPage::Programs);
    // Restored on leaving, without waiting for another tick.
    EXPECT_EQ(graph.planned_path(), run_path);
    EXPECT_FALSE(graph.measured_path().isEmpty());
    // The cursor is back as well and stands past the beginning of the run.
    EXPECT_GT(graph.cursor(), 0.0f);

    // Leaving an unchanged program brings the run's graph back as well.
    Program other = Program::create("Anders");
    other.steps.insert(other.steps.begin() + 1, heat_at(300, 5));
    globals().program_list.open(store(other));
    EXPECT_NE(graph.planned_path(), run_path);
    controller_->tick();
    EXPECT_NE(graph.planned_path(), run_path);
    // Nothing was edited, so the editor closes without the dialog; this way out has to restore the
    // run's graph too.
    navigation().back();
    EXPECT_EQ(navigation().page(), AppPage::Programs);
    EXPECT_EQ(graph.planned_path(), run_path);
}

// A hold so long that the plan's total is no finite number of seconds.
TEST_F(Editor, ATotalBeyondAnyNumberEmptiesThePreviewAndKeepsTheTextsNumbers) {
    // 1e308 minutes are still a finite double, but times 60 they exceed its range of about 1.8e308
    // and become infinite.
    open_steps({start_step(), heat_at(200, 5), hold_for(1e308), cool_to(100), end_step()}, 2);
    const omek_ui::GraphData& graph = globals().graph_data;
    // Looks for the words that a formatted NaN or infinity would leave in a text, in upper or
    // lower case.
    const auto no_nan = [](const QString& text) {
        return !text.contains(u"nan", Qt::CaseInsensitive) &&
               !text.contains(u"inf", Qt::CaseInsensitive);
    };
    // A plan without a finite end cannot be scaled to the drawing area, so path, bands and ticks
    // are emptied and the time axis loses its unit.
    EXPECT_EQ(graph.planned_path(), QString());
    EXPECT_EQ(graph.measured_path(), QString());
    EXPECT_TRUE(graph.bands().empty());
    EXPECT_TRUE(graph.temp_ticks().empty());
    EXPECT_TRUE(graph.time_ticks().empty());
    EXPECT_EQ(graph.time_label(), QStringLiteral("Zeit"));
    EXPECT_EQ(graph.cursor(), -1.0f);
    EXPECT_TRUE(editor().total_text().startsWith(u"Gesamt "));
    // "Gesamt " has seven characters, so the clock starts there. It may hold only digits and
    // colons, however large the total is.
    const QString clock = editor().total_text().mid(7);
    EXPECT_FALSE(clock.isEmpty());
    for (const QChar c : clock) EXPECT_TRUE(c.isDigit() || c == u':') << clock.toStdString();
    // Selecting pushes the view again. The steps behind the endless hold begin at an infinite
    // time, and their texts still must not show it.
    for (const int selected : {1, 2, 3, 4}) {
        editor().select_step(selected);
        EXPECT_TRUE(no_nan(editor().step_band_text()))
            << selected << ": " << editor().step_band_text().toStdString();
        EXPECT_TRUE(no_nan(editor().step_warning())) << selected;
        EXPECT_EQ(graph.planned_path(), QString()) << selected;
    }
    // A finite hold again brings the preview back.
    editor().select_step(2);
    // The selection is back on the hold, the step whose length has to become finite again.
    editor().commit_value(QStringLiteral("hold"), QStringLiteral("30"));
    EXPECT_FALSE(graph.planned_path().isEmpty());
    EXPECT_TRUE(no_nan(graph.planned_path())) << graph.planned_path().toStdString();
    EXPECT_EQ(graph.time_label(), QStringLiteral("Zeit (min)"));
}

// --- the order of the writes -------------------------------------------------------------

TEST_F(Editor, EveryPushWritesInTheSameOrderKindFirst) {
    using omek_ui::ProgramEditor;
    // Collects the names of the properties in the order in which their change signals arrive.
    std::vector<std::string> written;
    // Connects one change signal to the list. A property written with the value it already has
    // does not signal, so a push usually leaves only part of the order here.
    const auto record = [&](auto signal, const char* name) {
        QObject::connect(&editor(), signal, [&written, name] { written.emplace_back(name); });
    };
    // The order in which the view is written; the graph comes last.
    const std::vector<std::string> order{
        "steps", "selected", "selected_editable", "step_kind", "step_time_unit",
        "step_notify", "step_note", "step_ramp_mode", "step_target_text", "step_rate_text",
        "step_duration_text", "step_hold_text", "total_text", "step_band_text", "step_warning",
        "graph"};
    // The list model can report new rows by a reset or as changed data; both count as writing the
    // steps.
    QObject::connect(editor().steps_model(), &QAbstractItemModel::modelReset,
                     [&] { written.emplace_back("steps"); });
    QObject::connect(editor().steps_model(), &QAbstractItemModel::dataChanged,
                     [&] { written.emplace_back("steps"); });
    record(&ProgramEditor::selected_changed, "selected");
    record(&ProgramEditor::selected_editable_changed, "selected_editable");
    record(&ProgramEditor::step_kind_changed, "step_kind");
    record(&ProgramEditor::step_time_unit_changed, "step_time_unit");
    record(&ProgramEditor::step_notify_changed, "step_notify");
    record(&ProgramEditor::step_note_changed, "step_note");
    record(&ProgramEditor::step_ramp_mode_changed, "step_ramp_mode");
    record(&ProgramEditor::step_target_text_changed, "step_target_text");
    record(&ProgramEditor::step_rate_text_changed, "step_rate_text");
    record(&ProgramEditor::step_duration_text_changed, "step_duration_text");
    record(&ProgramEditor::step_hold_text_changed, "step_hold_text");
    record(&ProgramEditor::total_text_changed, "total_text");
    record(&ProgramEditor::step_band_text_changed, "step_band_text");
    record(&ProgramEditor::step_warning_changed, "step_warning");
    // The planned path stands for the whole graph, so one entry is enough to see when it is
    // written.
    QObject::connect(&globals().graph_data, &omek_ui::GraphData::planned_path_changed,
                     [&] { written.emplace_back("graph"); });

    // The position in `order`. An unknown name would get the position past the end.
    const auto rank = [&](const std::string& name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    // Compares neighbours only, which is enough for the whole sequence. The comparison is strict,
    // so a property that signals twice in one push fails as well, and an empty list fails because
    // nothing was observed.
    const auto expect_in_order = [&](const char* push) {
        EXPECT_FALSE(written.empty()) << push;
        for (std::size_t i = 1; i < written.size(); ++i) {
            EXPECT_LT(rank(written[i - 1]), rank(written[i]))
                << push << ": " << written[i - 1] << " before " << written[i];
        }
        // Empties the list so that the next push is judged alone.
        written.clear();
    };
    // Without a selection the band text is emptied with the other step texts, before the
    // total is written.
    const auto expect_band_text_first = [&](const char* push) {
        // A name that was not written gets the index past the end. A total that did not change
        // therefore still counts as coming after the band text.
        const auto at = [&](const char* name) {
            return std::find(written.begin(), written.end(), name) - written.begin();
        };
        const auto band = at("step_band_text");
        ASSERT_LT(band, static_cast<std::ptrdiff_t>(written.size())) << push;
        EXPECT_LT(at("step_hold_text"), band) << push;
        EXPECT_LT(band, at("total_text")) << push;
        // Takes the band text out, because it stands earlier than in `order`. The remaining writes
        // can then go through expect_in_order(), which has to be called second since it clears the
        // list.
        written.erase(written.begin() + band);
    };
    globals().program_list.open(store(omek_ui::app::example_program()));
    expect_in_order("open");
    editor().select_step(0);
    expect_in_order("the start step");
    editor().select_step(1);
    expect_in_order("the heating ramp");
    editor().set_time_unit(QStringLiteral("hours"));
    expect_in_order("hours");
    editor().add_step();
    expect_in_order("a new step");
    // The new step is selected at this point, so clearing it really changes the texts and gives
    // the check something to see.
    editor().select_step(-1);
    expect_band_text_first("no selection");
    expect_in_order("no selection");
    EXPECT_EQ(editor().step_time_unit(), QStringLiteral("minutes"));  // of the new step
    // Another program opened over a selected step: no selection, and a total of its own.
    editor().select_step(1);
    // Drops what selecting the step recorded, which is not under test here.
    written.clear();
    Program other = Program::create("Anders");
    other.steps.insert(other.steps.begin() + 1, heat_at(300, 5));
    globals().program_list.open(store(other));
    // The band text is checked against the total, and that means something only if the total was
    // written at all. The other program lasts a different time, so it has to be.
    ASSERT_NE(std::find(written.begin(), written.end(), "total_text"), written.end());
    expect_band_text_first("another program");
    expect_in_order("another program");
}

// --- without the window ----------------------------------------------------------------

TEST_F(Editor, WithoutTheWindowNothingHappens) {
    const QString id = store(omek_ui::app::example_program());
    globals().program_list.create();
    // Goes through the view while the window still exists; from the reset on only controller_ may
    // be used.
    editor().set_name(QStringLiteral("Neu"));
    const auto before = editor_state();
    // Takes the window away from under the controller. globals(), editor() and navigation() depend
    // on it and must not be called after this line.
    window_.reset();

    // The controller's methods are called directly, as the callbacks would do. Each has to return
    // without touching the state, including those that otherwise open, create or leave a program.
    controller_->open_program(id.toStdString());
    controller_->create_program();
    controller_->select_step(1);
    controller_->add_step();
    controller_->set_step_kind("hold");
    controller_->commit_value("target", "5");
    controller_->adjust_value("target", 1);
    controller_->set_step_notify(true);
    // A save that cannot reach the view reports failure, so unsaved_save() below has no reason to
    // leave the editor.
    EXPECT_FALSE(controller_->write_program());
    controller_->unsaved_save();
    controller_->leave_editor();
    controller_->push_editor();
    EXPECT_EQ(controller_->selected_band(), std::nullopt);

    const auto after = editor_state();
    // The editor state belongs to the controller and outlives the window. That it is still there
    // also shows that leave_editor() did not drop it.
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->program, before->program);
    EXPECT_EQ(after->selected, before->selected);
    EXPECT_EQ(stored_programs().size(), 1u);  // only the example
}

}  // namespace
