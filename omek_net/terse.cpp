#include "omek_net/terse.hpp"

namespace omek_net::terse {

std::vector<std::string> split_record(std::string_view line) {
    std::vector<std::string> fields;
    std::string field;
    bool escaped = false;
    // Byte by byte: the colon and the backslash are ASCII, which no byte of a multi-byte
    // UTF-8 character can be, and an escaped character's further bytes are copied anyway.
    for (const char c : line) {
        if (escaped) {
            field.push_back(c);
            escaped = false;
        } else if (c == ':') {
            fields.push_back(std::move(field));
            field.clear();
        } else if (c == '\\') {
            escaped = true;
        } else {
            field.push_back(c);
        }
    }
    fields.push_back(std::move(field));
    return fields;
}

}  // namespace omek_net::terse
