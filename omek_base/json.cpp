/*
 * Turns a tree of JSON values into indented text and text back into a tree, and words the errors
 * that readers report. Parsing is delegated to Reader; writing walks the tree and makes the same
 * Writer calls that a caller without a tree can make directly. Writer appends to one oversized
 * buffer and derives commas, line breaks and indentation from its nesting level, a flag for a
 * still empty container and a flag for a key awaiting its value. A malformed string only raises a
 * flag, so callers learn of it from finish(), which also resets the writer.
 */
#include "omek_base/json.hpp"

#include "omek_base/json_bytes.hpp"
#include "omek_base/json_reader.hpp"
#include "omek_base/text.hpp"
#include "omek_base/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

namespace omek_base::json {
namespace {

// Writes `value` and what it holds through `writer`.
void write_value(Writer& writer, const Value& value) {
    // Recurses once per nesting level, so stack use follows the depth of the document.
    if (value.is_null()) {
        writer.null();
    } else if (const bool* b = value.if_bool()) {
        writer.boolean(*b);
    } else if (const Number* n = value.if_number()) {
        // The stored token goes out unchanged: "1.50" stays "1.50", and a long integer loses no
        // digits to a double.
        writer.number_token(n->token());
    } else if (const std::string* text = value.if_string()) {
        writer.string(*text);
    } else if (const Value::Array* items = value.if_array()) {
        writer.begin_array();
        for (const Value& item : *items) write_value(writer, item);
        writer.end_array();
    } else if (const Value::Object* members = value.if_object()) {
        writer.begin_object();
        for (const Member& member : *members) {
            writer.key(member.key);
            write_value(writer, member.value);
        }
        writer.end_object();
    }
}

std::string backticked(std::string_view text) {
    std::string out = "`";
    out += text;
    out += '`';
    return out;
}

}  // namespace

std::string Error::message() const {
    if (position_.line == 0) return description_;
    std::string out = description_;
    out += " at line ";
    out += std::to_string(position_.line);
    out += " column ";
    out += std::to_string(position_.column);
    return out;
}

// A token such as "1e2" counts as a float although its value is whole.
bool Number::is_integer() const {
    return token_.find_first_of(".eE") == std::string::npos;
}

std::optional<std::uint64_t> Number::to_uint64() const {
    if (!is_integer()) return std::nullopt;
    std::uint64_t value = 0;
    const auto result = std::from_chars(token_.data(), token_.data() + token_.size(), value);
    // The end pointer must reach the end of the token, so a partial match is refused. "-1" fails
    // here because an unsigned from_chars takes no minus sign, and "18446744073709551616" fails as
    // out of range.
    if (result.ec != std::errc() || result.ptr != token_.data() + token_.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> Number::to_int64() const {
    if (!is_integer()) return std::nullopt;
    std::int64_t value = 0;
    const auto result = std::from_chars(token_.data(), token_.data() + token_.size(), value);
    if (result.ec != std::errc() || result.ptr != token_.data() + token_.size()) {
        return std::nullopt;
    }
    return value;
}

Value::Value(std::variant<std::monostate, bool, Number, std::string, Array, Object> data,
             Position position)
    : data_(std::move(data)), position_(position) {}

Value Value::boolean(bool value) {
    return Value(value, {});
}

Value Value::number(double value) {
    auto text = json_number_text(value);
    if (!text) return Value();
    return Value(Number(std::move(*text), value), {});
}

Value Value::integer(std::uint64_t value) {
    // Above 2^53 the double may be rounded, while the token keeps the exact digits that are
    // written and read back.
    return Value(Number(std::to_string(value), static_cast<double>(value)), {});
}

Value Value::integer(std::int64_t value) {
    return Value(Number(std::to_string(value), static_cast<double>(value)), {});
}

Value Value::string(std::string text) {
    return Value(std::move(text), {});
}
Value Value::array() {
    return Value(Array{}, {});
}
Value Value::object() {
    return Value(Object{}, {});
}

Kind Value::kind() const {
    // The indices follow the order of the alternatives in data_; reordering the variant requires
    // the same change here.
    switch (data_.index()) {
        case 0: return Kind::Null;
        case 1: return Kind::Bool;
        case 2: return Kind::Number;
        case 3: return Kind::String;
        case 4: return Kind::Array;
        default: return Kind::Object;
    }
}

Value& Value::push(Value item) {
    if (Array* items = std::get_if<Array>(&data_)) items->push_back(std::move(item));
    return *this;
}

Value& Value::add(std::string key, Value value) {
    if (Object* members = std::get_if<Object>(&data_)) {
        // Repeated keys are appended without a check, and the key gets no position because it
        // comes from no text.
        members->push_back(Member{std::move(key), {}, std::move(value)});
    }
    return *this;
}

std::expected<Value, Error> parse(std::string_view text) {
    Reader reader(text);
    reader.begin_document();
    auto value = reader.read_value();
    if (!value) return value;
    // A complete value is not enough: this step makes "1 2" fail instead of returning 1.
    if (auto end = reader.end_document(); !end) return std::unexpected(std::move(end.error()));
    return value;
}

std::expected<std::string, Error> write(const Value& document) {
    Writer writer;
    write_value(writer, document);
    return writer.finish();
}

Writer::Writer(std::size_t expected_size) {
    // Resizing rather than reserving makes the bytes writable through data(); size_ stays 0, so
    // none of them count as text yet.
    out_.resize(expected_size);
}

void Writer::grow(std::size_t count) {
    // Doubling keeps the number of reallocations low, and the second term covers a large piece or
    // an empty buffer: the first single byte gives max(0, 0 + 1 + 64) = 65. Growing may move the
    // buffer, so pointers from earlier room() calls become invalid.
    out_.resize(std::max(2 * out_.size(), size_ + count + 64));
}

void Writer::put(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
}

void Writer::indent() {
    const std::size_t blanks = 2 * level_;
    std::memset(room(blanks), ' ', blanks);
}

void Writer::entry() {
    // The first entry needs only the line feed after the bracket; later ones also need the comma
    // that ends the previous entry.
    if (empty_) {
        put('\n');
        empty_ = false;
    } else {
        std::memcpy(room(2), ",\n", 2);
    }
    indent();
}

void Writer::open(char bracket) {
    // Must come before the level and the flag change, since it places the bracket according to the
    // state of the enclosing container.
    value();
    put(bracket);
    ++level_;
    empty_ = true;
}

void Writer::close(char bracket) {
    // Lowered first so that the closing bracket lines up with the line that opened the container.
    --level_;
    if (!empty_) {
        put('\n');
        indent();
    }
    put(bracket);
    // One flag serves all levels: the container just closed is itself an entry of its parent, so
    // the parent cannot be empty.
    empty_ = false;
}

void Writer::begin_object() {
    open('{');
}

void Writer::end_object() {
    close('}');
}

void Writer::begin_array() {
    open('[');
}

void Writer::end_array() {
    close(']');
}

Writer& Writer::key(std::string_view key) {
    entry();
    quoted(key);
    std::memcpy(room(2), ": ", 2);
    // Keeps the next value() from starting a new line, so the value lands right behind the colon.
    after_key_ = true;
    return *this;
}

void Writer::null() {
    value();
    std::memcpy(room(4), "null", 4);
}

void Writer::boolean(bool flag) {
    value();
    if (flag) {
        std::memcpy(room(4), "true", 4);
    } else {
        std::memcpy(room(5), "false", 5);
    }
}

void Writer::number(double number) {
    value();
    // Clearing keeps the capacity, so repeated numbers can reuse the same memory.
    scratch_.clear();
    if (append_json_number_text(scratch_, number)) {
        put(scratch_);
    } else {
        std::memcpy(room(4), "null", 4);
    }
}

void Writer::integer(std::uint64_t number) {
    value();
    // The largest 64-bit value, 18446744073709551615, has exactly 20 digits, and to_chars adds no
    // terminator.
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void Writer::number_token(std::string_view token) {
    value();
    put(token);
}

void Writer::string(std::string_view text) {
    value();
    quoted(text);
}

void Writer::time(UtcTime at) {
    value();
    scratch_.clear();
    append_rfc3339(scratch_, at);
    // The text is plain ASCII and needs no escape.
    put('"');
    put(scratch_);
    put('"');
}

// Writes through a raw pointer into room claimed in advance, at least one byte per remaining input
// byte plus the closing quote. size_ therefore runs ahead of the real text until the last line
// corrects it.
void Writer::quoted(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    // The quotes and a text without escapes take this much; an escape asks for more.
    char* out = room(text.size() + 2);
    *out++ = '"';
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Plain ASCII is copied eight characters at a time.
        if (i + 8 <= size) {
            // A block with a special byte falls through to the code below, which handles one
            // character before the block test is tried again.
            if (!bytes::has_special_string_byte(bytes::load8(data + i))) {
                std::memcpy(out, data + i, 8);
                out += 8;
                i += 8;
                continue;
            }
        }
        const char c = data[i];
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            const std::size_t length = utf8_sequence_length(text, i);
            if (length == 0) {
                // size_ still covers the claimed room, so later calls stay within the buffer;
                // finish() discards the text.
                failed_ = true;
                return;
            }
            std::memcpy(out, data + i, length);
            out += length;
            i += length;
            continue;
        }
        ++i;
        // DEL (0x7F) passes here unescaped, as JSON requires escapes only below 0x20.
        if (byte >= 0x20 && c != '"' && c != '\\') {
            *out++ = c;
            continue;
        }
        // An escape takes the place of one character: room for the rest of it.
        const std::size_t escape_length = byte < 0x20 && c != '\b' && c != '\t' && c != '\n' &&
                                                  c != '\f' && c != '\r'
                                              ? 6
                                              : 2;
        // Rewinds size_ to what is really written, then claims the escape, the unread input and
        // the closing quote. For a, line feed, b: 5 bytes are claimed at first; at the escape 2
        // are written and 2 + 1 + 1 are claimed, 6 in total. The pointer is recomputed because
        // room() may have moved the buffer.
        const std::size_t written = static_cast<std::size_t>(out - out_.data());
        size_ = written;
        room(escape_length + (size - i) + 1);
        out = out_.data() + written;
        *out++ = '\\';
        switch (c) {
            case '"': *out++ = '"'; break;
            case '\\': *out++ = '\\'; break;
            case '\b': *out++ = 'b'; break;
            case '\t': *out++ = 't'; break;
            case '\n': *out++ = 'n'; break;
            case '\f': *out++ = 'f'; break;
            case '\r': *out++ = 'r'; break;
            default:
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = hex[byte >> 4];
                *out++ = hex[byte & 0xF];
        }
    }
    *out++ = '"';
    size_ = static_cast<std::size_t>(out - out_.data());
}

std::expected<std::string, Error> Writer::finish() {
    // Cuts off the unused room, which would otherwise end up in the result as stray bytes.
    out_.resize(size_);
    std::string text = std::move(out_);
    out_.clear();
    size_ = 0;
    level_ = 0;
    empty_ = false;
    after_key_ = false;
    if (failed_) {
        // Cleared so that one bad document does not fail the next one written with this writer.
        failed_ = false;
        return std::unexpected(Error("string is not valid UTF-8"));
    }
    return text;
}

std::string describe(const Value& value) {
    switch (value.kind()) {
        case Kind::Null: return "null";
        case Kind::Bool: return std::string("boolean ") + (*value.if_bool() ? "`true`" : "`false`");
        case Kind::Number: {
            const Number& number = *value.if_number();
            // The wording follows the token, not the value: "2.0" is reported as a floating point
            // number.
            return (number.is_integer() ? "integer " : "floating point ") +
                   backticked(number.token());
        }
        case Kind::String: {
            // The string is shown as the writer would write it, so that a control
            // character in it cannot break the error line.
            auto text = write(Value::string(*value.if_string()));
            return "string " + (text ? *text : std::string("(not UTF-8)"));
        }
        case Kind::Array: return "sequence";
        case Kind::Object: return "map";
    }
    return {};
}

Error invalid_type(const Value& value, std::string_view expected) {
    return Error("invalid type: " + describe(value) + ", expected " + std::string(expected),
                 value.position());
}

Error invalid_value(const Value& value, std::string_view expected) {
    return Error("invalid value: " + describe(value) + ", expected " + std::string(expected),
                 value.position());
}

Error unknown_variant(std::string_view word, std::span<const std::string_view> variants,
                      const Value& value) {
    // The word is passed separately and `value` supplies only the position.
    std::string text = "unknown variant " + backticked(word) + ", expected one of ";
    for (std::size_t i = 0; i < variants.size(); ++i) {
        if (i > 0) text += ", ";
        text += backticked(variants[i]);
    }
    return Error(std::move(text), value.position());
}

Error missing_field_at(std::string_view key, Position object) {
    // An absent key has no place in the text, so the error points at the object that lacks it.
    return Error("missing field " + backticked(key), object);
}

Error duplicate_field_at(std::string_view key, Position key_position) {
    return Error("duplicate field " + backticked(key), key_position);
}


}  // namespace omek_base::json
