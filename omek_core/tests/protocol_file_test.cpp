#include "omek_core/protocol_file.hpp"

#include "omek_base/tests/comma_locale.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using omek_base::UtcTime;
using omek_core::ProtocolEvent;
using omek_core::ProtocolRun;
using omek_core::ProtocolStatus;
namespace protocol_file = omek_core::protocol_file;

namespace {

constexpr const char* kRunId = "0b9e2e0c-6f3a-4a51-9d2e-3f4c5b6a7d8e";
constexpr const char* kProgramId = "6fa459ea-ee8a-4ca4-894e-db77e160355e";
constexpr const char* kTimeText = "2024-03-05T10:00:00.123456789Z";
const UtcTime kTime = UtcTime{std::chrono::sys_days{2024y / 3 / 5} + 10h + 123456789ns};

// A protocol just begun for the example program, with fixed ids and time.
ProtocolRun begun_run() {
    return ProtocolRun{.id = *omek_base::Uuid::parse(kRunId),
                       .program_id = *omek_base::Uuid::parse(kProgramId),
                       .program_name = "Beispiel Glasur",
                       .started_at = kTime,
                       .finished_at = std::nullopt,
                       .status = ProtocolStatus::Running,
                       .events = {ProtocolEvent::Started{kTime}}};
}

// A run document around `events`, the text of the event objects (may be empty), which
// stand on line 2 from column 1.
std::string document_with_events(const std::string& events) {
    return std::string("{\"id\": \"") + kRunId + "\", \"program_id\": \"" + kProgramId +
           "\", \"program_name\": \"P\", \"started_at\": \"" + kTimeText +
           "\", \"status\": \"running\", \"events\": [\n" + events + "\n]}";
}

// The one event of a document holding `event`; fails the test when it does not read.
ProtocolEvent read_one_event(const std::string& event) {
    auto run = protocol_file::read(document_with_events(event));
    EXPECT_TRUE(run.has_value()) << event << ": " << run.error().message();
    if (!run || run->events.size() != 1) return ProtocolEvent::Error{};
    return run->events[0];
}

std::string error_of(const std::string& text) {
    auto run = protocol_file::read(text);
    if (run) return "(read without error)";
    return run.error().message();
}

// The event objects of a written run, without indentation, one key per line.
std::string written_event(const ProtocolEvent& event) {
    ProtocolRun run = begun_run();
    run.events = {event};
    auto text = protocol_file::write(run);
    if (!text) return "(write failed: " + text.error().message() + ")";
    const std::size_t begin = text->find("    {");
    const std::size_t end = text->find("    }", begin);
    std::string flat;
    for (std::size_t i = begin; i < end + 5; ++i) {
        if ((*text)[i] == ' ' && (i == begin || (*text)[i - 1] == '\n' || (*text)[i - 1] == ' ')) {
            continue;
        }
        flat.push_back((*text)[i]);
    }
    return flat;
}

TEST(ProtocolFile, WritesABegunProtocolAsItsThirteenLines) {
    // One line of the document per line of code.
    // clang-format off
    const std::string expected = std::string("{\n") +
        "  \"id\": \"" + kRunId + "\",\n" +
        "  \"program_id\": \"" + kProgramId + "\",\n" +
        "  \"program_name\": \"Beispiel Glasur\",\n" +
        "  \"started_at\": \"" + kTimeText + "\",\n" +
        "  \"status\": \"running\",\n" +
        "  \"events\": [\n" +
        "    {\n" +
        "      \"kind\": \"started\",\n" +
        "      \"at\": \"" + kTimeText + "\"\n" +
        "    }\n" +
        "  ]\n" +
        "}";
    // clang-format on
    EXPECT_EQ(protocol_file::write(begun_run()).value(), expected);
}

TEST(ProtocolFile, WritesTheEndTimeBetweenStartAndStatus) {
    const struct {
        ProtocolStatus status;
        const char* word;
    } cases[] = {{ProtocolStatus::Finished, "finished"}, {ProtocolStatus::Aborted, "aborted"}};
    for (const auto& c : cases) {
        ProtocolRun run = begun_run();
        run.finished_at = kTime + 2h;
        run.status = c.status;
        const std::string text = protocol_file::write(run).value();
        const std::string expected = std::string("  \"started_at\": \"") + kTimeText +
                                     "\",\n  \"finished_at\": \"2024-03-05T12:00:00.123456789Z\","
                                     "\n  \"status\": \"" +
                                     c.word + "\",\n";
        EXPECT_NE(text.find(expected), std::string::npos) << text;
    }
}

TEST(ProtocolFile, WritesTheKeysOfEachKindInTheirFixedOrder) {
    const std::string at = std::string("\"at\": \"") + kTimeText + "\"";
    const struct {
        const char* name;
        ProtocolEvent event;
        std::string text;
    } cases[] = {
        {"started", ProtocolEvent::Started{kTime}, "{\n\"kind\": \"started\",\n" + at + "\n}"},
        {"third step entered", ProtocolEvent::StepStarted{kTime, 2, "Abkühlen"},
         "{\n\"kind\": \"step_started\",\n" + at +
             ",\n\"step_index\": 2,\n\"step_label\": \"Abkühlen\"\n}"},
        {"waiting with German quotation marks",
         ProtocolEvent::WaitingAck{kTime, 0, "Schritt „Start“ bestätigen"},
         "{\n\"kind\": \"waiting_ack\",\n" + at +
             ",\n\"step_index\": 0,\n\"message\": \"Schritt „Start“ bestätigen\"\n}"},
        {"confirmed", ProtocolEvent::AckConfirmed{kTime, 0},
         "{\n\"kind\": \"ack_confirmed\",\n" + at + ",\n\"step_index\": 0\n}"},
        {"sample at 20 degrees, heater off", ProtocolEvent::TempSample{kTime, 20.0, false},
         "{\n\"kind\": \"temp_sample\",\n" + at + ",\n\"temp_c\": 20.0,\n\"heater_on\": false\n}"},
        {"sample at 523.4 degrees", ProtocolEvent::TempSample{kTime, 523.4, true},
         "{\n\"kind\": \"temp_sample\",\n" + at + ",\n\"temp_c\": 523.4,\n\"heater_on\": true\n}"},
        {"step finished", ProtocolEvent::StepFinished{kTime, 18446744073709551615u},
         "{\n\"kind\": \"step_finished\",\n" + at + ",\n\"step_index\": 18446744073709551615\n}"},
        {"step skipped", ProtocolEvent::StepSkipped{kTime, 1},
         "{\n\"kind\": \"step_skipped\",\n" + at + ",\n\"step_index\": 1\n}"},
        {"finished", ProtocolEvent::Finished{kTime}, "{\n\"kind\": \"finished\",\n" + at + "\n}"},
        {"aborted", ProtocolEvent::Aborted{kTime, "Vom Benutzer gestoppt"},
         "{\n\"kind\": \"aborted\",\n" + at + ",\n\"reason\": \"Vom Benutzer gestoppt\"\n}"},
        {"error", ProtocolEvent::Error{kTime, "Sensor \"A\"\nausgefallen"},
         "{\n\"kind\": \"error\",\n" + at +
             ",\n\"message\": \"Sensor \\\"A\\\"\\nausgefallen\"\n}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written_event(c.event), c.text) << c.name;
    }
}

TEST(ProtocolFile, WritesNoEventsAsAnEmptyList) {
    ProtocolRun run = begun_run();
    run.events.clear();
    EXPECT_NE(protocol_file::write(run).value().find("  \"events\": []\n}"), std::string::npos);
}

TEST(ProtocolFile, RefusesToWriteATemperatureThatIsNotFinite) {
    for (double temp :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        ProtocolRun run = begun_run();
        run.events.push_back(ProtocolEvent::TempSample{kTime, temp, true});
        auto text = protocol_file::write(run);
        ASSERT_FALSE(text.has_value()) << temp;
        EXPECT_EQ(text.error().message(), "temp_c is not a finite number");
    }
}

TEST(ProtocolFile, RoundTripsEveryKindByteForByte) {
    omek_test::CommaLocale locale;
    ProtocolRun run = begun_run();
    run.program_name = "Glühen \"Spezial\"\t2";
    run.events = {
        ProtocolEvent::Started{kTime},
        ProtocolEvent::StepStarted{kTime + 1ns, 0, "Start"},
        ProtocolEvent::WaitingAck{kTime + 1us, 0, "Schritt „Start“ bestätigen"},
        ProtocolEvent::AckConfirmed{kTime + 1ms, 0},
        ProtocolEvent::StepFinished{kTime + 1s, 0},
        ProtocolEvent::StepStarted{kTime + 2s, 1, "Heizen"},
        ProtocolEvent::TempSample{kTime + 3s, 20.000001, true},
        ProtocolEvent::TempSample{kTime + 4s, -0.0, false},
        ProtocolEvent::TempSample{kTime + 5s, 1.5e-7, false},
        ProtocolEvent::StepSkipped{kTime + 6s, 1},
        ProtocolEvent::Error{kTime + 7s, ""},
        ProtocolEvent::Aborted{kTime + 8s, "Beendet über Menü"},
        ProtocolEvent::Finished{kTime + 9s},
    };
    run.finished_at = kTime + 8s;
    run.status = ProtocolStatus::Aborted;
    const std::string text = protocol_file::write(run).value();
    auto back = protocol_file::read(text);
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(*back, run);
    EXPECT_EQ(protocol_file::write(*back).value(), text);
}

TEST(ProtocolFile, ReadsEventKeysInAnyOrderAndSkipsKeysTheKindDoesNotHave) {
    const struct {
        const char* name;
        std::string text;
        ProtocolEvent event;
    } cases[] = {
        {"kind last, offset converted to UTC",
         R"({"at": "2024-03-05T12:00:00.123456789+02:00", "kind": "started"})",
         ProtocolEvent::Started{kTime}},
        {"a label the kind does not have",
         std::string(R"({ "kind": "step_skipped", "at": ")") + kTimeText +
             R"(", "step_index": 1, "step_label": "Halten" })",
         ProtocolEvent::StepSkipped{kTime, 1}},
        {"integer temperature",
         std::string(R"({"kind": "temp_sample", "heater_on": true, "at": ")") + kTimeText +
             R"(", "temp_c": 20})",
         ProtocolEvent::TempSample{kTime, 20.0, true}},
        {"an unknown key twice, keys of other kinds",
         std::string(R"({"note": 1, "kind": "aborted", "note": [2], "message": "m", "at": ")") +
             kTimeText + R"(", "reason": "r", "step_index": "x"})",
         ProtocolEvent::Aborted{kTime, "r"}},
        {"largest index",
         std::string(R"({"kind": "ack_confirmed", "at": ")") + kTimeText +
             R"(", "step_index": 18446744073709551615})",
         ProtocolEvent::AckConfirmed{kTime, 18446744073709551615u}},
        {"error event",
         std::string(R"({"kind": "error", "at": ")") + kTimeText + R"(", "message": "Fehler"})",
         ProtocolEvent::Error{kTime, "Fehler"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_one_event(c.text), c.event) << c.name;
    }
}

TEST(ProtocolFile, ReadsTheRunKeysInAnyOrderWithAnEndOrWithout) {
    const std::string tail = std::string(R"("program_id": "{6FA459EA-EE8A-4CA4-894E-DB77E160355E}",
        "comment": "x", "events": [], "status": "aborted", "comment": null, "size": -1e999,
        "id": "0b9e2e0c6f3a4a519d2e3f4c5b6a7d8e", "program_name": "",
        "started_at": ")") + kTimeText +
                             "\"";
    const struct {
        const char* name;
        std::string finished;
        std::optional<UtcTime> finished_at;
    } cases[] = {
        {"end given", std::string(R"("finished_at": "2024-03-05T10:00:00.123456789-01:00", )"),
         kTime + 1h},
        {"end null", R"("finished_at": null, )", std::nullopt},
        {"end missing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto run = protocol_file::read("{" + c.finished + tail + "}");
        ASSERT_TRUE(run.has_value()) << c.name << ": " << run.error().message();
        EXPECT_EQ(run->id.to_string(), kRunId);
        EXPECT_EQ(run->program_id.to_string(), kProgramId);
        EXPECT_EQ(run->program_name, "");
        EXPECT_EQ(run->started_at, kTime);
        EXPECT_EQ(run->finished_at, c.finished_at) << c.name;
        EXPECT_EQ(run->status, ProtocolStatus::Aborted);
        EXPECT_TRUE(run->events.empty());
        const std::string written = protocol_file::write(*run).value();
        EXPECT_EQ(written.find("finished_at") != std::string::npos, c.finished_at.has_value());
        EXPECT_EQ(written.find("comment"), std::string::npos);
    }
}

TEST(ProtocolFile, RefusesBrokenDocumentsNamingTheFailure) {
    const std::string at = std::string("\"at\": \"") + kTimeText + "\"";
    const std::string head = std::string("{\"id\": \"") + kRunId + "\", \"program_id\": \"" +
                             kProgramId + "\", \"program_name\": \"P\", \"started_at\": \"" +
                             kTimeText + "\"";
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"cut short", document_with_events("").substr(0, 40),
         "EOF while parsing a string at line 1 column 41"},
        {"byte order mark", "\xEF\xBB\xBF" + document_with_events(""),
         "expected value at line 1 column 1"},
        {"more text after the run", document_with_events("") + " {}",
         "trailing characters at line 3 column 4"},
        {"a number for the run", "5",
         "invalid type: integer `5`, expected struct ProtocolRun at line 1 column 1"},
        {"a string for an event", document_with_events("\"started\""),
         "invalid type: string \"started\", expected internally tagged enum ProtocolEvent at "
         "line 2 column 1"},
        {"a number for events", head + ", \"status\": \"running\", \"events\": 3}",
         "invalid type: integer `3`, expected a sequence at line 1 column 202"},
        {"a number for kind", document_with_events(R"({"kind": 4})"),
         "invalid type: integer `4`, expected variant identifier at line 2 column 10"},
        {"a string for step_index",
         document_with_events(R"({"kind": "step_skipped", "step_index": "1", )" + at + "}"),
         "invalid type: string \"1\", expected usize at line 2 column 40"},
        {"step_index 2.0",
         document_with_events(R"({"kind": "step_skipped", "step_index": 2.0, )" + at + "}"),
         "invalid type: floating point `2.0`, expected usize at line 2 column 40"},
        {"step_index 1e2",
         document_with_events(R"({"kind": "step_skipped", "step_index": 1e2, )" + at + "}"),
         "invalid type: floating point `1e2`, expected usize at line 2 column 40"},
        {"step_index -1",
         document_with_events(R"({"kind": "step_skipped", "step_index": -1, )" + at + "}"),
         "invalid value: integer `-1`, expected usize at line 2 column 40"},
        {"step_index above 64 bits",
         document_with_events(R"({"kind": "step_skipped", "step_index": 18446744073709551616, )" +
                              at + "}"),
         "invalid value: integer `18446744073709551616`, expected usize at line 2 column 40"},
        {"heater_on 1",
         document_with_events(R"({"kind": "temp_sample", "temp_c": 1, "heater_on": 1, )" + at +
                              "}"),
         "invalid type: integer `1`, expected a boolean at line 2 column 51"},
        {"heater_on null",
         document_with_events(R"({"kind": "temp_sample", "temp_c": 1, "heater_on": null, )" + at +
                              "}"),
         "invalid type: null, expected a boolean at line 2 column 51"},
        {"temp_c beyond the float range",
         document_with_events(R"({"kind": "temp_sample", "temp_c": 2e308, "heater_on": true, )" +
                              at + "}"),
         "number out of range at line 2 column 35"},
        {"temp_c null",
         document_with_events(R"({"kind": "temp_sample", "temp_c": null, "heater_on": true, )" +
                              at + "}"),
         "invalid type: null, expected f64 at line 2 column 35"},
        {"missing id", R"({"status": "running"})", "missing field `id` at line 1 column 1"},
        {"missing program_id", std::string("{\"id\": \"") + kRunId + "\"}",
         "missing field `program_id` at line 1 column 1"},
        {"missing program_name",
         std::string("{\"program_id\": \"") + kProgramId + "\", \"id\": \"" + kRunId + "\"}",
         "missing field `program_name` at line 1 column 1"},
        {"missing started_at",
         std::string("{\"program_name\": \"\", \"program_id\": \"") + kProgramId +
             "\", \"id\": \"" + kRunId + "\", \"events\": []}",
         "missing field `started_at` at line 1 column 1"},
        {"missing status", head + ", \"events\": []}", "missing field `status` at line 1 column 1"},
        {"missing events", head + ", \"status\": \"running\"}",
         "missing field `events` at line 1 column 1"},
        {"missing kind", document_with_events("{" + at + "}"),
         "missing field `kind` at line 2 column 1"},
        {"step_finished without step_index",
         document_with_events(R"({"kind": "step_finished", )" + at + "}"),
         "missing field `step_index` at line 2 column 1"},
        {"at looked for first", document_with_events(R"({"kind": "step_finished"})"),
         "missing field `at` at line 2 column 1"},
        {"waiting without message",
         document_with_events(R"({"kind": "waiting_ack", "step_index": 0, )" + at + "}"),
         "missing field `message` at line 2 column 1"},
        {"kind twice",
         document_with_events(R"({"kind": "started", "kind": "started", )" + at + "}"),
         "duplicate field `kind` at line 2 column 21"},
        {"at twice", document_with_events(R"({"kind": "started", )" + at + ", " + at + "}"),
         "duplicate field `at` at line 2 column 61"},
        {"finished_at twice, first null",
         head + R"(, "finished_at": null, "finished_at": null, "status": "running", "events": [])" +
             "}",
         "duplicate field `finished_at` at line 1 column 192"},
        {"status twice", head + R"(, "status": "running", "status": "running", "events": []})",
         "duplicate field `status` at line 1 column 192"},
        {"kind with a capital letter", document_with_events(R"({"kind": "Started", )" + at + "}"),
         "unknown variant `Started`, expected one of `started`, `step_started`, `waiting_ack`, "
         "`ack_confirmed`, `temp_sample`, `step_finished`, `step_skipped`, `finished`, "
         "`aborted`, `error` at line 2 column 10"},
        {"kind outside the ten, before a missing at", document_with_events(R"({"kind": "paused"})"),
         "unknown variant `paused`, expected one of `started`, `step_started`, `waiting_ack`, "
         "`ack_confirmed`, `temp_sample`, `step_finished`, `step_skipped`, `finished`, "
         "`aborted`, `error` at line 2 column 10"},
        {"status with a capital letter", head + R"(, "status": "Running", "events": []})",
         "unknown variant `Running`, expected one of `running`, `finished`, `aborted` at line 1 "
         "column 181"},
        {"status null", head + R"(, "status": null, "events": []})",
         "expected value at line 1 column 181"},
        {"status a number", head + R"(, "status": 1, "events": []})",
         "expected value at line 1 column 181"},
        {"id not a UUID", R"({"id": "run-1"})",
         "invalid value: string \"run-1\", expected a UUID at line 1 column 8"},
        {"event time not RFC 3339",
         document_with_events(R"({"kind": "started", "at": "2024-03-05T10:00:00"})"),
         "invalid RFC 3339 time: missing offset at line 2 column 27"},
        {"nested too deep in an unknown key",
         document_with_events("{\"kind\": \"started\", \"x\": " + std::string(130, '[')),
         "recursion limit exceeded at line 2 column 150"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(c.text), c.message) << c.name;
    }
}

// The reader fills the run as it goes, so the first failure in the order of the text ends
// reading, also when more text after it is broken. Within one event, whose keys are read
// once its kind is known, the event's own text and its kind are checked first.
TEST(ProtocolFile, NamesTheFirstFailureInTheOrderOfTheText) {
    const std::string at = std::string("\"at\": \"") + kTimeText + "\"";
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"a bad status before the text ends early", R"({"status": "Running", "id": )",
         "unknown variant `Running`, expected one of `running`, `finished`, `aborted` at line 1 "
         "column 12"},
        {"events an object whose text is cut short", R"({"events": {"kind": )",
         "invalid type: map, expected a sequence at line 1 column 12"},
        {"the kind twice after a bad time",
         document_with_events(R"({"kind": "started", "at": "bad", "kind": "started"})"),
         "duplicate field `kind` at line 2 column 34"},
        {"an event's broken text before its bad value",
         document_with_events(R"({"kind": "temp_sample", "temp_c": null, "x": "\u12"})"),
         "invalid escape at line 2 column 51"},
        {"a bad value before the kind, reported once the event is closed",
         document_with_events(R"({"step_index": -1, "kind": "step_skipped", )" + at + "}"),
         "invalid value: integer `-1`, expected usize at line 2 column 16"},
        {"an event's bad value before the next event's bad kind",
         document_with_events(R"({"kind": "finished", "at": 1}, {"kind": "paused"})"),
         "invalid type: integer `1`, expected an RFC 3339 date and time string at line 2 "
         "column 28"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(c.text), c.message) << c.name;
    }
}

}  // namespace

// The keys of an event that stand before its kind are read again once the kind is known:
// the lines and columns of failures before and after the kind stay those of the text, and
// the nesting of values nobody reads counts from the event's own depth (run, events and
// event are three levels), both when such a value is met and when it is read again.
TEST(ProtocolFile, KeysBeforeTheKindKeepTheirPositionsAndTheirDepth) {
    const std::string at = std::string("\"at\": \"") + kTimeText + "\"";
    const auto arrays = [](std::size_t levels) {
        return std::string(levels, '[') + std::string(levels, ']');
    };
    const struct {
        const char* name;
        std::string event;
        std::string message;  // empty: the document reads
    } cases[] = {
        {"a bad value before the kind, on a later line",
         "{\"x\":\n[1,\n2], \"step_index\":\n -1, \"kind\": \"step_skipped\", " + at + "}",
         "invalid value: integer `-1`, expected usize at line 5 column 2"},
        {"a bad value after the kind, below keys read again",
         "{\"x\":\n[1,\n2], \"kind\": \"started\",\n \"y\": 1,\n\"at\": 5}",
         "invalid type: integer `5`, expected an RFC 3339 date and time string at line 6 "
         "column 7"},
        {"a key after multi-byte text and escapes on the same line",
         R"({"message": "\u00e4\"ü", "kind": "error", "at": 5})",
         "invalid type: integer `5`, expected an RFC 3339 date and time string at line 2 "
         "column 50"},
        {"127 levels in all before the kind", "{\"x\": " + arrays(124) + ", \"kind\": \"started\", " + at + "}",
         ""},
        {"128 levels in all before the kind", "{\"x\": " + arrays(125) + ", \"kind\": \"started\", " + at + "}",
         "recursion limit exceeded at line 2 column 131"},
        {"127 levels before the kind, then a bad value",
         "{\"x\": " + arrays(124) + ", \"kind\": \"started\", \"at\": 5}",
         "invalid type: integer `5`, expected an RFC 3339 date and time string at line 2 "
         "column 282"},
        {"128 levels after the kind", "{\"kind\": \"started\", " + at + ", \"x\": " + arrays(125) + "}",
         "recursion limit exceeded at line 2 column 190"},
    };
    for (const auto& c : cases) {
        const std::string text = document_with_events(c.event);
        EXPECT_EQ(error_of(text), c.message.empty() ? "(read without error)" : c.message)
            << c.name;
    }
}
