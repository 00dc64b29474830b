/*
 * Makes random identifiers and converts identifiers between their 16 bytes and text. parse strips
 * the outer wrapping and hands on to from_hyphenated, which checks and removes the hyphens, or
 * straight to from_digits, where both paths meet and the hex digits become bytes. to_string writes
 * a form that parse reads back to the same bytes.
 */
#include "omek_base/uuid.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace omek_base {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads exactly 32 hex digits into bytes; nullopt on any other character.
std::optional<Uuid> from_digits(std::string_view digits) {
    if (digits.size() != 32) return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < 16; ++i) {
        const int high = hex_value(digits[2 * i]);
        const int low = hex_value(digits[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return Uuid(bytes);
}

// Reads the 8-4-4-4-12 form: hyphens exactly at 8, 13, 18 and 23.
std::optional<Uuid> from_hyphenated(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    std::string digits;
    digits.reserve(32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        // One comparison refuses both a missing hyphen and one in the wrong place.
        if (hyphen_place != (text[i] == '-')) return std::nullopt;
        if (!hyphen_place) digits.push_back(text[i]);
    }
    return from_digits(digits);
}

// Only text is lower-cased, so prefix must be given in lower case; characters outside ASCII are
// compared as they are.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

Uuid Uuid::new_v4() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the
        // loop goes on from filled until all 16 are there.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Without randomness no identifier can be trusted to be unique.
            std::abort();
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // This form returns at once, so braces or bare digits after the prefix are refused.
    if (starts_with_ignoring_case(text, "urn:uuid:")) {
        return from_hyphenated(text.substr(9));
    }
    // The size test must come first, since front and back need a text that is not empty.
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, text.size() - 2);
    }
    if (text.size() == 32) return from_digits(text);
    return from_hyphenated(text);
}

std::string Uuid::to_string() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 land at characters 8, 13, 18 and 23, where
        // from_hyphenated expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes_[i] >> 4]);
        text.push_back(digits[bytes_[i] & 0x0F]);
    }
    return text;
}

bool Uuid::is_nil() const {
    for (const auto byte : bytes_) {
        if (byte != 0) return false;
    }
    return true;
}

}  // namespace omek_base
