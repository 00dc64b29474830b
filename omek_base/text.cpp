#include "omek_base/text.hpp"

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace omek_base {
namespace {

bool is_white_space(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

struct DecodedChar {
    UChar32 code_point;  // -1 for an ill-formed sequence
    std::size_t length;  // bytes taken, at least 1
};

// Decodes the well-formed UTF-8 character at `pos` (no overlong forms, no surrogates,
// nothing above U+10FFFF); anything else is one ill-formed byte.
DecodedChar decode_at(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    UChar32 c = 0;
    UChar32 minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        return {-1, 1};
    }
    if (pos + length > text.size()) return {-1, 1};
    for (std::size_t i = 1; i < length; ++i) {
        if (!is_continuation(text[pos + i])) return {-1, 1};
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {-1, 1};
    return {c, length};
}

// A finite value as sign, significant digits and the decimal exponent of the first digit:
// value = ±0.d1d2d3... × 10^(exponent + 1). The digits are the shortest that read back to
// the same value, without trailing zeros; zero has the single digit "0" and exponent 0.
// Every shortest number text of this module is laid out from this one decomposition.
struct ShortestDigits {
    bool negative = false;
    // The digits in digit_buffer[0, count): 17 are the most a double needs.
    std::array<char, 17> digit_buffer{};
    std::size_t count = 0;
    std::string_view digits() const { return {digit_buffer.data(), count}; }
    int exponent = 0;
};

ShortestDigits shortest_digits(double value) {
    // Shortest round-trip scientific form, for example "-1.5e-07" or "2e+02".
    std::array<char, 40> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                      std::chars_format::scientific);
    const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));

    ShortestDigits out;
    std::size_t pos = 0;
    if (pos < text.size() && text[pos] == '-') {
        out.negative = true;
        ++pos;
    }
    while (pos < text.size() && text[pos] != 'e') {
        if (text[pos] != '.' && out.count < out.digit_buffer.size()) {
            out.digit_buffer[out.count++] = text[pos];
        }
        ++pos;
    }
    if (pos < text.size()) {
        ++pos;  // 'e'
        std::from_chars(text.data() + pos + (text[pos] == '+' ? 1 : 0), text.data() + text.size(),
                        out.exponent);
    }
    while (out.count > 1 && out.digit_buffer[out.count - 1] == '0') --out.count;
    if (out.digits() == "0") out.exponent = 0;
    return out;
}

// The digits laid out without exponent; a fraction part only when there are digits for it,
// or ".0" when `always_fraction` is set and there are none.
void append_positional_text(std::string& out, const ShortestDigits& d, bool always_fraction) {
    const std::string_view digits = d.digits();
    if (d.negative) out.push_back('-');
    if (d.exponent >= 0) {
        const auto integer_digits = static_cast<std::size_t>(d.exponent) + 1;
        if (digits.size() <= integer_digits) {
            out += digits;
            out.append(integer_digits - digits.size(), '0');
            if (always_fraction) out += ".0";
        } else {
            out += digits.substr(0, integer_digits);
            out.push_back('.');
            out += digits.substr(integer_digits);
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out += digits;
    }
}

std::string positional_text(const ShortestDigits& d, bool always_fraction) {
    std::string out;
    append_positional_text(out, d, always_fraction);
    return out;
}

// One digit, the point and the further digits only when present, "e", sign, exponent.
void append_exponent_text(std::string& out, const ShortestDigits& d) {
    const std::string_view digits = d.digits();
    if (d.negative) out.push_back('-');
    out.push_back(digits[0]);
    if (digits.size() > 1) {
        out.push_back('.');
        out += digits.substr(1);
    }
    out.push_back('e');
    out.push_back(d.exponent < 0 ? '-' : '+');
    std::array<char, 8> buffer{};
    const int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude);
    out.append(buffer.data(), result.ptr);
}

std::string non_finite_text(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-inf" : "inf";
}

}  // namespace

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const DecodedChar c = decode_at(text, begin);
        if (!is_white_space(c.code_point)) break;
        begin += c.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // A character has at most four bytes: find the lead byte of the last one and check
        // that it decodes to exactly the bytes before `end`.
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 && is_continuation(text[start])) --start;
        const DecodedChar c = decode_at(text.substr(0, end), start);
        if (start + c.length != end || !is_white_space(c.code_point)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) { return trim(text).empty(); }

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string to_lower(std::string_view text) {
    if (text.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    // The root locale: the same mapping on every device, whatever language it is set to.
    UCaseMap* map = ucasemap_open("", 0, &status);
    if (U_FAILURE(status)) return std::string(text);

    const auto source_length = static_cast<std::int32_t>(text.size());
    std::string out(text.size(), '\0');
    std::int32_t needed = ucasemap_utf8ToLower(map, out.data(), static_cast<std::int32_t>(out.size()),
                                               text.data(), source_length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.assign(static_cast<std::size_t>(needed), '\0');
        needed = ucasemap_utf8ToLower(map, out.data(), needed, text.data(), source_length, &status);
    }
    ucasemap_close(map);
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(needed));
    return out;
}

std::string shortest_decimal_text(double value) {
    if (!std::isfinite(value)) return non_finite_text(value);
    return positional_text(shortest_digits(value), false);
}

std::string fixed_decimal_text(double value, int fraction_digits) {
    if (!std::isfinite(value)) return non_finite_text(value);
    // The largest double has 309 integer digits; sign, point and 17 fraction digits fit too.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, std::clamp(fraction_digits, 0, 17));
    return std::string(buffer.data(), result.ptr);
}

bool append_json_number_text(std::string& out, double value) {
    if (!std::isfinite(value)) return false;
    const ShortestDigits d = shortest_digits(value);
    if (d.exponent >= -5 && d.exponent <= 15) {
        append_positional_text(out, d, true);
    } else {
        append_exponent_text(out, d);
    }
    return true;
}

std::optional<std::string> json_number_text(double value) {
    std::string out;
    if (!append_json_number_text(out, value)) return std::nullopt;
    return out;
}

}  // namespace omek_base
