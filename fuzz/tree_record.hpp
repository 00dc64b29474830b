#pragma once

#include "omek_base/json.hpp"
#include "omek_base/time.hpp"
#include "omek_base/uuid.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Record readers over a whole tree read with json::parse: the way the stored files were
// read before json::Reader read them in one pass. The fuzz target's reference readers are
// built from these pieces, and must give the same records and errors as the one-pass ones.
namespace omek_base::json {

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


}  // namespace omek_base::json
