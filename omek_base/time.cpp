/*
 * Turns instants into date and time texts, and RFC 3339 text back into instants. Each formatter
 * first has utc_fields split the instant into calendar fields and then writes them digit by digit
 * through append_digits, so no locale or stream is involved. parse_rfc3339 goes the other way
 * without utc_fields: it reads fixed columns, then the optional fraction and the offset, and joins
 * them into one count of nanoseconds. No state is shared between calls.
 */
#include "omek_base/time.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace omek_base {
namespace {

using std::chrono::days;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Fills in the digits from the right over a field of zeros, so 7 with width 2 gives "07". A value
// too long for the width loses its leading digits, and a negative one comes out as zeros; the
// callers here pass only fields that fit, as the years of UtcTime have four digits.
void append_digits(std::string& out, std::int64_t value, int width) {
    std::array<char, 20> digits;
    const auto count = static_cast<std::size_t>(std::clamp(width, 0, 20));
    digits.fill('0');
    for (std::size_t i = count; i > 0 && value > 0; --i) {
        digits[i - 1] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(digits.data(), count);
}

// "YYYY-MM-DD", the separator, "HH:MM:SS" and a fraction only when the sub-second part is
// not zero: 3 digits for whole milliseconds, else 6 for whole microseconds, else 9.
void append_iso_date_time(std::string& out, const UtcFields& fields, char separator) {
    append_digits(out, fields.year, 4);
    out.push_back('-');
    append_digits(out, fields.month, 2);
    out.push_back('-');
    append_digits(out, fields.day, 2);
    out.push_back(separator);
    append_digits(out, fields.hour, 2);
    out.push_back(':');
    append_digits(out, fields.minute, 2);
    out.push_back(':');
    append_digits(out, fields.second, 2);
    const std::int64_t fraction = fields.nanosecond;
    if (fraction != 0) {
        out.push_back('.');
        // The coarsest unit has to be tested first, because whole milliseconds are whole
        // microseconds too: 250'000'000 ns gives ".250", 5'000 ns gives ".000005" and 1 ns gives
        // ".000000001".
        if (fraction % 1'000'000 == 0) {
            append_digits(out, fraction / 1'000'000, 3);
        } else if (fraction % 1'000 == 0) {
            append_digits(out, fraction / 1'000, 6);
        } else {
            append_digits(out, fraction, 9);
        }
    }
}

// Reads exactly `count` decimal digits at `pos`; -1 when any is missing.
int read_digits(std::string_view text, std::size_t pos, std::size_t count) {
    if (pos + count > text.size()) return -1;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

UtcTime now_utc() {
    return std::chrono::time_point_cast<nanoseconds>(std::chrono::system_clock::now());
}

UtcFields utc_fields(UtcTime time) {
    // floor goes down to the start of the day before 1970 as well, where a truncating cast would
    // go up and leave a negative remainder: half a second before the epoch is day -1 plus 86399.5
    // s, which gives 23:59:59 and 500'000'000 ns.
    const auto day = std::chrono::floor<days>(time);
    const std::chrono::year_month_day date{day};
    const std::int64_t total_ns = (time - day).count();
    const std::int64_t second_of_day = total_ns / 1'000'000'000;
    return UtcFields{
        .year = static_cast<int>(date.year()),
        .month = static_cast<int>(static_cast<unsigned>(date.month())),
        .day = static_cast<int>(static_cast<unsigned>(date.day())),
        .hour = static_cast<int>(second_of_day / 3600),
        .minute = static_cast<int>(second_of_day / 60 % 60),
        .second = static_cast<int>(second_of_day % 60),
        .nanosecond = total_ns % 1'000'000'000,
    };
}

std::string format_rfc3339(UtcTime time) {
    std::string out;
    out.reserve(30);
    append_rfc3339(out, time);
    return out;
}

void append_rfc3339(std::string& out, UtcTime time) {
    append_iso_date_time(out, utc_fields(time), 'T');
    out.push_back('Z');
}

std::string format_utc_plain(UtcTime time) {
    std::string out;
    out.reserve(33);
    append_iso_date_time(out, utc_fields(time), ' ');
    out += " UTC";
    return out;
}

std::string format_utc_day_month_year(UtcTime time, bool with_seconds) {
    const UtcFields fields = utc_fields(time);
    std::string out;
    out.reserve(19);
    append_digits(out, fields.day, 2);
    out.push_back('.');
    append_digits(out, fields.month, 2);
    out.push_back('.');
    append_digits(out, fields.year, 4);
    out.push_back(' ');
    append_digits(out, fields.hour, 2);
    out.push_back(':');
    append_digits(out, fields.minute, 2);
    if (with_seconds) {
        out.push_back(':');
        append_digits(out, fields.second, 2);
    }
    return out;
}

std::expected<UtcTime, std::string> parse_rfc3339(std::string_view text) {
    const auto fail = [](const char* what) {
        return std::unexpected(std::string("invalid RFC 3339 time: ") + what);
    };
    const int year = read_digits(text, 0, 4);
    // 19 is the length of date and time without a fraction. The length test stands before text[4]
    // and text[7] and also covers the fixed positions read further down.
    if (year < 0 || text.size() < 19 || text[4] != '-' || text[7] != '-') return fail("bad date");
    const int month = read_digits(text, 5, 2);
    const int day_of_month = read_digits(text, 8, 2);
    if (month < 0 || day_of_month < 0) return fail("bad date");
    if (text[10] != 'T' && text[10] != 't') return fail("expected 'T' between date and time");
    const int hour = read_digits(text, 11, 2);
    const int minute = read_digits(text, 14, 2);
    const int second = read_digits(text, 17, 2);
    if (hour < 0 || minute < 0 || second < 0 || text[13] != ':' || text[16] != ':') {
        return fail("bad time of day");
    }
    const std::chrono::year_month_day date{std::chrono::year{year},
                                           std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day_of_month)}};
    if (!date.ok()) return fail("no such date");
    // A leap second (60) is not representable in UtcTime and is refused with the rest.
    if (hour > 23 || minute > 59 || second > 59) return fail("time of day out of range");

    std::size_t pos = 19;
    std::int64_t fraction_ns = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        const std::size_t first = pos;
        // The first fraction digit is worth 100 ms and each further one a tenth of the one before:
        // ".25" gives 200'000'000 + 50'000'000. After nine digits scale is 0, which cuts off the
        // rest without overflow.
        std::int64_t scale = 100'000'000;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fraction_ns += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == first) return fail("empty fraction");
    }

    std::int64_t offset_minutes = 0;
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const bool negative = text[pos] == '-';
        const int offset_hour = read_digits(text, pos + 1, 2);
        const int offset_minute = read_digits(text, pos + 4, 2);
        // An offset_minute other than -1 proves that the text reaches pos + 5, so text[pos + 3]
        // may be read only after the two tests for -1.
        if (offset_hour < 0 || offset_minute < 0 || text[pos + 3] != ':' || offset_hour > 23 ||
            offset_minute > 59) {
            return fail("bad offset");
        }
        offset_minutes = offset_hour * 60 + offset_minute;
        if (negative) offset_minutes = -offset_minutes;
        pos += 6;
    } else {
        return fail("missing offset");
    }
    if (pos != text.size()) return fail("trailing characters");

    // Work in seconds first: the calendar range of four-digit years fits easily, and the
    // nanosecond range is checked before converting.
    const auto day_count = std::chrono::sys_days{date}.time_since_epoch().count();
    // The offset is how far local time is ahead of UTC, so it is subtracted: 01:30+02:00 gives
    // 5400 - 7200 = -1800 s, which is 23:30 of the day before.
    const std::int64_t utc_seconds = static_cast<std::int64_t>(day_count) * 86400 +
                                     hour * 3600 + minute * 60 + second - offset_minutes * 60;
    constexpr std::int64_t max_seconds = std::numeric_limits<std::int64_t>::max() / 1'000'000'000;
    // Leaving out the limit itself keeps room for the fraction: at most 9'223'372'035 whole
    // seconds remain, and adding up to 999'999'999 ns still fits in 64 bits.
    if (utc_seconds >= max_seconds || utc_seconds <= -max_seconds) return fail("out of range");
    return UtcTime{nanoseconds{utc_seconds * 1'000'000'000 + fraction_ns}};
}

}  // namespace omek_base
