/*
 * Runs the Wi-Fi page's requests one at a time on worker threads and turns their results into what
 * the window shows. A request passes begin_wifi_task, which refuses it while another one is
 * running, then goes to spawn_wifi_task as a WifiTask holding its own inputs. The worker performs
 * it in run_task and sends back one WifiEvent; WifiState::apply takes that event in and frees the
 * busy flag. The state is borrowed only for short stretches, and push_wifi copies it out before it
 * touches the window.
 */
#include "omek_ui/bridge/wifi.hpp"

#include "omek_base/text.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/bridge/view_text.hpp"
#include "omek_ui/bridge/worker.hpp"

#include <QByteArray>
#include <QString>

#include <string.h>

#include <algorithm>
#include <type_traits>
#include <utility>

namespace omek_ui::bridge {
namespace {

// The result points into `networks`, so it holds only until that vector changes; null when no
// entry has this exact SSID, the first entry when several do.
const omek_net::WifiNetwork* find_network(const std::vector<omek_net::WifiNetwork>& networks,
                                          const std::string& ssid) {
    const auto found = std::find_if(networks.begin(), networks.end(),
                                    [&](const auto& network) { return network.ssid == ssid; });
    return found == networks.end() ? nullptr : &*found;
}

// A password in the worker's hands: its bytes are overwritten as soon as it is no longer
// needed, so no copy lingers in freed memory.
class SecretText {
public:
    // Moving a short string copies its characters and can leave them behind in the source, so the
    // source is wiped as well.
    explicit SecretText(std::string&& text) : text_(std::move(text)) { omek_net::wipe(text); }
    SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }
    SecretText& operator=(SecretText&&) = delete;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText() { wipe(); }

    const std::string& text() const { return text_; }
    void wipe() { omek_net::wipe(text_); }

private:
    std::string text_;
};

// `rescan` is handed to the manager's scan; only a manual request sets it.
struct ScanTask {
    bool rescan = false;
};
struct RadioTask {
    bool on = false;
};
struct ConnectTask {
    std::string ssid;
    // Shared because the worker body travels in a std::function, which must be copyable, while
    // SecretText is not. All copies of the task refer to the one secret, so a single wipe reaches
    // it.
    std::shared_ptr<SecretText> password;
    bool saved = false;
};
struct DisconnectTask {
    std::string name;
};
struct ForgetTask {
    std::string name;
};

}  // namespace

// Stands outside the unnamed namespace because wifi.hpp declares this type for the controller's
// signatures.
struct WifiTask {
    std::variant<ScanTask, RadioTask, ConnectTask, DisconnectTask, ForgetTask> operation;
};

namespace {

WifiEvent failed(const omek_net::NetError& error) {
    // Only a Spawn error marks the tool as unavailable; any other error leaves the page usable.
    return WifiFailed{error.message(), std::holds_alternative<omek_net::NetError::Spawn>(error.variant())};
}

// Reads the networks and the status after a task, as every successful task ends.
WifiEvent scan_and_status(const omek_net::WifiManager& manager, bool rescan) {
    // The first error ends the task as failed, even when the connect, disconnect or forget before
    // it succeeded; the page then keeps its former list.
    auto networks = manager.scan(rescan);
    if (!networks) return failed(networks.error());
    auto status = manager.status();
    if (!status) return failed(status.error());
    return WifiUpdated{std::move(*networks), std::move(*status)};
}

// Runs on the worker thread and touches nothing but the manager and the task's own inputs. Each
// branch returns exactly one event, the error of the first failing call or the fresh state.
WifiEvent run_task(const omek_net::WifiManager& manager, WifiTask& task) {
    return std::visit(
        [&](auto& t) -> WifiEvent {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, ScanTask>) {
                return scan_and_status(manager, t.rescan);
            } else if constexpr (std::is_same_v<T, RadioTask>) {
                if (auto done = manager.set_radio(t.on); !done) return failed(done.error());
                auto status = manager.status();
                if (!status) return failed(status.error());
                std::vector<omek_net::WifiNetwork> networks;
                // The reported radio state decides, not the requested one: with the radio off no
                // scan is made and the list stays empty.
                if (status->radio_enabled) {
                    auto scanned = manager.scan(false);
                    if (!scanned) return failed(scanned.error());
                    networks = std::move(*scanned);
                }
                return WifiUpdated{std::move(networks), std::move(*status)};
            } else if constexpr (std::is_same_v<T, ConnectTask>) {
                // A blank entry for a saved network means "use what is saved".
                std::optional<std::string_view> password;
                // Without a saved connection even a blank entry is passed on as typed, so "no
                // password given" arises only for saved networks.
                if (!(t.saved && omek_base::is_blank(t.password->text()))) {
                    // This is a view into the secret, so it must not be read after the wipe below.
                    password = t.password->text();
                }
                auto connected = manager.connect(t.ssid, password);
                // Wiped before the result is looked at, so that both outcomes are covered and the
                // secret does not outlive the connect call by a whole scan.
                t.password->wipe();
                if (!connected) return failed(connected.error());
                return scan_and_status(manager, false);
            } else if constexpr (std::is_same_v<T, DisconnectTask>) {
                if (auto done = manager.disconnect(t.name); !done) return failed(done.error());
                return scan_and_status(manager, false);
            } else {
                // Last branch, for ForgetTask; a new task type needs its own branch before this
                // one.
                if (auto done = manager.forget(t.name); !done) return failed(done.error());
                return scan_and_status(manager, false);
            }
        },
        task.operation);
}

}  // namespace

WifiState::WifiState() : WifiState(omek_base::channel<WifiEvent>()) {}

// Takes the pair apart so that both ends belong to the same channel.
WifiState::WifiState(std::pair<omek_base::Sender<WifiEvent>, omek_base::Receiver<WifiEvent>> ends)
    : tx(std::move(ends.first)), rx(std::move(ends.second)) {}

std::string WifiState::connection_text() const {
    // The order matters: after a failure radio_enabled and active_ssid still hold older values, so
    // availability is asked first.
    if (!available) return "nicht verfügbar";
    if (!radio_enabled) return "ausgeschaltet";
    if (active_ssid) return "verbunden mit " + *active_ssid;
    return "nicht verbunden";
}

void WifiState::push_log(std::string line) {
    push_log_line(log, std::move(line), kWifiLogLines);
}

void WifiState::apply(WifiEvent event) {
    if (auto* updated = std::get_if<WifiUpdated>(&event)) {
        available = true;
        radio_enabled = updated->status.radio_enabled;
        busy = false;
        active_ssid = std::move(updated->status.active_ssid);
        status_text = std::to_string(updated->networks.size()) + " Netze gefunden";
        // Must run before the move below empties the new list. A selection that is no longer in
        // reach is dropped, which includes any selection once the radio is off.
        if (selected && !find_network(updated->networks, *selected)) selected.reset();
        networks = std::move(updated->networks);
    } else {
        auto& failure = std::get<WifiFailed>(event);
        busy = false;
        // Networks, radio state, connection and selection stay as the last success left them.
        available = !failure.unavailable;
        status_text = failure.message;
        push_log(std::move(failure.message));
    }
}

namespace wifi {

// An active, unsaved, secured network with signal 72 gives "verbunden · gesichert · 72 %".
std::string network_detail(const omek_net::WifiNetwork& network) {
    std::string detail;
    const auto add = [&](std::string_view part) {
        if (!detail.empty()) detail += " · ";
        detail += part;
    };
    if (network.active) add("verbunden");
    if (network.saved) add("gespeichert");
    add((network.secured ? "gesichert · " : "offen · ") + std::to_string(network.signal) + " %");
    return detail;
}

// Never 0: a listed network with signal 0 still shows one bar.
int signal_bars(std::uint8_t signal) {
    if (signal < 33) return 1;
    if (signal < 66) return 2;
    return 3;
}

}  // namespace wifi

void UiController::scan_wifi(bool manual,
                             const std::function<void(std::function<void()>)>& start) {
    // Once begin_wifi_task returns true a spawn must follow, since only a worker's event clears
    // the busy flag.
    if (!begin_wifi_task(manual ? "Suche nach Netzen …" : "Netze werden gelesen …")) return;
    spawn_wifi_task(WifiTask{ScanTask{manual}}, start);
}

void UiController::set_wifi_radio(bool on) {
    if (!begin_wifi_task(on ? "WLAN wird eingeschaltet …" : "WLAN wird ausgeschaltet …")) return;
    spawn_wifi_task(WifiTask{RadioTask{on}});
}

void UiController::select_network(std::string ssid) {
    state_.borrow_mut()->wifi.selected = std::move(ssid);
    // Empties the password field, so text typed for one network is not sent to another.
    if (auto window = window_.upgrade()) window->globals().wifi_view.set_password(QString());
    push_wifi();
}

void UiController::connect_wifi() {
    const auto window = window_.upgrade();
    if (!window) return;
    WifiView& view = window->globals().wifi_view;
    std::string ssid;
    bool saved = false;
    {
        // The block ends this borrow before begin_wifi_task borrows the state for writing; SSID
        // and flag are copied because `network` points into the state.
        const auto state = state_.borrow();
        if (!state->wifi.selected) return;
        const auto* network = find_network(state->wifi.networks, *state->wifi.selected);
        if (network == nullptr) return;
        ssid = network->ssid;
        saved = network->saved;
    }
    // Comes before the password is read, so a refused request leaves the typed text in the field.
    if (!begin_wifi_task("Verbinde mit " + ssid + " …")) return;
    QByteArray typed = view.password().toUtf8();
    auto password = std::make_shared<SecretText>(std::string(typed.constData(), typed.size()));
    // A plain memset on a buffer about to die could be optimised away; explicit_bzero is not.
    explicit_bzero(typed.data(), static_cast<std::size_t>(typed.size()));
    view.set_password(QString());
    spawn_wifi_task(WifiTask{ConnectTask{std::move(ssid), std::move(password), saved}});
}

// The selection wins over the connected network: with "A" selected and "B" connected the target is
// "A". Empty when there is neither.
std::optional<std::string> UiController::wifi_target() const {
    const auto state = state_.borrow();
    if (state->wifi.selected) return state->wifi.selected;
    return state->wifi.active_ssid;
}

void UiController::disconnect_wifi() {
    auto name = wifi_target();
    if (!name) return;
    if (!begin_wifi_task("Trenne " + *name + " …")) return;
    spawn_wifi_task(WifiTask{DisconnectTask{std::move(*name)}});
}

void UiController::forget_wifi() {
    auto name = wifi_target();
    if (!name) return;
    if (!begin_wifi_task("Entferne " + *name + " …")) return;
    spawn_wifi_task(WifiTask{ForgetTask{std::move(*name)}});
}

bool UiController::begin_wifi_task(std::string text) {
    {
        auto state = state_.borrow_mut();
        // A refused request changes neither status text nor log.
        if (state->wifi.busy) return false;
        state->wifi.busy = true;
        state->wifi.status_text = text;
        state->wifi.push_log(std::move(text));
    }
    // Outside the block above, because push_wifi borrows the state again.
    push_wifi();
    return true;
}

void UiController::spawn_wifi_task(WifiTask task,
                                   const std::function<void(std::function<void()>)>& start) {
    const auto tx = state_.borrow()->wifi.tx;
    // A thrown exception or a thread that cannot start also ends in a WifiFailed, so the busy flag
    // is freed in these cases too. Its `false` keeps the tool marked as available.
    spawn_worker(
        tx,
        [task = std::move(task)](const omek_base::Sender<WifiEvent>& results) mutable {
            const omek_net::WifiManager manager;
            // A gone receiver means the program is ending: nobody waits for the result.
            results.send(run_task(manager, task));
        },
        [](std::string message) { return WifiEvent{WifiFailed{std::move(message), false}}; },
        start);
}

void UiController::push_wifi() {
    const auto window = window_.upgrade();
    if (!window) return;
    push_wifi(*window);
}

// Works in two stages: copy everything under the borrow, then call the setters with no borrow
// open, so that whatever they trigger may use the state.
void UiController::push_wifi(WindowPort& window) {
    bool available = false;
    bool radio_on = false;
    bool busy = false;
    std::string feedback;
    std::string connection;
    std::string log;
    std::string selected_ssid;
    bool selected_secured = false;
    bool selected_saved = false;
    std::vector<WifiListItem> rows;
    {
        const auto state = state_.borrow();
        const WifiState& wifi = state->wifi;
        available = wifi.available;
        radio_on = wifi.radio_enabled;
        busy = wifi.busy;
        feedback = wifi.status_text;
        connection = wifi.connection_text();
        log = join_lines(wifi.log);
        if (wifi.selected) {
            selected_ssid = *wifi.selected;
            // A selection missing from the list keeps its name on the page, with both flags false.
            if (const auto* network = find_network(wifi.networks, *wifi.selected)) {
                selected_secured = network->secured;
                selected_saved = network->saved;
            }
        }
        rows.reserve(wifi.networks.size());
        for (const auto& network : wifi.networks) {
            rows.push_back(WifiListItem{
                .details = qt_text(wifi::network_detail(network)),
                .ssid = qt_text(network.ssid),
                .bars = wifi::signal_bars(network.signal),
                .active = network.active,
                .saved = network.saved,
                .secured = network.secured,
            });
        }
    }
    WifiView& view = window.globals().wifi_view;
    view.set_available(available);
    view.set_radio_on(radio_on);
    view.set_busy(busy);
    view.set_feedback(qt_text(feedback));
    view.set_connection(qt_text(connection));
    view.set_log(qt_text(log));
    view.set_selected_ssid(qt_text(selected_ssid));
    view.set_selected_secured(selected_secured);
    view.set_selected_saved(selected_saved);
    view.set_networks(std::move(rows));
}

void UiController::scan_wifi_manually() { scan_wifi(true); }

}  // namespace omek_ui::bridge
