#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text helpers shared by the firing core and the system services: Unicode trimming and
// lower-casing of UTF-8 text, and the number texts that people read and files store.
//
// Every number text here is built from std::to_chars and is the same whatever the C locale
// says: the UI toolkit calls setlocale(LC_ALL, ""), after which printf would write "199,9"
// on a German device.
namespace omek_base {

// `text` without the characters of the Unicode White_Space property at both ends (blank,
// tab, line feed, no-break space, the em space and the other spaces of U+2000..U+200A,
// U+3000, ...). Ill-formed UTF-8 is not white space, so trimming stops at it. The result
// views into `text`.
std::string_view trim(std::string_view text);

// True when `text` is empty after trim(): empty, or white space only.
bool is_blank(std::string_view text);

// The lines of `text`: split at each line feed, a carriage return removed only where it
// stands right before a line feed, a last line without a line feed kept, nothing after a
// final line feed (so "" gives no line and "a\n" one). The lines view into `text`.
std::vector<std::string_view> split_lines(std::string_view text);

// The full Unicode lower-case mapping of UTF-8 text, the same on every device (no
// language-specific rules; "Σ" at the end of a word becomes the final sigma "ς").
// Ill-formed UTF-8 bytes are kept as they are. A text of 2 GiB or more is returned
// unchanged (the case mapping library counts in 32-bit lengths).
std::string to_lower(std::string_view text);

// The shortest decimal text that reads back to the same 64-bit value, never with an
// exponent and without a fraction part when the value is whole: 1500, -25.5, 1400.5,
// 0.000001, 1e300 as 1 followed by 300 zeros. The sign of negative zero is kept ("-0").
// Not-a-number is "NaN", the infinities are "inf" and "-inf".
std::string shortest_decimal_text(double value);

// The value with exactly `fraction_digits` digits after the point ("." ), rounded from its
// exact binary value to the nearest such text, exact halves to the even digit (0.25 with
// one digit is "0.2", 0.35 - stored as 0.34999... - is "0.3"); no exponent, no grouping.
// `fraction_digits` is clamped to 0..17. Not-a-number and the infinities give "NaN",
// "inf" and "-inf".
std::string fixed_decimal_text(double value, int fraction_digits);

// The number form of the stored JSON files: the shortest text that reads back to the same
// 64-bit value. With E the decimal exponent of the first significant digit, E from -5 to
// 15 is written without exponent and always with a fraction part (200.0, 0.5, 0.00001,
// 0.0, -0.0); any other E as one digit, the point and further digits only when there are
// any, "e", the exponent's sign and its digits (1e+16, 1.5e-7, -2.5e+300).
// A value that is not finite has no JSON number form: nullopt, and the writer writes null.
std::optional<std::string> json_number_text(double value);
// The same text appended to `out`; false, with nothing appended, for a value that is not
// finite.
bool append_json_number_text(std::string& out, double value);

}  // namespace omek_base
