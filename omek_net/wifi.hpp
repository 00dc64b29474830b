#pragma once

#include "omek_net/nmcli.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The Wi-Fi front end of the controller: every operation reads or changes the network
// manager's state through nmcli at the time of the call and keeps nothing.
namespace omek_net {

// One network seen by a scan.
struct WifiNetwork {
    std::string ssid;         // never empty
    std::uint8_t signal = 0;  // the tool's strength (shown as a percentage); 0 when unknown
    bool secured = false;     // the network requires a key
    bool active = false;      // the device is connected to it
    bool saved = false;       // a saved connection has exactly this name

    bool operator==(const WifiNetwork&) const = default;
};

// The radio and the connected network.
struct WifiStatus {
    bool radio_enabled = false;
    std::optional<std::string> active_ssid;

    bool operator==(const WifiStatus&) const = default;
};

// The networks of a terse listing with the fields ACTIVE, SSID, SIGNAL and SECURITY, in
// display order: active first, then higher signal, then SSID in ascending byte order (a
// name before its own extensions); the order of the listing breaks remaining ties.
//
// Lines end at "\n" ("\r\n" too; a lone "\r" is part of the line). A line with a single
// field or an empty SSID is skipped. SIGNAL is a decimal number from 0 to 255 with at most
// one leading "+", anything else gives 0. Secured: SECURITY is there, not empty and not
// "--". Active: ACTIVE is exactly "yes". Saved: `saved_names` holds the SSID exactly.
// A repeated SSID adds nothing: the first network keeps its secured and saved flags and
// takes the larger signal, and is active when either line is.
std::vector<WifiNetwork> parse_networks(std::string_view output,
                                        std::span<const std::string> saved_names);

// Names given by the caller go to nmcli unchanged as one argument each. Names that are
// blank (NetError::EmptySsid), begin with "-" (NetError::InvalidSsid, so that no name can
// be taken for an option) or hold a NUL byte (NetError::InvalidSsid, so that no name is cut
// short into another) are refused before any run. Every operation blocks until its
// runs have ended; the first failing run ends it with that run's error.
class WifiManager {
public:
    // The networks in display order ("device wifi list", a rescan first when `rescan`),
    // with their saved flags from saved_connections(); when that fails, no network is
    // marked saved and the scan still succeeds.
    std::expected<std::vector<WifiNetwork>, NetError> scan(bool rescan) const;

    // The radio state ("radio wifi": on when the output, trimmed, is exactly "enabled"),
    // then a scan without rescan, whose first active network is the connected one. Three
    // runs in all.
    std::expected<WifiStatus, NetError> status() const;

    // Joins the network `name`. A password that is not blank is trimmed and given to the
    // tool on its standard input only, never as an argument or in any error text; without
    // one (or with a blank one) the saved connection of that name is activated.
    std::expected<void, NetError> connect(std::string_view name,
                                          std::optional<std::string_view> password) const;

    // Deactivates, or deletes, the saved connection `name`.
    std::expected<void, NetError> disconnect(std::string_view name) const;
    std::expected<void, NetError> forget(std::string_view name) const;

    // Switches the Wi-Fi radio on or off.
    std::expected<void, NetError> set_radio(bool on) const;

    // The names of the saved connections in the tool's order, untrimmed, empty ones left
    // out.
    std::expected<std::vector<std::string>, NetError> saved_connections() const;
};

}  // namespace omek_net
