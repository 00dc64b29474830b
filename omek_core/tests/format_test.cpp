/*
 * Pins the exact display texts of omek_core::format for numbers, temperatures, rates, durations
 * and clock times. Rates go in as °C per minute, durations as minutes and clock times as seconds,
 * whatever unit the text shows. The rate and duration expectations follow the rounding that the
 * number tests pin, applied after the conversion. The last test repeats a few texts under a locale
 * with a decimal comma.
 */
#include "omek_core/format.hpp"

#include "omek_base/tests/comma_locale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace format = omek_core::format;
using omek_core::TimeUnit;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The limit of 0.05 is strict and applies to the stored value: 199.96 is 0.04 from 200 and loses
// its decimal, while 0.05 itself still prints as 0.1. A value that rounds to zero loses its minus
// sign.
TEST(FormatNumber, WholeWithinFiveHundredthsElseOneDecimal) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {199.96, "200"},
        {199.94, "199.9"},
        {2.5, "2.5"},
        {0.05, "0.1"},
        {0.25, "0.2"},  // exact half goes to the even digit
        {0.35, "0.3"},  // stored just below the half
        {0.45, "0.5"},  // stored just above the half
        {200.0, "200"},
        {-3.0, "-3"},
        {-2.96, "-3"},
        {2.95, "3"},  // 2.95000000000000017 is within 0.05 of 3
        {0.95, "0.9"},
        {0.1, "0.1"},
        {12345.67, "12345.7"},
        {-0.06, "-0.1"},
        {-25.5, "-25.5"},
        {0.0, "0"},
        {-0.0, "0"},
        {-0.04, "0"},
        {0.04, "0"},
        {1e20, "100000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format::number(c.value), c.text) << c.text;
    }
    // The stored double is not exactly 10^300, so the text must be its shortest digits padded with
    // zeros, not its exact expansion.
    EXPECT_EQ(format::number(1e300), "1" + std::string(300, '0'));
    EXPECT_EQ(format::number(-1e300), "-1" + std::string(300, '0'));
}

TEST(FormatNumber, NonFiniteIsAnEmDash) {
    EXPECT_EQ(format::number(kNaN), "\u2014");
    EXPECT_EQ(format::number(kInf), "—");
    EXPECT_EQ(format::number(-kInf), "—");
}

TEST(FormatTemperature, NumberThenDegrees) {
    EXPECT_EQ(format::temperature(20.0), "20 °C");
    EXPECT_EQ(format::temperature(199.94), "199.9 °C");
    EXPECT_EQ(format::temperature(kNaN), "— °C");
}

// Rounding follows the conversion: 5 °C/min is 0.083 °C/s and shows as 0.1, while 1 °C/min is
// 0.017 °C/s, within 0.05 of zero, and shows as 0.
TEST(FormatRate, ConvertsToTheUnit) {
    const struct {
        TimeUnit unit;
        double rate;
        const char* text;
    } cases[] = {
        {TimeUnit::Seconds, 5.0, "0.1 °C/s"},
        {TimeUnit::Minutes, 5.0, "5 °C/min"},
        {TimeUnit::Hours, 5.0, "300 °C/h"},
        {TimeUnit::Hours, 2.5, "150 °C/h"},
        {TimeUnit::Seconds, 60.0, "1 °C/s"},
        {TimeUnit::Seconds, 1.0, "0 °C/s"},
        {TimeUnit::Minutes, 0.25, "0.2 °C/min"},
        {TimeUnit::Hours, kNaN, "— °C/h"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format::rate(c.unit, c.rate), c.text) << c.text;
    }
}

TEST(FormatDuration, ConvertsToTheUnit) {
    const struct {
        TimeUnit unit;
        double minutes;
        const char* text;
    } cases[] = {
        {TimeUnit::Seconds, 0.5, "30 s"},
        {TimeUnit::Hours, 90.0, "1.5 h"},
        {TimeUnit::Hours, 100.0, "1.7 h"},
        {TimeUnit::Minutes, 30.0, "30 min"},
        {TimeUnit::Minutes, 0.001, "0 min"},
        {TimeUnit::Seconds, 0.001, "0.1 s"},
        {TimeUnit::Hours, 30.0, "0.5 h"},
        {TimeUnit::Seconds, kInf, "— s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format::duration(c.unit, c.minutes), c.text) << c.text;
    }
}

TEST(FormatClock, MinutesAndSecondsOrHoursMinutesAndSeconds) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {-5.0, "0:00"},
        {kNaN, "0:00"},
        {-kInf, "0:00"},
        {0.0, "0:00"},
        {0.49, "0:00"},
        {0.5, "0:01"},
        {545.0, "9:05"},
        {59.5, "1:00"},
        {3599.4, "59:59"},
        {3599.5, "1:00:00"},
        {3600.0, "1:00:00"},
        {90061.0, "25:01:01"},
        {360000.0, "100:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format::clock(c.seconds), c.text) << c.seconds;
    }
}

TEST(FormatClock, HugeAndInfiniteTimesSaturate) {
    // 2^64 - 1 seconds: 5124095576030431 hours and 15 seconds.
    EXPECT_EQ(format::clock(kInf), "5124095576030431:00:15");
    EXPECT_EQ(format::clock(1e300), "5124095576030431:00:15");
    // This is 2^64, one more than the largest 64-bit count; converting it without a check would be
    // undefined behaviour.
    EXPECT_EQ(format::clock(18446744073709551616.0), "5124095576030431:00:15");
    // Above 2^63, so a signed 64-bit count would not hold it: 1.8e19 / 3600 is exactly 5e15 hours.
    EXPECT_EQ(format::clock(1.8e19), "5000000000000000:00:00");
}

TEST(Format, TextsIgnoreACommaDecimalLocale) {
    omek_test::CommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no locale with a comma decimal point is installed";
    EXPECT_EQ(format::number(199.94), "199.9");
    EXPECT_EQ(format::duration(TimeUnit::Hours, 90.0), "1.5 h");
    EXPECT_EQ(format::rate(TimeUnit::Seconds, 5.0), "0.1 °C/s");
    EXPECT_EQ(format::clock(3599.5), "1:00:00");
}

}  // namespace
