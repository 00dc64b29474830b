/*
 * Checks UTF-8 validation, the length of a single sequence, and lossy decoding that puts U+FFFD in
 * place of ill-formed bytes. Validation gets the most cases: first the limits of what is
 * well-formed, then the same kinds of sequence moved through runs of ASCII, so that every position
 * relative to an eight-byte word is met. The decoding test then fixes how many replacement
 * characters each kind of fault yields.
 */
#include "omek_base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// The rows stand on both sides of each limit: ED 9F BF is U+D7FF and EE 80 80 is U+E000, with the
// surrogates between them refused. The overlong rows hold the largest value that a shorter form
// could carry, for example E0 9F BF for U+07FF, which fits in two bytes.
TEST(Utf8, AcceptsWellFormedTextOnly) {
    const struct {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        {"empty", "", true},
        {"ascii with NUL", std::string("a\0b", 3), true},
        {"umlauts and degree sign", "Abkühlen 20 °C", true},
        {"three bytes", "\xE2\x82\xAC", true},
        {"largest code point", "\xF4\x8F\xBF\xBF", true},
        {"last before surrogates", "\xED\x9F\xBF", true},
        {"first after surrogates", "\xEE\x80\x80", true},
        {"stray continuation", "\x80", false},
        {"overlong two bytes", "\xC1\xBF", false},
        {"overlong three bytes", "\xE0\x9F\xBF", false},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
        {"encoded surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lead F5", "\xF5\x80\x80\x80", false},
        {"cut short", "ab\xE2\x82", false},
        {"continuation missing", "\xC3(", false},
        {"latin-1", "K\xFChl", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(omek_base::is_valid_utf8(c.text), c.valid) << c.name;
    }
}

// Long ASCII runs are checked eight bytes at a time: a fault or a sequence must be found
// wherever it stands relative to those words, also across their edges and at the end.
TEST(Utf8, FindsFaultsAndSequencesAtEveryOffsetOfLongAsciiRuns) {
    // Twenty offsets put the sequence at each place in the first two words and into a third; up to
    // nine letters after it let the text end at once or go on for more than a word.
    for (std::size_t offset = 0; offset < 20; ++offset) {
        for (std::size_t tail = 0; tail < 10; ++tail) {
            const std::string before(offset, 'a');
            const std::string after(tail, 'z');
            EXPECT_TRUE(omek_base::is_valid_utf8(before + "\xE2\x82\xAC" + after))
                << offset << " " << tail;
            EXPECT_FALSE(omek_base::is_valid_utf8(before + "\xFC" + after))
                << offset << " " << tail;
            // With no tail the text ends inside the sequence; otherwise a 'z' stands where the
            // last continuation byte belongs. Both must be refused.
            EXPECT_FALSE(omek_base::is_valid_utf8(before + "\xE2\x82" + after))
                << offset << " " << tail;
        }
    }
}

// Every kind of fault, and the longest well-formed sequences, at every offset from the
// eight-byte words and with the text ending right after it or a little later.
TEST(Utf8, JudgesEachSequenceAloneWhereverItStandsAmongTheWords) {
    const struct {
        const char* name;
        std::string sequence;
        bool valid;
    } cases[] = {
        {"four bytes", "\xF0\x9F\x98\x80", true},
        {"largest code point", "\xF4\x8F\xBF\xBF", true},
        {"two bytes", "\xC3\xA4", true},
        {"four bytes cut after three", "\xF0\x9F\x98", false},
        {"four bytes cut after one", "\xF0", false},
        {"two bytes cut", "\xC3", false},
        {"overlong two bytes", "\xC0\x80", false},
        {"overlong four bytes", "\xF0\x80\x80\x80", false},
        {"encoded surrogate", "\xED\xBF\xBF", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"stray continuation", "\xBF", false},
        {"bad third byte", "\xE2\x82\x41", false},
        {"bad fourth byte", "\xF0\x9F\x98\x41", false},
        {"lead FF", "\xFF", false},
    };
    for (const auto& c : cases) {
        for (std::size_t offset = 0; offset < 17; ++offset) {
            for (std::size_t tail = 0; tail < 9; ++tail) {
                // The filler is ASCII, which can neither complete a cut sequence nor spoil a whole
                // one, so one verdict per row holds for all 17 × 9 placements.
                const std::string text =
                    std::string(offset, 'a') + c.sequence + std::string(tail, 'z');
                EXPECT_EQ(omek_base::is_valid_utf8(text), c.valid)
                    << c.name << " " << offset << " " << tail;
            }
        }
    }
}

// The characters start at bytes 0, 1, 3 and 6, and the stray FF is byte 10. Zero means that no
// well-formed sequence starts there, which also holds for byte 2, the middle of the two-byte
// character.
TEST(Utf8, GivesTheLengthOfTheSequenceAtAPosition) {
    const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xFF";
    EXPECT_EQ(omek_base::utf8_sequence_length(text, 0), 1u);
    EXPECT_EQ(omek_base::utf8_sequence_length(text, 1), 2u);
    EXPECT_EQ(omek_base::utf8_sequence_length(text, 3), 3u);
    EXPECT_EQ(omek_base::utf8_sequence_length(text, 6), 4u);
    EXPECT_EQ(omek_base::utf8_sequence_length(text, 10), 0u);
    EXPECT_EQ(omek_base::utf8_sequence_length(text, 2), 0u);
}

// Bytes that begin a well-formed sequence but break off are replaced together: F0 9F 98 before a
// letter gives one U+FFFD. After E0 no 80 may follow, so the lead stands alone and each 80 is a
// fault of its own, three in all. A byte that breaks a sequence is not swallowed but looked at
// afresh, so the "(" after C3 survives.
TEST(DecodeUtf8Lossy, ReplacesEachMaximalIllFormedSubpart) {
    const std::string r = "\uFFFD";
    const struct {
        const char* name;
        std::string text;
        std::string decoded;
    } cases[] = {
        {"empty", "", ""},
        {"well-formed unchanged", "Abkühlen \xE2\x82\xAC \xF0\x9F\x98\x80", "Abkühlen € 😀"},
        {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"latin-1 byte", "K\xFChl", "K" + r + "hl"},
        {"stray continuations one each", "\x80\x80", r + r},
        {"three-byte sequence cut short is one", "a\xE2\x82", "a" + r},
        {"four-byte sequence cut before a letter", "\xF0\x9F\x98x", r + "x"},
        {"overlong lead and its continuation are two", "\xC0\x80", r + r},
        {"overlong three bytes: lead alone, then two", "\xE0\x80\x80", r + r + r},
        {"encoded surrogate: three", "\xED\xA0\x80", r + r + r},
        {"above U+10FFFF: four", "\xF4\x90\x80\x80", r + r + r + r},
        {"lead F5 and continuations", "\xF5\x80", r + r},
        {"missing continuation keeps the next letter", "\xC3(", r + "("},
        {"valid after invalid", "\xFF\xC3\xA4", r + "ä"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(omek_base::decode_utf8_lossy(c.text), c.decoded) << c.name;
    }
}

}  // namespace
