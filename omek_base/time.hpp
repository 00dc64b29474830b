#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

namespace omek_base {

// An instant in UTC with nanosecond resolution (about the years 1678 to 2262).
using UtcTime = std::chrono::sys_time<std::chrono::nanoseconds>;

// The wall clock now.
UtcTime now_utc();

// RFC 3339 text in UTC: "YYYY-MM-DDTHH:MM:SS", a fraction only when the sub-second part
// is not zero (3 digits for whole milliseconds, else 6 for whole microseconds, else 9),
// then "Z".
std::string format_rfc3339(UtcTime time);

// Reads RFC 3339 date-time text with "Z"/"z" or a numeric offset "+HH:MM"/"-HH:MM" and
// any number of fraction digits (beyond nanoseconds they are cut off), and converts it to
// UTC. "T" may also be written "t". The error is a short English description of what is
// wrong; an instant that UtcTime cannot hold is refused.
std::expected<UtcTime, std::string> parse_rfc3339(std::string_view text);

}  // namespace omek_base
