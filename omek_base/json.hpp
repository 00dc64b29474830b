#pragma once

#include "omek_base/time.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// JSON text of the stored files: a value that keeps what is needed to refuse a document
// (positions, repeated keys, the exact number token), a writer of the one pretty-printed
// form every stored file has, and the errors from which every record reader names its
// failures the same way. The records themselves are read in one pass by json::Reader
// (json_reader.hpp).
namespace omek_base::json {

// Line and column in the text, both counted from 1; the column counts bytes of UTF-8.
// Line 0 means "no position" (a failure of the writer).
struct Position {
    std::size_t line = 0;
    std::size_t column = 0;

    friend bool operator==(const Position&, const Position&) = default;
};

// A failure to read or write JSON text.
class Error {
public:
    explicit Error(std::string description, Position position = {})
        : description_(std::move(description)), position_(position) {}

    // What went wrong, without the position ("missing field `id`").
    const std::string& description() const { return description_; }
    Position position() const { return position_; }

    // The description followed by " at line L column C" when the error has a position.
    std::string message() const;

    friend bool operator==(const Error&, const Error&) = default;

private:
    std::string description_;
    Position position_;
};

enum class Kind { Null, Bool, Number, String, Array, Object };

class Value;

// One key of an object with its value. Objects keep every member in document order,
// repeated keys included.
struct Member;

// A number as it stands in the text. The token is kept, so an integer can be told from a
// float and read without going through a double.
class Number {
public:
    // `token` must be a JSON number token and `value` its nearest 64-bit float.
    Number(std::string token, double value) : token_(std::move(token)), value_(value) {}

    // The token as written: "200", "-0.5", "1e+16".
    const std::string& token() const { return token_; }

    // The value as the nearest 64-bit float (magnitudes below the smallest subnormal give
    // zero of the token's sign). A magnitude above the largest finite float gives infinity
    // of the token's sign: such a number has no 64-bit value, and read_double refuses it.
    double value() const { return value_; }

    // True when the token has neither a fraction nor an exponent ("2", "-7"; not "2.0").
    bool is_integer() const;

    // The value of an integer token that fits the type; nullopt otherwise (also for
    // "2.0" or "1e2").
    std::optional<std::uint64_t> to_uint64() const;
    std::optional<std::int64_t> to_int64() const;

    friend bool operator==(const Number&, const Number&) = default;

private:
    std::string token_;
    double value_;
};

// One JSON value with the position of its first character. A default-constructed value is
// null. Values read by `parse` and values built for `write` are the same type.
class Value {
public:
    using Array = std::vector<Value>;
    using Object = std::vector<Member>;

    Value();

    static Value null();
    static Value boolean(bool value);
    // A finite value becomes a number in the stored form (200.0, 1e+16, -0.0); a value that
    // is not finite has no JSON form and becomes null.
    static Value number(double value);
    // Integers are written as their plain decimal digits.
    static Value integer(std::uint64_t value);
    static Value integer(std::int64_t value);
    static Value string(std::string text);
    static Value array();
    static Value object();

    Kind kind() const;
    Position position() const { return position_; }
    bool is_null() const { return kind() == Kind::Null; }

    // The payload of the value's kind; nullptr when the value has another kind.
    const bool* if_bool() const { return std::get_if<bool>(&data_); }
    const Number* if_number() const { return std::get_if<Number>(&data_); }
    const std::string* if_string() const { return std::get_if<std::string>(&data_); }
    const Array* if_array() const { return std::get_if<Array>(&data_); }
    const Object* if_object() const { return std::get_if<Object>(&data_); }

    // Building (only on an array or an object respectively; otherwise nothing happens).
    // Members are written in the order in which they are added.
    Value& push(Value item);
    Value& add(std::string key, Value value);

    // Used by the reader.
    Value(std::variant<std::monostate, bool, Number, std::string, Array, Object> data,
          Position position);

private:
    std::variant<std::monostate, bool, Number, std::string, Array, Object> data_;
    Position position_;
};

struct Member {
    std::string key;
    Position key_position;
    Value value;
};

// Defined here, where Member is complete.
inline Value::Value() = default;
inline Value Value::null() { return Value(); }

// Arrays and objects nested this deep fail to read (the outermost counts as level 1).
inline constexpr std::size_t depth_limit = 128;

// Reads `text` as exactly one JSON value (RFC 8259) surrounded only by blanks, tabs, line
// feeds and carriage returns; a byte order mark is refused like any other character.
// Strings must be well-formed UTF-8 and may not hold unescaped control characters; \u
// escapes must form whole code points (surrogate pairs). A number whose magnitude exceeds
// the largest 64-bit float is still a JSON value and is kept, so that a record can skip it
// under a key it does not know; only reading it as a float fails. Repeated keys are kept.
// The first failure is returned with its position.
std::expected<Value, Error> parse(std::string_view text);

// The text of `document`: two blanks of indentation per level, every member or element on
// its own line, "key": value, an empty array or object as [] or {}, strings in UTF-8 with
// only the quotation mark, the backslash and control characters below U+0020 escaped, no
// line feed at the end. Fails only on a string or key that is not valid UTF-8.
std::expected<std::string, Error> write(const Value& document);

// Writes the text of `write` straight from the calls that lay a document out, without a
// tree: the record writers of the stored files, which know their layout, and `write`
// itself. Each value is one call, an array or object a begin and an end call around its
// entries; in an object each value follows the key() of its member. The first string or
// key that is not valid UTF-8 makes finish() fail; the calls after it write nothing that
// is ever seen.
class Writer {
public:
    // Reserves room for `expected_size` bytes, so that a document of about that size is
    // built without growing its text.
    explicit Writer(std::size_t expected_size = 0);

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    // The key of the next member, escaped like a string; its value is written next
    // (writer.key("id").string(text)).
    Writer& key(std::string_view key);

    void null();
    void boolean(bool value);
    // In the stored form (200.0, 1e+16, -0.0); a value that is not finite is written null.
    void number(double value);
    // Plain decimal digits.
    void integer(std::uint64_t value);
    // A number token written as it stands ("2", "1.5e-7"); it must be a JSON number.
    void number_token(std::string_view token);
    void string(std::string_view text);
    // A time as the string of its RFC 3339 text in UTC (format_rfc3339).
    void time(UtcTime at);

    // The text, or the first failure; the writer is left empty.
    std::expected<std::string, Error> finish();

private:
    // The text so far is out_[0, size_); the rest of out_ is room reserved for what
    // follows, so that most pieces are copied without a check of their own.
    std::string out_;
    std::size_t size_ = 0;
    std::size_t level_ = 0;
    // The innermost open array or object has no entry yet.
    bool empty_ = false;
    // A key was written and its value is next.
    bool after_key_ = false;
    bool failed_ = false;
    // Where numbers and times are formatted before they are copied.
    std::string scratch_;

    // Starts the line of the next entry of the innermost array or object.
    void entry();
    // Before a value: in an array the value is an entry of its own.
    void value() {
        if (after_key_) {
            after_key_ = false;
        } else if (level_ > 0) {
            entry();
        }
    }
    void open(char bracket);
    void close(char bracket);
    void quoted(std::string_view text);
    // `count` bytes of room at the end of the text, which they then belong to.
    [[gnu::always_inline]] char* room(std::size_t count) {
        if (out_.size() - size_ < count) grow(count);
        char* at = out_.data() + size_;
        size_ += count;
        return at;
    }
    void grow(std::size_t count);
    void put(std::string_view text);
    void put(char c) { *room(1) = c; }
    void indent();
};

// ---------------------------------------------------------------------------------------
// Errors of record readers. `expected` names what the record wanted ("struct Program",
// "a boolean", "f64", "variant identifier"); every error carries the position of the value
// it is about.

// "null", "boolean `true`", "integer `5`", "floating point `2.5`", "string \"x\"",
// "sequence", "map": the value found, as the errors below name it.
std::string describe(const Value& value);

// "invalid type: <describe(value)>, expected <expected>"
Error invalid_type(const Value& value, std::string_view expected);
// "invalid value: <describe(value)>, expected <expected>"
Error invalid_value(const Value& value, std::string_view expected);
// "unknown variant `<word>`, expected one of `a`, `b`, ...", at the position of `value`.
Error unknown_variant(std::string_view word, std::span<const std::string_view> variants,
                      const Value& value);
// "missing field `<key>`" at `object`; "duplicate field `<key>`" at the key.
Error missing_field_at(std::string_view key, Position object);
Error duplicate_field_at(std::string_view key, Position key_position);

}  // namespace omek_base::json
