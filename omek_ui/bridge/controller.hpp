#pragma once

#include "omek_core/runner.hpp"
#include "omek_core/settings.hpp"
#include "omek_deploy/config.hpp"
#include "omek_ui/bridge/state_cell.hpp"
#include "omek_ui/bridge/window_port.hpp"
#include "omek_ui/globals/app_page.hpp"
#include "omek_ui/globals/shared_globals.hpp"
#include "omek_ui/status.hpp"

#include <QSize>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QTimer;

// The controller: the one object through which the user interface reaches the rest of the
// system. It installs a handler on every callback of the window globals, owns the
// application state and writes the globals back. Everything here lives on the UI thread.
namespace omek_ui::bridge {

// A weak handle of the main window. It gives the window back only on the thread that
// created the handle and only while the window exists; everywhere else it gives nullptr.
class WindowHandle {
public:
    using Upgrade = std::function<std::shared_ptr<WindowPort>()>;

    // A handle that never gives a window.
    WindowHandle() = default;
    // A handle whose upgrade is `upgrade`; it must itself refuse other threads.
    explicit WindowHandle(Upgrade upgrade) : upgrade_(std::move(upgrade)) {}
    // A handle of a port owned elsewhere, usable on the calling thread only.
    static WindowHandle of(const std::shared_ptr<WindowPort>& port);

    // The window, or nullptr when it is gone or when called on another thread.
    std::shared_ptr<WindowPort> upgrade() const { return upgrade_ ? upgrade_() : nullptr; }

private:
    Upgrade upgrade_;
};

// What the controller reads of the world besides the window: clocks and the network
// state. Tests replace them with fakes.
struct Environment {
    // The monotonic clock of the status-bar throttles.
    std::function<std::chrono::steady_clock::time_point()> monotonic_now;
    // The local wall-clock time as "%H:%M" (hour 00 to 23, colon, minute).
    std::function<std::string()> local_time_text;
    // The network kind and signal bars of the status bar.
    std::function<status::NetworkStatus()> read_network_status;

    // The real clocks and the kernel's network files.
    static Environment system();
};

// All application state; owned by the controller and borrowed one step at a time.
struct AppState {
    AppState(omek_core::AppSettings loaded_settings, omek_deploy::DeployConfig config);

    // The one runner of the application, for the settings' data root.
    omek_core::ProgramRunner runner;
    // The settings loaded at start-up.
    omek_core::AppSettings settings;
    // The deployment configuration as loaded; the version work takes its copies from here.
    omek_deploy::DeployConfig deploy_config;

    // Status-bar cache: when the bar and the network state were last refreshed, and the
    // network state of that refresh. Both stamps start unset, so the first refresh reads.
    std::optional<std::chrono::steady_clock::time_point> last_network_check;
    std::optional<std::chrono::steady_clock::time_point> last_status_update;
    status::NetworkKind network_kind = status::NetworkKind::Undetermined;
    std::uint8_t network_signal = 0;
};

// Interval of the periodic tick, and the simulated seconds one tick advances a run at a
// simulation speed of 1 or less.
inline constexpr std::chrono::milliseconds kTickInterval{100};
inline constexpr double kSimulatedStepS = 0.1;

// The UI scale that fits the design canvas (design_width × design_height) into a window of
// `physical` device pixels at `scale_factor`: the smaller of the two axis ratios (the other
// one when one is not a number), clamped to 0.4 .. 4.0, computed in 32-bit float. None when
// the scale stays: a design size or scale factor that is not above 0, or a result that
// differs from `current` by 0.001 or less.
std::optional<float> fitted_scale(float design_width, float design_height, float scale_factor,
                                  QSize physical, float current);

// The simulated seconds one tick advances a run: 0.1 × sim_speed when the speed is above 1,
// else 0.1 (also for a speed that is not a number).
double tick_step_s(double sim_speed);

// The page that "back" leads to from `page`: the editor to the programs, the protocol
// detail to the protocols, the versions and Wi-Fi pages to the settings, every other page
// to the main menu.
AppPage parent_page(AppPage page);

// True for the ten values of the page table (Menu 0 to Wifi 9).
bool is_app_page(AppPage page);

// The text an on-screen key name stands for: "left" and "right" the toolkit's arrow key
// texts U+F702 and U+F703, "space" a blank, "delete" U+007F, "backspace" U+0008; any
// other name is its own text.
QString key_event_text(const QString& key);

// The Qt key code of a key text: the arrows, delete and backspace for their texts above,
// Qt::Key_Space for a blank, the upper-case code point for any other single character
// (as Qt numbers its letter keys), Qt::Key_unknown for longer texts.
int qt_key_for_text(const QString& text);

// Sends what the on-screen key `key` types into the window: a key press and then a key
// release carrying its text, as a hardware keyboard would, to the item with the focus.
void send_key(WindowPort& window, const QString& key);

class UiController : public std::enable_shared_from_this<UiController> {
    struct Token {};

public:
    // The shared controller for the window behind `window`, with the settings and the
    // deployment configuration loaded at start-up. Touches no file.
    static std::shared_ptr<UiController> create(WindowHandle window,
                                                omek_core::AppSettings settings,
                                                omek_deploy::DeployConfig config,
                                                Environment environment = Environment::system());

    UiController(Token, WindowHandle window, omek_core::AppSettings settings,
                 omek_deploy::DeployConfig config, Environment environment);
    ~UiController();
    UiController(const UiController&) = delete;
    UiController& operator=(const UiController&) = delete;

    // Installs a handler on every callback of the globals, pushes the first view state and
    // starts the 100 ms tick. Called once, before the event loop runs. Every handler except
    // the keyboard's keeps the controller alive; the window's globals are its last owner.
    void install();

    // Starts the repeated 100 ms timer whose closure is tick(); it holds only a weak
    // reference and stops when the controller goes.
    void start_timer();

    // One tick: fits the UI scale to the window, refreshes the status bar when due, takes
    // in the workers' results and advances a running program by tick_step_s() of simulated
    // time. Does nothing without the window.
    void tick();

    // Refreshes the status bar (clock, kiln temperature, network) at most once per whole
    // second, reading the network state at most once per 5 whole seconds.
    void update_status_bar(WindowPort& window);

    // Handler of Navigation.navigate: clears the status line and enters `page`.
    void navigate(AppPage page);
    // Handler of Navigation.back: navigates to parent_page() of the current page.
    void navigate_back();
    // Refreshes the data that `page` shows and makes it the current page, without any
    // check and without touching the status line.
    void enter_page(WindowPort& window, AppPage page);

    // Writes the status line (Navigation.status_message); "" clears it. UTF-8 text or Qt's.
    void set_status(const QString& text);
    void set_status(std::string_view text);
    void set_status(const char* text) { set_status(std::string_view(text)); }

    // --- running a program (run_control.cpp) ---

    // Handler of ProgramList.start: loads the program stored under `id` and starts it,
    // resetting a finished or aborted run first, then shows the run page. An id that is
    // not a UUID does nothing; a failure writes "Start: " and the error's text.
    void start_run(const std::string& id);
    // Handler of RunView.confirm_ack; a failure writes "Bestätigung: " and its text.
    void confirm_ack();
    // Handler of RunView.skip; refreshes the protocol list after a skip. A failure writes
    // "Überspringen: " and its text.
    void skip_step();
    // Handler of RunView.abort (Stop): aborts with "Vom Benutzer gestoppt" in any state and
    // refreshes the protocol list; an abort that fails is not shown.
    void abort_run();
    // Handler of RunView.finish (leaving the run page): aborts an active run with "Beendet
    // über Menü", resets the runner and returns to the main menu.
    void finish_run();
    // Copies a snapshot of the runner into RunView and draws the run's graph.
    void update_run_view(WindowPort& window);

    // --- lists, protocol detail and settings (lists.cpp) ---

    // Rebuilds ProgramList.programs from the stored programs; a failed listing writes
    // "Programme laden: " and the error's text and keeps the list.
    void refresh_programs();
    // Rebuilds ProtocolView.protocols from the stored protocols, newest first; a failed
    // listing writes "Protokolle laden: " and the error's text and keeps the list.
    void refresh_protocols();
    // Handler of ProgramList.remove: deletes the program file of `id` ("Programm
    // gelöscht", or "Löschen: " and the error's text). An id that is not a UUID does
    // nothing.
    void delete_program(const std::string& id);
    // Handler of ProtocolView.open: shows the protocol of `id` on the detail page, or
    // writes "Protokoll: " and the error's text. An id that is not a UUID does nothing.
    void open_protocol(const std::string& id);
    // Writes the settings into SettingsView.
    void push_settings();
    // Handler of SettingsView.save: takes the slider's speed (clamped to 1 .. 100) into
    // effect and saves the settings ("Einstellungen gespeichert", or "Einstellungen: " and
    // the error's text).
    void save_settings();

    // The application state, for the methods of the other bridge files and for tests.
    StateCell<AppState>& state() { return state_; }
    const StateCell<AppState>& state() const { return state_; }

private:
    // The groups of install(); each upgrades the window and is skipped without it.
    void install_navigation(SharedGlobals& globals);
    void install_program_list(SharedGlobals& globals);
    void install_run(SharedGlobals& globals);
    void install_protocols(SharedGlobals& globals);
    void install_settings(SharedGlobals& globals);
    void install_keyboard(SharedGlobals& globals);

    // Installs on `global`'s callback (`on_name`) a handler that calls `method` with the
    // callback's arguments, keeping the controller alive and stopping any exception at the
    // border to Qt. Text arrives as UTF-8 std::string.
    template <typename Global, typename... Args, typename... Params>
    void handle(Global& global, void (Global::*install_handler)(std::function<void(Args...)>),
                void (UiController::*method)(Params...));

    void fit_scale(WindowPort& window);
    void take_in_worker_events(WindowPort& window);
    void advance_run(WindowPort& window);

    WindowHandle window_;
    StateCell<AppState> state_;
    Environment environment_;
    std::unique_ptr<QTimer> timer_;
};

}  // namespace omek_ui::bridge
