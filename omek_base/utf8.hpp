#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Well-formedness of UTF-8 as RFC 3629 defines it: no overlong forms, no encoded
// surrogates, nothing above U+10FFFF.
namespace omek_base {

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at text[pos], or 0 when
// the bytes there are ill-formed or cut short. `pos` must be less than text.size().
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos);

// True when the whole text is well-formed UTF-8 (the empty text is).
bool is_valid_utf8(std::string_view text);

// The text with every ill-formed part replaced by U+FFFD, for showing what an external
// program wrote whatever its encoding. One replacement character stands for each maximal
// ill-formed subpart, as the Unicode standard recommends: a lead byte with the valid
// continuation bytes that follow it ("\xE2\x82" cut short is one U+FFFD), or else a single
// byte ("\xC0\x80" is two). Well-formed text comes back unchanged.
std::string decode_utf8_lossy(std::string_view text);

}  // namespace omek_base
