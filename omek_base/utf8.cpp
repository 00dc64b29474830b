#include "omek_base/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace omek_base {
namespace {

// What a lead byte asks of its sequence: the sequence's length (0 for a byte that can
// begin none) and the range of the second byte, which narrows where the lead alone would
// allow an overlong form, a surrogate or a code point above U+10FFFF.
struct LeadByte {
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

LeadByte lead_byte(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {.length = 2};
    if (lead >= 0xE0 && lead <= 0xEF) {
        return {.length = 3,
                .low = static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                .high = static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return {.length = 4,
                .low = static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                .high = static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
    }
    return {};
}

// The number of bytes from `pos` that begin a well-formed sequence but do not finish it:
// the lead byte and the continuation bytes that fit it; 1 for a byte that can begin no
// sequence.
std::size_t ill_formed_subpart_length(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const LeadByte lead = lead_byte(byte(pos));
    if (lead.length == 0) return 1;
    unsigned char low = lead.low;
    unsigned char high = lead.high;
    std::size_t taken = 1;
    while (taken < lead.length && pos + taken < text.size()) {
        const unsigned char next = byte(pos + taken);
        if (next < low || next > high) break;
        low = 0x80;
        high = 0xBF;
        ++taken;
    }
    return taken;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(pos) < 0x80) return 1;
    const LeadByte lead = lead_byte(byte(pos));
    if (lead.length == 0 || pos + lead.length > text.size()) return 0;
    if (byte(pos + 1) < lead.low || byte(pos + 1) > lead.high) return 0;
    for (std::size_t i = 2; i < lead.length; ++i) {
        if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
    }
    return lead.length;
}

bool is_valid_utf8(std::string_view text) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t pos = 0;
    while (pos < size) {
        // Stored files are nearly all ASCII: look at eight bytes at a time until one of
        // them has its high bit set.
        while (pos + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, data + pos, sizeof word);
            if ((word & 0x8080808080808080ULL) != 0) break;
            pos += 8;
        }
        while (pos < size && static_cast<unsigned char>(data[pos]) < 0x80) ++pos;
        if (pos == size) break;
        const std::size_t length = utf8_sequence_length(text, pos);
        if (length == 0) return false;
        pos += length;
    }
    return true;
}

std::string decode_utf8_lossy(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = utf8_sequence_length(text, pos);
        if (length > 0) {
            decoded.append(text.substr(pos, length));
            pos += length;
        } else {
            decoded.append("\uFFFD");
            pos += ill_formed_subpart_length(text, pos);
        }
    }
    return decoded;
}

}  // namespace omek_base
