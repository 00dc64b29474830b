#include "omek_base/json.hpp"

#include "omek_base/text.hpp"
#include "omek_base/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace omek_base::json {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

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
            exponent = std::min(cap, exponent * 10 + (token[pos] - '0'));
        }
        if (negative) exponent = -exponent;
    }
    long long lead;
    if (int_part != "0") {
        lead = static_cast<long long>(int_part.size()) - 1;
    } else {
        const std::size_t first = frac_part.find_first_not_of('0');
        lead = first == std::string_view::npos ? 0 : -static_cast<long long>(first) - 1;
    }
    return lead + exponent;
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::expected<Value, Error> document() {
        skip_blanks();
        auto value = parse_value(0);
        if (!value) return value;
        skip_blanks();
        if (pos_ != text_.size()) return fail("trailing characters");
        return value;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t line_start_ = 0;

    Position here() const { return {line_, pos_ - line_start_ + 1}; }
    std::unexpected<Error> fail(std::string description) const {
        return std::unexpected(Error(std::move(description), here()));
    }
    std::unexpected<Error> fail_at(std::string description, Position where) const {
        return std::unexpected(Error(std::move(description), where));
    }
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }

    void skip_blanks() {
        while (!at_end()) {
            const char c = peek();
            if (c == '\n') {
                ++pos_;
                ++line_;
                line_start_ = pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else {
                break;
            }
        }
    }

    std::expected<Value, Error> parse_value(std::size_t depth) {
        if (at_end()) return fail("EOF while parsing a value");
        const Position start = here();
        switch (peek()) {
            case 'n': return literal("null", Value({}, start));
            case 't': return literal("true", Value(true, start));
            case 'f': return literal("false", Value(false, start));
            case '"': {
                auto text = parse_string();
                if (!text) return std::unexpected(std::move(text.error()));
                return Value(std::move(*text), start);
            }
            case '[':
            case '{':
                // The outermost array or object is level 1; the limit holds everywhere,
                // also inside values that no record reads.
                if (depth + 1 >= depth_limit) return fail("recursion limit exceeded");
                if (peek() == '[') return parse_array(depth + 1, start);
                return parse_object(depth + 1, start);
            default:
                if (peek() == '-' || is_digit(peek())) return parse_number(start);
                return fail("expected value");
        }
    }

    std::expected<Value, Error> literal(std::string_view word, Value value) {
        for (const char expected : word) {
            if (at_end()) return fail("EOF while parsing a value");
            if (peek() != expected) return fail("expected ident");
            ++pos_;
        }
        return value;
    }

    std::expected<Value, Error> parse_number(Position start) {
        const std::size_t begin = pos_;
        const auto digits = [&] {
            const std::size_t first = pos_;
            while (!at_end() && is_digit(peek())) ++pos_;
            return pos_ - first;
        };
        if (peek() == '-') ++pos_;
        if (at_end()) return fail("EOF while parsing a value");
        if (peek() == '0') {
            ++pos_;
            if (!at_end() && is_digit(peek())) return fail("invalid number");
        } else if (digits() == 0) {
            return fail("invalid number");
        }
        if (!at_end() && peek() == '.') {
            ++pos_;
            if (at_end()) return fail("EOF while parsing a value");
            if (digits() == 0) return fail("invalid number");
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            ++pos_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
            if (at_end()) return fail("EOF while parsing a value");
            if (digits() == 0) return fail("invalid number");
        }
        const std::string_view token = text_.substr(begin, pos_ - begin);
        double value = 0.0;
        const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
        if (result.ec == std::errc::result_out_of_range) {
            const double magnitude =
                leading_digit_exponent(token) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
            value = token.front() == '-' ? -magnitude : magnitude;
        } else if (result.ec != std::errc() || result.ptr != token.data() + token.size()) {
            return fail_at("invalid number", start);
        }
        return Value(Number(std::string(token), value), start);
    }

    // Four hex digits of a \u escape at the current position.
    std::expected<std::uint32_t, Error> hex4() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) return fail("EOF while parsing a string");
            const char c = peek();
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
    }

    // A string token starting at its opening quotation mark; returns its UTF-8 content.
    std::expected<std::string, Error> parse_string() {
        ++pos_;
        std::string out;
        while (true) {
            if (at_end()) return fail("EOF while parsing a string");
            const char c = peek();
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (byte < 0x20) {
                return fail("control character (\\u0000-\\u001F) found while parsing a string");
            }
            if (c == '\\') {
                ++pos_;
                if (at_end()) return fail("EOF while parsing a string");
                const char escape = peek();
                ++pos_;
                switch (escape) {
                    case '"': out.push_back('"'); break;
                    case '\\': out.push_back('\\'); break;
                    case '/': out.push_back('/'); break;
                    case 'b': out.push_back('\b'); break;
                    case 'f': out.push_back('\f'); break;
                    case 'n': out.push_back('\n'); break;
                    case 'r': out.push_back('\r'); break;
                    case 't': out.push_back('\t'); break;
                    case 'u': {
                        auto unit = hex4();
                        if (!unit) return std::unexpected(std::move(unit.error()));
                        std::uint32_t code_point = *unit;
                        if (code_point >= 0xDC00 && code_point <= 0xDFFF) {
                            return fail("lone trailing surrogate in hex escape");
                        }
                        if (code_point >= 0xD800 && code_point <= 0xDBFF) {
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
                        append_utf8(out, code_point);
                        break;
                    }
                    default: --pos_; return fail("invalid escape");
                }
                continue;
            }
            const std::size_t length = utf8_sequence_length(text_, pos_);
            if (length == 0) return fail("invalid UTF-8 in string");
            out.append(text_.substr(pos_, length));
            pos_ += length;
        }
    }

    std::expected<Value, Error> parse_array(std::size_t depth, Position start) {
        ++pos_;
        Value::Array items;
        skip_blanks();
        if (!at_end() && peek() == ']') {
            ++pos_;
            return Value(std::move(items), start);
        }
        while (true) {
            skip_blanks();
            if (!at_end() && peek() == ']') return fail("trailing comma");
            auto item = parse_value(depth);
            if (!item) return item;
            items.push_back(std::move(*item));
            skip_blanks();
            if (at_end()) return fail("EOF while parsing a list");
            if (peek() == ',') {
                ++pos_;
            } else if (peek() == ']') {
                ++pos_;
                return Value(std::move(items), start);
            } else {
                return fail("expected `,` or `]`");
            }
        }
    }

    std::expected<Value, Error> parse_object(std::size_t depth, Position start) {
        ++pos_;
        Value::Object members;
        skip_blanks();
        if (!at_end() && peek() == '}') {
            ++pos_;
            return Value(std::move(members), start);
        }
        while (true) {
            skip_blanks();
            if (at_end()) return fail("EOF while parsing an object");
            if (peek() == '}') return fail("trailing comma");
            if (peek() != '"') return fail("key must be a string");
            const Position key_position = here();
            auto key = parse_string();
            if (!key) return std::unexpected(std::move(key.error()));
            skip_blanks();
            if (at_end()) return fail("EOF while parsing an object");
            if (peek() != ':') return fail("expected `:`");
            ++pos_;
            skip_blanks();
            auto value = parse_value(depth);
            if (!value) return value;
            members.push_back(Member{std::move(*key), key_position, std::move(*value)});
            skip_blanks();
            if (at_end()) return fail("EOF while parsing an object");
            if (peek() == ',') {
                ++pos_;
            } else if (peek() == '}') {
                ++pos_;
                return Value(std::move(members), start);
            } else {
                return fail("expected `,` or `}`");
            }
        }
    }
};

class Writer {
public:
    std::expected<std::string, Error> document(const Value& value) {
        if (auto done = write_value(value, 0); !done) return std::unexpected(done.error());
        return std::move(out_);
    }

private:
    std::string out_;

    void indent(std::size_t level) { out_.append(2 * level, ' '); }

    std::expected<void, Error> write_string(const std::string& text) {
        if (!is_valid_utf8(text)) return std::unexpected(Error("string is not valid UTF-8"));
        static constexpr char hex[] = "0123456789abcdef";
        out_.push_back('"');
        for (const char c : text) {
            switch (c) {
                case '"': out_ += "\\\""; break;
                case '\\': out_ += "\\\\"; break;
                case '\b': out_ += "\\b"; break;
                case '\t': out_ += "\\t"; break;
                case '\n': out_ += "\\n"; break;
                case '\f': out_ += "\\f"; break;
                case '\r': out_ += "\\r"; break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20) {
                        out_ += "\\u00";
                        out_.push_back(hex[(c >> 4) & 0xF]);
                        out_.push_back(hex[c & 0xF]);
                    } else {
                        out_.push_back(c);
                    }
            }
        }
        out_.push_back('"');
        return {};
    }

    std::expected<void, Error> write_value(const Value& value, std::size_t level) {
        if (value.is_null()) {
            out_ += "null";
        } else if (const bool* b = value.if_bool()) {
            out_ += *b ? "true" : "false";
        } else if (const Number* n = value.if_number()) {
            out_ += n->token();
        } else if (const std::string* s = value.if_string()) {
            return write_string(*s);
        } else if (const Value::Array* items = value.if_array()) {
            if (items->empty()) {
                out_ += "[]";
                return {};
            }
            out_ += "[\n";
            for (std::size_t i = 0; i < items->size(); ++i) {
                indent(level + 1);
                if (auto done = write_value((*items)[i], level + 1); !done) return done;
                out_ += i + 1 < items->size() ? ",\n" : "\n";
            }
            indent(level);
            out_.push_back(']');
        } else if (const Value::Object* members = value.if_object()) {
            if (members->empty()) {
                out_ += "{}";
                return {};
            }
            out_ += "{\n";
            for (std::size_t i = 0; i < members->size(); ++i) {
                const Member& member = (*members)[i];
                indent(level + 1);
                if (auto done = write_string(member.key); !done) return done;
                out_ += ": ";
                if (auto done = write_value(member.value, level + 1); !done) return done;
                out_ += i + 1 < members->size() ? ",\n" : "\n";
            }
            indent(level);
            out_.push_back('}');
        }
        return {};
    }
};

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

bool Number::is_integer() const {
    return token_.find_first_of(".eE") == std::string::npos;
}

std::optional<std::uint64_t> Number::to_uint64() const {
    if (!is_integer()) return std::nullopt;
    std::uint64_t value = 0;
    const auto result = std::from_chars(token_.data(), token_.data() + token_.size(), value);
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
        members->push_back(Member{std::move(key), {}, std::move(value)});
    }
    return *this;
}

std::expected<Value, Error> parse(std::string_view text) {
    return Parser(text).document();
}

std::expected<std::string, Error> write(const Value& document) {
    return Writer().document(document);
}

std::string describe(const Value& value) {
    switch (value.kind()) {
        case Kind::Null: return "null";
        case Kind::Bool: return std::string("boolean ") + (*value.if_bool() ? "`true`" : "`false`");
        case Kind::Number: {
            const Number& number = *value.if_number();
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

Error missing_field(std::string_view key, const Value& object) {
    return Error("missing field " + backticked(key), object.position());
}

Error duplicate_field(const Member& member) {
    return Error("duplicate field " + backticked(member.key), member.key_position);
}

Error unknown_variant(std::string_view word, std::span<const std::string_view> variants,
                      const Value& value) {
    std::string text = "unknown variant " + backticked(word) + ", expected one of ";
    for (std::size_t i = 0; i < variants.size(); ++i) {
        if (i > 0) text += ", ";
        text += backticked(variants[i]);
    }
    return Error(std::move(text), value.position());
}

std::expected<bool, Error> read_bool(const Value& value, std::string_view expected) {
    if (const bool* b = value.if_bool()) return *b;
    return std::unexpected(invalid_type(value, expected));
}

std::expected<double, Error> read_double(const Value& value, std::string_view expected) {
    if (const Number* n = value.if_number()) {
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
    if (n == nullptr || !n->is_integer()) return std::unexpected(invalid_type(value, expected));
    const auto unsigned_value = n->to_uint64();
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
    if (!time) return std::unexpected(Error(std::move(time.error()), value.position()));
    return *time;
}

std::expected<std::size_t, Error> read_word(const Value& value,
                                            std::span<const std::string_view> words) {
    const std::string* word = value.if_string();
    if (word == nullptr) return std::unexpected(Error("expected value", value.position()));
    const auto found = std::find(words.begin(), words.end(), *word);
    if (found == words.end()) return std::unexpected(unknown_variant(*word, words, value));
    return static_cast<std::size_t>(found - words.begin());
}

std::expected<void, Error> read_record(const Value& value, std::string_view expected,
                                       std::span<const Field> fields) {
    const Value::Object* members = value.if_object();
    if (members == nullptr) return std::unexpected(invalid_type(value, expected));
    std::vector<bool> seen(fields.size(), false);
    for (const Member& member : *members) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].key != member.key) continue;
            if (seen[i]) return std::unexpected(duplicate_field(member));
            seen[i] = true;
            if (auto done = fields[i].read(member.value); !done) return done;
            break;
        }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].required && !seen[i]) {
            return std::unexpected(missing_field(fields[i].key, value));
        }
    }
    return {};
}

std::expected<void, Error> read_record(const Value& value, std::string_view expected,
                                       std::initializer_list<Field> fields) {
    return read_record(value, expected, std::span<const Field>(fields.begin(), fields.size()));
}

std::expected<std::size_t, Error> read_tag(const Value& value, std::string_view expected,
                                           std::string_view tag_key,
                                           std::span<const std::string_view> variants) {
    const Value::Object* members = value.if_object();
    if (members == nullptr) return std::unexpected(invalid_type(value, expected));
    std::optional<std::size_t> found;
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
