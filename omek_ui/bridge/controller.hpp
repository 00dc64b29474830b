#pragma once

#include "omek_core/runner.hpp"
#include "omek_core/settings.hpp"
#include "omek_deploy/config.hpp"
#include "omek_ui/bridge/editor.hpp"
#include "omek_ui/bridge/state_cell.hpp"
#include "omek_ui/bridge/versions.hpp"
#include "omek_ui/bridge/wifi.hpp"
#include "omek_ui/bridge/window_port.hpp"
#include "omek_ui/bridge/worker.hpp"
#include "omek_ui/globals/app_page.hpp"
#include "omek_ui/globals/shared_globals.hpp"
#include "omek_ui/status.hpp"

#include <QSize>
#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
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
    // The program open in the editor; none while the editor is closed.
    std::optional<EditorState> editor;
    // The settings loaded at start-up.
    omek_core::AppSettings settings;
    // The versions page's state, with the deployment configuration as loaded, and its
    // workers' channel.
    VersionsState versions;

    // Status-bar cache: when the bar and the network state were last refreshed, and the
    // network state of that refresh. Both stamps start unset, so the first refresh reads.
    std::optional<std::chrono::steady_clock::time_point> last_network_check;
    std::optional<std::chrono::steady_clock::time_point> last_status_update;
    status::NetworkKind network_kind = status::NetworkKind::Undetermined;
    std::uint8_t network_signal = 0;

    // The Wi-Fi page's state and its workers' channel.
    WifiState wifi;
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

// The simulated seconds one tick advances a run: 0.1 × the speed in use, that is sim_speed
// taken as at least 1 and at most 100 (0.1 for a speed that is not a number, 10 for one
// beyond 100).
double tick_step_s(double sim_speed);

// The status line of a protocol save that failed without an action of the operator to
// report it, and of a stop whose save failed: "Protokoll speichern: " and the error's text.
std::string protocol_save_failure_text(const omek_core::StorageError& error);

// The page that "back" leads to from `page`: the editor to the programs, the protocol
// detail to the protocols, the versions and Wi-Fi pages to the settings, every other page
// to the main menu.
AppPage parent_page(AppPage page);

// True for the ten values of the page table (Menu 0 to Wifi 9).
bool is_app_page(AppPage page);

class UiController : public std::enable_shared_from_this<UiController> {
    struct Token {};

public:
    // The shared controller for the window behind `window`, with the settings and the
    // deployment configuration loaded at start-up. Reads the installed-version records and
    // no other file.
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
    // in the workers' results, retries protocol saves that failed (at most once a second)
    // and advances a running program by tick_step_s() of simulated time; the first failed
    // save of a run (and the first after a successful one) is shown as
    // protocol_save_failure_text(). Does nothing without the window.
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

    // --- the program editor (editor.cpp) ---

    // Handler of ProgramList.open: opens the program stored under `id` in the editor and
    // shows the editor page, replacing any program open there. An id that is not a UUID
    // writes "Ungültige Programm-ID", a failed load "Laden: " and the error's text; either
    // leaves everything else as it was.
    void open_program(const std::string& id);
    // Handler of ProgramList.create: opens a new program "Neues Programm" (start and end
    // step, not stored yet) in the editor and shows the editor page.
    void create_program();
    // Writes the open program's name into ProgramEditor.name.
    void push_program_name();
    // Saves the open program under the name in ProgramEditor.name (untrimmed), with its
    // change time set to now: "Gespeichert" and a refreshed program list, or "Speichern: "
    // and the error's text, after which the program still counts as changed. False when
    // nothing was saved.
    bool write_program();
    // Handler of ProgramEditor.save: write_program(); the editor stays open.
    void save_program();
    // Closes the editor, hides the unsaved-changes dialog and enters the pending page (the
    // programs page when none), leaving the status line as it is.
    void leave_editor();
    // Handlers of the unsaved-changes dialog: save and leave only when saving succeeded;
    // leave without saving; stay in the editor and forget the pending page.
    void unsaved_save();
    void unsaved_discard();
    void unsaved_continue();

    // Handlers of the step callbacks of ProgramEditor. Each changes the open program (and
    // nothing without one) and rewrites the editor view. Keys outside their tables are
    // ignored without a rewrite, except by set_ramp_mode, which reads them as "auto".
    // Selects the step at `index`; an index outside the program clears the selection.
    void select_step(int index);
    // Inserts a heat step at 5 °C/min, 100 °C above where the selected step (without a
    // selection: the step before the end step) ends, at most 1400 °C, 120 °C when there is
    // no such step; after the selected step, else before the end step. Selects it.
    void add_step();
    // Copies the selected interior step after itself and selects the copy.
    void duplicate_step();
    // Removes the selected interior step; the step that moves into its place stays
    // selected unless that is the end step.
    void remove_step();
    // Swaps the selected interior step with its interior neighbour below (`down`) or
    // above; the selection follows it.
    void move_step(bool down);
    // Changes the selected interior step to the kind "heat", "hold" or "cool"
    // (editor::convert_step from where its band begins).
    void set_step_kind(const std::string& key);
    // Sets the display unit "seconds", "minutes" or "hours" of a selected heat, cool or
    // hold step; stored values are not converted.
    void set_time_unit(const std::string& key);
    // Sets the ramp mode of a selected heat or cool step: "duration" keeps the band's
    // time (10 minutes when it takes none), "rate" its change per minute (5 °C/min when
    // there is none), anything else removes both.
    void set_ramp_mode(const std::string& key);
    // Sets the notify flag of the selected step.
    void set_step_notify(bool on);
    // Stores the note of a selected start or end step as typed; a blank text removes it.
    void commit_note(const std::string& text);
    // Steps the number field `field` of the selected step by `delta` increments of its
    // unit (5 °C; 0.1 °C/s, 1 °C/min, 10 °C/h; 10 s, 1 min, 0.5 h).
    void adjust_value(const std::string& field, int delta);
    // Stores the number typed into the field `field` of the selected step. A text that is
    // no number, or that is the text the field was last given, changes nothing and leaves
    // the field as it is.
    void commit_value(const std::string& field, const std::string& text);
    // The selected step's band in the profile of the open program from 20 °C; none without
    // a selection.
    std::optional<omek_core::StepBand> selected_band() const;
    // Writes the open program into ProgramEditor (steps, selection, the selected step's
    // values in its unit, total, band summary, warning) and its profile into GraphData.
    void push_editor();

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
    // refreshes the protocol list; a protocol save that fails is shown as
    // protocol_save_failure_text(), and the stop holds all the same.
    void abort_run();
    // Handler of RunView.finish (leaving the run page): aborts an active run with "Beendet
    // über Menü", resets the runner and returns to the main menu, where a failed protocol
    // save of the abort is shown as protocol_save_failure_text().
    void finish_run();
    // Copies a snapshot of the runner into RunView and draws the run's graph.
    void update_run_view(WindowPort& window);

    // --- lists and protocol detail (lists.cpp) ---

    // Rebuilds ProgramList.programs from the stored programs; a failed listing writes
    // "Programme laden: " and the error's text and keeps the list.
    void refresh_programs();
    // Rebuilds ProtocolView.protocols from the readable stored protocols, newest first; a
    // file that cannot be read or parsed writes "Protokolle laden: ", its file name, ": "
    // and the error's text (the first such file only). A directory that cannot be listed
    // writes "Protokolle laden: " and the error's text and keeps the list.
    void refresh_protocols();
    // Handler of ProgramList.remove: deletes the program file of `id` ("Programm
    // gelöscht", or "Löschen: " and the error's text). An id that is not a UUID does
    // nothing.
    void delete_program(const std::string& id);
    // Handler of ProtocolView.open: shows the protocol of `id` on the detail page, or
    // writes "Protokoll: " and the error's text. An id that is not a UUID does nothing.
    void open_protocol(const std::string& id);

    // --- settings (settings.cpp) ---

    // Writes the settings into SettingsView, the speed as the simulation runs with it
    // (AppSettings::sim_speed_in_use) rather than as the file holds it.
    void push_settings();
    // Handler of SettingsView.save: takes the slider's speed (clamped to 1 .. 100) into
    // effect and saves the settings ("Einstellungen gespeichert", or "Einstellungen: " and
    // the error's text).
    void save_settings();

    // --- Wi-Fi (wifi.cpp) ---

    // Each request runs on a worker thread whose one event the tick takes in; while
    // one runs, further requests are dropped (selecting a network still works).
    // Starts a scan: with rescan when `manual` (the scan button), else a plain read
    // (entering the page). `start` is for tests.
    void scan_wifi(bool manual,
                   const std::function<void(std::function<void()>)>& start = start_detached);
    void set_wifi_radio(bool on);
    // Selects `ssid` as given and clears the password field.
    void select_network(std::string ssid);
    // Connects to the selected network with the typed password, which only the worker
    // then holds; nothing happens without a selected network of the list.
    void connect_wifi();
    // Disconnect and forget act on the selected network, else the connected one.
    void disconnect_wifi();
    void forget_wifi();
    // Marks the Wi-Fi work busy with `text` as its status and log line and pushes the page;
    // false, changing nothing, while a task runs.
    bool begin_wifi_task(std::string text);
    // Runs `task` on a detached worker that sends exactly one event. `start` is for tests.
    void spawn_wifi_task(WifiTask task,
                         const std::function<void(std::function<void()>)>& start =
                             start_detached);
    // Copies the Wi-Fi state into WifiView.
    void push_wifi();
    void push_wifi(WindowPort& window);

    // --- versions (versions.cpp) ---

    // Each operation runs on a worker thread whose progress lines and final event the tick
    // takes in; while one runs, refresh, target and branch choice are dropped.
    // Loads the branches (or the releases) of the current target.
    void refresh_versions();
    // Switches the page to the target of `key` ("app" or "system"; others do nothing),
    // emptying lists and selections, and refreshes.
    void select_version_target(const std::string& key);
    // Selects the branch `name` and loads its commits.
    void select_branch(const std::string& name);
    // Selects a copy of the first listed commit whose hash is `hash`, byte for byte; none
    // when no commit has it. Also while busy.
    void select_commit(const std::string& hash);
    // Asks "<Anwendung|System> auf <branch> · <short hash> · <subject> setzen?" in the
    // switch dialog; refused in the status line while a program runs; nothing without a
    // selected branch and commit.
    void request_switch();
    // Closes the dialog and starts the switch to the selected commit, its progress text in
    // the status line too.
    void confirm_switch();
    // Closes the dialog.
    void cancel_switch();
    // Runs `operation` on a detached worker with copies of the configuration, the data root
    // and the sender; its progress lines become Log events and its result the final event.
    // `start` is for tests.
    void spawn_version_work(VersionOperation operation,
                            const std::function<void(std::function<void()>)>& start =
                                start_detached);
    // Reads the installed-version records again and writes the versions state into
    // VersionView (all but the dialog's text and flag).
    void push_versions_to(WindowPort& window);

    // The application state, for the methods of the other bridge files and for tests.
    StateCell<AppState>& state() { return state_; }
    const StateCell<AppState>& state() const { return state_; }

private:
    // The groups of install(); each upgrades the window and is skipped without it.
    void install_navigation(SharedGlobals& globals);
    void install_program_list(SharedGlobals& globals);
    void install_editor(SharedGlobals& globals);
    void install_run(SharedGlobals& globals);
    void install_protocols(SharedGlobals& globals);
    void install_settings(SharedGlobals& globals);
    void install_keyboard(SharedGlobals& globals);
    void install_versions(SharedGlobals& globals);
    void install_wifi(SharedGlobals& globals);

    // Installs on `global`'s callback (`on_name`) a handler that calls `method` with the
    // callback's arguments, keeping the controller alive and stopping any exception at the
    // border to Qt. Text arrives as UTF-8 std::string.
    template <typename Global, typename... Args, typename... Params>
    void handle(Global& global, void (Global::*install_handler)(std::function<void(Args...)>),
                void (UiController::*method)(Params...));

    // What leaving the editor page for another page found (editor.cpp).
    enum class EditorExit {
        NotOpen,  // not on the editor page, or no program open
        Closed,   // nothing to lose: the program was closed
        Kept,     // changes: the unsaved-changes dialog asks first
    };
    // The unsaved-changes guard of navigate(): closes an unchanged program, or keeps a
    // changed one open, remembers `page` and raises the dialog.
    EditorExit guard_editor_exit(WindowPort& window, AppPage page);
    // Runs `change` on the open editor state under one borrow; false, and nothing ran,
    // without the window or an open program.
    bool change_editor(const std::function<void(EditorState&)>& change);

    // The settings' data directory, copied under a short borrow so that the stores' file
    // work runs without holding the state (settings.cpp).
    std::filesystem::path settings_data_root() const;
    // Once the event loop is back, hands the heap's free pages back to the system if much
    // is free: after a listing or a detail read many protocols (lists.cpp). Several calls
    // before that make one release.
    void release_freed_heap_soon();

    void fit_scale(WindowPort& window);
    void take_in_worker_events(WindowPort& window);
    // push_versions_to() when the window is there.
    void push_versions();
    void scan_wifi_manually();
    // The network that disconnect and forget act on.
    std::optional<std::string> wifi_target() const;
    void advance_run(WindowPort& window);

    WindowHandle window_;
    StateCell<AppState> state_;
    Environment environment_;
    std::unique_ptr<QTimer> timer_;
    bool heap_release_pending_ = false;
};

}  // namespace omek_ui::bridge
