// The writers of the stored documents as they were before they wrote the text straight
// away: a tree of the whole document first, then its text.
#include "fuzz/tree_writers.hpp"

#include "fuzz/protocol_words.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <variant>

namespace omek_fuzz::tree_writers {
namespace {

using namespace omek_core;
namespace json = omek_base::json;
using json::Value;
using Event = ProtocolEvent;

Value time_value(omek_base::UtcTime time) {
    return Value::string(omek_base::format_rfc3339(time));
}

// The three as_ calls give non-null for one payload type at most, so a step gets the keys of that
// payload after its "type". Start and end steps both hold a marker, and heat and cool steps both
// hold a ramp. Only "type" tells the members of such a pair apart in the text.
Value step_value(const Step& step) {
    Value object = Value::object();
    object.add("type", Value::string(std::string(key(step.kind()))));
    if (const MarkerStep* marker = step.as_marker()) {
        object.add("notify", Value::boolean(marker->notify));
        // This tests whether a note is present, not whether it has text: an empty note is still
        // written as an empty string, and only a missing one leaves the key out.
        if (marker->note) object.add("note", Value::string(*marker->note));
    } else if (const RampStep* ramp = step.as_ramp()) {
        object.add("target_c", Value::number(ramp->target_c));
        // Rate and duration are checked independently, so a ramp can carry both, one or neither. A
        // present 0.0 is written, because the check is on the optional and not on the number.
        if (ramp->rate_c_per_min) {
            object.add("rate_c_per_min", Value::number(*ramp->rate_c_per_min));
        }
        if (ramp->duration_min) object.add("duration_min", Value::number(*ramp->duration_min));
        object.add("time_unit", Value::string(std::string(key(ramp->time_unit))));
        object.add("notify", Value::boolean(ramp->notify));
    } else if (const HoldStep* hold = step.as_hold()) {
        object.add("duration_min", Value::number(hold->duration_min));
        object.add("time_unit", Value::string(std::string(key(hold->time_unit))));
        object.add("notify", Value::boolean(hold->notify));
    }
    return object;
}

// An index stays an integer all the way, since a double is exact only up to 2^53. The braces make
// the compiler refuse a size_t that would not fit.
Value index_value(std::size_t index) {
    return Value::integer(std::uint64_t{index});
}

// The keys of each kind after "kind", in the order in which they are written.
struct EventWriter {
    // Refers to the object that write_protocol has begun with "kind". The call operators can be
    // const and still add to it, because constness of the writer does not extend to what the
    // reference names.
    Value& object;

    // std::visit picks the overload by the event's active alternative and needs one for each, so a
    // new kind of event without an overload does not compile.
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

    // Shared by the kinds that carry only a time and a step index; in the text they differ by
    // "kind" alone.
    void with_index(omek_base::UtcTime at, std::size_t index) const {
        object.add("at", time_value(at)).add("step_index", index_value(index));
    }
};

// A missing record becomes an explicit null, so "app" and "system" both appear in each document,
// unlike a step's optional keys, which are left out.
Value record_value(const std::optional<omek_deploy::InstalledVersion>& record) {
    if (!record) return Value::null();
    Value value = Value::object();
    value.add("branch", Value::string(record->branch))
        .add("revision", Value::string(record->revision))
        .add("short_revision", Value::string(record->short_revision))
        .add("subject", Value::string(record->subject))
        .add("applied_at", Value::string(omek_base::format_rfc3339(record->applied_at)));
    return value;
}

}  // namespace

std::expected<std::string, json::Error> write_program(const Program& program) {
    Value steps = Value::array();
    // A program without steps still gets a "steps" key, with an empty array.
    for (const Step& step : program.steps) steps.push(step_value(step));
    Value document = Value::object();
    document.add("id", Value::string(program.id.to_string()))
        .add("name", Value::string(program.name))
        .add("created_at", time_value(program.created_at))
        .add("updated_at", time_value(program.updated_at))
        .add("steps", std::move(steps));
    return json::write(document);
}

std::expected<std::string, json::Error> write_protocol(const ProtocolRun& run) {
    Value events = Value::array();
    for (const Event& event : run.events) {
        // This check runs while the tree is built, before json::write sees any text. A run with
        // both a bad temperature and an earlier event whose text is not UTF-8 therefore reports
        // the temperature. Without the check the number would be written as null, as a step's
        // numbers are.
        if (const auto* sample = event.get_if<Event::TempSample>();
            sample != nullptr && !std::isfinite(sample->temp_c)) {
            return std::unexpected(json::Error("temp_c is not a finite number"));
        }
        Value object = Value::object();
        // The position of the alternative in the event's variant picks the word, so
        // protocol_kind_words must keep the same order as the variant.
        object.add("kind",
                   Value::string(std::string(protocol_kind_words[event.variant().index()])));
        // Adds the remaining keys to the same object, so it has to run before the object is moved
        // into the array.
        std::visit(EventWriter{object}, event.variant());
        events.push(std::move(object));
    }
    Value document = Value::object();
    document.add("id", Value::string(run.id.to_string()))
        .add("program_id", Value::string(run.program_id.to_string()))
        .add("program_name", Value::string(run.program_name))
        .add("started_at", time_value(run.started_at));
    // Depends only on whether a finish time is set, not on the status, and places the key between
    // "started_at" and "status".
    if (run.finished_at) document.add("finished_at", time_value(*run.finished_at));
    // The numeric value of the status is the index of its word, so the order of
    // protocol_status_words must follow the enumerators.
    document
        .add(
            "status",
            Value::string(std::string(protocol_status_words[static_cast<std::size_t>(run.status)])))
        .add("events", std::move(events));
    return json::write(document);
}

std::expected<std::string, json::Error> write_settings(const AppSettings& settings) {
    Value display_value = Value::object();
    // Both sizes are widened to 64 bits without loss, so even 4294967295 is written as a plain
    // integer.
    display_value.add("width_px", Value::integer(std::uint64_t{settings.display.width_px}))
        .add("height_px", Value::integer(std::uint64_t{settings.display.height_px}));
    Value document = Value::object();
    document.add("sim_speed", Value::number(settings.sim_speed))
        .add("data_root", Value::string(settings.data_root.native()))
        .add("display", std::move(display_value));
    return json::write(document);
}

std::expected<std::string, json::Error> write_versions(
    const omek_deploy::InstalledVersions& versions) {
    Value document = Value::object();
    document.add("app", record_value(versions.app)).add("system", record_value(versions.system));
    return json::write(document);
}

}  // namespace omek_fuzz::tree_writers
