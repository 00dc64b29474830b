/*
 * Walks a JSON text once from front to back and hands out its values as typed results, as a tree,
 * or skips them after checking. The typed readers look at the first character: a fitting one goes
 * to the token scanners, any other to wrong_kind, which builds the error. Tokens are taken as
 * views of the text and converted afterwards, so a copy is made when a result or an error needs
 * one. They all share the offset, the line data, the nesting depth and two decoding buffers, so
 * calls must follow document order: begin, then key and value or element, then next until it gives
 * false. A failure leaves the offset where it happened, so reading cannot simply go on after one.
 */
#include "omek_base/json_reader.hpp"

#include "omek_base/json_bytes.hpp"
#include "omek_base/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace omek_base::json {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Appends one code point as one to four UTF-8 bytes: the lead byte carries the length and the top
// bits, each following byte six more. For example 0xE9 becomes C3 A9 and 0x1F600 becomes F0 9F 98
// 80. Surrogate values are not checked here; string_token has to refuse or combine them first.
void append_utf8(std::string& out, std::uint32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

// The decimal exponent of the first significant digit of a number token whose value
// std::from_chars found out of range, so that an overflow can be told from an underflow.
// Saturates for absurd exponents.
long long leading_digit_exponent(std::string_view token) {
    // The token must have passed number_token: the indexing after the exponent letter and the
    // reading of plain digits below rely on its grammar.
    std::size_t pos = token.front() == '-' ? 1 : 0;
    const std::size_t int_start = pos;
    while (pos < token.size() && is_digit(token[pos])) ++pos;
    const std::string_view int_part = token.substr(int_start, pos - int_start);
    std::string_view frac_part;
    if (pos < token.size() && token[pos] == '.') {
        const std::size_t frac_start = ++pos;
        while (pos < token.size() && is_digit(token[pos])) ++pos;
        frac_part = token.substr(frac_start, pos - frac_start);
    }
    long long exponent = 0;
    if (pos < token.size() && (token[pos] == 'e' || token[pos] == 'E')) {
        ++pos;
        bool negative = false;
        if (token[pos] == '+' || token[pos] == '-') negative = token[pos++] == '-';
        constexpr long long cap = 1'000'000'000'000LL;
        for (; pos < token.size(); ++pos) {
            // Capping at each digit keeps the product within long long however many digits the
            // exponent has; the cap times ten still fits.
            exponent = std::min(cap, exponent * 10 + (token[pos] - '0'));
        }
        if (negative) exponent = -exponent;
    }
    long long lead;
    // A valid integer part other than "0" starts with a non-zero digit, so its length gives the
    // exponent: "123" leads with 10^2. Otherwise the zeros after the point count: "0.001" has two
    // of them and leads with 10^-3.
    if (int_part != "0") {
        lead = static_cast<long long>(int_part.size()) - 1;
    } else {
        const std::size_t first = frac_part.find_first_not_of('0');
        lead = first == std::string_view::npos ? 0 : -static_cast<long long>(first) - 1;
    }
    // For "1e400" this is 0 + 400, for "0.001e-400" it is -3 - 400. Values outside the range of a
    // double lie so far from 1 that the sign of this sum is enough for number_value.
    return lead + exponent;
}


// The nearest 64-bit float of a valid number token; out of range gives zero or infinity of
// the token's sign.
double number_value(std::string_view token) {
    double value = 0.0;
    // std::from_chars does not depend on the locale, and it leaves the value untouched when the
    // number is out of range, so that case has to be filled in below.
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        const double magnitude =
            leading_digit_exponent(token) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        // The sign is kept for zero too: "-1e400" gives minus infinity and "-1e-400" gives -0.0.
        value = token.front() == '-' ? -magnitude : magnitude;
    }
    return value;
}

// Judges by the spelling and not by the value: "1e2" and "100.0" are not integer tokens although
// both equal 100.
bool is_integer_token(std::string_view token) {
    return token.find_first_of(".eE") == std::string_view::npos;
}

// Keeps the token's own spelling beside the nearest double, so the text stays available where the
// double is rounded or infinite.
Value number_of(std::string_view token, Position position) {
    return Value(Number(std::string(token), number_value(token)), position);
}

// Copies the text, which matters because the view may point into a buffer that the next string
// with an escape overwrites.
Value string_of(std::string_view text, Position position) {
    return Value(std::string(text), position);
}

}  // namespace

// Only a view is kept, so the characters must outlive the reader and every key view taken from it.
// Reading starts at offset 0 without skipping blanks; begin_document does that.
Reader::Reader(std::string_view text) : text_(text) {}

// The three fields must move together: position() derives the column from the offset and the start
// of the line, so a stale line start would give wrong columns in later errors.
void Reader::rewind(const Mark& mark) {
    pos_ = mark.pos;
    line_ = mark.line;
    line_start_ = mark.line_start;
}

// Reports at the current offset, so callers leave pos_ on the offending character before they call
// it. Errors that belong to a whole value are built from a position saved before reading it.
std::unexpected<Error> Reader::fail(std::string description) const {
    return std::unexpected(Error(std::move(description), position()));
}

// The one place where lines are counted while reading forward. That is enough because strings
// refuse raw control characters, and numbers and literals cannot contain a line break.
void Reader::skip_blanks() {
    const char* const data = text_.data();
    const std::size_t size = text_.size();
    std::size_t pos = pos_;
    while (pos < size) {
        const char c = data[pos];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++pos;
        } else if (c == '\n') {
            ++pos;
            ++line_;
            // Columns are counted in bytes from here, so the first character of a line is column 1
            // and a tab counts as one.
            line_start_ = pos;
            // The indentation of the stored files, eight blanks at a time.
            while (pos + 8 <= size && bytes::load8(data + pos) == bytes::every_byte(' ')) pos += 8;
        } else {
            break;
        }
    }
    pos_ = pos;
}

// Call this once the document's value has been read completely; in "1 2" it fails at the 2.
std::expected<void, Error> Reader::end_document() {
    skip_blanks();
    if (pos_ != text_.size()) return fail("trailing characters");
    return {};
}

// The caller has already seen the bracket at pos_. The limit is tested before anything moves, so
// the error points at the bracket and depth_ stays below depth_limit; this also bounds the
// recursion of skip_value and read_value.
std::expected<void, Error> Reader::enter() {
    // The outermost array or object is level 1; the limit holds everywhere, also inside
    // values that no record reads.
    if (depth_ + 1 >= depth_limit) return fail("recursion limit exceeded");
    ++depth_;
    ++pos_;
    skip_blanks();
    return {};
}

std::expected<bool, Error> Reader::begin_object(std::string_view expected) {
    if (pos_ >= text_.size() || text_[pos_] != '{') return wrong_kind(expected, true);
    if (auto entered = enter(); !entered) return std::unexpected(entered.error());
    // An empty object is closed here, so the caller gets false and must not call next_member. If
    // the text ends after "{", the result is true and key() reports the end.
    if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        --depth_;
        return false;
    }
    return true;
}

// Leaves the reader at the first character of the value, as the value readers do not skip blanks
// themselves.
std::expected<Reader::Key, Error> Reader::key() {
    skip_blanks();
    if (pos_ >= text_.size()) return fail("EOF while parsing an object");
    // The "}" of an empty object was consumed by begin_object, so one met here follows a comma.
    if (text_[pos_] == '}') return fail("trailing comma");
    if (text_[pos_] != '"') return fail("key must be a string");
    const Position key_position = position();
    // Keys have a buffer of their own, so that reading a member's string value does not overwrite
    // a decoded key that the caller still holds. A nested object's keys do overwrite it.
    auto text = string_token(key_buffer_);
    if (!text) return std::unexpected(std::move(text.error()));
    skip_blanks();
    if (pos_ >= text_.size()) return fail("EOF while parsing an object");
    if (text_[pos_] != ':') return fail("expected `:`");
    ++pos_;
    skip_blanks();
    return Key{*text, key_position};
}

// Each false from here balances the level that enter() added. After a comma the blanks are left
// for key() to skip.
std::expected<bool, Error> Reader::next_member() {
    skip_blanks();
    if (pos_ >= text_.size()) return fail("EOF while parsing an object");
    if (text_[pos_] == ',') {
        ++pos_;
        return true;
    }
    if (text_[pos_] == '}') {
        ++pos_;
        --depth_;
        return false;
    }
    return fail("expected `,` or `}`");
}

std::expected<bool, Error> Reader::begin_array(std::string_view expected) {
    if (pos_ >= text_.size() || text_[pos_] != '[') return wrong_kind(expected, true);
    if (auto entered = enter(); !entered) return std::unexpected(entered.error());
    // As with objects, an empty array is closed and its level given back at once. A text that ends
    // after "[" gives true, and reading the element then reports the end.
    if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        --depth_;
        return false;
    }
    return true;
}

std::expected<bool, Error> Reader::next_element() {
    skip_blanks();
    if (pos_ >= text_.size()) return fail("EOF while parsing a list");
    if (text_[pos_] == ',') {
        ++pos_;
        // Unlike next_member, this must skip the blanks itself: the element is read next, and its
        // reader expects to stand at the first character.
        skip_blanks();
        if (pos_ < text_.size() && text_[pos_] == ']') return fail("trailing comma");
        return true;
    }
    if (text_[pos_] == ']') {
        ++pos_;
        --depth_;
        return false;
    }
    return fail("expected `,` or `]`");
}

// Compares character by character, so the error points at the first one that differs: in "nulx" at
// the x. What follows the word is not looked at; in "nullx" the x is refused by whatever reads on.
std::expected<void, Error> Reader::literal(std::string_view word) {
    for (const char expected : word) {
        if (pos_ >= text_.size()) return fail("EOF while parsing a value");
        if (text_[pos_] != expected) return fail("expected ident");
        ++pos_;
    }
    return {};
}

// Checks the JSON grammar and returns the token as a view of the text, without converting it. The
// caller must have seen "-" or a digit at pos_. The token ends at the first character that cannot
// continue it; "12x" gives "12" and leaves the x to the next call.
std::expected<std::string_view, Error> Reader::number_token() {
    const std::size_t begin = pos_;
    const auto digits = [&] {
        const std::size_t first = pos_;
        while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
        return pos_ - first;
    };
    if (text_[pos_] == '-') ++pos_;
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    if (text_[pos_] == '0') {
        ++pos_;
        // A leading zero must stand alone, so "01" fails at the 1, while "0", "0.5" and "0e1"
        // pass.
        if (pos_ < text_.size() && is_digit(text_[pos_])) return fail("invalid number");
    } else if (digits() == 0) {
        return fail("invalid number");
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
        ++pos_;
        if (pos_ >= text_.size()) return fail("EOF while parsing a value");
        // At least one digit must follow the point, and likewise the exponent letter: "1.e5" fails
        // at the e, whereas "1." at the end of the text is reported as an unexpected end.
        if (digits() == 0) return fail("invalid number");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (pos_ >= text_.size()) return fail("EOF while parsing a value");
        if (digits() == 0) return fail("invalid number");
    }
    return text_.substr(begin, pos_ - begin);
}

// Starts on the opening quotation mark, which the caller has checked, and ends after the closing
// one. The result is valid until the same buffer is used for another string with an escape, so
// callers copy or convert it before reading on.
std::expected<std::string_view, Error> Reader::string_token(std::string& buffer) {
    ++pos_;
    const std::size_t start = pos_;
    // With an escape, the content is built in `buffer`: text_[copied, pos_) is still to be
    // appended to it.
    bool decoded = false;
    // Every escape moves this forward. For a\nb the run "a" is appended at the backslash, then the
    // line break, and "b" at the closing mark.
    std::size_t copied = start;
    const std::size_t size = text_.size();
    const char* const data = text_.data();

    // Four hex digits of a \u escape at the current position.
    const auto hex4 = [&]() -> std::expected<std::uint32_t, Error> {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            if (pos_ >= size) return fail("EOF while parsing a string");
            const char c = data[pos_];
            std::uint32_t digit;
            if (is_digit(c)) {
                digit = static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                return fail("invalid escape");
            }
            value = value * 16 + digit;
            ++pos_;
        }
        return value;
    };

    while (true) {
        // Skips eight bytes while none needs attention. The bound keeps the load inside the text,
        // so the last few bytes are left to the checks below, as is each block with a special
        // byte.
        while (pos_ + 8 <= size && bytes::has_special_string_byte(bytes::load8(data + pos_)) == 0) {
            pos_ += 8;
        }
        if (pos_ >= size) return fail("EOF while parsing a string");
        const char c = data[pos_];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            const std::size_t end = pos_;
            ++pos_;
            // Without an escape the content is already in the text as it stands, so the buffer is
            // not touched.
            if (!decoded) return text_.substr(start, end - start);
            buffer.append(data + copied, end - copied);
            return std::string_view(buffer);
        }
        if (byte < 0x20) {
            return fail("control character (\\u0000-\\u001F) found while parsing a string");
        }
        if (byte >= 0x80) {
            // A length of zero marks a malformed sequence. The whole sequence is stepped over at
            // once, and its bytes are copied later as part of the run.
            const std::size_t length = utf8_sequence_length(text_, pos_);
            if (length == 0) return fail("invalid UTF-8 in string");
            pos_ += length;
            continue;
        }
        if (c != '\\') {
            ++pos_;
            continue;
        }
        if (!decoded) {
            // Cleared at the first escape and not on entry; the content of an earlier string is
            // still in it until then.
            buffer.clear();
            decoded = true;
        }
        // The plain run before the backslash has to go in before the decoded character to keep the
        // order.
        buffer.append(data + copied, pos_ - copied);
        ++pos_;
        if (pos_ >= size) return fail("EOF while parsing a string");
        const char escape = data[pos_];
        ++pos_;
        switch (escape) {
            case '"': buffer.push_back('"'); break;
            case '\\': buffer.push_back('\\'); break;
            case '/': buffer.push_back('/'); break;
            case 'b': buffer.push_back('\b'); break;
            case 'f': buffer.push_back('\f'); break;
            case 'n': buffer.push_back('\n'); break;
            case 'r': buffer.push_back('\r'); break;
            case 't': buffer.push_back('\t'); break;
            case 'u': {
                auto unit = hex4();
                if (!unit) return std::unexpected(std::move(unit.error()));
                std::uint32_t code_point = *unit;
                // A trailing half is valid only right after a leading one, where it is read below;
                // met first, it has no partner.
                if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
                    return fail("lone trailing surrogate in hex escape");
                }
                if (code_point >= 0xD800 && code_point <= 0xDBFF) {
                    // At the end of the text substr gives fewer than two characters, which
                    // compares unequal, so a cut-off pair is also reported as a lone surrogate.
                    if (text_.substr(pos_, 2) != "\\u") {
                        return fail("lone leading surrogate in hex escape");
                    }
                    pos_ += 2;
                    auto low = hex4();
                    if (!low) return std::unexpected(std::move(low.error()));
                    if (*low < 0xDC00 || *low > 0xDFFF) {
                        return fail("lone leading surrogate in hex escape");
                    }
                    code_point = 0x10000 + ((code_point - 0xD800) << 10) + (*low - 0xDC00);
                }
                append_utf8(buffer, code_point);
                break;
            }
            // Steps back so that the error points at the unknown escape character and not at the
            // one after it.
            default: --pos_; return fail("invalid escape");
        }
        copied = pos_;
    }
}

// Reads null, a boolean, a string or a number into a Value that carries the position of its first
// character. Arrays and objects end in "expected value" here; read_value and wrong_kind deal with
// them before calling.
std::expected<Value, Error> Reader::scalar() {
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    const Position start = position();
    switch (text_[pos_]) {
        case 'n':
            if (auto done = literal("null"); !done) return std::unexpected(done.error());
            return Value({}, start);
        case 't':
            if (auto done = literal("true"); !done) return std::unexpected(done.error());
            return Value(true, start);
        case 'f':
            if (auto done = literal("false"); !done) return std::unexpected(done.error());
            return Value(false, start);
        case '"': {
            auto text = string_token(string_buffer_);
            if (!text) return std::unexpected(std::move(text.error()));
            return string_of(*text, start);
        }
        default:
            if (text_[pos_] == '-' || is_digit(text_[pos_])) {
                auto token = number_token();
                if (!token) return std::unexpected(std::move(token.error()));
                return number_of(*token, start);
            }
            return fail("expected value");
    }
}

// A scalar is consumed by scalar() so that the message can show it, and a syntax error inside it
// is returned instead. For "[" or "{" the position does not move.
std::unexpected<Error> Reader::wrong_kind(std::string_view expected, bool as_invalid_type) {
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    const Position start = position();
    const char c = text_[pos_];
    if (c == '[' || c == '{') {
        // The same test as in enter(), so a bracket that is too deep gives the nesting error
        // whether or not the caller wanted an array or object.
        if (depth_ + 1 >= depth_limit) return fail("recursion limit exceeded");
        if (!as_invalid_type) return std::unexpected(Error("expected value", start));
        return std::unexpected(Error(std::string("invalid type: ") +
                                         (c == '[' ? "sequence" : "map") + ", expected " +
                                         std::string(expected),
                                     start));
    }
    auto value = scalar();
    if (!value) return std::unexpected(std::move(value.error()));
    if (!as_invalid_type) return std::unexpected(Error("expected value", start));
    return std::unexpected(invalid_type(*value, expected));
}

// Runs the same token scanners as the typed readers, so it finds the same syntax errors, but
// builds no values. Numbers are checked for their form only; "1e999" passes.
std::expected<void, Error> Reader::skip_value() {
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    switch (text_[pos_]) {
        case 'n': return literal("null");
        case 't': return literal("true");
        case 'f': return literal("false");
        case '"': {
            auto text = string_token(string_buffer_);
            if (!text) return std::unexpected(std::move(text.error()));
            return {};
        }
        case '[': {
            // The bracket has been seen, so begin_array cannot reach wrong_kind and the empty
            // description is not used. The same goes for begin_object below and for read_value.
            auto more = begin_array({});
            while (more && *more) {
                if (auto skipped = skip_value(); !skipped) return skipped;
                more = next_element();
            }
            // The loop ends either on the closing bracket or on a failure of begin_array or
            // next_element; this tells them apart.
            if (!more) return std::unexpected(std::move(more.error()));
            return {};
        }
        case '{': {
            auto more = begin_object({});
            while (more && *more) {
                if (auto key_read = key(); !key_read) {
                    return std::unexpected(std::move(key_read.error()));
                }
                if (auto skipped = skip_value(); !skipped) return skipped;
                more = next_member();
            }
            if (!more) return std::unexpected(std::move(more.error()));
            return {};
        }
        default:
            if (text_[pos_] == '-' || is_digit(text_[pos_])) {
                auto token = number_token();
                if (!token) return std::unexpected(std::move(token.error()));
                return {};
            }
            return fail("expected value");
    }
}

// Builds the tree by calling itself for elements and members. Numbers out of range are not refused
// here, unlike in read_double.
std::expected<Value, Error> Reader::read_value() {
    if (pos_ >= text_.size()) return fail("EOF while parsing a value");
    const Position start = position();
    if (text_[pos_] == '[') {
        Value::Array items;
        auto more = begin_array({});
        while (more && *more) {
            auto item = read_value();
            if (!item) return item;
            items.push_back(std::move(*item));
            more = next_element();
        }
        if (!more) return std::unexpected(std::move(more.error()));
        return Value(std::move(items), start);
    }
    if (text_[pos_] == '{') {
        Value::Object members;
        auto more = begin_object({});
        while (more && *more) {
            auto key_read = key();
            if (!key_read) return std::unexpected(std::move(key_read.error()));
            // Must be copied before the value is read: keys of an object inside the value may
            // overwrite the buffer that the view points into.
            std::string key_text(key_read->text);
            const Position key_position = key_read->position;
            auto value = read_value();
            if (!value) return value;
            // Members are kept in document order, and a key that stands twice is kept twice.
            members.push_back(Member{std::move(key_text), key_position, std::move(*value)});
            more = next_member();
        }
        if (!more) return std::unexpected(std::move(more.error()));
        return Value(std::move(members), start);
    }
    return scalar();
}

// Only the first letter decides the path, so "tru" gives a syntax error from literal and not an
// invalid type.
std::expected<bool, Error> Reader::read_bool(std::string_view expected) {
    if (pos_ < text_.size() && text_[pos_] == 't') {
        if (auto done = literal("true"); !done) return std::unexpected(done.error());
        return true;
    }
    if (pos_ < text_.size() && text_[pos_] == 'f') {
        if (auto done = literal("false"); !done) return std::unexpected(done.error());
        return false;
    }
    return wrong_kind(expected, true);
}

std::expected<double, Error> Reader::read_double(std::string_view expected) {
    if (pos_ < text_.size() && (text_[pos_] == '-' || is_digit(text_[pos_]))) {
        const Position start = position();
        auto token = number_token();
        if (!token) return std::unexpected(std::move(token.error()));
        const double value = number_value(*token);
        // Too large a number is refused, reported at its first character; one too small for a
        // double has become zero and is accepted.
        if (!std::isfinite(value)) return std::unexpected(Error("number out of range", start));
        return value;
    }
    return wrong_kind(expected, true);
}

// Returns a copy, so the result does not depend on the text or on the next string read.
std::expected<std::string, Error> Reader::read_string(std::string_view expected) {
    if (pos_ < text_.size() && text_[pos_] == '"') {
        auto text = string_token(string_buffer_);
        if (!text) return std::unexpected(std::move(text.error()));
        return std::string(*text);
    }
    return wrong_kind(expected, true);
}

std::expected<std::uint64_t, Error> Reader::read_unsigned(std::uint64_t max,
                                                          std::string_view expected) {
    if (pos_ < text_.size() && (text_[pos_] == '-' || is_digit(text_[pos_]))) {
        const Position start = position();
        auto token = number_token();
        if (!token) return std::unexpected(std::move(token.error()));
        // Goes by the spelling: "5.0" and "5e0" are an invalid type even though their value is
        // whole.
        if (!is_integer_token(*token)) {
            return std::unexpected(invalid_type(number_of(*token, start), expected));
        }
        std::uint64_t value = 0;
        const auto result = std::from_chars(token->data(), token->data() + token->size(), value);
        // For an unsigned type std::from_chars takes no minus sign, so "-1" and also "-0" fail
        // here, as does 18446744073709551616, which is one more than 64 bits hold. With a max of
        // 255, 256 parses and is stopped by the last test.
        if (result.ec != std::errc() || result.ptr != token->data() + token->size() ||
            value > max) {
            return std::unexpected(invalid_value(number_of(*token, start), expected));
        }
        return value;
    }
    return wrong_kind(expected, true);
}

std::expected<Uuid, Error> Reader::read_uuid() {
    if (pos_ < text_.size() && text_[pos_] == '"') {
        // Saved before string_token moves on, so a string that is no UUID is reported at its
        // opening quotation mark.
        const Position start = position();
        auto text = string_token(string_buffer_);
        if (!text) return std::unexpected(std::move(text.error()));
        auto uuid = Uuid::parse(*text);
        if (!uuid) return std::unexpected(invalid_value(string_of(*text, start), "a UUID"));
        return *uuid;
    }
    return wrong_kind("a UUID string", true);
}

std::expected<UtcTime, Error> Reader::read_time() {
    if (pos_ < text_.size() && text_[pos_] == '"') {
        const Position start = position();
        auto text = string_token(string_buffer_);
        if (!text) return std::unexpected(std::move(text.error()));
        auto time = parse_rfc3339(*text);
        // The time parser supplies only a message; the position of the string is added here.
        if (!time) return std::unexpected(Error(std::move(time.error()), start));
        return *time;
    }
    return wrong_kind("an RFC 3339 date and time string", true);
}

std::expected<std::size_t, Error> Reader::read_word(std::span<const std::string_view> words) {
    if (pos_ < text_.size() && text_[pos_] == '"') {
        const Position start = position();
        auto text = string_token(string_buffer_);
        if (!text) return std::unexpected(std::move(text.error()));
        // The comparison is exact, case included, and the index is that of the first match, so the
        // order of `words` must agree with the numbering the caller gives its values.
        const auto found = std::find(words.begin(), words.end(), *text);
        if (found == words.end()) {
            return std::unexpected(unknown_variant(*text, words, string_of(*text, start)));
        }
        return static_cast<std::size_t>(found - words.begin());
    }
    return wrong_kind({}, false);
}

// Shares the lookup with read_word and differs in the error for a value that is not a string: an
// invalid type here, a plain "expected value" there.
std::expected<std::size_t, Error> Reader::read_variant(std::span<const std::string_view> words) {
    if (pos_ < text_.size() && text_[pos_] == '"') return read_word(words);
    return wrong_kind("variant identifier", true);
}

}  // namespace omek_base::json
