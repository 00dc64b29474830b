/*
 * Turns a program into its JSON text and back. write() emits the program's own fields and passes
 * each step to write_step(). read() goes the other way: the JSON helpers match the keys and hand a
 * field number to a callback, which picks the member to fill, and read_step() works the same way
 * for one step. The key tables and the switch statements therefore belong together, as a number is
 * the position of a key in its table. Errors travel up as std::expected, and the first one ends
 * the reading.
 */
#include "omek_core/program_file.hpp"

#include "omek_base/json_reader.hpp"

#include <array>
#include <span>
#include <vector>

namespace omek_core::program_file {
namespace {

namespace json = omek_base::json;
using json::Error;

// The position of a tag is cast back to StepKind, so the order must be that of the enum. The array
// is filled at start-up by calls into another source file, which works in any order of
// initialisation because the table behind key(StepKind) is constexpr.
const std::array<std::string_view, 5> step_tags = {key(StepKind::Start), key(StepKind::Heat),
                                                   key(StepKind::Hold), key(StepKind::Cool),
                                                   key(StepKind::End)};
// Same order as TimeUnit, because read_unit() casts the position to the unit.
const std::array<std::string_view, 3> unit_words = {key(TimeUnit::Seconds), key(TimeUnit::Minutes),
                                                    key(TimeUnit::Hours)};

using json::FieldKey;
using json::Reader;

// The flag marks a key that must be present. The positions are the case numbers in read(): 0 is
// the id, 4 the steps.
constexpr std::array<FieldKey, 5> program_fields = {
    {{"id", true}, {"name", true}, {"created_at", true}, {"updated_at", true}, {"steps", true}}};
constexpr std::array<FieldKey, 2> marker_fields = {{{"notify", false}, {"note", false}}};
// Both ramp kinds share this table; its positions are the cases of read_field, so a key put in the
// middle shifts every case after it.
constexpr std::array<FieldKey, 5> ramp_fields = {{{"target_c", true},
                                                  {"rate_c_per_min", false},
                                                  {"duration_min", false},
                                                  {"time_unit", false},
                                                  {"notify", false}}};
constexpr std::array<FieldKey, 3> hold_fields = {
    {{"duration_min", true}, {"time_unit", false}, {"notify", false}}};

// Room for the longest step without a note, so that a program is written into the
// text reserved for it.
constexpr std::size_t step_size = 200;

void write_step(json::Writer& out, const Step& step) {
    out.begin_object();
    out.key("type").string(key(step.kind()));
    if (const MarkerStep* marker = step.as_marker()) {
        out.key("notify").boolean(marker->notify);
        // An absent note writes no key at all, so reading gives nullopt again and an empty note
        // stays distinct from none.
        if (marker->note) out.key("note").string(*marker->note);
    } else if (const RampStep* ramp = step.as_ramp()) {
        out.key("target_c").number(ramp->target_c);
        if (ramp->rate_c_per_min) out.key("rate_c_per_min").number(*ramp->rate_c_per_min);
        if (ramp->duration_min) out.key("duration_min").number(*ramp->duration_min);
        out.key("time_unit").string(key(ramp->time_unit));
        out.key("notify").boolean(ramp->notify);
    } else if (const HoldStep* hold = step.as_hold()) {
        out.key("duration_min").number(hold->duration_min);
        out.key("time_unit").string(key(hold->time_unit));
        out.key("notify").boolean(hold->notify);
    }
    out.end_object();
}

// A unit that is not a string is a value of the wrong type like any other and names what
// it found (unlike a protocol's status, whose reader gives a bare syntax error).
std::expected<TimeUnit, Error> read_unit(Reader& reader) {
    auto index = reader.read_variant(unit_words);
    if (!index) return std::unexpected(std::move(index.error()));
    return static_cast<TimeUnit>(*index);
}

std::span<const FieldKey> payload_fields(std::size_t tag) {
    switch (static_cast<StepKind>(tag)) {
        case StepKind::Heat:
        case StepKind::Cool: return ramp_fields;
        case StepKind::Hold: return hold_fields;
        default: return marker_fields;
    }
}

// All three payloads start with their defaults and the tag decides which one is filled, so
// optional keys missing from the text keep the default. Tag 2 with field 0 is a hold's
// duration_min; tag 1 with field 0 is a ramp's target_c.
std::expected<Step, Error> read_step(Reader& reader) {
    MarkerStep marker;
    RampStep ramp;
    HoldStep hold;
    const auto read_field = [&](std::size_t tag, std::size_t field) -> std::expected<void, Error> {
        switch (static_cast<StepKind>(tag)) {
            case StepKind::Heat:
            case StepKind::Cool:
                switch (field) {
                    case 0: return json::assign(ramp.target_c, reader.read_double());
                    case 1:
                        // assign_optional lets null stand for an absent rate; the plain assign
                        // used for target_c refuses null as a wrong type.
                        return json::assign_optional(reader, ramp.rate_c_per_min,
                                                     [&] { return reader.read_double(); });
                    case 2:
                        return json::assign_optional(reader, ramp.duration_min,
                                                     [&] { return reader.read_double(); });
                    case 3: return json::assign(ramp.time_unit, read_unit(reader));
                    default: return json::assign(ramp.notify, reader.read_bool());
                }
            case StepKind::Hold:
                switch (field) {
                    case 0: return json::assign(hold.duration_min, reader.read_double());
                    case 1: return json::assign(hold.time_unit, read_unit(reader));
                    default: return json::assign(hold.notify, reader.read_bool());
                }
            default:
                if (field == 0) return json::assign(marker.notify, reader.read_bool());
                return json::assign_optional(reader, marker.note,
                                             [&] { return reader.read_string(); });
        }
    };
    auto tag = json::read_tagged_object(reader, "internally tagged enum Step", "type", step_tags,
                                        payload_fields, read_field);
    if (!tag) return std::unexpected(std::move(tag.error()));
    // Only now is the Step built, since its kind is fixed at construction; the payloads that the
    // tag did not choose are dropped.
    switch (static_cast<StepKind>(*tag)) {
        case StepKind::Start: return Step::start(std::move(marker));
        case StepKind::Heat: return Step::heat(ramp);
        case StepKind::Hold: return Step::hold(hold);
        case StepKind::Cool: return Step::cool(ramp);
        case StepKind::End: return Step::end(std::move(marker));
    }
    return std::unexpected(Error("unknown step kind", reader.position()));
}

}  // namespace

std::expected<std::string, Error> write(const Program& program) {
    // A size estimate: a name of 10 bytes and 4 steps reserve 256 + 10 + 800 = 1066. Notes are not
    // counted.
    json::Writer out(256 + program.name.size() + step_size * program.steps.size());
    out.begin_object();
    out.key("id").string(program.id.to_string());
    out.key("name").string(program.name);
    out.key("created_at").time(program.created_at);
    out.key("updated_at").time(program.updated_at);
    out.key("steps").begin_array();
    for (const Step& step : program.steps) write_step(out, step);
    out.end_array();
    out.end_object();
    // Text that is not valid UTF-8 surfaces here, so the calls above need no checks of their own.
    return out.finish();
}

std::expected<Program, Error> read(std::string_view text) {
    Reader reader(text);
    reader.begin_document();
    Program program;
    auto done = json::read_object(
        reader, "struct Program", program_fields,
        [&](std::size_t field) -> std::expected<void, Error> {
            switch (field) {
                case 0: return json::assign(program.id, reader.read_uuid());
                case 1: return json::assign(program.name, reader.read_string());
                case 2: return json::assign(program.created_at, reader.read_time());
                case 3: return json::assign(program.updated_at, reader.read_time());
                default:
                    return json::read_array(reader, program.steps,
                                            [&] { return read_step(reader); });
            }
        });
    if (!done) return std::unexpected(std::move(done.error()));
    // The object may be complete and still be followed by more text, which has to fail the read.
    if (auto end = reader.end_document(); !end) return std::unexpected(std::move(end.error()));
    return program;
}

}  // namespace omek_core::program_file
