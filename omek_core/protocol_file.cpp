#include "omek_core/protocol_file.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace omek_core::protocol_file {
namespace {

namespace json = omek_base::json;
using json::Error;
using json::Value;
using Event = ProtocolEvent;

// In the order of ProtocolEvent::Variant and ProtocolStatus.
constexpr std::array<std::string_view, 10> kind_words = {
    "started",       "step_started", "waiting_ack", "ack_confirmed", "temp_sample",
    "step_finished", "step_skipped", "finished",    "aborted",       "error"};
constexpr std::array<std::string_view, 3> status_words = {"running", "finished", "aborted"};

const auto read_bool = [](const Value& value) { return json::read_bool(value); };
const auto read_double = [](const Value& value) { return json::read_double(value); };
const auto read_string = [](const Value& value) { return json::read_string(value); };
const auto read_uuid = [](const Value& value) { return json::read_uuid(value); };
const auto read_time = [](const Value& value) { return json::read_time(value); };
const auto read_index = [](const Value& value) {
    return json::read_unsigned(value, std::numeric_limits<std::size_t>::max(), "usize");
};
const auto read_status = [](const Value& value) -> std::expected<ProtocolStatus, Error> {
    auto index = json::read_word(value, status_words);
    if (!index) return std::unexpected(index.error());
    return static_cast<ProtocolStatus>(*index);
};

Value time_value(omek_base::UtcTime time) {
    return Value::string(omek_base::format_rfc3339(time));
}

Value index_value(std::size_t index) {
    return Value::integer(std::uint64_t{index});
}

// The keys of each kind after "kind", in the order in which they are written.
struct EventWriter {
    Value& object;

    void operator()(const Event::Started& e) const { object.add("at", time_value(e.at)); }
    void operator()(const Event::StepStarted& e) const {
        object.add("at", time_value(e.at))
            .add("step_index", index_value(e.step_index))
            .add("step_label", Value::string(e.step_label));
    }
    void operator()(const Event::WaitingAck& e) const {
        object.add("at", time_value(e.at))
            .add("step_index", index_value(e.step_index))
            .add("message", Value::string(e.message));
    }
    void operator()(const Event::AckConfirmed& e) const { with_index(e.at, e.step_index); }
    void operator()(const Event::TempSample& e) const {
        object.add("at", time_value(e.at))
            .add("temp_c", Value::number(e.temp_c))
            .add("heater_on", Value::boolean(e.heater_on));
    }
    void operator()(const Event::StepFinished& e) const { with_index(e.at, e.step_index); }
    void operator()(const Event::StepSkipped& e) const { with_index(e.at, e.step_index); }
    void operator()(const Event::Finished& e) const { object.add("at", time_value(e.at)); }
    void operator()(const Event::Aborted& e) const {
        object.add("at", time_value(e.at)).add("reason", Value::string(e.reason));
    }
    void operator()(const Event::Error& e) const {
        object.add("at", time_value(e.at)).add("message", Value::string(e.message));
    }

    void with_index(omek_base::UtcTime at, std::size_t index) const {
        object.add("at", time_value(at)).add("step_index", index_value(index));
    }
};

// Reads the keys of one kind from the event object; "at" is every kind's first key.
template <typename Kind>
std::expected<Event, Error> read_kind(const Value& value, std::string_view expected,
                                      std::initializer_list<json::Field> more_fields, Kind& event) {
    std::vector<json::Field> fields = {{"at", true, json::store_into(event.at, read_time)}};
    fields.insert(fields.end(), more_fields.begin(), more_fields.end());
    auto done = json::read_record(value, expected, fields);
    if (!done) return std::unexpected(done.error());
    return Event(event);
}

std::expected<Event, Error> read_event(const Value& value) {
    auto tag = json::read_tag(value, "internally tagged enum ProtocolEvent", "kind", kind_words);
    if (!tag) return std::unexpected(tag.error());
    switch (*tag) {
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
        default: {
            Event::Error e;
            return read_kind(value, "struct variant ProtocolEvent::Error",
                             {{"message", true, json::store_into(e.message, read_string)}}, e);
        }
    }
}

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

std::expected<std::string, Error> write(const ProtocolRun& run) {
    Value events = Value::array();
    for (const Event& event : run.events) {
        if (const auto* sample = event.get_if<Event::TempSample>();
            sample != nullptr && !std::isfinite(sample->temp_c)) {
            return std::unexpected(Error("temp_c is not a finite number"));
        }
        Value object = Value::object();
        object.add("kind", Value::string(std::string(kind_words[event.variant().index()])));
        std::visit(EventWriter{object}, event.variant());
        events.push(std::move(object));
    }
    Value document = Value::object();
    document.add("id", Value::string(run.id.to_string()))
        .add("program_id", Value::string(run.program_id.to_string()))
        .add("program_name", Value::string(run.program_name))
        .add("started_at", time_value(run.started_at));
    if (run.finished_at) document.add("finished_at", time_value(*run.finished_at));
    document
        .add("status",
             Value::string(std::string(status_words[static_cast<std::size_t>(run.status)])))
        .add("events", std::move(events));
    return json::write(document);
}

std::expected<ProtocolRun, Error> read(std::string_view text) {
    auto document = json::parse(text);
    if (!document) return std::unexpected(document.error());
    ProtocolRun run;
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

}  // namespace omek_core::protocol_file
