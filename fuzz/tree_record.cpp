/*
 * Turns nodes of a parsed JSON tree into typed values and records. The value readers check the
 * kind of a node, then its content where that matters, and report failures at a position in the
 * text. read_record walks the members of an object and hands the known ones to the callbacks of
 * their fields, which may call read_record again for nested records. For variants, read_tag first
 * picks the kind from the same object. No state is kept between calls, and the first error ends
 * the reading.
 */
#include "fuzz/tree_record.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace omek_base::json {

namespace {

// "missing field `<key>`", at the position of the object that lacks it.
Error missing_field(std::string_view key, const Value& object) {
    return missing_field_at(key, object.position());
}

// "duplicate field `<key>`", at the position of the repeated key.
Error duplicate_field(const Member& member) {
    return duplicate_field_at(member.key, member.key_position);
}

}  // namespace

std::expected<bool, Error> read_bool(const Value& value, std::string_view expected) {
    if (const bool* b = value.if_bool()) return *b;
    return std::unexpected(invalid_type(value, expected));
}

std::expected<double, Error> read_double(const Value& value, std::string_view expected) {
    if (const Number* n = value.if_number()) {
        // A number like 1e400 is valid JSON but has no finite 64-bit value, so it is refused here.
        if (!std::isfinite(n->value())) {
            return std::unexpected(Error("number out of range", value.position()));
        }
        return n->value();
    }
    return std::unexpected(invalid_type(value, expected));
}

std::expected<std::string, Error> read_string(const Value& value, std::string_view expected) {
    if (const std::string* s = value.if_string()) return *s;
    return std::unexpected(invalid_type(value, expected));
}

std::expected<std::uint64_t, Error> read_unsigned(const Value& value, std::uint64_t max,
                                                  std::string_view expected) {
    const Number* n = value.if_number();
    // The form of the token counts, not its value: 3.0 is rejected as a type although it equals 3.
    if (n == nullptr || !n->is_integer()) return std::unexpected(invalid_type(value, expected));
    const auto unsigned_value = n->to_uint64();
    // An empty result means the integer does not fit 64 unsigned bits, as with -1. With a max of
    // 10, 11 fails in the same way.
    if (!unsigned_value || *unsigned_value > max) {
        return std::unexpected(invalid_value(value, expected));
    }
    return *unsigned_value;
}

std::expected<Uuid, Error> read_uuid(const Value& value) {
    const std::string* text = value.if_string();
    if (text == nullptr) return std::unexpected(invalid_type(value, "a UUID string"));
    auto uuid = Uuid::parse(*text);
    if (!uuid) return std::unexpected(invalid_value(value, "a UUID"));
    return *uuid;
}

std::expected<UtcTime, Error> read_time(const Value& value) {
    const std::string* text = value.if_string();
    if (text == nullptr) {
        return std::unexpected(invalid_type(value, "an RFC 3339 date and time string"));
    }
    auto time = parse_rfc3339(*text);
    // The time parser knows only the string, so the position in the document is added here.
    if (!time) return std::unexpected(Error(std::move(time.error()), value.position()));
    return *time;
}

std::expected<std::size_t, Error> read_word(const Value& value,
                                            std::span<const std::string_view> words) {
    const std::string* word = value.if_string();
    if (word == nullptr) return std::unexpected(Error("expected value", value.position()));
    // The comparison is exact, so "Running" does not match "running".
    const auto found = std::find(words.begin(), words.end(), *word);
    if (found == words.end()) return std::unexpected(unknown_variant(*word, words, value));
    return static_cast<std::size_t>(found - words.begin());
}

std::expected<void, Error> read_record(const Value& value, std::string_view expected,
                                       std::span<const Field> fields) {
    const Value::Object* members = value.if_object();
    if (members == nullptr) return std::unexpected(invalid_type(value, expected));
    // Runs parallel to fields: seen[i] tells whether the key of fields[i] has been met.
    std::vector<bool> seen(fields.size(), false);
    for (const Member& member : *members) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].key != member.key) continue;
            // Checked before the reader runs, so a repeated key cannot overwrite the value stored
            // first.
            if (seen[i]) return std::unexpected(duplicate_field(member));
            seen[i] = true;
            if (auto done = fields[i].read(member.value); !done) return done;
            // A member goes to the first field with its key, so the keys in fields have to be
            // distinct.
            break;
        }
    }
    // Missing fields are looked for only after all members were read, so a bad value wins: an
    // event with "at": 5 and no "step_index" fails on the 5.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].required && !seen[i]) {
            return std::unexpected(missing_field(fields[i].key, value));
        }
    }
    return {};
}

std::expected<void, Error> read_record(const Value& value, std::string_view expected,
                                       std::initializer_list<Field> fields) {
    // The explicit span selects the other overload; the braced list it points into lives until the
    // call ends.
    return read_record(value, expected, std::span<const Field>(fields.begin(), fields.size()));
}

std::expected<std::size_t, Error> read_tag(const Value& value, std::string_view expected,
                                           std::string_view tag_key,
                                           std::span<const std::string_view> variants) {
    const Value::Object* members = value.if_object();
    if (members == nullptr) return std::unexpected(invalid_type(value, expected));
    std::optional<std::size_t> found;
    // The loop goes on after the tag is found, since only the remaining members can show a
    // duplicate.
    for (const Member& member : *members) {
        if (member.key != tag_key) continue;
        if (found) return std::unexpected(duplicate_field(member));
        const std::string* word = member.value.if_string();
        if (word == nullptr) {
            return std::unexpected(invalid_type(member.value, "variant identifier"));
        }
        const auto it = std::find(variants.begin(), variants.end(), *word);
        if (it == variants.end()) {
            return std::unexpected(unknown_variant(*word, variants, member.value));
        }
        found = static_cast<std::size_t>(it - variants.begin());
    }
    if (!found) return std::unexpected(missing_field(tag_key, value));
    return *found;
}

}  // namespace omek_base::json
