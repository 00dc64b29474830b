/*
 * Checks how `split_record` cuts one line of terse output into fields. Each row compares the whole
 * vector, so a missing or surplus empty field fails too.
 */
#include "omek_net/terse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

TEST(SplitRecord, SplitsAtUnescapedColonsAndRemovesTheEscapes) {
    // In the row "escaped backslash then colon" the line holds three backslashes and two colons:
    // the first two backslashes give one, the third keeps the first colon as text, and the second
    // colon splits.
    const struct {
        const char* name;
        std::string line;
        Fields fields;
    } cases[] = {
        {"escaped colon in the SSID", "yes:Net\\:A:70:WPA2", {"yes", "Net:A", "70", "WPA2"}},
        {"two backslashes give one", "a\\\\:b", {"a\\", "b"}},
        {"empty line is one empty field", "", {""}},
        {"trailing colon gives an empty field", "x:", {"x", ""}},
        {"lone colon gives two empty fields", ":", {"", ""}},
        {"final backslash dropped", "abc\\", {"abc"}},
        {"escaped backslash then colon", "a\\\\\\::b", {"a\\:", "b"}},
        {"escaped ordinary letter", "\\a\\b", {"ab"}},
        {"escaped multi-byte character", "\\ä:x", {"ä", "x"}},
        {"blanks kept", " a : b ", {" a ", " b "}},
        {"empty fields between", "a::b", {"a", "", "b"}},
        {"carriage return is an ordinary character", "a\r:b", {"a\r", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(omek_net::terse::split_record(c.line), c.fields) << c.name;
    }
}

}  // namespace
