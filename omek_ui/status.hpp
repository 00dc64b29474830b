#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// The network state of the status bar, read from the Linux kernel's files. Reading never
// fails: a file that is missing or cannot be read counts as described at each function.
namespace omek_ui::status {

// What the status bar says about the network.
enum class NetworkKind : std::uint8_t {
    Undetermined = 0,  // there is no "/sys/class/net" to ask
    NoNetwork = 1,     // no interface other than the loopback is up
    Wireless = 2,      // a wireless interface is up
    Wired = 3,         // no wireless interface is up, but another interface is
};

// The status-bar label of a kind: "—", "kein Netz", "WLAN" or "LAN".
std::string_view network_label(NetworkKind kind);

// One entry of the interface directory other than the loopback "lo".
struct Interface {
    bool up = false;        // its "operstate", trimmed, is exactly "up"
    bool wireless = false;  // it has a subdirectory "wireless"

    friend bool operator==(const Interface&, const Interface&) = default;
};

// The kind and the signal bars (0 to 3) that the status bar shows.
struct NetworkStatus {
    NetworkKind kind = NetworkKind::Undetermined;
    std::uint8_t bars = 0;

    friend bool operator==(const NetworkStatus&, const NetworkStatus&) = default;
};

inline constexpr std::string_view kClassNetDir = "/sys/class/net";
inline constexpr std::string_view kWirelessFile = "/proc/net/wireless";

// The interfaces of `class_net` in the order the directory yields them. Entries that cannot
// be read, whose names are not valid UTF-8, and "lo" are left out; an unreadable
// "operstate" counts as not up. A directory that cannot be listed gives the empty list.
std::vector<Interface> read_interfaces(const std::filesystem::path& class_net = kClassNetDir);

// The link quality of the kernel's wireless table: the first line after the two header
// lines whose second field after the interface name (the first is the status word), with
// its trailing dots removed, reads as a number. None when no line does.
std::optional<float> parse_wireless_quality(std::string_view table);

// Kind and bars of the machine's network:
// - no directory `class_net`: Undetermined, 0 bars;
// - the first interface that is up and wireless: Wireless, with 3 bars for a quality of at
//   least 0.66 × 70, 2 for at least 0.33 × 70, else 1; 2 bars when `wireless_file` cannot
//   be read or holds no quality (the quality is the table's, whichever interface it names);
// - else any interface up: Wired, 3 bars;
// - else NoNetwork, 0 bars.
NetworkStatus read_network_status(const std::filesystem::path& class_net = kClassNetDir,
                                  const std::filesystem::path& wireless_file = kWirelessFile);

}  // namespace omek_ui::status
