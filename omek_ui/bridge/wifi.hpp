#pragma once

#include "omek_base/channel.hpp"
#include "omek_net/wifi.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// The Wi-Fi page's state on the UI thread and the one message a Wi-Fi worker sends back.
namespace omek_ui::bridge {

// A Wi-Fi task and its follow-up calls succeeded: the networks now in reach (empty when
// the radio is off) and the radio state.
struct WifiUpdated {
    std::vector<omek_net::WifiNetwork> networks;
    omek_net::WifiStatus status;
};

// A Wi-Fi task failed: the error's display text, and whether the tool could not be started
// at all.
struct WifiFailed {
    std::string message;
    bool unavailable = false;
};

// The one event a Wi-Fi worker sends when its task ends.
using WifiEvent = std::variant<WifiUpdated, WifiFailed>;

// The most log lines the Wi-Fi page keeps.
inline constexpr std::size_t kWifiLogLines = 20;

struct WifiState {
    WifiState();

    // Each worker sends through its own copy of `tx`; the tick drains `rx`. The state keeps
    // `tx`, so the channel never loses its last sender.
    omek_base::Sender<WifiEvent> tx;
    omek_base::Receiver<WifiEvent> rx;
    // The networks of the last successful task.
    std::vector<omek_net::WifiNetwork> networks;
    // Progress or result of the last task.
    std::string status_text;
    // The last task texts and error messages, oldest first, at most kWifiLogLines.
    std::vector<std::string> log;
    // The connected network of the last status.
    std::optional<std::string> active_ssid;
    // The network chosen on the page, kept as given.
    std::optional<std::string> selected;
    // False after a task found the tool missing, until a task succeeds or fails otherwise.
    bool available = true;
    bool radio_enabled = false;
    // A worker runs; further requests are dropped.
    bool busy = false;

    // The connection in words: "nicht verfügbar", "ausgeschaltet", "verbunden mit <name>"
    // or "nicht verbunden".
    std::string connection_text() const;
    // Appends `line`, dropping the oldest lines beyond kWifiLogLines.
    void push_log(std::string line);
    // Applies a worker's event.
    void apply(WifiEvent event);

private:
    explicit WifiState(
        std::pair<omek_base::Sender<WifiEvent>, omek_base::Receiver<WifiEvent>> ends);
};

// One Wi-Fi operation with the inputs its worker owns.
struct WifiTask;

namespace wifi {

// The details line of a network row: "verbunden" when active, "gespeichert" when saved,
// then "gesichert · <signal> %" or "offen · <signal> %", joined by " · ".
std::string network_detail(const omek_net::WifiNetwork& network);

// The signal bars of a row: 1 below 33, 2 from 33 to 65, 3 from 66.
int signal_bars(std::uint8_t signal);

}  // namespace wifi

}  // namespace omek_ui::bridge
