/*
 * Runs nmcli and turns its terse output into networks, names and a status. The operations that
 * take a name pass it through `check_name` before a command line is built. `scan` combines two
 * runs, the listing and the saved names, and leaves the merging and sorting to `parse_networks`;
 * `status` builds on `scan` and relies on that sort order. No state is kept between calls, so each
 * result reflects only the runs made for it.
 */
#include "omek_net/wifi.hpp"

#include "omek_net/terse.hpp"

#include "omek_base/text.hpp"

#include <algorithm>
#include <map>

namespace omek_net {
namespace {

using Args = std::vector<std::string>;

// The SIGNAL field: one optional "+", then decimal digits only, at most 255; else 0.
std::uint8_t signal_value(std::string_view field) {
    // Removes a single plus sign. In "++70" the second one remains and fails the digit test,
    // giving 0, and a lone "+" leaves an empty field.
    if (field.starts_with('+')) field.remove_prefix(1);
    if (field.empty()) return 0;
    unsigned value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 255) return 0;  // also keeps a long run of digits from overflowing
    }
    return static_cast<std::uint8_t>(value);
}

std::expected<void, NetError> check_name(std::string_view name) {
    // The blank test comes first, so an empty name is reported as missing and not as invalid. The
    // name is only inspected, never trimmed: " -x " passes, as its first character is a blank.
    if (omek_base::is_blank(name)) return std::unexpected(NetError::EmptySsid{});
    // A NUL byte would cut the name short on its way to the tool: "Home\0x" would address
    // the connection "Home".
    if (name.starts_with('-') || name.find('\0') != std::string_view::npos) {
        return std::unexpected(NetError::InvalidSsid{});
    }
    return {};
}

std::expected<void, NetError> run_discarding(const Args& args) {
    auto output = run(args);
    if (!output) return std::unexpected(output.error());
    return {};
}

}  // namespace

std::vector<WifiNetwork> parse_networks(std::string_view output,
                                        std::span<const std::string> saved_names) {
    std::vector<WifiNetwork> networks;
    // Maps an SSID to its position in `networks`. Positions stay valid when the vector grows,
    // where pointers or references would not. They hold only until the sort below.
    std::map<std::string, std::size_t, std::less<>> index_of;
    for (std::string_view line : omek_base::split_lines(output)) {
        std::vector<std::string> fields = terse::split_record(line);
        // The size test must come first, since a line with one field has no `fields[1]`.
        if (fields.size() < 2 || fields[1].empty()) continue;
        WifiNetwork network{
            .ssid = fields[1],
            .signal = fields.size() > 2 ? signal_value(fields[2]) : std::uint8_t{0},
            .secured = fields.size() > 3 && !fields[3].empty() && fields[3] != "--",
            .active = fields[0] == "yes",
        };
        network.saved =
            std::find(saved_names.begin(), saved_names.end(), network.ssid) != saved_names.end();
        if (const auto found = index_of.find(network.ssid); found != index_of.end()) {
            WifiNetwork& first = networks[found->second];
            first.signal = std::max(first.signal, network.signal);
            first.active = first.active || network.active;
            continue;
        }
        // Has to come before the `push_back`: the size is then the index the new network will get,
        // and its SSID has not been moved away yet.
        index_of.emplace(network.ssid, networks.size());
        networks.push_back(std::move(network));
    }
    std::stable_sort(networks.begin(), networks.end(),
                     [](const WifiNetwork& a, const WifiNetwork& b) {
                         if (a.active != b.active) return a.active;
                         if (a.signal != b.signal) return a.signal > b.signal;
                         // std::string compares its bytes as unsigned values, as memcmp does.
                         return a.ssid < b.ssid;
                     });
    return networks;
}

std::expected<std::vector<WifiNetwork>, NetError> WifiManager::scan(bool rescan) const {
    auto listing = run(Args{"-t", "-f", "ACTIVE,SSID,SIGNAL,SECURITY", "device", "wifi", "list",
                            "--rescan", rescan ? "yes" : "no"});
    if (!listing) return std::unexpected(listing.error());
    // A scan that shows the networks without their saved marks beats no list at all.
    const std::vector<std::string> saved = saved_connections().value_or(std::vector<std::string>{});
    return parse_networks(*listing, saved);
}

std::expected<WifiStatus, NetError> WifiManager::status() const {
    auto radio = run(Args{"-t", "radio", "wifi"});
    if (!radio) return std::unexpected(radio.error());
    auto networks = scan(false);
    if (!networks) return std::unexpected(networks.error());
    WifiStatus status{.radio_enabled = omek_base::trim(*radio) == "enabled"};
    // `scan` returns the networks sorted, so the first active one is also the strongest, and among
    // equals the first by name.
    const auto active = std::find_if(networks->begin(), networks->end(),
                                     [](const WifiNetwork& network) { return network.active; });
    if (active != networks->end()) status.active_ssid = active->ssid;
    return status;
}

std::expected<void, NetError> WifiManager::connect(std::string_view name,
                                                   std::optional<std::string_view> password) const {
    if (auto checked = check_name(name); !checked) return checked;
    // A missing password and one made of blanks both end up as an empty key and take the path of
    // the saved connection. `key` is a view into the caller's text, not a copy.
    const std::string_view key = password ? omek_base::trim(*password) : std::string_view{};
    if (key.empty()) return run_discarding(Args{"connection", "up", "id", std::string(name)});

    // The tool's ask mode reads the missing secret from its standard input, one line.
    std::string input;
    input.reserve(key.size() + 1);  // no reallocation may leave a copy behind
    input.append(key);
    input.push_back('\n');
    auto output = run(Args{"--ask", "device", "wifi", "connect", std::string(name)}, input);
    // Comes before the error check, so that the key is wiped after a failed join as well.
    wipe(input);
    if (!output) return std::unexpected(output.error());
    wipe(*output);
    return {};
}

std::expected<void, NetError> WifiManager::disconnect(std::string_view name) const {
    if (auto checked = check_name(name); !checked) return checked;
    // After `id` the tool takes the next argument as a connection name, not as a UUID or path.
    return run_discarding(Args{"connection", "down", "id", std::string(name)});
}

std::expected<void, NetError> WifiManager::forget(std::string_view name) const {
    if (auto checked = check_name(name); !checked) return checked;
    return run_discarding(Args{"connection", "delete", "id", std::string(name)});
}

std::expected<void, NetError> WifiManager::set_radio(bool on) const {
    return run_discarding(Args{"radio", "wifi", on ? "on" : "off"});
}

std::expected<std::vector<std::string>, NetError> WifiManager::saved_connections() const {
    auto output = run(Args{"-t", "-f", "NAME", "connection", "show"});
    if (!output) return std::unexpected(output.error());
    std::vector<std::string> names;
    for (std::string_view line : omek_base::split_lines(*output)) {
        // `front()` is valid even for an empty line, which splits into one empty field. The name
        // is moved out before the temporary vector is destroyed at the end of the statement.
        std::string name = std::move(terse::split_record(line).front());
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

}  // namespace omek_net
