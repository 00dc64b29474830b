#include "omek_core/program_file.hpp"

#include <array>

namespace omek_core::program_file {
namespace {

namespace json = omek_base::json;
using json::Error;
using json::Value;

const std::array<std::string_view, 5> step_tags = {key(StepKind::Start), key(StepKind::Heat),
                                                   key(StepKind::Hold), key(StepKind::Cool),
                                                   key(StepKind::End)};
const std::array<std::string_view, 3> unit_words = {key(TimeUnit::Seconds), key(TimeUnit::Minutes),
                                                    key(TimeUnit::Hours)};

const auto read_bool = [](const Value& value) { return json::read_bool(value); };
const auto read_double = [](const Value& value) { return json::read_double(value); };
const auto read_string = [](const Value& value) { return json::read_string(value); };
// A unit that is not a string is a value of the wrong type like any other and names what
// it found (unlike a protocol's status, whose reader gives a bare syntax error).
const auto read_unit = [](const Value& value) -> std::expected<TimeUnit, Error> {
    if (value.if_string() == nullptr) {
        return std::unexpected(json::invalid_type(value, "variant identifier"));
    }
    auto index = json::read_word(value, unit_words);
    if (!index) return std::unexpected(index.error());
    return static_cast<TimeUnit>(*index);
};

Value time_value(omek_base::UtcTime time) {
    return Value::string(omek_base::format_rfc3339(time));
}

Value step_value(const Step& step) {
    Value object = Value::object();
    object.add("type", Value::string(std::string(key(step.kind()))));
    if (const MarkerStep* marker = step.as_marker()) {
        object.add("notify", Value::boolean(marker->notify));
        if (marker->note) object.add("note", Value::string(*marker->note));
    } else if (const RampStep* ramp = step.as_ramp()) {
        object.add("target_c", Value::number(ramp->target_c));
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

std::expected<Step, Error> read_step(const Value& value) {
    auto tag = json::read_tag(value, "internally tagged enum Step", "type", step_tags);
    if (!tag) return std::unexpected(tag.error());
    const auto kind = static_cast<StepKind>(*tag);
    switch (kind) {
        case StepKind::Start:
        case StepKind::End: {
            MarkerStep marker;
            auto done =
                json::read_record(value, "struct MarkerStep",
                                  {{"notify", false, json::store_into(marker.notify, read_bool)},
                                   {"note", false, json::store_into(marker.note, read_string)}});
            if (!done) return std::unexpected(done.error());
            return kind == StepKind::Start ? Step::start(std::move(marker))
                                           : Step::end(std::move(marker));
        }
        case StepKind::Heat:
        case StepKind::Cool: {
            RampStep ramp;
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
    return std::unexpected(Error("unknown step kind", value.position()));
}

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

std::expected<std::string, Error> write(const Program& program) {
    Value steps = Value::array();
    for (const Step& step : program.steps) steps.push(step_value(step));
    Value document = Value::object();
    document.add("id", Value::string(program.id.to_string()))
        .add("name", Value::string(program.name))
        .add("created_at", time_value(program.created_at))
        .add("updated_at", time_value(program.updated_at))
        .add("steps", std::move(steps));
    return json::write(document);
}

std::expected<Program, Error> read(std::string_view text) {
    auto document = json::parse(text);
    if (!document) return std::unexpected(document.error());
    Program program;
    const auto read_uuid = [](const Value& value) { return json::read_uuid(value); };
    const auto read_time = [](const Value& value) { return json::read_time(value); };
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

}  // namespace omek_core::program_file
