#include "omek_ui/status.hpp"

#include "omek_base/text.hpp"
#include "omek_base/utf8.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <system_error>

namespace omek_ui::status {
namespace {

namespace fs = std::filesystem;

// Link quality that counts as a full signal; the kernel's drivers report 0 to 70 as a rule.
constexpr float kQualityScale = 70.0f;
constexpr float kThreeBars = 0.66f;
constexpr float kTwoBars = 0.33f;

// Failed entry reads in a row after which a directory listing gives up.
constexpr int kMaxEntryFailures = 8;

// The whole content of a small kernel file. Their sizes read as 0, so read to the end.
std::optional<std::string> read_small_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

bool is_ascii_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The fields of `text` between runs of white space.
std::vector<std::string_view> split_fields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_ascii_space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_ascii_space(text[i])) ++i;
        if (i > start) fields.push_back(text.substr(start, i - start));
    }
    return fields;
}

// A decimal number such as "47", "-63.5" or "+1e2"; the whole text must be the number.
std::optional<float> parse_float(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The quality field of one table line: the second field between the first ":" and the
// next one (or the line end), without trailing dots.
std::optional<float> line_quality(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(colon + 1);
    rest = rest.substr(0, rest.find(':'));
    const std::vector<std::string_view> fields = split_fields(rest);
    if (fields.size() < 2) return std::nullopt;
    std::string_view field = fields[1];
    while (field.ends_with('.')) field.remove_suffix(1);
    return parse_float(field);
}

std::uint8_t bars_for_quality(float quality) {
    const float q = std::clamp(quality / kQualityScale, 0.0f, 1.0f);
    if (q >= kThreeBars) return 3;
    if (q >= kTwoBars) return 2;
    return 1;
}

}  // namespace

std::string_view network_label(NetworkKind kind) {
    switch (kind) {
        case NetworkKind::Undetermined: return "—";
        case NetworkKind::NoNetwork: return "kein Netz";
        case NetworkKind::Wireless: return "WLAN";
        case NetworkKind::Wired: return "LAN";
    }
    return "—";
}

std::vector<Interface> read_interfaces(const fs::path& class_net) {
    std::vector<Interface> interfaces;
    DIR* dir = ::opendir(class_net.c_str());
    if (dir == nullptr) return interfaces;
    // An entry that cannot be read is passed over and the listing goes on with the next.
    // A directory that keeps failing ends the listing after a few attempts instead of
    // holding up the tick.
    int failures_in_a_row = 0;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            if (errno == 0 || ++failures_in_a_row >= kMaxEntryFailures) break;
            continue;
        }
        failures_in_a_row = 0;
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || name == "lo" || !omek_base::is_valid_utf8(name)) {
            continue;
        }
        const fs::path path = class_net / name;
        Interface interface;
        if (const auto operstate = read_small_file(path / "operstate")) {
            interface.up = omek_base::trim(*operstate) == "up";
        }
        std::error_code dir_error;
        interface.wireless = fs::is_directory(path / "wireless", dir_error);
        interfaces.push_back(interface);
    }
    ::closedir(dir);
    return interfaces;
}

std::optional<float> parse_wireless_quality(std::string_view table) {
    std::size_t line_number = 0;
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        std::string_view line = table.substr(0, end);
        table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line_number++ < 2) continue;
        if (const auto quality = line_quality(line)) return quality;
    }
    return std::nullopt;
}

NetworkStatus read_network_status(const fs::path& class_net, const fs::path& wireless_file) {
    std::error_code error;
    if (!fs::is_directory(class_net, error)) return {NetworkKind::Undetermined, 0};
    const std::vector<Interface> interfaces = read_interfaces(class_net);

    std::optional<float> quality;
    if (const auto table = read_small_file(wireless_file)) quality = parse_wireless_quality(*table);

    for (const Interface& interface : interfaces) {
        if (interface.up && interface.wireless) {
            return {NetworkKind::Wireless, quality ? bars_for_quality(*quality) : std::uint8_t{2}};
        }
    }
    const bool any_up = std::ranges::any_of(interfaces, &Interface::up);
    if (any_up) return {NetworkKind::Wired, 3};
    return {NetworkKind::NoNetwork, 0};
}

}  // namespace omek_ui::status
