#include "omek_base/json.hpp"

#include "omek_base/json_reader.hpp"
#include "omek_base/text.hpp"
#include "omek_base/utf8.hpp"

#include <charconv>
#include <system_error>

namespace omek_base::json {
namespace {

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
    Reader reader(text);
    reader.begin_document();
    auto value = reader.read_value();
    if (!value) return value;
    if (auto end = reader.end_document(); !end) return std::unexpected(std::move(end.error()));
    return value;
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

Error unknown_variant(std::string_view word, std::span<const std::string_view> variants,
                      const Value& value) {
    std::string text = "unknown variant " + backticked(word) + ", expected one of ";
    for (std::size_t i = 0; i < variants.size(); ++i) {
        if (i > 0) text += ", ";
        text += backticked(variants[i]);
    }
    return Error(std::move(text), value.position());
}

Error missing_field_at(std::string_view key, Position object) {
    return Error("missing field " + backticked(key), object);
}

Error duplicate_field_at(std::string_view key, Position key_position) {
    return Error("duplicate field " + backticked(key), key_position);
}


}  // namespace omek_base::json
