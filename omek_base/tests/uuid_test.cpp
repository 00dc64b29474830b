/*
 * Checks that new version 4 UUIDs have the right form and differ from each other, which spellings
 * the parser accepts or refuses, and the nil value. Accepted spellings are judged by value and by
 * the one canonical text they are written back as.
 */
#include "omek_base/uuid.hpp"

#include <gtest/gtest.h>

#include <set>

using omek_base::Uuid;

namespace {

constexpr const char* kCanonical = "67e55044-10b1-426f-9247-bb680e5fe0c8";

TEST(Uuid, NewV4HasVersionAndVariantAndCanonicalText) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const Uuid id = Uuid::new_v4();
        const std::string text = id.to_string();
        ASSERT_EQ(text.size(), 36u);
        // Character 14 opens the third group and holds the version. Character 19 opens the fourth,
        // where the variant fixes the top two bits to 10, leaving 8, 9, a or b.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
        for (char c : text) {
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-') << text;
        }
        EXPECT_EQ(Uuid::parse(text), id);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

// Letter case, braces, hyphens and the URN prefix do not affect the value; writing gives lower
// case with hyphens whatever was read.
TEST(Uuid, ParseAcceptsEveryTextForm) {
    const auto expected = Uuid::parse(kCanonical);
    ASSERT_TRUE(expected.has_value());
    const char* forms[] = {
        "67e55044-10b1-426f-9247-bb680e5fe0c8",
        "67E55044-10B1-426F-9247-BB680E5FE0C8",
        "67e5504410b1426f9247bb680e5fe0c8",
        "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
        "{67e5504410b1426f9247bb680e5fe0c8}",
        "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
        "URN:UUID:67E55044-10B1-426F-9247-BB680E5FE0C8",
    };
    for (const char* form : forms) {
        const auto parsed = Uuid::parse(form);
        ASSERT_TRUE(parsed.has_value()) << form;
        EXPECT_EQ(*parsed, *expected) << form;
        EXPECT_EQ(parsed->to_string(), kCanonical) << form;
    }
}

// The misplaced hyphens still make 36 characters with four hyphens, so length and count are not
// enough. Digits without hyphens are accepted alone or in braces, but not after the URN prefix.
TEST(Uuid, ParseRefusesMalformedText) {
    const char* bad[] = {
        "",
        "67e55044-10b1-426f-9247-bb680e5fe0c",     // one digit short
        "67e55044-10b1-426f-9247-bb680e5fe0c80",   // one digit long
        "67e5504410b1-426f-9247-bb680e5fe0c8-",    // hyphens misplaced
        "67e55044-10b1-426f-9247-bb680e5fe0cg",    // not hex
        " 67e55044-10b1-426f-9247-bb680e5fe0c8",   // blank before
        "{67e55044-10b1-426f-9247-bb680e5fe0c8",   // open brace only
        "urn:uuid:67e5504410b1426f9247bb680e5fe0c8",
        "../../etc/passwd",
    };
    for (const char* text : bad) {
        EXPECT_FALSE(Uuid::parse(text).has_value()) << text;
    }
}

// A default-constructed Uuid is the nil one, so is_nil() can tell it from a parsed value such as
// kCanonical.
TEST(Uuid, NilIsAllZero) {
    EXPECT_TRUE(Uuid().is_nil());
    EXPECT_EQ(Uuid().to_string(), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(Uuid::parse(kCanonical)->is_nil());
}

}  // namespace
