/*
 * Checks the text helpers against tables of inputs and expected outputs: trimming, splitting and
 * lower-casing of UTF-8 text, then three ways of writing a double. A failing table row reports its
 * name or its expected text, so it can be found again in the table. The shortest and the JSON
 * texts are laid out from the same shortest digits and differ in where an exponent appears and
 * whether a whole number gets ".0"; the fixed text rounds to a given number of fraction digits
 * instead. The last test repeats some number texts under a locale with a decimal comma.
 */
#include "omek_base/text.hpp"

#include "omek_base/tests/comma_locale.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using omek_base::fixed_decimal_text;
using omek_base::is_blank;
using omek_base::json_number_text;
using omek_base::shortest_decimal_text;
using omek_base::split_lines;
using omek_base::to_lower;
using omek_base::trim;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The front is decoded forwards; at the back, trim steps over at most three continuation bytes to
// find a lead byte and stops unless the character found ends exactly at the end. In " a \x80" that
// step reaches the blank, whose single byte does not cover \x80, so the blank before the stray
// byte stays.
TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"empty", "", ""},
        {"blanks only", "   ", ""},
        {"ascii around", " \t\n\v\f\r Glasur \r\n", "Glasur"},
        {"interior kept", "  Roh brand  ", "Roh brand"},
        {"no-break space and ideographic space", "\u00A0Glasur\u3000", "Glasur"},
        {"next line, em space, line separator", "\u0085\u2003x\u2028", "x"},
        {"narrow no-break and medium math space", "\u202Fx\u205F", "x"},
        {"ogham space mark", "\u1680x", "x"},
        {"zero width space is not white space", "\u200Bx\u200B", "\u200Bx\u200B"},
        {"umlaut next to blank", " Ä ", "Ä"},
        {"ill-formed byte stops trimming", " \xFF ", "\xFF"},
        {"truncated sequence at the end", " a\xC3", "a\xC3"},
        {"lone continuation byte at the end", " a \x80", "a \x80"},
        {"overlong blank is not white space", "\xC0\xA0x", "\xC0\xA0x"},
        {"encoded surrogate is not white space", "x\xED\xA0\x80", "x\xED\xA0\x80"},
        {"four-byte character kept", " \xF0\x9F\x94\xA5 ", "\xF0\x9F\x94\xA5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(trim(c.in)), c.out) << c.name;
    }
}

// The result points into the caller's buffer: two blanks are skipped, so it starts at byte 2 and
// has the six bytes of "Glasur". It is therefore valid only as long as the text it was cut from.
TEST(Trim, ReturnsAViewIntoTheText) {
    const std::string text = "  Glasur ";
    const std::string_view trimmed = trim(text);
    EXPECT_EQ(trimmed.data(), text.data() + 2);
    EXPECT_EQ(trimmed.size(), 6u);
}

TEST(IsBlank, TrueForEmptyAndWhiteSpaceOnly) {
    EXPECT_TRUE(is_blank(""));
    EXPECT_TRUE(is_blank("   "));
    EXPECT_TRUE(is_blank("\u00A0\t\u3000"));
    EXPECT_FALSE(is_blank(" a "));
    // U+200B lacks the Unicode White_Space property despite its name, so a text made of it is not
    // blank.
    EXPECT_FALSE(is_blank("\u200B"));
}

// A line feed ends a line rather than separating two: "" gives no line, "\n" gives one empty line,
// and "a\n" gives the same single line as "a". In "a\r\r\n" the line is first cut to "a\r\r" and
// then loses one carriage return, leaving "a\r".
TEST(SplitLines, SplitsAtLineFeedsAndDropsOnlyTheCarriageReturnBeforeOne) {
    using Lines = std::vector<std::string_view>;
    const struct {
        const char* name;
        std::string text;
        Lines lines;
    } cases[] = {
        {"empty", "", {}},
        {"one line without line feed", "a", {"a"}},
        {"final line feed adds no line", "a\n", {"a"}},
        {"lone line feed", "\n", {""}},
        {"empty lines inside", "a\n\nb\n", {"a", "", "b"}},
        {"last line kept", "a\nb", {"a", "b"}},
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"lone carriage return stays", "a\rb\n", {"a\rb"}},
        {"carriage return at the end stays", "a\r", {"a\r"}},
        {"only one carriage return removed", "a\r\r\n", {"a\r"}},
        {"blanks kept", "  x  \n", {"  x  "}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_lines(c.text), c.lines) << c.name;
    }
}

// The mapping may change the byte length in both directions. U+0130 takes two bytes but becomes
// three, so the first pass overflows a buffer of the input's size and to_lower runs again with the
// size reported; capital sharp s shrinks from three bytes to two, and the result is cut to fit.
TEST(ToLower, UsesTheFullUnicodeMapping) {
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"ascii", "Beispiel GLASUR 2", "beispiel glasur 2"},
        {"umlauts", "ÄÖÜ Übung", "äöü übung"},
        {"capital sharp s", "\u1E9E", "ß"},
        {"dotted capital I maps to two characters", "\u0130", "i\u0307"},
        {"no Turkish rule for I", "I", "i"},
        {"final sigma", "ΟΔΟΣ", "οδος"},
        {"sigma inside a word", "ΣΑ", "σα"},
        {"already lower", "glasur", "glasur"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_lower(c.in), c.out) << c.name;
    }
    // Each of the four Greek letters takes two bytes, so byte 6 starts the last one. Naming the
    // code point shows that the final form of sigma is meant, which is easy to confuse with the
    // ordinary one in the table.
    EXPECT_EQ(to_lower("ΟΔΟΣ").substr(6), "\u03C2");
}

TEST(ToLower, KeepsIllFormedBytes) {
    // The literals are split because a hex escape takes every hex digit that follows: "\xFFB"
    // would be read as one escape, not as a byte and a letter.
    EXPECT_EQ(to_lower("A\xFF" "B"), "a\xFF" "b");
}

// Digits and decimal exponent are enough for the layout: 1e-7 has exponent -7 and gets six zeros
// after "0.", while 1.2345678901234568e20 has 17 digits for 21 integer places and gets four zeros
// appended. Negative zero keeps its sign.
TEST(ShortestDecimalText, NoExponentAndNoFractionWhenWhole) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1500.0, "1500"},
        {-25.5, "-25.5"},
        {1400.5, "1400.5"},
        {0.0, "0"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-7, "0.0000001"},
        {-20.0, "-20"},
        {1e21, "1000000000000000000000"},
        {1.2345678901234568e20, "123456789012345680000"},
        {kNaN, "NaN"},
        {kInf, "inf"},
        {-kInf, "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortest_decimal_text(c.value), c.text) << c.text;
    }
}

// The largest double has 17 shortest digits and exponent 308, hence 309 integer places and 309 -
// 17 = 292 zeros. The smallest has the single digit 5 at exponent -324, hence 323 zeros after the
// point.
TEST(ShortestDecimalText, ExtremeMagnitudes) {
    EXPECT_EQ(shortest_decimal_text(std::numeric_limits<double>::max()),
              "17976931348623157" + std::string(292, '0'));
    EXPECT_EQ(shortest_decimal_text(std::numeric_limits<double>::denorm_min()),
              "0." + std::string(323, '0') + "5");
}

// A tie arises only when the double holds the half exactly, as with 2.5, which goes to 2, and 3.5,
// which goes to 4. 0.05 is stored slightly above its decimal text, so it is no tie and rounds up
// to 0.1.
TEST(FixedDecimalText, RoundsTheExactValueWithHalvesToEven) {
    const struct {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {199.94, 1, "199.9"},
        {0.25, 1, "0.2"},     // exact half: even digit
        {0.75, 1, "0.8"},     // exact half: even digit
        {0.35, 1, "0.3"},     // stored just below the half
        {0.45, 1, "0.5"},     // stored just above the half
        {0.05, 1, "0.1"},
        {-2.25, 1, "-2.2"},
        {12345.67, 1, "12345.7"},
        {1e20, 1, "100000000000000000000.0"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {1.0 / 3.0, 3, "0.333"},
        {kNaN, 1, "NaN"},
        {-kInf, 1, "-inf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixed_decimal_text(c.value, c.digits), c.text) << c.text;
    }
}

// The limits are the decimal exponents -5 and 15, both included: 0.00001 has exponent -5, and
// 9999999999999998 has 16 digits and so exponent 15. Whole numbers get ".0" here, unlike in the
// shortest decimal text.
TEST(JsonNumberText, PositionalFormFromOneHundredThousandthToBelowTenToTheSixteen) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {200.0, "200.0"},
        {5.0, "5.0"},
        {0.5, "0.5"},
        {0.00001, "0.00001"},
        {12.5, "12.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {-1234.5, "-1234.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {0.000012345, "0.000012345"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_number_text(c.value), c.text) << c.text;
    }
}

// The nearest values outside the limits are 1e16 and 0.000009, with exponents 16 and -6. The
// exponent has a sign in both directions and no leading zero: 1.5e-7, not 1.5e-07.
TEST(JsonNumberText, ExponentFormOutsideThatRange) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1e16, "1e+16"},
        {1.5e-7, "1.5e-7"},
        {0.000009, "9e-6"},
        {-1.2345e-6, "-1.2345e-6"},
        {1e100, "1e+100"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {-2.5e300, "-2.5e+300"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_number_text(c.value), c.text) << c.text;
    }
}

// JSON has no token for these values, so the caller gets no text at all instead of the "NaN" or
// "inf" of the other two functions.
TEST(JsonNumberText, NonFiniteHasNoNumberForm) {
    EXPECT_EQ(json_number_text(kNaN), std::nullopt);
    EXPECT_EQ(json_number_text(kInf), std::nullopt);
    EXPECT_EQ(json_number_text(-kInf), std::nullopt);
}

TEST(JsonNumberText, ReadsBackToTheSameValue) {
    for (double value : {200.0, 0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-9, 6.02214076e23, 1e-5, 9.999e-6,
                         4289.584, 176.90331, -0.0, 5e-324, 1.7976931348623157e308}) {
        const auto text = json_number_text(value);
        ASSERT_TRUE(text.has_value());
        double back = 0;
        const auto result = std::from_chars(text->data(), text->data() + text->size(), back);
        ASSERT_EQ(result.ec, std::errc{}) << *text;
        // Parsing must use up the whole text; from_chars also succeeds when it stops early at a
        // character it cannot use.
        EXPECT_EQ(result.ptr, text->data() + text->size()) << *text;
        EXPECT_EQ(back, value) << *text;
        // -0.0 == 0.0 holds, so the comparison above would not notice a lost minus sign.
        EXPECT_EQ(std::signbit(back), std::signbit(value)) << *text;
    }
}

TEST(NumberTexts, IgnoreACommaDecimalLocale) {
    omek_test::CommaLocale locale;
    // Under a locale with a decimal point the checks below would prove nothing, so the test is
    // skipped rather than passed. With a comma, locale-dependent formatting would give "199,9".
    if (!locale.active()) GTEST_SKIP() << "no locale with a comma decimal point is installed";
    EXPECT_EQ(json_number_text(199.9), "199.9");
    EXPECT_EQ(json_number_text(1.5e-7), "1.5e-7");
    EXPECT_EQ(shortest_decimal_text(-25.5), "-25.5");
    EXPECT_EQ(fixed_decimal_text(199.94, 1), "199.9");
}

}  // namespace
