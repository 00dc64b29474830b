/*
 * Checks how instants in UTC are written and read as RFC 3339 text, and how they are shown in two
 * display forms and broken into fields. Valid texts are parsed back and compared as instants,
 * while refused ones are checked both for failing and for the exact error message. Instants before
 * 1970 recur throughout, because their count since the epoch is negative and rounding towards zero
 * would put them into the wrong second or day.
 */
#include "omek_base/time.hpp"

#include <gtest/gtest.h>

using namespace std::chrono;
using omek_base::format_rfc3339;
using omek_base::parse_rfc3339;
using omek_base::UtcTime;

namespace {

// Adding nanoseconds to a day count gives a time point in nanoseconds, so the tables can state a
// day and an offset into it without losing any digits.
UtcTime at(sys_days day, nanoseconds since_midnight) { return UtcTime{day + since_midnight}; }

// The fraction has the shortest of the three widths that loses nothing: 500 ms gives ".500", 1 µs
// gives ".000001" and 1 ns needs all nine digits. Each text is also read back, so both directions
// are held to the same instant.
TEST(Rfc3339, WritesFractionOnlyWhenNeededWithThreeSixOrNineDigits) {
    const sys_days day = 2024y / March / 5;
    const struct {
        nanoseconds in_day;
        const char* text;
    } cases[] = {
        {hours(13) + minutes(4) + seconds(5), "2024-03-05T13:04:05Z"},
        {seconds(1) + milliseconds(500), "2024-03-05T00:00:01.500Z"},
        {microseconds(1), "2024-03-05T00:00:00.000001Z"},
        {microseconds(123456), "2024-03-05T00:00:00.123456Z"},
        {nanoseconds(1), "2024-03-05T00:00:00.000000001Z"},
        {nanoseconds(123456789), "2024-03-05T00:00:00.123456789Z"},
        {hours(23) + minutes(59) + seconds(59) + nanoseconds(999999999),
         "2024-03-05T23:59:59.999999999Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_rfc3339(at(day, c.in_day)), c.text);
        const auto back = parse_rfc3339(c.text);
        // The message is built only when the check fails, so error() is asked only when there is
        // no value.
        ASSERT_TRUE(back.has_value()) << c.text << ": " << back.error();
        EXPECT_EQ(*back, at(day, c.in_day)) << c.text;
    }
}

// This instant is 3599.75 s before the epoch. The second must be rounded down to -3600 with 250 ms
// added; cutting towards zero would leave -3599 and a negative fraction.
TEST(Rfc3339, WritesInstantsBeforeTheEpoch) {
    EXPECT_EQ(format_rfc3339(UtcTime{sys_days{1969y / December / 31} + hours(23) +
                                     milliseconds(250)}),
              "1969-12-31T23:00:00.250Z");
}

// The offset is subtracted from the local time: 14:00 at +02:00 and 07:30 at -04:30 are both 12:00
// UTC, and midnight on 6 March at +12:00 falls on noon of the day before. Small "t" and "z" are
// accepted too.
TEST(Rfc3339, ReadsOffsetsAndConvertsToUtc) {
    const UtcTime expected = at(2024y / March / 5, hours(12));
    for (const char* text : {"2024-03-05T12:00:00Z", "2024-03-05t12:00:00z",
                             "2024-03-05T14:00:00+02:00", "2024-03-05T07:30:00-04:30",
                             "2024-03-06T00:00:00+12:00", "2024-03-05T12:00:00.000000000Z"}) {
        const auto parsed = parse_rfc3339(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, expected) << text;
    }
}

// The tenth digit is dropped and does not make the text invalid; the first nine are kept as
// 123456789 ns.
TEST(Rfc3339, CutsFractionDigitsBeyondNanoseconds) {
    const auto parsed = parse_rfc3339("2024-03-05T00:00:00.1234567891Z");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(format_rfc3339(*parsed), "2024-03-05T00:00:00.123456789Z");
}

// The years 1 and 9999 form real dates, but a signed 64-bit count of nanoseconds from 1970 reaches
// only from 1677 to 2262. A second of 60 is refused as well, so a leap second cannot be read.
TEST(Rfc3339, RefusesMalformedAndOutOfRangeText) {
    for (const char* text : {
             "", "2024-03-05", "2024-03-05 12:00:00Z", "2024-03-05T12:00:00",
             "2024-02-30T12:00:00Z", "2023-02-29T00:00:00Z", "2024-13-01T00:00:00Z",
             "2024-03-05T24:00:00Z", "2024-03-05T12:60:00Z", "2024-03-05T12:00:60Z",
             "2024-03-05T12:00:00.Z", "2024-03-05T12:00:00+2:00", "2024-03-05T12:00:00+02:60",
             "2024-03-05T12:00:00Zjunk", " 2024-03-05T12:00:00Z", "0001-01-01T00:00:00Z",
             "9999-12-31T23:59:59Z", "+2024-03-05T12:00:00Z"}) {
        EXPECT_FALSE(parse_rfc3339(text).has_value()) << text;
    }
}

// The messages are compared whole, so a change of wording must be made here too. A wrongly shaped
// date such as "2024-3-05" is a bad date, while the well-shaped 30 February is "no such date"; a
// date with nothing after it counts as bad, not as lacking its 'T'.
TEST(Rfc3339, ErrorsSayWhatIsWrong) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"2024-03-05", "invalid RFC 3339 time: bad date"},
        {"2024-3-05T12:00:00Z", "invalid RFC 3339 time: bad date"},
        {"2024-03-05 12:00:00Z", "invalid RFC 3339 time: expected 'T' between date and time"},
        {"2024-03-05T12:0:00Z", "invalid RFC 3339 time: bad time of day"},
        {"2024-02-30T12:00:00Z", "invalid RFC 3339 time: no such date"},
        {"2024-03-05T24:00:00Z", "invalid RFC 3339 time: time of day out of range"},
        {"2024-03-05T12:00:00", "invalid RFC 3339 time: missing offset"},
        {"2024-03-05T12:00:00.", "invalid RFC 3339 time: empty fraction"},
        {"2024-03-05T12:00:00+0200", "invalid RFC 3339 time: bad offset"},
        {"2024-03-05T12:00:00Z ", "invalid RFC 3339 time: trailing characters"},
        {"0001-01-01T00:00:00Z", "invalid RFC 3339 time: out of range"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_rfc3339(c.text);
        // This must end the test when it fails, because error() below may be read only if parsing
        // gave no value.
        ASSERT_FALSE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed.error(), c.error) << c.text;
    }
}

TEST(Rfc3339, LeapDayIsADate) {
    const auto parsed = parse_rfc3339("2024-02-29T00:00:00Z");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(format_rfc3339(*parsed), "2024-02-29T00:00:00Z");
}

// The clock may return any fraction of a second, so equality holds only if the writer drops no
// digit that is not zero.
TEST(Rfc3339, NowRoundTrips) {
    const UtcTime now = omek_base::now_utc();
    const auto back = parse_rfc3339(format_rfc3339(now));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, now);
}

// A blank stands in place of 'T' and " UTC" in place of 'Z'; the fraction follows the same widths
// of three, six or nine digits.
TEST(UtcDisplay, PlainFormWithTheFractionOfRfc3339) {
    const sys_days day = 2024y / March / 5;
    const struct {
        UtcTime time;
        const char* text;
    } cases[] = {
        {at(day, hours(7) + minutes(8) + seconds(9)), "2024-03-05 07:08:09 UTC"},
        {at(day, seconds(9) + milliseconds(250)), "2024-03-05 00:00:09.250 UTC"},
        {at(day, microseconds(1)), "2024-03-05 00:00:00.000001 UTC"},
        {at(day, nanoseconds(123456789)), "2024-03-05 00:00:00.123456789 UTC"},
        {UtcTime{sys_days{1969y / December / 31} + hours(23) + milliseconds(500)},
         "1969-12-31 23:00:00.500 UTC"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(omek_base::format_utc_plain(c.time), c.text);
    }
}

// Nothing is rounded up: 10:59:59.9 shows as 10:59, not 11:00.
TEST(UtcDisplay, DayMonthYearCutsSmallerUnitsOff) {
    const UtcTime time = at(2024y / March / 5, hours(10) + minutes(59) + seconds(59) +
                                                   milliseconds(900));
    EXPECT_EQ(omek_base::format_utc_day_month_year(time, false), "05.03.2024 10:59");
    EXPECT_EQ(omek_base::format_utc_day_month_year(time, true), "05.03.2024 10:59:59");
    // One nanosecond before midnight belongs to the day before. Cutting the negative count towards
    // zero would show 31.12.1969 00:00:00 instead.
    const UtcTime before_epoch{sys_days{1969y / December / 31} - nanoseconds(1)};
    EXPECT_EQ(omek_base::format_utc_day_month_year(before_epoch, true), "30.12.1969 23:59:59");
}

// Half a second before the epoch must fall on day -1 with a positive remainder of 86399.5 s. That
// gives 23:59:59 and 500'000'000 ns, with no field negative.
TEST(UtcFields, BreakAnInstantBeforeTheEpochIntoItsFields) {
    const UtcTime time{sys_days{1969y / December / 31} + hours(23) + minutes(59) +
                       seconds(59) + milliseconds(500)};
    EXPECT_EQ(omek_base::utc_fields(time), (omek_base::UtcFields{.year = 1969,
                                                                 .month = 12,
                                                                 .day = 31,
                                                                 .hour = 23,
                                                                 .minute = 59,
                                                                 .second = 59,
                                                                 .nanosecond = 500'000'000}));
}

}  // namespace
