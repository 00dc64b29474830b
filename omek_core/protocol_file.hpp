#pragma once

#include "omek_base/json.hpp"
#include "omek_core/protocol.hpp"

#include <expected>
#include <string>
#include <string_view>

// The JSON document of one stored firing protocol.
//
// The run object holds "id", "program_id", "program_name", "started_at", "finished_at"
// (only when the run has ended), "status" ("running", "finished", "aborted") and "events",
// in this order. Each event is an object whose first key "kind" holds the kind's word,
// followed by the keys of that kind:
//   "started", "finished":                       "at"
//   "step_started":                              "at", "step_index", "step_label"
//   "waiting_ack":                               "at", "step_index", "message"
//   "ack_confirmed", "step_finished",
//   "step_skipped":                              "at", "step_index"
//   "temp_sample":                               "at", "temp_c", "heater_on"
//   "aborted":                                   "at", "reason"
//   "error":                                     "at", "message"
namespace omek_core::protocol_file {

// The complete text of `run`'s document: two blanks of indentation per level, ids in
// canonical text, times as RFC 3339 UTC text, "step_index" as plain digits, "temp_c" in the
// shortest form that reads back to the same value (20.0, 523.4), no line feed at the end.
// A temperature that is not finite has no JSON form that could be read back, so it fails
// ("temp_c is not a finite number") rather than making the file unreadable; a text that
// is not valid UTF-8 fails too.
std::expected<std::string, omek_base::json::Error> write(const ProtocolRun& run);

// The protocol in `text`, the complete text of one file. Keys may come in any order and
// unknown keys are skipped (also when they repeat); ids may be in any text form that
// Uuid::parse reads; times may carry any offset and are converted to UTC; "temp_c" takes
// any JSON number; "finished_at" missing or null gives no end. Every event key is
// required. Fails with the first fault in the order of the text (within an event: its text
// and its kind before the values of its keys), naming it and its line and column: text
// that is not exactly one JSON object, a value of the wrong type, a "step_index" that is
// not an integer from 0 to 2^64 - 1 written without fraction or exponent, a missing key, a
// known key twice, a kind or status outside its list, an id that is not a UUID or a time that
// is not RFC 3339 text. Only shape and types are checked, not whether the events make
// sense together.
std::expected<ProtocolRun, omek_base::json::Error> read(std::string_view text);

}  // namespace omek_core::protocol_file
