#pragma once

#include <string>
#include <string_view>
#include <vector>

// The records of nmcli's terse output (option "-t"): fields separated by ":", where "\:"
// stands for a colon inside a field and "\\" for a backslash.
namespace omek_net::terse {

// The fields of one line (without its line ending), at least one: a line with k unescaped
// colons gives k + 1 fields; "" gives one empty field, "x:" the fields "x" and "", ":" two
// empty ones. A backslash makes the next character part of the field whatever it is and
// is not copied itself; one that ends the line is dropped. Fields are never trimmed.
std::vector<std::string> split_record(std::string_view line);

}  // namespace omek_net::terse
