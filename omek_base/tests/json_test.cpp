/*
 * Exercises the JSON code in three directions: parse turns text into a tree of Value nodes with
 * line and column positions, write turns a tree back into text, and the typed readers turn nodes
 * into C++ values or errors. Much of the checking is table-driven: a row pairs an input with the
 * expected result, and the loop streams the row's name or text so that a failure can be traced to
 * its row. Results are checked with ASSERT before they are dereferenced where a failed call would
 * leave nothing to read, since ASSERT leaves the test and EXPECT carries on. The tests share no
 * data; a parsed tree is held in a local while references into it are in use.
 */
#include "omek_base/json.hpp"

#include "fuzz/tree_record.hpp"
#include "omek_base/tests/comma_locale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace json = omek_base::json;
using json::Kind;
using json::Position;
using json::Value;

namespace omek_base::json {
// Lets GoogleTest print positions in failure messages.
void PrintTo(const Position& position, std::ostream* out) {
    *out << "line " << position.line << " column " << position.column;
}
}  // namespace omek_base::json

namespace {

// Puts nothing between the openers and the closers. With "[" and "]" the innermost array is empty
// and the text is valid, but with an opener such as `{"a": ` the innermost object lacks its value,
// so that text can only serve where parsing stops earlier.
std::string nested(std::size_t levels, std::string_view open, std::string_view close) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += open;
    for (std::size_t i = 0; i < levels; ++i) text += close;
    return text;
}

// The error of parsing `text`, or an empty description when it parses.
json::Error parse_error(std::string_view text) {
    auto value = json::parse(text);
    // The empty description matches none of the expected texts in the tables, so an input that
    // parses by mistake fails the comparison instead of passing unnoticed.
    if (value) return json::Error("");
    return value.error();
}

TEST(JsonParse, AcceptsOneDocumentSurroundedByJsonWhiteSpace) {
    for (const char* text : {"{}", " \t\r\n{}\r\n\t ", "[]", "0", "\"x\"", "null", "true"}) {
        EXPECT_TRUE(json::parse(text).has_value()) << text;
    }
}

TEST(JsonParse, RefusesWhatIsNotExactlyOneDocument) {
    const struct {
        const char* name;
        std::string text;
        std::string description;
        Position position;
    } cases[] = {
        {"empty text", "", "EOF while parsing a value", {1, 1}},
        {"blanks only", "  \n ", "EOF while parsing a value", {2, 2}},
        {"byte order mark", "\xEF\xBB\xBF{}", "expected value", {1, 1}},
        {"form feed before", "\f{}", "expected value", {1, 1}},
        {"vertical tab after", "{}\v", "trailing characters", {1, 3}},
        {"no-break space after", "{}\xC2\xA0", "trailing characters", {1, 3}},
        {"second object", "{}\n{}", "trailing characters", {2, 1}},
        {"comma after", "{},", "trailing characters", {1, 3}},
        {"cut short", "{\n  \"a\": 1", "EOF while parsing an object", {2, 9}},
        {"cut short list", "[1", "EOF while parsing a list", {1, 3}},
        {"cut short string", "\"abc", "EOF while parsing a string", {1, 5}},
        {"missing colon", "{\"a\" 1}", "expected `:`", {1, 6}},
        {"missing comma", "{\"a\": 1 \"b\": 2}", "expected `,` or `}`", {1, 9}},
        {"missing comma in list", "[1 2]", "expected `,` or `]`", {1, 4}},
        {"trailing comma", "{\"a\": 1,}", "trailing comma", {1, 9}},
        {"trailing comma in list", "[1,]", "trailing comma", {1, 4}},
        {"key not a string", "{a: 1}", "key must be a string", {1, 2}},
        {"single quotes", "['a']", "expected value", {1, 2}},
        {"bad literal", "[nul]", "expected ident", {1, 5}},
        {"capital literal", "True", "expected value", {1, 1}},
        {"comment", "{} // x", "trailing characters", {1, 4}},
    };
    for (const auto& c : cases) {
        const json::Error error = parse_error(c.text);
        EXPECT_EQ(error.description(), c.description) << c.name;
        EXPECT_EQ(error.position(), c.position) << c.name << ": " << error.message();
    }
}

TEST(JsonParse, ErrorMessageEndsWithLineAndColumn) {
    EXPECT_EQ(parse_error("{\n  \"a\": x\n}").message(), "expected value at line 2 column 8");
    // An error built from a description alone has no position, so its message must not gain an "at
    // line ... column ..." ending.
    EXPECT_EQ(json::Error("string is not valid UTF-8").message(), "string is not valid UTF-8");
}

TEST(JsonParse, KeepsMembersInDocumentOrderWithRepeatedKeys) {
    auto value = json::parse(R"({"b": 1, "a": null, "b": "two"})");
    ASSERT_TRUE(value.has_value());
    const Value::Object* members = value->if_object();
    ASSERT_NE(members, nullptr);
    // Repeated keys are not merged or refused at this level; both "b" members stay in the list.
    // Refusing duplicates is left to the record readers, which know the fields they want.
    ASSERT_EQ(members->size(), 3u);
    EXPECT_EQ((*members)[0].key, "b");
    EXPECT_EQ((*members)[1].key, "a");
    EXPECT_EQ((*members)[2].key, "b");
    EXPECT_EQ((*members)[1].value.kind(), Kind::Null);
    EXPECT_EQ(*(*members)[2].value.if_string(), "two");
    // A member has two positions: the key's opening quote in column 21 and the start of its value
    // in column 26. Errors about duplicates use the first, errors about a wrong type the second.
    EXPECT_EQ((*members)[2].key_position, (Position{1, 21}));
    EXPECT_EQ((*members)[2].value.position(), (Position{1, 26}));
}

TEST(JsonParse, GivesEveryValueItsPosition) {
    auto value = json::parse("[\n  {\"k\": [true, -1.5]}\n]");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->position(), (Position{1, 1}));
    const Value& object = (*value->if_array())[0];
    EXPECT_EQ(object.position(), (Position{2, 3}));
    const Value& list = (*object.if_object())[0].value;
    EXPECT_EQ(list.position(), (Position{2, 9}));
    // A number's position is its first character, which for -1.5 is the minus sign in column 16.
    EXPECT_EQ((*list.if_array())[1].position(), (Position{2, 16}));
}

TEST(JsonParse, RefusesNestingOf128LevelsAlsoInsideValuesNobodyReads) {
    EXPECT_TRUE(json::parse(nested(127, "[", "]")).has_value());
    // Objects and arrays count towards the same limit: one object plus 126 arrays makes 127
    // levels, the deepest nesting that is accepted.
    EXPECT_TRUE(json::parse("{\"x\": " + nested(126, "[", "]") + "}").has_value());
    // The first three rows have exactly 128 levels, for example one array around 127 objects. The
    // limit must strike at the 128th opening bracket, before the parser gets to the missing
    // innermost value of the objects or the missing closers of the last row; otherwise the
    // description would be a different one.
    const struct {
        const char* name;
        std::string text;
    } refused[] = {
        {"128 arrays", nested(128, "[", "]")},
        {"128 objects", nested(127, "{\"a\": ", "}").insert(0, "[") + "]"},
        {"deep in a skipped member", "{\"id\": 1, \"extra\": " + nested(127, "[", "]") + "}"},
        {"deep and cut short", nested(200, "[", "")},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(parse_error(c.text).description(), "recursion limit exceeded") << c.name;
    }
}

TEST(JsonParse, ReadsStringsWithEscapesAsUtf8) {
    const struct {
        const char* text;
        std::string content;
    } cases[] = {
        {R"("plain")", "plain"},
        {R"("\" \\ \/ \b \f \n \r \t")", "\" \\ / \b \f \n \r \t"},
        {R"("\u00e4\u00C4\u20ac")", "äÄ€"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\u0000x")", std::string("\0x", 2)},
        {"\"Glühen bei 1000 °C „jetzt“\"", "Glühen bei 1000 °C „jetzt“"},
        {"\"\xF4\x8F\xBF\xBF\"", "\xF4\x8F\xBF\xBF"},
        {"\"\x7F\"", "\x7F"},
    };
    for (const auto& c : cases) {
        auto value = json::parse(c.text);
        ASSERT_TRUE(value.has_value()) << c.text << ": " << value.error().message();
        ASSERT_NE(value->if_string(), nullptr) << c.text;
        EXPECT_EQ(*value->if_string(), c.content) << c.text;
    }
}

TEST(JsonParse, RefusesMalformedStrings) {
    const std::string kControlCharacter =
        "control character (\\u0000-\\u001F) found while parsing a string";
    // The UTF-8 rows cover more than stray bytes. C0 AF and E0 80 AF spell `/` in more bytes than
    // needed, ED A0 80 encodes the surrogate U+D800, and F4 90 80 80 would be U+110000, one above
    // the highest code point. In "cut at end of text" the closing quote is missing too, yet the
    // broken sequence is what gets reported.
    const struct {
        const char* name;
        std::string text;
        std::string description;
    } cases[] = {
        {"raw line feed", "\"a\nb\"", kControlCharacter},
        {"raw tab", "\"a\tb\"", kControlCharacter},
        {"unknown escape", R"("\x")", "invalid escape"},
        {"short unicode escape", R"("\u12g4")", "invalid escape"},
        {"lone leading surrogate", R"("\ud800x")", "lone leading surrogate in hex escape"},
        {"leading surrogate twice", R"("\ud800\ud800")", "lone leading surrogate in hex escape"},
        {"lone trailing surrogate", R"("\udc00")", "lone trailing surrogate in hex escape"},
        {"stray continuation byte", "\"\x80\"", "invalid UTF-8 in string"},
        {"overlong slash", "\"\xC0\xAF\"", "invalid UTF-8 in string"},
        {"overlong three bytes", "\"\xE0\x80\xAF\"", "invalid UTF-8 in string"},
        {"encoded surrogate", "\"\xED\xA0\x80\"", "invalid UTF-8 in string"},
        {"above U+10FFFF", "\"\xF4\x90\x80\x80\"", "invalid UTF-8 in string"},
        {"cut sequence", "\"\xC3\"", "invalid UTF-8 in string"},
        {"cut at end of text", "\"\xE2\x82", "invalid UTF-8 in string"},
        {"latin-1 umlaut", "\"\xE4\"", "invalid UTF-8 in string"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_error(c.text).description(), c.description) << c.name;
    }
}

TEST(JsonParse, TellsIntegerFromFloatTokensAndKeepsTheToken) {
    const struct {
        const char* token;
        // Decided by how the token is spelled, not by its value: 200.0 and 1e2 are whole numbers
        // but float tokens, while 18446744073709551616 is an integer token although it is one too
        // large for 64 unsigned bits.
        bool is_integer;
        double value;
    } cases[] = {
        {"0", true, 0.0},
        {"-0", true, -0.0},
        {"200", true, 200.0},
        {"200.0", false, 200.0},
        {"1e2", false, 100.0},
        {"1E+2", false, 100.0},
        {"-2.5e-3", false, -0.0025},
        {"18446744073709551616", true, 18446744073709551616.0},
        {"1e-400", false, 0.0},
        {"-1e-400", false, -0.0},
        {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "01",
         false, 0.0},
        {"4.9e-324", false, 4.9e-324},
        {"1.7976931348623157e308", false, 1.7976931348623157e308},
    };
    // Numbers too small for a double are accepted and read as zero with their sign kept, whether
    // the smallness comes from an exponent or from a long row of zeros after the point. The last
    // two rows are the smallest and the largest positive finite double and must come through
    // unchanged.
    for (const auto& c : cases) {
        auto value = json::parse(c.token);
        ASSERT_TRUE(value.has_value()) << c.token << ": " << value.error().message();
        const json::Number* number = value->if_number();
        ASSERT_NE(number, nullptr) << c.token;
        EXPECT_EQ(number->token(), c.token);
        EXPECT_EQ(number->is_integer(), c.is_integer) << c.token;
        EXPECT_EQ(number->value(), c.value) << c.token;
        // The comparison above treats 0.0 and -0.0 as equal, so the sign needs its own check;
        // without it "-0" and "-1e-400" could lose their minus unnoticed.
        EXPECT_EQ(std::signbit(number->value()), std::signbit(c.value)) << c.token;
    }
}

TEST(JsonParse, RefusesMalformedAndOverflowingNumbers) {
    const struct {
        const char* text;
        std::string description;
    } cases[] = {
        {"01", "invalid number"},
        {"-", "EOF while parsing a value"},
        {"-x", "invalid number"},
        {"1.", "EOF while parsing a value"},
        {"[1.]", "invalid number"},
        {"[1e]", "invalid number"},
        {".5", "expected value"},
        {"+1", "expected value"},
        {"0x10", "trailing characters"},
        {"NaN", "expected value"},
        {"[Infinity]", "expected value"},
    };
    // Which error appears depends on where the number breaks off. "1." runs out of text and gives
    // the EOF error, while in `[1.]` a `]` stands where a digit is needed, which is an invalid
    // number. In "0x10" the number is complete after the 0, so the x counts as trailing
    // characters.
    for (const auto& c : cases) {
        EXPECT_EQ(parse_error(c.text).description(), c.description) << c.text;
    }
}

TEST(JsonParse, KeepsNumbersBeyondTheFloatRangeButReadsNoFloatFromThem) {
    // This is 10 to the power of 400, far above the largest double of about 1.8e308, so an integer
    // token can overflow just as one with an exponent can.
    const std::string huge_integer = "1" + std::string(400, '0');
    const struct {
        std::string token;
        bool negative;
    } cases[] = {{"1e400", false}, {"-1.8e308", true}, {"0.5e309", false}, {huge_integer, false}};
    for (const auto& c : cases) {
        // Under a key nobody reads, such a number is skipped like any value.
        auto document = json::parse("{\"x\": " + c.token + "}");
        ASSERT_TRUE(document.has_value()) << c.token << ": " << document.error().message();
        const Value& value = (*document->if_object())[0].value;
        ASSERT_NE(value.if_number(), nullptr) << c.token;
        EXPECT_EQ(value.if_number()->token(), c.token);
        // Parsing succeeds and value() gives an infinity with the token's sign. The error comes
        // from read_double, so a caller that uses value() directly has to expect infinities.
        EXPECT_TRUE(std::isinf(value.if_number()->value())) << c.token;
        EXPECT_EQ(std::signbit(value.if_number()->value()), c.negative) << c.token;
        EXPECT_EQ(json::read_double(value).error().message(),
                  "number out of range at line 1 column 7")
            << c.token;
        // The writer emits the stored token instead of the infinite double, so the number survives
        // a read and write unchanged.
        EXPECT_EQ(json::write(*document).value(), "{\n  \"x\": " + c.token + "\n}");
    }
    // Even with the largest 64-bit limit, the integer is reported as an invalid value and not as a
    // wrong type, with all 401 digits in the message. The parsed temporary lives until the end of
    // this full expression, which keeps the element valid during the call.
    EXPECT_EQ(json::read_unsigned((*json::parse("[" + huge_integer + "]")->if_array())[0],
                                  std::numeric_limits<std::uint64_t>::max(), "u64")
                  .error()
                  .description(),
              "invalid value: integer `" + huge_integer + "`, expected u64");
}

TEST(JsonNumber, GivesIntegersOnlyForIntegerTokensInRange) {
    // The two conversions are independent: 18446744073709551615 fits only the unsigned one, -1
    // only the signed one, and one more than the unsigned maximum fits neither. 2.0 and 1e2 give
    // nothing in both, because no float token is converted, however whole its value.
    const struct {
        const char* token;
        std::optional<std::uint64_t> unsigned_value;
        std::optional<std::int64_t> signed_value;
    } cases[] = {
        {"0", 0u, 0},
        {"18446744073709551615", 18446744073709551615u, std::nullopt},
        {"18446744073709551616", std::nullopt, std::nullopt},
        {"-1", std::nullopt, -1},
        {"-9223372036854775808", std::nullopt, std::numeric_limits<std::int64_t>::min()},
        {"2.0", std::nullopt, std::nullopt},
        {"1e2", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto value = json::parse(c.token);
        ASSERT_TRUE(value.has_value()) << c.token;
        EXPECT_EQ(value->if_number()->to_uint64(), c.unsigned_value) << c.token;
        EXPECT_EQ(value->if_number()->to_int64(), c.signed_value) << c.token;
    }
}

TEST(JsonWrite, LaysOutNestedValuesWithTwoBlanksAndNoFinalLineFeed) {
    Value inner = Value::object();
    inner.add("type", Value::string("heat")).add("target_c", Value::number(200.0));
    Value list = Value::array();
    // `inner` is moved into the list and must not be used afterwards; the same holds for `list`
    // once it is added to the document.
    list.push(std::move(inner)).push(Value::integer(std::uint64_t{7}));
    Value document = Value::object();
    document.add("name", Value::string("Glasur"))
        .add("empty_list", Value::array())
        .add("empty_object", Value::object())
        .add("flag", Value::boolean(false))
        .add("nothing", Value::null())
        .add("steps", std::move(list));
    // Empty containers stay on one line as [] and {}, while filled ones put one entry on a line.
    // The float 200.0 keeps its ".0", so reading it back gives a float token again, and the
    // integer 7 has none.
    const char* expected =
        "{\n"
        "  \"name\": \"Glasur\",\n"
        "  \"empty_list\": [],\n"
        "  \"empty_object\": {},\n"
        "  \"flag\": false,\n"
        "  \"nothing\": null,\n"
        "  \"steps\": [\n"
        "    {\n"
        "      \"type\": \"heat\",\n"
        "      \"target_c\": 200.0\n"
        "    },\n"
        "    7\n"
        "  ]\n"
        "}";
    auto text = json::write(document);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, expected);
    auto again = json::parse(*text);
    ASSERT_TRUE(again.has_value());
    // Writing the parsed text again must give the same bytes, so a document does not change by
    // being loaded and stored.
    EXPECT_EQ(json::write(*again).value(), expected);
}

TEST(JsonWrite, WritesNumbersInTheStoredFormWhateverTheLocale) {
    // Lives until the end of the test, so the writes below all happen while it is in place. Number
    // formatting that follows the C locale could put something other than a point before the
    // decimals, which would not be valid JSON.
    omek_test::CommaLocale locale;
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {200.0, "200.0"},
        {5.0, "5.0"},
        {0.5, "0.5"},
        {12.5, "12.5"},
        {0.00001, "0.00001"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1e16, "1e+16"},
        {1.5e-7, "1.5e-7"},
        {9999999999999998.0, "9999999999999998.0"},
        {523.4, "523.4"},
        {20.000001, "20.000001"},
        {-2.5e300, "-2.5e+300"},
    };
    // The rows sit on both sides of the switch to exponents: 9999999999999998.0 is written out and
    // 1e16 becomes "1e+16"; 0.00001 is written out and 1.5e-7 is not. Whole values written out get
    // ".0", exponent forms do not, and positive exponents carry a plus sign.
    for (const auto& c : cases) {
        EXPECT_EQ(json::write(Value::number(c.value)).value(), c.text) << c.text;
    }
    EXPECT_EQ(json::write(Value::integer(std::uint64_t{4294967295})).value(), "4294967295");
    EXPECT_EQ(json::write(Value::integer(std::int64_t{-12})).value(), "-12");
}

TEST(JsonWrite, WritesNonFiniteNumbersAsNull) {
    for (double value :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        // JSON has no token for NaN or infinity. The replacement happens when the Value is built,
        // not when it is written, so from then on it cannot be told from an explicit null.
        EXPECT_EQ(Value::number(value).kind(), Kind::Null);
        EXPECT_EQ(json::write(Value::number(value)).value(), "null");
    }
}

TEST(JsonWrite, EscapesOnlyQuoteBackslashAndControlCharacters) {
    const struct {
        std::string content;
        const char* text;
    } cases[] = {
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\0\x01\x1f\x0b", 4), R"("\u0000\u0001\u001f\u000b")"},
        {"/ \x7F", "\"/ \x7F\""},
        {"Abkühlen „Ofen“ 20 °C", "\"Abkühlen „Ofen“ 20 °C\""},
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
    };
    for (const auto& c : cases) {
        auto text = json::write(Value::string(c.content));
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, c.text);
        auto back = json::parse(*text);
        ASSERT_TRUE(back.has_value()) << c.text;
        EXPECT_EQ(*back->if_string(), c.content);
    }
}

TEST(JsonWrite, RefusesStringsAndKeysThatAreNotUtf8) {
    // Value::string takes the bytes without complaint; the check happens in write, so callers have
    // to handle its error even for trees they built themselves.
    EXPECT_FALSE(json::write(Value::string("data\xFF")).has_value());
    Value document = Value::object();
    document.add("ok", Value::string("fine")).add("bad\xC3", Value::null());
    // Keys are checked like string values. The valid member before the bad key does not lead to
    // partial output: the result is an error in place of the text, and its message has no
    // position.
    auto text = json::write(document);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error().message(), "string is not valid UTF-8");
}

TEST(JsonRecord, DescribesValuesAndNamesTheExpectedKind) {
    auto value = json::parse(R"([null, true, 5, 2.0, "a\nb", [], {}])");
    ASSERT_TRUE(value.has_value());
    const std::vector<std::string> found = {"null",
                                            "boolean `true`",
                                            "integer `5`",
                                            "floating point `2.0`",
                                            "string \"a\\nb\"",
                                            "sequence",
                                            "map"};
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The description quotes the number's token, so 2.0 does not shrink to 2, and it escapes
        // strings again, which keeps a line feed in the data from splitting the message.
        EXPECT_EQ(json::describe((*value->if_array())[i]), found[i]);
    }
    EXPECT_EQ(json::invalid_type((*value->if_array())[2], "a boolean").message(),
              "invalid type: integer `5`, expected a boolean at line 1 column 14");
}

TEST(JsonRecord, ReadsTypedValues) {
    auto value = json::parse(R"([true, 20, -1, 4294967296, 1e2, "x", null])");
    ASSERT_TRUE(value.has_value());
    const auto& items = *value->if_array();
    EXPECT_EQ(json::read_bool(items[0]).value(), true);
    EXPECT_EQ(json::read_bool(items[6]).error().description(),
              "invalid type: null, expected a boolean");
    EXPECT_EQ(json::read_double(items[1]).value(), 20.0);
    EXPECT_EQ(json::read_double(items[5]).error().description(),
              "invalid type: string \"x\", expected f64");
    EXPECT_EQ(json::read_string(items[5]).value(), "x");
    // The second argument is the largest accepted value and the third the type name used in
    // messages. An integer outside the range, such as -1 or 4294967296 (one above the limit), is
    // an invalid value; a float token is an invalid type even when it is whole, as 1e2 is.
    EXPECT_EQ(json::read_unsigned(items[1], 4294967295u, "u32").value(), 20u);
    EXPECT_EQ(json::read_unsigned(items[2], 4294967295u, "u32").error().description(),
              "invalid value: integer `-1`, expected u32");
    EXPECT_EQ(json::read_unsigned(items[3], 4294967295u, "u32").error().description(),
              "invalid value: integer `4294967296`, expected u32");
    EXPECT_EQ(json::read_unsigned(items[4], 4294967295u, "u32").error().description(),
              "invalid type: floating point `1e2`, expected u32");
}

TEST(JsonRecord, ReadsWordsOfAFixedList) {
    constexpr std::string_view words[] = {"running", "finished", "aborted"};
    auto value = json::parse(R"(["finished", "Running", null, 1])");
    ASSERT_TRUE(value.has_value());
    const auto& items = *value->if_array();
    // The result is the word's index in the list, here 1 for "finished", so reordering such a list
    // changes what callers get. Matching respects case, and anything that is not a string gives
    // the plain "expected value" instead of a type error.
    EXPECT_EQ(json::read_word(items[0], words).value(), 1u);
    EXPECT_EQ(json::read_word(items[1], words).error().description(),
              "unknown variant `Running`, expected one of `running`, `finished`, `aborted`");
    EXPECT_EQ(json::read_word(items[2], words).error().description(), "expected value");
    EXPECT_EQ(json::read_word(items[3], words).error().description(), "expected value");
}

TEST(JsonRecord, ReadsUuidsAndTimes) {
    // The line breaks and the indentation inside this raw literal are part of the parsed text. The
    // first line is just `[`, and the eight blanks before the braced UUID count towards column 51
    // below, so reindenting these lines breaks the expected positions.
    auto value = json::parse(R"([
        "{6FA459EA-EE8A-3CA4-894E-DB77E160355E}", "6fa459ea", 7,
        "2024-03-05T14:00:00.5+02:00", "2024-03-05 14:00:00Z", false])");
    ASSERT_TRUE(value.has_value());
    const auto& items = *value->if_array();
    // Braces and upper-case digits are accepted on input and disappear from the output, so two
    // spellings of one UUID give the same text.
    EXPECT_EQ(json::read_uuid(items[0]).value().to_string(),
              "6fa459ea-ee8a-3ca4-894e-db77e160355e");
    EXPECT_EQ(json::read_uuid(items[1]).error().message(),
              "invalid value: string \"6fa459ea\", expected a UUID at line 2 column 51");
    EXPECT_EQ(json::read_uuid(items[2]).error().description(),
              "invalid type: integer `7`, expected a UUID string");
    // The offset is applied, 14:00 at +02:00 becoming 12:00 UTC, and the half second is written
    // with three digits.
    EXPECT_EQ(omek_base::format_rfc3339(json::read_time(items[3]).value()),
              "2024-03-05T12:00:00.500Z");
    // The position is where the string starts in the document, not where the fault lies inside the
    // time.
    EXPECT_EQ(json::read_time(items[4]).error().message(),
              "invalid RFC 3339 time: expected 'T' between date and time at line 3 column 40");
    EXPECT_EQ(json::read_time(items[5]).error().description(),
              "invalid type: boolean `false`, expected an RFC 3339 date and time string");
}

// A record of two fields read with read_record, for the tests below.
struct Pair {
    double required = 0.0;
    // Stays empty both when the field is absent and when it is null, so the two cases cannot be
    // told apart after reading.
    std::optional<std::string> optional;
};

std::expected<Pair, json::Error> read_pair(std::string_view text) {
    auto value = json::parse(text);
    if (!value) return std::unexpected(value.error());
    Pair pair;
    const auto read_double = [](const Value& v) { return json::read_double(v); };
    const auto read_string = [](const Value& v) { return json::read_string(v); };
    // The flag in each entry says whether the field must be present. The store_into entries write
    // into `pair` while the record is read, so `pair` has to exist first; after a failure it may
    // be partly filled and is dropped in favour of the error.
    auto done =
        json::read_record(*value, "struct Pair",
                          {{"required", true, json::store_into(pair.required, read_double)},
                           {"optional", false, json::store_into(pair.optional, read_string)}});
    if (!done) return std::unexpected(done.error());
    return pair;
}

TEST(JsonRecord, ReadsKnownFieldsInAnyOrderAndSkipsOthers) {
    // The unknown key "x" appears twice with values of different kinds and is still skipped: the
    // duplicate check covers just the listed fields. The integer token 3 is accepted for the
    // double.
    auto pair = read_pair(R"({"x": 1, "optional": "o", "x": [2], "required": 3})");
    ASSERT_TRUE(pair.has_value()) << pair.error().message();
    EXPECT_EQ(pair->required, 3.0);
    EXPECT_EQ(pair->optional, "o");
    pair = read_pair(R"({"optional": null, "required": 1})");
    ASSERT_TRUE(pair.has_value());
    EXPECT_FALSE(pair->optional.has_value());
}

TEST(JsonRecord, RefusesRepeatedKnownFieldsMissingRequiredOnesAndWrongShapes) {
    const struct {
        const char* name;
        const char* text;
        const char* message;
    } cases[] = {
        {"known key twice", "{\"required\": 1,\n \"required\": 2}",
         "duplicate field `required` at line 2 column 2"},
        {"optional twice after null", R"({"optional": null, "required": 1, "optional": "x"})",
         "duplicate field `optional` at line 1 column 35"},
        {"required missing", R"({"optional": "x"})", "missing field `required` at line 1 column 1"},
        {"not an object", R"([1])",
         "invalid type: sequence, expected struct Pair at line 1 column 1"},
        {"wrong type", R"({"required": "1"})",
         "invalid type: string \"1\", expected f64 at line 1 column 14"},
        {"first failure in document order", R"({"required": "1", "optional": 5})",
         "invalid type: string \"1\", expected f64 at line 1 column 14"},
    };
    // The position tells what is at fault: the second key for a duplicate, the value for a wrong
    // type, and the start of the object for a missing field, which has no place of its own. A null
    // still counts as an occurrence, so a later "optional" is a duplicate.
    for (const auto& c : cases) {
        auto pair = read_pair(c.text);
        ASSERT_FALSE(pair.has_value()) << c.name;
        EXPECT_EQ(pair.error().message(), c.message) << c.name;
    }
}

TEST(JsonRecord, ReadsTheTagOfAVariantRecordWhereverItStands) {
    constexpr std::string_view variants[] = {"start", "heat"};
    const struct {
        const char* text;
        // Index into `variants` when the tag is readable, so "heat" gives 1. When it is empty,
        // `message` holds the expected error; otherwise `message` is not looked at.
        std::optional<std::size_t> index;
        const char* message;
    } cases[] = {
        {R"({"type": "heat", "x": 1})", 1, ""},
        {R"({"x": 1, "type": "start"})", 0, ""},
        {R"({"x": 1})", std::nullopt, "missing field `type` at line 1 column 1"},
        {R"({"type": "start", "type": "start"})", std::nullopt,
         "duplicate field `type` at line 1 column 19"},
        {R"({"type": 5})", std::nullopt,
         "invalid type: integer `5`, expected variant identifier at line 1 column 10"},
        {R"({"type": "Heat", "type": "start"})", std::nullopt,
         "unknown variant `Heat`, expected one of `start`, `heat` at line 1 column 10"},
        {R"("start")", std::nullopt,
         "invalid type: string \"start\", expected internally tagged enum Step at line 1 column 1"},
    };
    // Finding a valid tag does not end the search, since a second "type" is refused even with the
    // same word. A bad first tag wins over a later duplicate, though: the row with "Heat" and then
    // "start" reports the unknown variant in column 10.
    for (const auto& c : cases) {
        auto value = json::parse(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        auto index = json::read_tag(*value, "internally tagged enum Step", "type", variants);
        if (c.index) {
            ASSERT_TRUE(index.has_value()) << c.text;
            EXPECT_EQ(*index, *c.index);
        } else {
            ASSERT_FALSE(index.has_value()) << c.text;
            EXPECT_EQ(index.error().message(), c.message);
        }
    }
}

}  // namespace
