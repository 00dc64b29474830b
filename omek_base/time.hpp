#pragma once

#include <chrono>
#include <cstdint>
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
// The same text appended to `out`.
void append_rfc3339(std::string& out, UtcTime time);

// The calendar fields of an instant in UTC; the sub-second part in nanoseconds, 0 to
// 999 999 999 (also before 1970: the fields of 1969-12-31 23:59:59.5 are those).
struct UtcFields {
    int year = 1970;
    int month = 1;   // 1 to 12
    int day = 1;     // 1 to 31
    int hour = 0;    // 0 to 23
    int minute = 0;
    int second = 0;
    std::int64_t nanosecond = 0;

    friend bool operator==(const UtcFields&, const UtcFields&) = default;
};

UtcFields utc_fields(UtcTime time);

// The plain display form of an instant in UTC: "YYYY-MM-DD HH:MM:SS", the fraction as
// format_rfc3339 writes it, then " UTC" ("2024-03-05 07:08:09.250 UTC").
std::string format_utc_plain(UtcTime time);

// "DD.MM.YYYY HH:MM" in UTC, with ":SS" when `with_seconds`. Smaller units are cut off,
// not rounded: 10:59:59.9 shows "10:59".
std::string format_utc_day_month_year(UtcTime time, bool with_seconds);

// Reads RFC 3339 date-time text with "Z"/"z" or a numeric offset "+HH:MM"/"-HH:MM" and
// any number of fraction digits (beyond nanoseconds they are cut off), and converts it to
// UTC. "T" may also be written "t". The error is a short English description of what is
// wrong; an instant that UtcTime cannot hold is refused.
std::expected<UtcTime, std::string> parse_rfc3339(std::string_view text);

}  // namespace omek_base
