#pragma once

#include "omek_base/json.hpp"
#include "omek_base/time.hpp"
#include "omek_base/uuid.hpp"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The one-pass reader of the stored files and the pieces from which their record readers
// are built: objects of known fields, internally tagged variant records and arrays.
namespace omek_base::json {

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

    // The typed values of the record readers; a value of another kind is an invalid type
    // naming `expected`.
    std::expected<bool, Error> read_bool(std::string_view expected = "a boolean");
    // Any number, with or without fraction or exponent, whose magnitude a 64-bit float can
    // hold; a larger one fails with "number out of range".
    std::expected<double, Error> read_double(std::string_view expected = "f64");
    std::expected<std::string, Error> read_string(std::string_view expected = "a string");
    // An integer token from 0 to `max`. A float token is an invalid type; a negative
    // integer or one above `max` an invalid value.
    std::expected<std::uint64_t, Error> read_unsigned(std::uint64_t max,
                                                      std::string_view expected);
    // A UUID in any text form that Uuid::parse reads; a string that is not one is an
    // invalid value ("expected a UUID"), anything else an invalid type ("expected a UUID
    // string").
    std::expected<Uuid, Error> read_uuid();
    // RFC 3339 text with any offset, converted to UTC; a string that is not such a time
    // fails with the time parser's text, anything else is an invalid type.
    std::expected<UtcTime, Error> read_time();
    // A word of `words` (an enum without payload), as its index; a string outside the list
    // is an unknown variant, any value but a string fails with "expected value".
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

// Reads the array that follows, appending to `items` what `read_item()` gives for each
// element (an expected of the item, read from the reader that stands at the element).
// Anything but an array is an invalid type, expected "a sequence". The first failure ends
// reading.
template <typename T, typename ReadItem>
std::expected<void, Error> read_array(Reader& reader, std::vector<T>& items, ReadItem&& read_item) {
    auto more = reader.begin_array("a sequence");
    while (more && *more) {
        auto item = read_item();
        if (!item) return std::unexpected(std::move(item.error()));
        items.push_back(std::move(*item));
        more = reader.next_element();
    }
    if (!more) return std::unexpected(std::move(more.error()));
    return {};
}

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

