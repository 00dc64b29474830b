#include "omek_net/nmcli.hpp"

#include "omek_base/process.hpp"
#include "omek_base/text.hpp"
#include "omek_base/utf8.hpp"

#include <string.h>

#include <algorithm>

namespace omek_net {
namespace {

// How many of the last standard error lines a failure keeps.
constexpr std::size_t kDetailLines = 4;

// The non-blank lines of the input, each of which counts as secret.
std::vector<std::string> secret_parts(std::optional<std::string_view> input) {
    std::vector<std::string> parts;
    if (!input) return parts;
    for (std::string_view line : omek_base::split_lines(*input)) {
        if (!omek_base::is_blank(line)) parts.push_back(omek_base::decode_utf8_lossy(line));
    }
    return parts;
}

bool contains_any(std::string_view line, const std::vector<std::string>& parts) {
    return std::any_of(parts.begin(), parts.end(), [&](const std::string& part) {
        return line.find(part) != std::string_view::npos;
    });
}

// The detail of a failure: the last lines of standard error. A tool that echoes what it
// read would otherwise put the secret into a text that the Wi-Fi page shows and logs.
std::string failure_detail(std::string_view standard_error,
                           const std::vector<std::string>& secrets) {
    std::string decoded = omek_base::decode_utf8_lossy(standard_error);
    std::vector<std::string_view> lines = last_lines(decoded);
    std::erase_if(lines, [&](std::string_view line) { return contains_any(line, secrets); });
    const std::size_t first = lines.size() > kDetailLines ? lines.size() - kDetailLines : 0;
    std::string detail;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) detail += '\n';
        detail += lines[i];
    }
    wipe(decoded);
    return detail;
}

}  // namespace

std::string NetError::message() const {
    if (const auto* spawn = std::get_if<Spawn>(&variant_)) {
        return "nmcli ist nicht verfügbar: " + spawn->error.message();
    }
    if (const auto* failed = std::get_if<Failed>(&variant_)) {
        return "nmcli fehlgeschlagen (Code " + failed->code + "):\n" + failed->detail;
    }
    if (std::holds_alternative<InvalidSsid>(variant_)) return "Ungültiger Netzwerkname";
    return "Kein Netzwerk ausgewählt";
}

std::string NetError::debug_string() const {
    if (const auto* spawn = std::get_if<Spawn>(&variant_)) {
        return "Spawn(" + spawn->error.message() + ")";
    }
    if (const auto* failed = std::get_if<Failed>(&variant_)) {
        return "Failed(" + failed->code + ", " + failed->detail + ")";
    }
    if (std::holds_alternative<InvalidSsid>(variant_)) return "InvalidSsid";
    return "EmptySsid";
}

std::ostream& operator<<(std::ostream& out, const NetError& error) {
    return out << error.debug_string();
}

std::expected<std::string, NetError> run(std::span<const std::string> args,
                                         std::optional<std::string_view> input) {
    auto result = omek_base::run_process("nmcli", args, input);
    if (!result) return std::unexpected(NetError::Spawn{result.error()});
    std::expected<std::string, NetError> outcome;
    if (result->succeeded()) {
        outcome = omek_base::decode_utf8_lossy(result->standard_output);
    } else {
        std::vector<std::string> secrets = secret_parts(input);
        outcome = std::unexpected(NetError::Failed{
            // Past its output limit the tool was ended by the runner, whatever it did then.
            .code = result->exit_code && !result->output_too_large
                        ? std::to_string(*result->exit_code)
                        : "Signal",
            .detail = failure_detail(result->standard_error, secrets),
        });
        for (std::string& secret : secrets) wipe(secret);
    }
    if (input) {
        // What the tool wrote after reading the secret may hold it.
        wipe(result->standard_output);
        wipe(result->standard_error);
    }
    return outcome;
}

std::vector<std::string_view> last_lines(std::string_view text) {
    std::vector<std::string_view> lines = omek_base::split_lines(text);
    std::erase_if(lines, [](std::string_view line) { return omek_base::is_blank(line); });
    return lines;
}

}  // namespace omek_net
