#pragma once

#include <cstdint>
#include <cstring>

// Looking at the text of a JSON string eight bytes at a time, for the reader and the
// writer of the stored files: runs of plain ASCII are skipped or copied whole.
namespace omek_base::json::bytes {

// Eight bytes of text at `at`, for looking at plain ASCII eight characters at a time.
inline std::uint64_t load8(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

constexpr std::uint64_t every_byte(unsigned char byte) {
    return 0x0101010101010101ULL * byte;
}

// Non-zero when a byte of `word` is zero (exact as to whether there is one).
constexpr std::uint64_t has_zero_byte(std::uint64_t word) {
    return (word - every_byte(1)) & ~word & every_byte(0x80);
}

// Non-zero when one of the eight bytes needs a look of its own inside a string: the
// quotation mark, the backslash, a control character or the start of a multi-byte
// sequence.
constexpr std::uint64_t has_special_string_byte(std::uint64_t word) {
    const std::uint64_t below_blank = (word - every_byte(0x20)) & ~word & every_byte(0x80);
    return below_blank | has_zero_byte(word ^ every_byte('"')) |
           has_zero_byte(word ^ every_byte('\\')) | (word & every_byte(0x80));
}

}  // namespace omek_base::json::bytes
