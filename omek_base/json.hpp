#pragma once

#include "omek_base/time.hpp"
#include "omek_base/uuid.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <bitset>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// JSON text of the stored files: a strict reader that keeps what a record reader needs to
// refuse a document (positions, repeated keys, the exact number token), a writer of the one
// pretty-printed form every stored file has, and the small pieces from which the record
// readers are built, so that every record names its failures the same way.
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

// ---------------------------------------------------------------------------------------
// Pieces of record readers. `expected` names what the record wanted ("struct Program",
// "a boolean", "f64", "variant identifier"); every error carries the position of the value
// it is about.

// "null", "boolean `true`", "integer `5`", "floating point `2.5`", "string \"x\"",
// "sequence", "map": the value found, as the errors below name it.
std::string describe(const Value& value);

// "invalid type: <describe(value)>, expected <expected>"
Error invalid_type(const Value& value, std::string_view expected);
// "invalid value: <describe(value)>, expected <expected>"
Error invalid_value(const Value& value, std::string_view expected);
// "missing field `<key>`", at the position of the object that lacks it.
Error missing_field(std::string_view key, const Value& object);
// "duplicate field `<key>`", at the position of the repeated key.
Error duplicate_field(const Member& member);
// "unknown variant `<word>`, expected one of `a`, `b`, ...", at the position of `value`.
Error unknown_variant(std::string_view word, std::span<const std::string_view> variants,
                      const Value& value);

// Typed values; anything else is an invalid type naming `expected`.
std::expected<bool, Error> read_bool(const Value& value, std::string_view expected = "a boolean");
// Any number, with or without fraction or exponent, whose magnitude a 64-bit float can
// hold; a larger one fails with "number out of range".
std::expected<double, Error> read_double(const Value& value, std::string_view expected = "f64");
std::expected<std::string, Error> read_string(const Value& value,
                                              std::string_view expected = "a string");
// An integer token from 0 to `max`. A float token is an invalid type; a negative integer or
// one above `max` an invalid value.
std::expected<std::uint64_t, Error> read_unsigned(const Value& value, std::uint64_t max,
                                                  std::string_view expected);

// A UUID in any text form that Uuid::parse reads; a string that is not one is an invalid
// value ("expected a UUID"), anything else an invalid type ("expected a UUID string").
std::expected<Uuid, Error> read_uuid(const Value& value);

// RFC 3339 text with any offset, converted to UTC; a string that is not such a time fails
// with the time parser's text, anything else is an invalid type.
std::expected<UtcTime, Error> read_time(const Value& value);

// A word of a fixed list given as a string (an enum without payload); returns its index.
// A string outside the list is an unknown variant; any other value fails with
// "expected value".
std::expected<std::size_t, Error> read_word(const Value& value,
                                            std::span<const std::string_view> words);

// One field of a record: its key and how its value is read. `required` fields that do not
// appear fail with missing field; the others keep whatever the record held before.
struct Field {
    std::string_view key;
    bool required;
    std::function<std::expected<void, Error>(const Value&)> read;
};

// A field reader that stores what `read` (a callable taking the value and returning an
// expected) gives into `target`.
template <typename T, typename Read>
std::function<std::expected<void, Error>(const Value&)> store_into(T& target, Read read) {
    return [&target, read](const Value& value) -> std::expected<void, Error> {
        auto result = read(value);
        if (!result) return std::unexpected(std::move(result.error()));
        target = static_cast<T>(std::move(*result));
        return {};
    };
}

// The same for an optional field, where null counts as absent.
template <typename T, typename Read>
std::function<std::expected<void, Error>(const Value&)> store_into(std::optional<T>& target,
                                                                   Read read) {
    return [&target, read](const Value& value) -> std::expected<void, Error> {
        if (value.is_null()) {
            target.reset();
            return {};
        }
        auto result = read(value);
        if (!result) return std::unexpected(std::move(result.error()));
        target = static_cast<T>(std::move(*result));
        return {};
    };
}

// Reads `value` as a record with these fields: it must be an object (else invalid type
// naming `expected`); its members are taken in document order, a member whose key is a
// field goes to that field's reader, a field's key given a second time fails with
// duplicate field (also when its first value was null), every other key is skipped
// however often it stands. Then the first required field that did not appear, in the
// order of `fields`, fails.
std::expected<void, Error> read_record(const Value& value, std::string_view expected,
                                       std::span<const Field> fields);
std::expected<void, Error> read_record(const Value& value, std::string_view expected,
                                       std::initializer_list<Field> fields);

// The tag of an internally tagged variant record: `value` must be an object (else invalid
// type naming `expected`) holding `tag_key` exactly once (else missing or duplicate field)
// with a string (else invalid type, expected variant identifier) from `variants` (else
// unknown variant, reported as soon as the tag is met). Returns the variant's index; the
// payload is then read from the same object with read_record, where the tag key is skipped
// like any key the payload does not know.
std::expected<std::size_t, Error> read_tag(const Value& value, std::string_view expected,
                                           std::string_view tag_key,
                                           std::span<const std::string_view> variants);

// ---------------------------------------------------------------------------------------
// A reader that walks the text once, for record readers that fill their record while they
// read instead of building a tree first. It keeps the syntax, the positions and the error
// texts of `parse`, and so names the first failure in document order. Strings that need
// no unescaping are not copied until a record takes them.
//
// The reader always stands before a value (blanks skipped) or after one. A value of the
// wrong kind is reported by the typed readers below: a scalar is read first (so that its
// own syntax errors come first and the error can show it), an array or object is reported
// at its first character and left unread.
class Reader {
public:
    explicit Reader(std::string_view text);

    // Where the reader stands in the text; rewinding to it reads the same values again.
    struct Mark {
        std::size_t pos = 0;
        std::size_t line = 1;
        std::size_t line_start = 0;
    };
    Mark mark() const { return {pos_, line_, line_start_}; }
    void rewind(const Mark& mark);

    // The position of the next character: the first character of the value that follows.
    Position position() const { return {line_, pos_ - line_start_ + 1}; }

    // Skips the blanks before the document's value.
    void begin_document() { skip_blanks(); }
    // After the document's value only blanks may follow ("trailing characters").
    std::expected<void, Error> end_document();

    // Objects: begin_object consumes "{" and tells whether a member follows; key reads the
    // member's key and its ":"; after the member's value, next_member consumes "," (true)
    // or "}" (false). Anything but an object is an invalid type naming `expected`.
    struct Key {
        // Points into the text, or into the reader for a key with escapes (valid until the
        // next key is read).
        std::string_view text;
        Position position;
    };
    std::expected<bool, Error> begin_object(std::string_view expected);
    std::expected<Key, Error> key();
    std::expected<bool, Error> next_member();

    // Arrays, in the same way: begin_array consumes "[", next_element "," or "]".
    std::expected<bool, Error> begin_array(std::string_view expected);
    std::expected<bool, Error> next_element();

    // Reads the value that follows and forgets it; its syntax and nesting are checked.
    std::expected<void, Error> skip_value();
    // True when the value that follows starts like null (skip_value then checks it).
    bool next_is_null() const { return pos_ < text_.size() && text_[pos_] == 'n'; }

    // The typed values of the record readers, with the texts of the functions of the same
    // name on a Value above.
    std::expected<bool, Error> read_bool(std::string_view expected = "a boolean");
    std::expected<double, Error> read_double(std::string_view expected = "f64");
    std::expected<std::string, Error> read_string(std::string_view expected = "a string");
    std::expected<std::uint64_t, Error> read_unsigned(std::uint64_t max,
                                                      std::string_view expected);
    std::expected<Uuid, Error> read_uuid();
    std::expected<UtcTime, Error> read_time();
    // A word of `words`; any value but a string fails with "expected value".
    std::expected<std::size_t, Error> read_word(std::span<const std::string_view> words);
    // A word of `words`; any value but a string is an invalid type, expected "variant
    // identifier".
    std::expected<std::size_t, Error> read_variant(std::span<const std::string_view> words);

    // The value that follows as a tree, as `parse` gives it.
    std::expected<Value, Error> read_value();

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t line_start_ = 0;
    std::size_t depth_ = 0;
    std::string key_buffer_;
    std::string string_buffer_;

    void skip_blanks();
    std::unexpected<Error> fail(std::string description) const;
    // Consumes the "[" or "{" at the reader, one level deeper.
    std::expected<void, Error> enter();
    // A string token: its content without copying when it holds no escape, else decoded
    // into `buffer`.
    std::expected<std::string_view, Error> string_token(std::string& buffer);
    std::expected<std::string_view, Error> number_token();
    std::expected<void, Error> literal(std::string_view word);
    std::expected<Value, Error> scalar();
    // The failure for a value that is not of the kind a reader wants: an invalid type
    // naming `expected`, or "expected value" when `as_invalid_type` is false.
    std::unexpected<Error> wrong_kind(std::string_view expected, bool as_invalid_type);
};

// One known key of a record read with read_object or read_tagged_object.
struct FieldKey {
    std::string_view key;
    bool required;
};

// The most fields one record read with read_object or read_tagged_object may have.
inline constexpr std::size_t max_fields = 16;

// Reads the object that follows as a record with `fields`: a key of `fields` goes to
// `read_field(index)`, which reads its value from `reader`; a field's key given a second
// time fails with duplicate field (also when its first value was null); every other key
// is skipped with its value however often it stands. After the object, the first required
// field that did not appear, in the order of `fields`, fails with missing field. Anything
// but an object is an invalid type naming `expected`. The first failure ends reading.
template <typename ReadField>
std::expected<void, Error> read_object(Reader& reader, std::string_view expected,
                                       std::span<const FieldKey> fields, ReadField&& read_field);

// Reads the object that follows as an internally tagged variant record. The tag `tag_key`
// may stand anywhere but exactly once (else missing or duplicate field), with a string
// (else invalid type, expected variant identifier) from `variants` (else unknown variant,
// reported as soon as the tag is met). Every other member is held until the object is
// closed and then read as a field of `fields_of(variant)` through `read_field(variant,
// index)`, with the rules of read_object: so a failure of the object's text, or of its
// tag, comes before a failure of a field's value. Members that stand before the tag are
// read again once it is known. Returns the variant's index.
template <typename FieldsOf, typename ReadField>
std::expected<std::size_t, Error> read_tagged_object(Reader& reader, std::string_view expected,
                                                     std::string_view tag_key,
                                                     std::span<const std::string_view> variants,
                                                     FieldsOf&& fields_of, ReadField&& read_field);

// Stores what a typed reader gave into `target`, or passes its failure on.
template <typename T, typename V>
std::expected<void, Error> assign(T& target, std::expected<V, Error>&& result) {
    if (!result) return std::unexpected(std::move(result.error()));
    target = static_cast<T>(std::move(*result));
    return {};
}

// The same for an optional value, where null counts as absent: `read` reads the value
// from `reader` when it is not null.
template <typename T, typename Read>
std::expected<void, Error> assign_optional(Reader& reader, std::optional<T>& target, Read&& read) {
    if (reader.next_is_null()) {
        target.reset();
        return reader.skip_value();
    }
    return assign(target, read());
}

// "missing field `<key>`" at `object`; "duplicate field `<key>`" at the key.
Error missing_field_at(std::string_view key, Position object);
Error duplicate_field_at(std::string_view key, Position key_position);

// ---------------------------------------------------------------------------------------

template <typename ReadField>
std::expected<void, Error> read_object(Reader& reader, std::string_view expected,
                                       std::span<const FieldKey> fields, ReadField&& read_field) {
    const Position start = reader.position();
    auto more = reader.begin_object(expected);
    if (!more) return std::unexpected(std::move(more.error()));
    std::bitset<max_fields> seen;
    while (*more) {
        auto key = reader.key();
        if (!key) return std::unexpected(std::move(key.error()));
        std::size_t index = 0;
        while (index < fields.size() && fields[index].key != key->text) ++index;
        if (index == fields.size()) {
            if (auto skipped = reader.skip_value(); !skipped) return skipped;
        } else {
            if (seen[index]) return std::unexpected(duplicate_field_at(key->text, key->position));
            seen[index] = true;
            if (auto done = read_field(index); !done) return done;
        }
        more = reader.next_member();
        if (!more) return std::unexpected(std::move(more.error()));
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].required && !seen[i]) {
            return std::unexpected(missing_field_at(fields[i].key, start));
        }
    }
    return {};
}

template <typename FieldsOf, typename ReadField>
std::expected<std::size_t, Error> read_tagged_object(Reader& reader, std::string_view expected,
                                                     std::string_view tag_key,
                                                     std::span<const std::string_view> variants,
                                                     FieldsOf&& fields_of, ReadField&& read_field) {
    const Position start = reader.position();
    auto more = reader.begin_object(expected);
    if (!more) return std::unexpected(std::move(more.error()));

    std::optional<std::size_t> variant;
    std::span<const FieldKey> fields;
    std::bitset<max_fields> seen;
    // The first failure of a field's value; it is reported once the object has closed.
    std::optional<Error> field_failure;
    // Members met before the tag: their keys and where their values start.
    struct Held {
        std::string key;
        Position key_position;
        Reader::Mark value;
    };
    std::vector<Held> held;

    // Reads one member's value as a field of the known variant, the reader standing at
    // the value; afterwards the reader stands after the value.
    const auto take = [&](std::string_view key,
                          Position key_position) -> std::expected<void, Error> {
        std::size_t index = 0;
        while (index < fields.size() && fields[index].key != key) ++index;
        if (field_failure || index == fields.size()) return reader.skip_value();
        if (seen[index]) {
            field_failure = duplicate_field_at(key, key_position);
            return reader.skip_value();
        }
        seen[index] = true;
        const Reader::Mark value = reader.mark();
        auto done = read_field(*variant, index);
        if (done) return {};
        field_failure = std::move(done.error());
        // The value may have been left half-read, and a failure of its own text comes
        // first: read it again as text only.
        reader.rewind(value);
        auto skipped = reader.skip_value();
        if (!skipped) field_failure.reset();
        return skipped;
    };

    while (*more) {
        auto key = reader.key();
        if (!key) return std::unexpected(std::move(key.error()));
        if (key->text == tag_key) {
            if (variant) return std::unexpected(duplicate_field_at(key->text, key->position));
            auto found = reader.read_variant(variants);
            if (!found) return std::unexpected(std::move(found.error()));
            variant = *found;
            fields = fields_of(*variant);
            const Reader::Mark after_tag = reader.mark();
            for (const Held& member : held) {
                reader.rewind(member.value);
                if (auto done = take(member.key, member.key_position); !done) {
                    return std::unexpected(std::move(done.error()));
                }
            }
            reader.rewind(after_tag);
        } else if (variant) {
            if (auto done = take(key->text, key->position); !done) {
                return std::unexpected(std::move(done.error()));
            }
        } else {
            held.push_back(Held{std::string(key->text), key->position, reader.mark()});
            if (auto skipped = reader.skip_value(); !skipped) {
                return std::unexpected(std::move(skipped.error()));
            }
        }
        more = reader.next_member();
        if (!more) return std::unexpected(std::move(more.error()));
    }
    if (!variant) return std::unexpected(missing_field_at(tag_key, start));
    if (field_failure) return std::unexpected(std::move(*field_failure));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].required && !seen[i]) {
            return std::unexpected(missing_field_at(fields[i].key, start));
        }
    }
    return *variant;
}

}  // namespace omek_base::json
