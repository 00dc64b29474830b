/*
 * Converts a ProtocolRun to its JSON text and back. Both directions rest on shared tables whose
 * positions stand for enum values and variant alternatives, so a kind or status is translated by
 * index. Writing builds the text front to back in one json::Writer and visits each event for the
 * keys of its kind. Reading hands the key tables to the json helpers, which call back with a
 * field's position, and the callback reads the value at that point. Errors travel upward as
 * std::expected, and a run is returned only after the end of the text has been accepted.
 */
#include "omek_core/protocol_file.hpp"

#include "omek_base/json_reader.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace omek_core::protocol_file {
namespace {

namespace json = omek_base::json;
using json::Error;
using Event = ProtocolEvent;

// In the order of ProtocolEvent::Variant and ProtocolStatus.
constexpr std::array<std::string_view, 10> kind_words = {
    "started",       "step_started", "waiting_ack", "ack_confirmed", "temp_sample",
    "step_finished", "step_skipped", "finished",    "aborted",       "error"};
constexpr std::array<std::string_view, 3> status_words = {"running", "finished", "aborted"};

using json::FieldKey;
using json::Reader;

// The flag says whether the key is required; "finished_at" alone may be missing. The positions are
// the case numbers of the switch in read, so reordering entries here means renumbering the cases
// there.
constexpr std::array<FieldKey, 7> run_fields = {{{"id", true},
                                                 {"program_id", true},
                                                 {"program_name", true},
                                                 {"started_at", true},
                                                 {"finished_at", false},
                                                 {"status", true},
                                                 {"events", true}}};

// The values an event can carry. Each kind has at most one text ("step_label", "message"
// or "reason").
enum class Slot { At, StepIndex, Text, TempC, HeaterOn };

// One set of slots serves every kind. Slots that the current kind does not use keep their defaults
// and are not copied into the event.
struct EventFields {
    omek_base::UtcTime at;
    std::size_t step_index = 0;
    std::string text;
    double temp_c = 0.0;
    bool heater_on = false;
};

// The keys of each kind, "at" first (so that a missing "at" is named first), and where
// each goes.
struct KindLayout {
    // keys[i] and slots[i] belong together: the value found under keys[i] is stored in the field
    // that slots[i] selects.
    std::array<FieldKey, 3> keys;
    std::array<Slot, 3> slots;
    // Number of leading entries in use. The rest of both arrays is value-initialized filler and
    // must not be offered as keys.
    std::size_t count;
};
constexpr FieldKey at_key{"at", true};
constexpr FieldKey index_key{"step_index", true};
// Rows are in the order of kind_words. For example, "aborted" is row 8, where field 1 is "reason"
// with Slot::Text, so its value lands in EventFields::text and case 8 of read_event moves it into
// Event::Aborted.
constexpr std::array<KindLayout, 10> kind_layouts = {{
    {{at_key}, {Slot::At}, 1},
    {{at_key, index_key, {"step_label", true}}, {Slot::At, Slot::StepIndex, Slot::Text}, 3},
    {{at_key, index_key, {"message", true}}, {Slot::At, Slot::StepIndex, Slot::Text}, 3},
    {{at_key, index_key}, {Slot::At, Slot::StepIndex}, 2},
    {{at_key, {"temp_c", true}, {"heater_on", true}}, {Slot::At, Slot::TempC, Slot::HeaterOn}, 3},
    {{at_key, index_key}, {Slot::At, Slot::StepIndex}, 2},
    {{at_key, index_key}, {Slot::At, Slot::StepIndex}, 2},
    {{at_key}, {Slot::At}, 1},
    {{at_key, {"reason", true}}, {Slot::At, Slot::Text}, 2},
    {{at_key, {"message", true}}, {Slot::At, Slot::Text}, 2},
}};

// Room for a temperature sample, the most frequent event, with a 17-digit temperature:
// a protocol is written into the text reserved for it.
constexpr std::size_t event_size = 160;

// The keys of each kind after "kind", in the order in which they are written.
struct EventWriter {
    // Refers to the caller's writer, whose event object must already be open with "kind" written;
    // the caller also closes it.
    json::Writer& out;

    void operator()(const Event::Started& e) const { at(e.at); }
    void operator()(const Event::StepStarted& e) const {
        with_index(e.at, e.step_index);
        out.key("step_label").string(e.step_label);
    }
    void operator()(const Event::WaitingAck& e) const {
        with_index(e.at, e.step_index);
        out.key("message").string(e.message);
    }
    void operator()(const Event::AckConfirmed& e) const { with_index(e.at, e.step_index); }
    void operator()(const Event::TempSample& e) const {
        at(e.at);
        // The value is finite here, because write rejects any other sample before it visits the
        // event.
        out.key("temp_c").number(e.temp_c);
        out.key("heater_on").boolean(e.heater_on);
    }
    void operator()(const Event::StepFinished& e) const { with_index(e.at, e.step_index); }
    void operator()(const Event::StepSkipped& e) const { with_index(e.at, e.step_index); }
    void operator()(const Event::Finished& e) const { at(e.at); }
    void operator()(const Event::Aborted& e) const {
        at(e.at);
        out.key("reason").string(e.reason);
    }
    void operator()(const Event::Error& e) const {
        at(e.at);
        out.key("message").string(e.message);
    }

    void at(omek_base::UtcTime time) const {
        out.key("at").time(time);
    }
    void with_index(omek_base::UtcTime time, std::size_t index) const {
        at(time);
        // The braces refuse a narrowing conversion, so a platform whose size_t were wider than 64
        // bits would fail to compile rather than lose digits.
        out.key("step_index").integer(std::uint64_t{index});
    }
};

// Works in two stages: read_tagged_object settles the kind and fills the slots through read_field,
// then the switch builds the matching alternative. The slots are local, so nothing carries over
// from one event to the next.
std::expected<Event, Error> read_event(Reader& reader) {
    EventFields fields;
    const auto fields_of = [](std::size_t kind) {
        // Must stay a reference to the static table: the returned span points into it, and a local
        // copy would leave the span dangling.
        const KindLayout& layout = kind_layouts[kind];
        return std::span<const FieldKey>(layout.keys.data(), layout.count);
    };
    const auto read_field = [&](std::size_t kind,
                                std::size_t field) -> std::expected<void, Error> {
        switch (kind_layouts[kind].slots[field]) {
            case Slot::At: return json::assign(fields.at, reader.read_time());
            case Slot::StepIndex:
                // The upper limit is that of size_t, so an accepted index fits step_index without
                // truncation.
                return json::assign(fields.step_index,
                                    reader.read_unsigned(std::numeric_limits<std::size_t>::max(),
                                                         "usize"));
            case Slot::Text: return json::assign(fields.text, reader.read_string());
            case Slot::TempC: return json::assign(fields.temp_c, reader.read_double());
            case Slot::HeaterOn: return json::assign(fields.heater_on, reader.read_bool());
        }
        // Every Slot returns inside the switch; this only gives the lambda a result on the path
        // after it.
        return {};
    };
    auto kind = json::read_tagged_object(reader, "internally tagged enum ProtocolEvent", "kind",
                                         kind_words, fields_of, read_field);
    if (!kind) return std::unexpected(std::move(kind.error()));
    EventFields& f = fields;
    // The case numbers are positions in kind_words. Each case moves the text at most once, and
    // fields is not used afterwards.
    switch (*kind) {
        case 0: return Event::Started{f.at};
        case 1: return Event::StepStarted{f.at, f.step_index, std::move(f.text)};
        case 2: return Event::WaitingAck{f.at, f.step_index, std::move(f.text)};
        case 3: return Event::AckConfirmed{f.at, f.step_index};
        case 4: return Event::TempSample{f.at, f.temp_c, f.heater_on};
        case 5: return Event::StepFinished{f.at, f.step_index};
        case 6: return Event::StepSkipped{f.at, f.step_index};
        case 7: return Event::Finished{f.at};
        case 8: return Event::Aborted{f.at, std::move(f.text)};
        // Stands for index 9, "error", the last of the ten words; a new kind needs its own case,
        // or it would become an Error event.
        default: return Event::Error{f.at, std::move(f.text)};
    }
}

}  // namespace

std::expected<std::string, Error> write(const ProtocolRun& run) {
    // An estimate made up front: 1000 events and a 10-byte name give 512 + 10 + 160 * 1000 =
    // 160522. Long labels, messages or reasons can exceed their event's share.
    json::Writer out(512 + run.program_name.size() + event_size * run.events.size());
    out.begin_object();
    out.key("id").string(run.id.to_string());
    out.key("program_id").string(run.program_id.to_string());
    out.key("program_name").string(run.program_name);
    out.key("started_at").time(run.started_at);
    // A run without an end gets no key at all rather than a null; read accepts both.
    if (run.finished_at) out.key("finished_at").time(*run.finished_at);
    out.key("status").string(status_words[static_cast<std::size_t>(run.status)]);
    out.key("events").begin_array();
    for (const Event& event : run.events) {
        // Checked before the event's object is opened. An early return discards the local writer,
        // so the caller gets the error and no partial text.
        if (const auto* sample = event.get_if<Event::TempSample>();
            sample != nullptr && !std::isfinite(sample->temp_c)) {
            return std::unexpected(Error("temp_c is not a finite number"));
        }
        out.begin_object();
        out.key("kind").string(kind_words[event.variant().index()]);
        // The overload is chosen by type, so an alternative without one does not compile. The
        // index-based tables and the switch in read_event have no such guard and must be extended
        // by hand.
        std::visit(EventWriter{out}, event.variant());
        out.end_object();
    }
    out.end_array();
    out.end_object();
    // A text that is not valid UTF-8 is reported through this result, since the loop above returns
    // early only for temperatures.
    return out.finish();
}

std::expected<ProtocolRun, Error> read(std::string_view text) {
    Reader reader(text);
    reader.begin_document();
    ProtocolRun run;
    auto done = json::read_object(
        reader, "struct ProtocolRun", run_fields,
        [&](std::size_t field) -> std::expected<void, Error> {
            switch (field) {
                case 0: return json::assign(run.id, reader.read_uuid());
                case 1: return json::assign(run.program_id, reader.read_uuid());
                case 2: return json::assign(run.program_name, reader.read_string());
                case 3: return json::assign(run.started_at, reader.read_time());
                case 4:
                    // Passed as a callback, unlike the other fields, so that a null can be
                    // recognised before a time is read.
                    return json::assign_optional(reader, run.finished_at,
                                                 [&] { return reader.read_time(); });
                case 5: {
                    auto status = reader.read_word(status_words);
                    if (!status) return std::unexpected(std::move(status.error()));
                    // The word's position is the enum value: "aborted" is at 2 and becomes the
                    // ProtocolStatus with value 2.
                    run.status = static_cast<ProtocolStatus>(*status);
                    return {};
                }
                default:
                    // read_event runs once per array element, and its errors pass through
                    // unchanged.
                    return json::read_array(reader, run.events,
                                            [&] { return read_event(reader); });
            }
        });
    if (!done) return std::unexpected(std::move(done.error()));
    // A complete object followed by further text is still a fault, so this check comes before the
    // run is handed out.
    if (auto end = reader.end_document(); !end) return std::unexpected(std::move(end.error()));
    return run;
}

}  // namespace omek_core::protocol_file
