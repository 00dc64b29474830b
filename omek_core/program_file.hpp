#pragma once

#include "omek_base/json.hpp"
#include "omek_core/program.hpp"

#include <expected>
#include <string>
#include <string_view>

// The JSON document of one stored firing program.
//
// The program object holds "id", "name", "created_at", "updated_at" and "steps", in this
// order. Each step is an object whose first key "type" holds the kind's key ("start",
// "heat", "hold", "cool", "end"), followed by the payload:
//   start, end: "notify", then "note" only when the step has one;
//   heat, cool: "target_c", "rate_c_per_min" and "duration_min" only when set,
//               "time_unit" ("seconds", "minutes", "hours"), "notify";
//   hold:       "duration_min", "time_unit", "notify".
namespace omek_core::program_file {

// The complete text of `program`'s document: two blanks of indentation per level, ids in
// canonical text, times as RFC 3339 UTC text, numbers in the shortest form that reads back
// to the same value (200.0, 1e+16), a number that is not finite as null, no line feed at
// the end. Fails only when a text of the program is not valid UTF-8.
std::expected<std::string, omek_base::json::Error> write(const Program& program);

// The program in `text`, the complete text of one file. Keys may come in any order and
// unknown keys are skipped at every level; the id may be in any text form that Uuid::parse
// reads; times may carry any offset and are converted to UTC; any JSON number is accepted
// for a number. Missing keys take their defaults: "notify" false, "time_unit" minutes,
// "note", "rate_c_per_min" and "duration_min" absent (null counts as absent for these
// three only). Fails with the first fault in the order of the text (within a step: its
// text and its tag before the values of its keys), naming it and its line and column:
// text that is not exactly one JSON object, a value of the wrong type, a missing required
// key ("id", "name", "created_at", "updated_at", "steps", a step's "type", a ramp's
// "target_c", a hold's "duration_min"), a known key twice, a tag or unit outside its
// list, an id that is not a UUID or a time that is not RFC 3339 text. Reading does not
// validate the program.
std::expected<Program, omek_base::json::Error> read(std::string_view text);

}  // namespace omek_core::program_file
