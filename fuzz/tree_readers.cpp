// The record readers as they were before they read the text in one pass: a tree of the
// whole document first, then the records from it. For texts without a syntax error both
// must give the same record or the same error; the fuzz target compares them.
#include "fuzz/tree_readers.hpp"

#include "fuzz/protocol_words.hpp"
#include "fuzz/tree_record.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace omek_fuzz::tree_readers {
namespace program_reader {
namespace {

using namespace omek_core;
namespace json = omek_base::json;
using json::Error;
using json::Value;

// read_step casts the position found in this list back to a StepKind, so the entry at index i must
// be the key of the enumerator with value i. The third entry, for example, comes back as index 2
// and has to be StepKind::Hold; a reordered list would read steps as the wrong kind without an
// error.
const std::array<std::string_view, 5> step_tags = {key(StepKind::Start), key(StepKind::Heat),
                                                   key(StepKind::Hold), key(StepKind::Cool),
                                                   key(StepKind::End)};
// Like step_tags: read_unit casts the index to a TimeUnit, so the order here has to follow the
// enumerators.
const std::array<std::string_view, 3> unit_words = {key(TimeUnit::Seconds), key(TimeUnit::Minutes),
                                                    key(TimeUnit::Hours)};

// The lambdas fix the second parameter at its default text. store_into calls its reader with the
// value alone, and a plain function pointer would lose the default argument.
const auto read_bool = [](const Value& value) { return json::read_bool(value); };
const auto read_double = [](const Value& value) { return json::read_double(value); };
const auto read_string = [](const Value& value) { return json::read_string(value); };
// A unit that is not a string is a value of the wrong type like any other and names what
// it found (unlike a protocol's status, whose reader gives a bare syntax error).
const auto read_unit = [](const Value& value) -> std::expected<TimeUnit, Error> {
    // This check has to come before read_word, which answers a value that is not a string with the
    // bare "expected value".
    if (value.if_string() == nullptr) {
        return std::unexpected(json::invalid_type(value, "variant identifier"));
    }
    auto index = json::read_word(value, unit_words);
    if (!index) return std::unexpected(index.error());
    return static_cast<TimeUnit>(*index);
};

// Reads one step in two passes over the same object: read_tag finds the kind, then read_record
// reads that kind's payload. A bad tag is therefore reported even when a bad payload value stands
// before it in the text: {"target_c": "hot", "type": "x"} fails on "x", not on "hot". The payload
// pass skips the "type" key because no field list names it.
std::expected<Step, Error> read_step(const Value& value) {
    auto tag = json::read_tag(value, "internally tagged enum Step", "type", step_tags);
    if (!tag) return std::unexpected(tag.error());
    const auto kind = static_cast<StepKind>(*tag);
    switch (kind) {
        case StepKind::Start:
        case StepKind::End: {
            MarkerStep marker;
            // The field readers hold references to marker, so it has to live until read_record
            // returns. After an error the half-filled marker is dropped with the scope, and only
            // the error leaves the function.
            auto done =
                json::read_record(value, "struct MarkerStep",
                                  {{"notify", false, json::store_into(marker.notify, read_bool)},
                                   {"note", false, json::store_into(marker.note, read_string)}});
            if (!done) return std::unexpected(done.error());
            // Start and end steps share one payload, so the kind from the tag decides again which
            // of them is built.
            return kind == StepKind::Start ? Step::start(std::move(marker))
                                           : Step::end(std::move(marker));
        }
        case StepKind::Heat:
        case StepKind::Cool: {
            RampStep ramp;
            // Only "target_c" has to be present; a key left out keeps the value that a new
            // RampStep starts with. An explicit null is not the same as a missing key for every
            // member: store_into clears an optional member on null, while for any other member the
            // null goes to the reader, which rejects it as a wrong type.
            auto done = json::read_record(
                value, "struct RampStep",
                {{"target_c", true, json::store_into(ramp.target_c, read_double)},
                 {"rate_c_per_min", false, json::store_into(ramp.rate_c_per_min, read_double)},
                 {"duration_min", false, json::store_into(ramp.duration_min, read_double)},
                 {"time_unit", false, json::store_into(ramp.time_unit, read_unit)},
                 {"notify", false, json::store_into(ramp.notify, read_bool)}});
            if (!done) return std::unexpected(done.error());
            return kind == StepKind::Heat ? Step::heat(ramp) : Step::cool(ramp);
        }
        case StepKind::Hold: {
            HoldStep hold;
            auto done = json::read_record(
                value, "struct HoldStep",
                {{"duration_min", true, json::store_into(hold.duration_min, read_double)},
                 {"time_unit", false, json::store_into(hold.time_unit, read_unit)},
                 {"notify", false, json::store_into(hold.notify, read_bool)}});
            if (!done) return std::unexpected(done.error());
            return Step::hold(hold);
        }
    }
    // Each case above returns, so this is reached only by a kind without a case. It gives the
    // function a result on that path too.
    return std::unexpected(Error("unknown step kind", value.position()));
}

// Reads the steps in document order and stops at the first bad one, whose error becomes the
// result; the steps read before it are discarded. An empty array gives an empty vector, while null
// or an object is an invalid type.
std::expected<std::vector<Step>, Error> read_steps(const Value& value) {
    const Value::Array* items = value.if_array();
    if (items == nullptr) return std::unexpected(json::invalid_type(value, "a sequence"));
    std::vector<Step> steps;
    steps.reserve(items->size());
    for (const Value& item : *items) {
        auto step = read_step(item);
        if (!step) return std::unexpected(step.error());
        steps.push_back(std::move(*step));
    }
    return steps;
}

}  // namespace

// Parses the whole text before looking at any field, so a syntax error at the very end wins over a
// wrong value near the start. A reader that goes through the text once may meet the wrong value
// first, which is why errors can be compared only for texts that parse.
std::expected<Program, Error> read_program(std::string_view text) {
    auto document = json::parse(text);
    if (!document) return std::unexpected(document.error());
    Program program;
    const auto read_uuid = [](const Value& value) { return json::read_uuid(value); };
    const auto read_time = [](const Value& value) { return json::read_time(value); };
    // The order of this list does not have to match the document. It decides only which missing
    // key is named: if both "name" and "steps" are absent, the error names "name".
    auto done =
        json::read_record(*document, "struct Program",
                          {{"id", true, json::store_into(program.id, read_uuid)},
                           {"name", true, json::store_into(program.name, read_string)},
                           {"created_at", true, json::store_into(program.created_at, read_time)},
                           {"updated_at", true, json::store_into(program.updated_at, read_time)},
                           {"steps", true, json::store_into(program.steps, read_steps)}});
    if (!done) return std::unexpected(done.error());
    return program;
}

}  // namespace program_reader

namespace protocol_reader {
namespace {

using namespace omek_core;
namespace json = omek_base::json;
using json::Error;
using json::Value;
using Event = ProtocolEvent;

const auto read_bool = [](const Value& value) { return json::read_bool(value); };
const auto read_double = [](const Value& value) { return json::read_double(value); };
const auto read_string = [](const Value& value) { return json::read_string(value); };
const auto read_uuid = [](const Value& value) { return json::read_uuid(value); };
const auto read_time = [](const Value& value) { return json::read_time(value); };
// The limit is the largest size_t, so each accepted number fits that type. 3 is accepted, -1 is an
// invalid value and 3.0 an invalid type. Whether the program has a step with that index is not
// checked here.
const auto read_index = [](const Value& value) {
    return json::read_unsigned(value, std::numeric_limits<std::size_t>::max(), "usize");
};
// The index is cast to a ProtocolStatus, so protocol_status_words has to keep the order of the
// enumerators. "aborted", for example, is index 2.
const auto read_status = [](const Value& value) -> std::expected<ProtocolStatus, Error> {
    auto index = json::read_word(value, protocol_status_words);
    if (!index) return std::unexpected(index.error());
    return static_cast<ProtocolStatus>(*index);
};

// Reads the keys of one kind from the event object; "at" is every kind's first key.
template <typename Kind>
std::expected<Event, Error> read_kind(const Value& value, std::string_view expected,
                                      std::initializer_list<json::Field> more_fields, Kind& event) {
    // An initializer_list cannot grow, so the fields are copied into a vector behind "at". With
    // "at" in front, an event that lacks both "at" and "step_index" is reported as lacking "at".
    std::vector<json::Field> fields = {{"at", true, json::store_into(event.at, read_time)}};
    fields.insert(fields.end(), more_fields.begin(), more_fields.end());
    auto done = json::read_record(value, expected, fields);
    if (!done) return std::unexpected(done.error());
    return Event(event);
}

// The case numbers are positions in protocol_kind_words: "temp_sample" is entry 4 and so gives a
// TempSample. A word inserted into or moved within that list shifts the numbers after it, and the
// cases have to be changed with it. As with steps, the tag is checked before any payload key is
// read.
std::expected<Event, Error> read_event(const Value& value) {
    auto tag = json::read_tag(value, "internally tagged enum ProtocolEvent", "kind",
                              protocol_kind_words);
    if (!tag) return std::unexpected(tag.error());
    switch (*tag) {
        // Nothing is required beyond "at". Further keys, such as a "step_index", are skipped as
        // unknown and do not make the event fail.
        case 0: {
            Event::Started e;
            return read_kind(value, "struct variant ProtocolEvent::Started", {}, e);
        }
        case 1: {
            Event::StepStarted e;
            return read_kind(value, "struct variant ProtocolEvent::StepStarted",
                             {{"step_index", true, json::store_into(e.step_index, read_index)},
                              {"step_label", true, json::store_into(e.step_label, read_string)}},
                             e);
        }
        case 2: {
            Event::WaitingAck e;
            return read_kind(value, "struct variant ProtocolEvent::WaitingAck",
                             {{"step_index", true, json::store_into(e.step_index, read_index)},
                              {"message", true, json::store_into(e.message, read_string)}},
                             e);
        }
        case 3: {
            Event::AckConfirmed e;
            return read_kind(value, "struct variant ProtocolEvent::AckConfirmed",
                             {{"step_index", true, json::store_into(e.step_index, read_index)}}, e);
        }
        // Both values are required, and null is no substitute for a missing measurement unless the
        // member is optional. The temperature may be written as 21 or 21.5, since read_double
        // takes integer tokens too.
        case 4: {
            Event::TempSample e;
            return read_kind(value, "struct variant ProtocolEvent::TempSample",
                             {{"temp_c", true, json::store_into(e.temp_c, read_double)},
                              {"heater_on", true, json::store_into(e.heater_on, read_bool)}},
                             e);
        }
        case 5: {
            Event::StepFinished e;
            return read_kind(value, "struct variant ProtocolEvent::StepFinished",
                             {{"step_index", true, json::store_into(e.step_index, read_index)}}, e);
        }
        case 6: {
            Event::StepSkipped e;
            return read_kind(value, "struct variant ProtocolEvent::StepSkipped",
                             {{"step_index", true, json::store_into(e.step_index, read_index)}}, e);
        }
        case 7: {
            Event::Finished e;
            return read_kind(value, "struct variant ProtocolEvent::Finished", {}, e);
        }
        case 8: {
            Event::Aborted e;
            return read_kind(value, "struct variant ProtocolEvent::Aborted",
                             {{"reason", true, json::store_into(e.reason, read_string)}}, e);
        }
        // Index 9, "error", is the only one left for this branch, because read_tag returns nothing
        // beyond the ten words. Being the default, it also closes the switch, so a word added to
        // the list needs a case of its own or it would be read as an error event.
        default: {
            Event::Error e;
            return read_kind(value, "struct variant ProtocolEvent::Error",
                             {{"message", true, json::store_into(e.message, read_string)}}, e);
        }
    }
}

// One bad event fails the whole list, and its own error is passed up unchanged, with the position
// of the spot inside the event.
std::expected<std::vector<Event>, Error> read_events(const Value& value) {
    const Value::Array* items = value.if_array();
    if (items == nullptr) return std::unexpected(json::invalid_type(value, "a sequence"));
    std::vector<Event> events;
    events.reserve(items->size());
    for (const Value& item : *items) {
        auto event = read_event(item);
        if (!event) return std::unexpected(event.error());
        events.push_back(std::move(*event));
    }
    return events;
}

}  // namespace

std::expected<ProtocolRun, Error> read_protocol(std::string_view text) {
    auto document = json::parse(text);
    if (!document) return std::unexpected(document.error());
    ProtocolRun run;
    // "finished_at" is the one key that may be absent; the run then keeps the value it was created
    // with. The events are read when their key is met, so an error in them comes before a missing
    // "status".
    auto done =
        json::read_record(*document, "struct ProtocolRun",
                          {{"id", true, json::store_into(run.id, read_uuid)},
                           {"program_id", true, json::store_into(run.program_id, read_uuid)},
                           {"program_name", true, json::store_into(run.program_name, read_string)},
                           {"started_at", true, json::store_into(run.started_at, read_time)},
                           {"finished_at", false, json::store_into(run.finished_at, read_time)},
                           {"status", true, json::store_into(run.status, read_status)},
                           {"events", true, json::store_into(run.events, read_events)}});
    if (!done) return std::unexpected(done.error());
    return run;
}

}  // namespace protocol_reader

namespace versions_reader {
namespace {

using omek_deploy::InstalledVersion;
using omek_deploy::InstalledVersions;
namespace json = omek_base::json;

// Builds a required text field. The Field keeps only a view of the key and a reference to the
// string, so both must outlive the read_record call that uses it; the callers pass literals and
// members of a local record.
json::Field string_field(std::string_view key, std::string& field) {
    return {key, true, json::store_into(field, [](const json::Value& value) {
                return json::read_string(value);
            })};
}

// Takes just the value, so slot_field can hand it to store_into as the reader of a nested record.
std::expected<InstalledVersion, json::Error> read_installed_version(const json::Value& value) {
    InstalledVersion record;
    auto read = json::read_record(
        value, "struct InstalledVersion",
        {
            string_field("branch", record.branch),
            string_field("revision", record.revision),
            string_field("short_revision", record.short_revision),
            string_field("subject", record.subject),
            {"applied_at", true,
             json::store_into(record.applied_at,
                              [](const json::Value& time) { return json::read_time(time); })},
        });
    if (!read) return std::unexpected(std::move(read.error()));
    return record;
}

// The optional target selects the store_into overload that handles null. "app": null and a missing
// "app" therefore both leave the slot empty, while an object with a missing key is an error and
// not an empty slot.
json::Field slot_field(std::string_view key, std::optional<InstalledVersion>& slot) {
    return {key, false, json::store_into(slot, read_installed_version)};
}

}  // namespace

// An empty object {} is a valid document and gives two empty slots, because neither key is
// required. An empty text is not JSON and fails in the parse.
std::expected<InstalledVersions, json::Error> read_versions(std::string_view text) {
    const auto document = json::parse(text);
    if (!document) return std::unexpected(document.error());
    InstalledVersions versions;
    auto read = json::read_record(*document, "struct InstalledVersions",
                                  {
                                      slot_field("app", versions.app),
                                      slot_field("system", versions.system),
                                  });
    if (!read) return std::unexpected(std::move(read.error()));
    return versions;
}

}  // namespace versions_reader

// The three public functions only forward. The readers sit in namespaces of their own because
// their helpers share names, such as read_bool and read_time, that would clash in one scope.
std::expected<omek_core::Program, omek_base::json::Error> read_program(std::string_view text) {
    return program_reader::read_program(text);
}

std::expected<omek_core::ProtocolRun, omek_base::json::Error> read_protocol(std::string_view text) {
    return protocol_reader::read_protocol(text);
}

std::expected<omek_deploy::InstalledVersions, omek_base::json::Error> read_versions(
    std::string_view text) {
    return versions_reader::read_versions(text);
}

}  // namespace omek_fuzz::tree_readers
