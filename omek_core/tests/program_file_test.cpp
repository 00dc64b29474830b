/*
 * Checks both directions of the program file format: program_file::write against exact JSON text,
 * and program_file::read against equal programs and exact error messages. example_program()
 * supplies a fixed program for the writing tests, which change the parts they need;
 * document_with_steps() supplies a document around step texts for the reading tests.
 * read_one_step() and error_of() reduce a read to the step or the message that the tables compare.
 * Since messages carry a line and a column, the layout that document_with_steps() produces is part
 * of what many rows expect.
 */
#include "omek_core/program_file.hpp"

#include "omek_base/tests/comma_locale.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using omek_core::HoldStep;
using omek_core::MarkerStep;
using omek_core::Program;
using omek_core::RampStep;
using omek_core::Step;
using omek_core::StepKind;
using omek_core::TimeUnit;
namespace program_file = omek_core::program_file;

namespace {

// In canonical lower-case form, the one to_string() gives, so tests can compare against it
// directly.
constexpr const char* kId = "6fa459ea-ee8a-4ca4-894e-db77e160355e";
constexpr const char* kTimeText = "2024-03-05T10:00:00.123456789Z";
// The same moment as kTimeText, to the nanosecond: both must change together, and a reader or
// writer that dropped digits would fail the comparisons.
const omek_base::UtcTime kTime =
    omek_base::UtcTime{std::chrono::sys_days{2024y / 3 / 5} + 10h + 123456789ns};

// The example program of a fresh data directory, with a fixed id and time.
Program example_program() {
    // create() supplies the two steps seen in the first test, a start and an end noted "Fertig";
    // its id and times are replaced below so that the written text can be given in full.
    Program program = Program::create("Beispiel Glasur");
    program.id = *omek_base::Uuid::parse(kId);
    program.created_at = kTime;
    program.updated_at = kTime;
    return program;
}

// A document around `steps`, the text of the step objects (may be empty), which stand on
// line 2 from column 1.
std::string document_with_steps(const std::string& steps) {
    return std::string("{\"id\": \"") + kId + "\", \"name\": \"P\", \"created_at\": \"" +
           kTimeText + "\", \"updated_at\": \"" + kTimeText + "\", \"steps\": [\n" + steps + "\n]}";
}

// The one step of a document that holds `step`; fails the test when it does not read.
Step read_one_step(const std::string& step) {
    auto program = program_file::read(document_with_steps(step));
    // error() may be called only when there is no value; the text after << is evaluated only when
    // the check fails, so the call is valid.
    EXPECT_TRUE(program.has_value()) << step << ": " << program.error().message();
    // EXPECT does not end the function, so a step must still be returned, and steps[0] must not be
    // read from a failed or empty result.
    if (!program || program->steps.size() != 1) return Step::default_for(StepKind::Start);
    return program->steps[0];
}

std::string error_of(const std::string& text) {
    auto program = program_file::read(text);
    // A text that no row expects, so a document accepted by mistake shows up as a wrong message.
    if (program) return "(read without error)";
    return program.error().message();
}

// Pins the whole layout: two spaces per level, keys in this order, no note key for the start step
// and no line break after the last brace.
TEST(ProgramFile, WritesTheExampleProgramAsItsSeventeenLines) {
    // One line of the document per line of code.
    // clang-format off
    const std::string expected = std::string("{\n") +
        "  \"id\": \"" + kId + "\",\n" +
        "  \"name\": \"Beispiel Glasur\",\n" +
        "  \"created_at\": \"" + kTimeText + "\",\n" +
        "  \"updated_at\": \"" + kTimeText + "\",\n" +
        "  \"steps\": [\n" +
        "    {\n" +
        "      \"type\": \"start\",\n" +
        "      \"notify\": true\n" +
        "    },\n" +
        "    {\n" +
        "      \"type\": \"end\",\n" +
        "      \"notify\": true,\n" +
        "      \"note\": \"Fertig\"\n" +
        "    }\n" +
        "  ]\n" +
        "}";
    // clang-format on
    auto text = program_file::write(example_program());
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, expected);
}

// time_unit does not change the numbers: the hold in hours still writes its 30 minutes as 30.0.
// Whole numbers keep a decimal or an exponent, as in 200.0 or 1e+16, and -0.0 keeps its minus. An
// absent note leaves its key out, while an empty one is written as "".
TEST(ProgramFile, WritesStepKeysInTheirFixedOrderLeavingAbsentOnesOut) {
    const struct {
        const char* name;
        Step step;
        const char* text;
    } cases[] = {
        {"heating ramp at a rate", Step::heat(RampStep{.target_c = 200.0, .rate_c_per_min = 5.0}),
         "{\n\"type\": \"heat\",\n\"target_c\": 200.0,\n\"rate_c_per_min\": 5.0,\n"
         "\"time_unit\": \"minutes\",\n\"notify\": false\n}"},
        {"hold shown in hours",
         Step::hold(HoldStep{.duration_min = 30.0, .time_unit = TimeUnit::Hours}),
         "{\n\"type\": \"hold\",\n\"duration_min\": 30.0,\n\"time_unit\": \"hours\",\n"
         "\"notify\": false\n}"},
        {"cooling ramp by duration with confirmation",
         Step::cool(RampStep{.target_c = 80.0,
                             .duration_min = 90.0,
                             .time_unit = TimeUnit::Seconds,
                             .notify = true}),
         "{\n\"type\": \"cool\",\n\"target_c\": 80.0,\n\"duration_min\": 90.0,\n"
         "\"time_unit\": \"seconds\",\n\"notify\": true\n}"},
        {"ramp with both, written unchanged",
         Step::heat(RampStep{.target_c = 1e-7, .rate_c_per_min = 1e16, .duration_min = -0.0}),
         "{\n\"type\": \"heat\",\n\"target_c\": 1e-7,\n\"rate_c_per_min\": 1e+16,\n"
         "\"duration_min\": -0.0,\n\"time_unit\": \"minutes\",\n\"notify\": false\n}"},
        {"start without note", Step::start(MarkerStep{}),
         "{\n\"type\": \"start\",\n\"notify\": false\n}"},
        {"end with an empty note", Step::end(MarkerStep{.notify = false, .note = ""}),
         "{\n\"type\": \"end\",\n\"notify\": false,\n\"note\": \"\"\n}"},
    };
    for (const auto& c : cases) {
        Program program = example_program();
        program.steps = {c.step};
        auto text = program_file::write(program);
        ASSERT_TRUE(text.has_value()) << c.name;
        // Compare the step object without its indentation.
        const std::size_t begin = text->find("    {");
        // The step's lines are keys without nested objects, so the first closing brace found after
        // four spaces is the step's own. The 5 added below takes in those spaces and the brace.
        const std::size_t end = text->find("    }", begin);
        ASSERT_NE(end, std::string::npos) << c.name;
        std::string step = text->substr(begin, end + 5 - begin);
        std::string flat;
        for (std::size_t i = 0; i < step.size(); ++i) {
            // Drops a space at the start, after a line break or after another space, which removes
            // the indentation but keeps the single space after a colon: six spaces and
            // `"target_c": 200.0` become just `"target_c": 200.0`.
            if (step[i] == ' ' && (i == 0 || step[i - 1] == '\n' || step[i - 1] == ' ')) continue;
            flat.push_back(step[i]);
        }
        EXPECT_EQ(flat, c.text) << c.name;
    }
}

TEST(ProgramFile, WritesNoStepsAsAnEmptyList) {
    Program program = example_program();
    program.steps.clear();
    auto text = program_file::write(program);
    ASSERT_TRUE(text.has_value());
    // The search text runs to the closing brace, so it also shows that the list stands on one line
    // and is the last key.
    EXPECT_NE(text->find("  \"steps\": []\n}"), std::string::npos) << *text;
}

TEST(ProgramFile, EscapesNamesAndNotesAndKeepsUmlautsAsUtf8) {
    Program program = example_program();
    program.name = "Glühen \"Sonder\"\nTeil 2";
    program.steps[1].as_marker()->note = "Ofen\töffnen \\ „vorsichtig“";
    auto text = program_file::write(program);
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find(R"("name": "Glühen \"Sonder\"\nTeil 2",)"), std::string::npos);
    EXPECT_NE(text->find(R"("note": "Ofen\töffnen \\ „vorsichtig“")"), std::string::npos);
    auto back = program_file::read(*text);
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(*back, program);
}

TEST(ProgramFile, RoundTripsEveryFiniteProgramByteForByte) {
    omek_test::CommaLocale locale;
    Program program = example_program();
    program.updated_at = kTime + 1500ms;
    // 0.1 + 0.2 is stored as 0.30000000000000004 and comes back equal only if all 17 digits are
    // written. Steps in an unusual order and ramps with both, one or neither of rate and duration
    // must pass through unchanged.
    program.steps = {
        Step::start(MarkerStep{.notify = true, .note = "Ofen beladen"}),
        Step::heat(RampStep{.target_c = 523.4, .rate_c_per_min = 0.1 + 0.2}),
        Step::hold(
            HoldStep{.duration_min = 0.00001, .time_unit = TimeUnit::Seconds, .notify = true}),
        Step::heat(
            RampStep{.target_c = 1222.0, .duration_min = 2.5e-9, .time_unit = TimeUnit::Hours}),
        Step::cool(RampStep{.target_c = -20.0, .rate_c_per_min = 3.0, .duration_min = 4.0}),
        Step::cool(RampStep{.target_c = 80.0}),
        Step::start(MarkerStep{}),
        Step::end(MarkerStep{.notify = true, .note = "Fertig"}),
    };
    auto text = program_file::write(program);
    ASSERT_TRUE(text.has_value());
    auto back = program_file::read(*text);
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(*back, program);
    EXPECT_EQ(program_file::write(*back).value(), *text);
}

TEST(ProgramFile, WritesNumbersThatAreNotFiniteAsNull) {
    Program program = example_program();
    program.steps = {
        Step::heat(RampStep{.target_c = std::numeric_limits<double>::infinity(),
                            .rate_c_per_min = std::numeric_limits<double>::quiet_NaN()})};
    auto text = program_file::write(program);
    ASSERT_TRUE(text.has_value());
    // Both keys stay in the text: a rate that is set but not finite is written as null, unlike an
    // absent rate, whose key is left out.
    EXPECT_NE(text->find("\"target_c\": null,\n      \"rate_c_per_min\": null,"), std::string::npos)
        << *text;
    // null is refused for the required target.
    EXPECT_EQ(program_file::read(*text).error().description(), "invalid type: null, expected f64");
}

// Defaults seen here are notify false, minutes as the unit and no note, rate or duration; null
// counts as absent for the optional rate and note. With the tag last, the reader must hold on to
// the earlier keys until it knows the step type. Keys the step type does not have are skipped
// whatever their value, even twice or with a number too large for a double, and rate_c_per_min is
// such a key for a hold.
TEST(ProgramFile, ReadsStepsWithMissingKeysAsTheirDefaults) {
    const struct {
        const char* name;
        std::string text;
        Step step;
    } cases[] = {
        {"start with the tag last", R"({ "notify": true, "type": "start" })",
         Step::start(MarkerStep{.notify = true})},
        {"cooling ramp with only its target", R"({ "type": "cool", "target_c": 80 })",
         Step::cool(RampStep{.target_c = 80.0})},
        {"note null", R"({"type": "end", "note": null})", Step::end(MarkerStep{})},
        {"note missing", R"({"type": "end"})", Step::end(MarkerStep{})},
        {"rate null, duration given", R"({"type": "heat", "target_c": 1e3,
           "rate_c_per_min": null, "duration_min": 120})",
         Step::heat(RampStep{.target_c = 1000.0, .duration_min = 120.0})},
        {"hold with a rate nobody reads", R"({"type": "hold", "rate_c_per_min": 5,
           "duration_min": 30, "time_unit": "hours", "x": [1, {"y": null}], "x": 2})",
         Step::hold(HoldStep{.duration_min = 30.0, .time_unit = TimeUnit::Hours})},
        {"a number beyond the float range under a key nobody reads",
         R"({"type": "hold", "duration_min": 5, "old_limit": -1e400})",
         Step::hold(HoldStep{.duration_min = 5.0})},
        {"unknown key named like the tag in another step",
         R"({"type": "hold", "duration_min": 0.5, "kind": "heat", "notify": true})",
         Step::hold(HoldStep{.duration_min = 0.5, .notify = true})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_one_step(c.text), c.step) << c.name;
    }
}

TEST(ProgramFile, ReadsTheProgramKeysInAnyOrderAndAnyIdAndTimeForm) {
    // 12:00 at +02:00 is 10:00 UTC, the same moment as kTime; RFC 3339 also permits the lower-case
    // t and z of created_at. The oversized number is skipped along with its unknown key.
    const std::string text = R"( {"steps": [], "comment": "x", "size": 1e999,
        "updated_at": "2024-03-05T12:00:00.123456789+02:00",
        "id": "urn:uuid:6FA459EA-EE8A-4CA4-894E-DB77E160355E",
        "created_at": "2024-03-05t10:00:00.123456789z", "name": ""} )";
    auto program = program_file::read(text);
    ASSERT_TRUE(program.has_value()) << program.error().message();
    EXPECT_EQ(program->id.to_string(), kId);
    EXPECT_EQ(program->name, "");
    EXPECT_EQ(program->created_at, kTime);
    EXPECT_EQ(program->updated_at, kTime);
    EXPECT_TRUE(program->steps.empty());
    // 32 bare hex digits and the form in braces; like the URN above, they come back in canonical
    // form.
    for (const char* id :
         {"6fa459eaee8a4ca4894edb77e160355e", "{6fa459ea-ee8a-4ca4-894e-db77e160355e}"}) {
        std::string other = document_with_steps("");
        other.replace(other.find(kId), std::string(kId).size(), id);
        EXPECT_EQ(program_file::read(other).value().id.to_string(), kId) << id;
    }
}

TEST(ProgramFile, UnknownKeysAreGoneAfterTheNextWrite) {
    auto program = program_file::read(document_with_steps(
        R"({"type": "start", "colour": "red"}, {"type": "end", "notify": true})"));
    ASSERT_TRUE(program.has_value());
    // The byte-for-byte round trip thus holds for texts made by write(), not for every document
    // that read() accepts.
    const std::string text = program_file::write(*program).value();
    EXPECT_EQ(text.find("colour"), std::string::npos);
}

// Positions count from 1 and name the place at fault: a wrong value its first character, a
// repeated key its second appearance, a missing key the opening brace of its object. In `{"name":
// "a", "name": "b"}` the second key starts at column 15. Text that ends early is placed one past
// its last character, so the seven characters of the first row give column 8.
TEST(ProgramFile, RefusesBrokenDocumentsNamingTheFailure) {
    // 17 characters long, so with two of them and their separators ahead, the third step of the
    // row that uses it starts at column 2 * 19 + 1 = 39.
    const std::string good_step = R"({"type": "start"})";
    // Missing keys are looked for once the object is read, in the order id, name, created_at,
    // updated_at, steps: the row with only an id lacks four keys and names `name`. For the same
    // reason a bad time is reported before a missing id.
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"not JSON", "{\"id\": ", "EOF while parsing a value at line 1 column 8"},
        {"byte order mark", "\xEF\xBB\xBF" + document_with_steps(""),
         "expected value at line 1 column 1"},
        {"text before", "x" + document_with_steps(""), "expected value at line 1 column 1"},
        {"second program object", document_with_steps("") + "\n" + document_with_steps(""),
         "trailing characters at line 4 column 1"},
        {"not an object", "[]",
         "invalid type: sequence, expected struct Program at line 1 column 1"},
        {"steps a number", R"({"steps": 5})",
         "invalid type: integer `5`, expected a sequence at line 1 column 11"},
        {"step a string", document_with_steps("\"start\""),
         "invalid type: string \"start\", expected internally tagged enum Step at line 2 column 1"},
        {"notify a string", document_with_steps(R"({"type": "start", "notify": "yes"})"),
         "invalid type: string \"yes\", expected a boolean at line 2 column 29"},
        {"notify null", document_with_steps(R"({"type": "start", "notify": null})"),
         "invalid type: null, expected a boolean at line 2 column 29"},
        {"time unit null",
         document_with_steps(R"({"type": "hold", "duration_min": 1, "time_unit": null})"),
         "invalid type: null, expected variant identifier at line 2 column 50"},
        {"time unit a number",
         document_with_steps(R"({"type": "cool", "target_c": 1, "time_unit": 2})"),
         "invalid type: integer `2`, expected variant identifier at line 2 column 46"},
        {"time unit in object form",
         document_with_steps(R"({"type": "hold", "duration_min": 1, "time_unit": {"hours": null}})"),
         "invalid type: map, expected variant identifier at line 2 column 50"},
        {"target beyond the float range",
         document_with_steps(R"({"type": "heat", "target_c": 1e400})"),
         "number out of range at line 2 column 30"},
        {"target null", document_with_steps(R"({"type": "heat", "target_c": null})"),
         "invalid type: null, expected f64 at line 2 column 30"},
        {"bad time met before the missing id",
         R"({"name": "P", "created_at": "x", "updated_at": "x", "steps": []})",
         "invalid RFC 3339 time: bad date at line 1 column 29"},
        {"missing id, times fine",
         std::string(R"({"name": "P", "steps": [], "created_at": ")") + kTimeText +
             "\", \"updated_at\": \"" + kTimeText + "\"}",
         "missing field `id` at line 1 column 1"},
        {"missing name", std::string("{\"id\": \"") + kId + "\"}",
         "missing field `name` at line 1 column 1"},
        {"missing created_at", std::string("{\"name\": \"\", \"id\": \"") + kId + "\"}",
         "missing field `created_at` at line 1 column 1"},
        {"missing updated_at",
         std::string("{\"name\": \"\", \"created_at\": \"") + kTimeText + "\", \"id\": \"" + kId +
             "\"}",
         "missing field `updated_at` at line 1 column 1"},
        {"missing steps",
         std::string("{\"name\": \"\", \"created_at\": \"") + kTimeText + "\", \"updated_at\": \"" +
             kTimeText + "\", \"id\": \"" + kId + "\"}",
         "missing field `steps` at line 1 column 1"},
        {"missing type", document_with_steps(R"({"notify": true})"),
         "missing field `type` at line 2 column 1"},
        {"missing target", document_with_steps(R"({"type": "cool"})"),
         "missing field `target_c` at line 2 column 1"},
        {"missing hold duration", document_with_steps(R"({"type": "hold", "time_unit": "hours"})"),
         "missing field `duration_min` at line 2 column 1"},
        {"name twice", R"({"name": "a", "name": "b"})",
         "duplicate field `name` at line 1 column 15"},
        {"notify twice",
         document_with_steps(R"({"type": "start", "notify": true, "notify": true})"),
         "duplicate field `notify` at line 2 column 35"},
        {"note twice after null",
         document_with_steps(R"({"type": "end", "note": null, "note": "x"})"),
         "duplicate field `note` at line 2 column 31"},
        {"type twice", document_with_steps(R"({"type": "start", "type": "start"})"),
         "duplicate field `type` at line 2 column 19"},
        {"tag with a capital letter", document_with_steps(R"({"type": "Heat", "target_c": 1})"),
         "unknown variant `Heat`, expected one of `start`, `heat`, `hold`, `cool`, `end` at line "
         "2 column 10"},
        {"tag a number", document_with_steps(R"({"type": 1})"),
         "invalid type: integer `1`, expected variant identifier at line 2 column 10"},
        {"unit days",
         document_with_steps(R"({"type": "hold", "duration_min": 1, "time_unit": "days"})"),
         "unknown variant `days`, expected one of `seconds`, `minutes`, `hours` at line 2 column "
         "50"},
        {"id not a UUID", R"({"id": "6fa459ea-ee8a-4ca4-894e"})",
         "invalid value: string \"6fa459ea-ee8a-4ca4-894e\", expected a UUID at line 1 column 8"},
        {"time not RFC 3339",
         std::string("{\"id\": \"") + kId + "\", \"created_at\": \"2024-03-05\"}",
         "invalid RFC 3339 time: bad date at line 1 column 62"},
        {"one bad step among good ones",
         document_with_steps(good_step + ", " + good_step + ", {\"type\": \"hold\"}"),
         "missing field `duration_min` at line 2 column 39"},
        {"nested too deep in a skipped key",
         "{\"x\": " + std::string(128, '[') + std::string(128, ']') + "}",
         "recursion limit exceeded at line 1 column 133"},
    };
    // The last row opens its first bracket at column 7, so column 133 is bracket 127. With the
    // object around it that is level 128, the first one refused, although the key itself is
    // unknown and would be skipped.
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(c.text), c.message) << c.name;
    }
}

// The reader fills the program as it goes, so the first failure in the order of the text
// ends reading, also when more text after it is broken. Within one step, whose keys are
// read once its tag is known, the step's own text and its tag are checked before the
// values of its keys.
TEST(ProgramFile, NamesTheFirstFailureInTheOrderOfTheText) {
    // In the row with the trailing comma the bad "yes" stands at column 29, yet the error is at
    // column 44, the bracket after the comma: the step's text is read to its end before its values
    // are converted. The unknown tag `Heat` wins over later broken text because a tag is checked
    // as soon as it is met. Steps are finished one after the other, so the broken \q in a second
    // step is not reached once the first has failed.
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"a bad id before the text ends early", R"({"id": "x", "name": )",
         "invalid value: string \"x\", expected a UUID at line 1 column 8"},
        {"steps of the wrong type before trailing characters", R"({"steps": 5} x)",
         "invalid type: integer `5`, expected a sequence at line 1 column 11"},
        {"steps an object whose text is broken", R"({"steps": {"a" 1}})",
         "invalid type: map, expected a sequence at line 1 column 11"},
        {"a step's broken text before its bad value",
         document_with_steps(R"({"type": "start", "notify": "yes", "x": [1,]})"),
         "trailing comma at line 2 column 44"},
        {"a step's second tag before its bad value",
         document_with_steps(R"({"type": "start", "notify": "yes", "type": "end"})"),
         "duplicate field `type` at line 2 column 36"},
        {"an unknown tag before the step's broken text",
         document_with_steps(R"({"type": "Heat", "x": })"),
         "unknown variant `Heat`, expected one of `start`, `heat`, `hold`, `cool`, `end` at line "
         "2 column 10"},
        {"a bad value before the tag, reported once the step is closed",
         document_with_steps(R"({"notify": "yes", "type": "start"})"),
         "invalid type: string \"yes\", expected a boolean at line 2 column 12"},
        {"a key of the step twice, before the tag",
         document_with_steps(R"({"note": "a", "note": "b", "type": "end"})"),
         "duplicate field `note` at line 2 column 15"},
        {"a step's bad value before a later step's broken text",
         document_with_steps(
             R"({"type": "start", "notify": "yes"}, {"type": "end", "note": "\q"})"),
         "invalid type: string \"yes\", expected a boolean at line 2 column 29"},
        {"a bad value before a missing key of the same step",
         document_with_steps(R"({"type": "heat", "notify": 1})"),
         "invalid type: integer `1`, expected a boolean at line 2 column 28"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(c.text), c.message) << c.name;
    }
}

}  // namespace
