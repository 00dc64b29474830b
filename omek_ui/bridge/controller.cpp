/*
 * Connects the window's globals to the controller and keeps what they show up to date. install
 * registers the callbacks, pushes the first view state and starts the timer; from then on user
 * callbacks and the periodic tick work on the same AppState. The methods here borrow that state in
 * short scopes, copy out what they need and write to the window after the borrow has ended. The
 * window is held weakly and upgraded at each use, so a call after its end does nothing. Page
 * changes run through navigate, which lets the editor object before the page is switched.
 */
#include "omek_ui/bridge/controller.hpp"

#include "omek_core/format.hpp"
#include "omek_ui/bridge/guarded.hpp"
#include "omek_ui/bridge/keys.hpp"
#include "omek_ui/bridge/numbers.hpp"
#include "omek_ui/bridge/view_text.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <exception>
#include <thread>
#include <type_traits>
#include <utility>

namespace omek_ui::bridge {
namespace {

using std::chrono::steady_clock;

// These limits win over fitting: a window of 300 × 240 for a 1024 × 800 design would need about
// 0.29 but gets 0.4, so the canvas is then larger than the window.
constexpr float kMinScale = 0.4f;
constexpr float kMaxScale = 4.0f;
// Smaller changes are rounding noise and would only relayout the window.
constexpr float kScaleThreshold = 0.001f;

constexpr std::chrono::seconds kStatusInterval{1};
// Looked at only when the status bar is due, so the network state is at most as fresh as that
// update. Between two checks the bar shows the remembered kind and signal.
constexpr std::chrono::seconds kNetworkInterval{5};

// Applies every event waiting on the channel of the worker state `part` (the versions' or
// the Wi-Fi state), each under a borrow of its own; true when there was one.
template <typename Part>
bool take_in_events(StateCell<AppState>& cell, Part AppState::*part) {
    // Loops until the channel is empty, so a burst of events is taken in by one call and the
    // caller can push the page a single time.
    bool applied = false;
    while (true) {
        {
            auto state = cell.borrow_mut();
            auto event = ((*state).*part).rx.try_recv();
            if (!event) break;
            ((*state).*part).apply(std::move(*event));
        }
        applied = true;
    }
    return applied;
}

// Callback arguments as the controller's methods take them: text as UTF-8.
[[maybe_unused]] std::string controller_argument(const QString& text) { return text.toStdString(); }
// Values that do not convert to QString pass through by reference. That is valid because the
// callback's arguments outlive the method call made with them.
template <typename Value>
    requires(!std::is_convertible_v<const Value&, QString>)
const Value& controller_argument(const Value& value) {
    return value;
}

// Rust's f32::min: when one operand is not a number, the other one.
float min_ignoring_nan(float a, float b) {
    // std::min alone would return a NaN given as `a`, since comparisons with NaN are false.
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}

// Pads to two places: 7 becomes "07" and 12 stays "12". Meant for the hour and minute of a clock,
// which are never negative.
void append_two_digits(std::string& text, int value) {
    char digits[4];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    if (end - digits < 2) text += '0';
    text.append(digits, end);
}

std::string local_clock_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own structure instead of a shared static one. If the
    // conversion fails, the clock text is empty.
    if (localtime_r(&now, &local) == nullptr) return {};
    std::string text;
    append_two_digits(text, local.tm_hour);
    text += ':';
    append_two_digits(text, local.tm_min);
    return text;
}

}  // namespace

// The thread that calls this counts as the window's thread; upgrades on another thread give
// nullptr even while the port exists.
WindowHandle WindowHandle::of(const std::shared_ptr<WindowPort>& port) {
    return WindowHandle([weak = std::weak_ptr<WindowPort>(port),
                         owner = std::this_thread::get_id()]() -> std::shared_ptr<WindowPort> {
        if (std::this_thread::get_id() != owner) return nullptr;
        return weak.lock();
    });
}

// The real clock, local time and network reader. They are plain function members, so a caller of
// UiController::create can pass others and control time and network itself.
Environment Environment::system() {
    return Environment{
        .monotonic_now = [] { return steady_clock::now(); },
        .local_time_text = local_clock_text,
        .read_network_status = [] { return status::read_network_status(); },
    };
}

// Members are initialised in the order of their declaration in the class, whatever the order here.
// The runner must come before the settings, because it reads the parameter before it is moved
// from, and the versions after them, because they read the member.
AppState::AppState(omek_core::AppSettings loaded_settings, omek_deploy::DeployConfig config)
    : runner(loaded_settings.data_root),
      settings(std::move(loaded_settings)),
      versions(std::move(config), settings.data_root) {}

// Returns the scale at which the whole design fits the window, or nullopt when the current one
// should stay. Device pixels are first turned into logical ones; the smaller ratio then wins so
// that neither side is cut off. For 1280 × 800 pixels at factor 1 and a 1024 × 800 design the
// ratios are 1.25 and 1.0, so the scale is 1.0.
std::optional<float> fitted_scale(float design_width, float design_height, float scale_factor,
                                  QSize physical, float current) {
    // Written as a negation so that NaN is rejected together with zero and negative values; the
    // same holds for the factor below. Both are divisors.
    if (!(design_width > 0.0f && design_height > 0.0f)) return std::nullopt;
    if (!(scale_factor > 0.0f)) return std::nullopt;
    const float sx = (static_cast<float>(physical.width()) / scale_factor) / design_width;
    const float sy = (static_cast<float>(physical.height()) / scale_factor) / design_height;
    const float scale = clamp_keeping_nan(min_ignoring_nan(sx, sy), kMinScale, kMaxScale);
    // A NaN scale fails this comparison too, so it never reaches the metrics.
    if (std::fabs(current - scale) > kScaleThreshold) return scale;
    return std::nullopt;
}

// The step is a fixed amount times the speed, not the time measured since the last tick, so a late
// tick does not make it longer.
double tick_step_s(double sim_speed) {
    return kSimulatedStepS * omek_core::AppSettings::sim_speed_in_use(sim_speed);
}

// The target of the back button, for example from Wifi to Settings and from there to Menu. Menu is
// its own parent, so going back there stays on the menu.
AppPage parent_page(AppPage page) {
    switch (page) {
        case AppPage::ProgramEdit: return AppPage::Programs;
        case AppPage::ProtocolDetail: return AppPage::Protocols;
        case AppPage::Versions:
        case AppPage::Wifi: return AppPage::Settings;
        case AppPage::Protocols:
        case AppPage::Settings:
        case AppPage::Menu:
        case AppPage::RunSelect:
        case AppPage::Run:
        case AppPage::Programs: return AppPage::Menu;
    }
    // Reached only by a value outside the enumeration, which the switch does not catch.
    return AppPage::Menu;
}

// Relies on Menu being the first and Wifi the last enumerator, without gaps between them. A page
// added outside that range would be refused by navigate.
bool is_app_page(AppPage page) {
    const auto value = static_cast<int>(page);
    return value >= static_cast<int>(AppPage::Menu) && value <= static_cast<int>(AppPage::Wifi);
}

// The controller must be owned by a shared_ptr before install runs, because the callbacks and the
// timer obtain their references from it. That is why the wiring is a separate step and not part of
// the constructor.
std::shared_ptr<UiController> UiController::create(WindowHandle window,
                                                   omek_core::AppSettings settings,
                                                   omek_deploy::DeployConfig config,
                                                   Environment environment) {
    return std::make_shared<UiController>(Token{}, std::move(window), std::move(settings),
                                          std::move(config), std::move(environment));
}

UiController::UiController(Token, WindowHandle window, omek_core::AppSettings settings,
                           omek_deploy::DeployConfig config, Environment environment)
    : window_(std::move(window)),
      state_(std::move(settings), std::move(config)),
      environment_(std::move(environment)) {}

UiController::~UiController() = default;

// Registers a method as the handler of a callback. The handler holds the controller strongly, so
// it lives as long as the globals keep their handlers, even after the creator has dropped its own
// pointer. The controller in turn holds the window only weakly, which avoids an ownership cycle. A
// callback whose converted arguments do not suit the method's parameters fails to compile.
template <typename Global, typename... Args, typename... Params>
void UiController::handle(Global& global,
                          void (Global::*install_handler)(std::function<void(Args...)>),
                          void (UiController::*method)(Params...)) {
    (global.*install_handler)([self = shared_from_this(), method](Args... args) {
        guarded([&] { (self.get()->*method)(controller_argument(args)...); });
    });
}

void UiController::install() {
    // Wiring, group by group in the order of the screens.
    if (auto window = window_.upgrade()) install_navigation(window->globals());
    if (auto window = window_.upgrade()) install_program_list(window->globals());
    if (auto window = window_.upgrade()) install_editor(window->globals());
    if (auto window = window_.upgrade()) install_run(window->globals());
    if (auto window = window_.upgrade()) install_protocols(window->globals());
    if (auto window = window_.upgrade()) install_settings(window->globals());
    if (auto window = window_.upgrade()) install_versions(window->globals());
    if (auto window = window_.upgrade()) install_wifi(window->globals());
    if (auto window = window_.upgrade()) install_keyboard(window->globals());

    // The first push of view state.
    refresh_programs();
    refresh_protocols();
    push_settings();
    if (auto window = window_.upgrade()) push_versions_to(*window);
    if (auto window = window_.upgrade()) push_wifi(*window);
    if (auto window = window_.upgrade()) update_status_bar(*window);

    // Started last, when the callbacks and the first view state are in place. Timeouts are
    // delivered only by a running event loop.
    start_timer();
}

void UiController::install_navigation(SharedGlobals& globals) {
    handle(globals.navigation, &Navigation::on_navigate, &UiController::navigate);
    handle(globals.navigation, &Navigation::on_back, &UiController::navigate_back);
}

void UiController::install_program_list(SharedGlobals& globals) {
    handle(globals.program_list, &ProgramList::on_remove, &UiController::delete_program);
    handle(globals.program_list, &ProgramList::on_start, &UiController::start_run);
    handle(globals.program_list, &ProgramList::on_create, &UiController::create_program);
    handle(globals.program_list, &ProgramList::on_open, &UiController::open_program);
}

void UiController::install_editor(SharedGlobals& globals) {
    ProgramEditor& editor = globals.program_editor;
    handle(editor, &ProgramEditor::on_select_step, &UiController::select_step);
    handle(editor, &ProgramEditor::on_add_step, &UiController::add_step);
    handle(editor, &ProgramEditor::on_duplicate_step, &UiController::duplicate_step);
    // The two arrows share one method that takes the direction.
    editor.on_move_step_up(
        [self = shared_from_this()] { guarded([&] { self->move_step(false); }); });
    // The flag is true for down and false for up.
    editor.on_move_step_down(
        [self = shared_from_this()] { guarded([&] { self->move_step(true); }); });
    handle(editor, &ProgramEditor::on_remove_step, &UiController::remove_step);
    handle(editor, &ProgramEditor::on_set_step_kind, &UiController::set_step_kind);
    handle(editor, &ProgramEditor::on_set_ramp_mode, &UiController::set_ramp_mode);
    handle(editor, &ProgramEditor::on_set_time_unit, &UiController::set_time_unit);
    handle(editor, &ProgramEditor::on_set_notify, &UiController::set_step_notify);
    handle(editor, &ProgramEditor::on_commit_note, &UiController::commit_note);
    handle(editor, &ProgramEditor::on_adjust_value, &UiController::adjust_value);
    handle(editor, &ProgramEditor::on_commit_value, &UiController::commit_value);
    handle(editor, &ProgramEditor::on_save, &UiController::save_program);
    handle(editor, &ProgramEditor::on_unsaved_save, &UiController::unsaved_save);
    handle(editor, &ProgramEditor::on_unsaved_discard, &UiController::unsaved_discard);
    handle(editor, &ProgramEditor::on_unsaved_continue, &UiController::unsaved_continue);
}

void UiController::install_run(SharedGlobals& globals) {
    handle(globals.run_view, &RunView::on_abort, &UiController::abort_run);
    handle(globals.run_view, &RunView::on_skip, &UiController::skip_step);
    handle(globals.run_view, &RunView::on_confirm_ack, &UiController::confirm_ack);
    handle(globals.run_view, &RunView::on_finish, &UiController::finish_run);
}

void UiController::install_protocols(SharedGlobals& globals) {
    handle(globals.protocol_view, &ProtocolView::on_open, &UiController::open_protocol);
}

void UiController::install_settings(SharedGlobals& globals) {
    handle(globals.settings_view, &SettingsView::on_save, &UiController::save_settings);
}

void UiController::install_versions(SharedGlobals& globals) {
    VersionView& view = globals.version_view;
    handle(view, &VersionView::on_refresh, &UiController::refresh_versions);
    handle(view, &VersionView::on_select_target, &UiController::select_version_target);
    handle(view, &VersionView::on_select_branch, &UiController::select_branch);
    handle(view, &VersionView::on_select_commit, &UiController::select_commit);
    handle(view, &VersionView::on_request_switch, &UiController::request_switch);
    handle(view, &VersionView::on_confirm_switch, &UiController::confirm_switch);
    handle(view, &VersionView::on_cancel_switch, &UiController::cancel_switch);
}

void UiController::install_wifi(SharedGlobals& globals) {
    handle(globals.wifi_view, &WifiView::on_scan, &UiController::scan_wifi_manually);
    handle(globals.wifi_view, &WifiView::on_set_radio, &UiController::set_wifi_radio);
    handle(globals.wifi_view, &WifiView::on_select, &UiController::select_network);
    handle(globals.wifi_view, &WifiView::on_connect, &UiController::connect_wifi);
    handle(globals.wifi_view, &WifiView::on_disconnect, &UiController::disconnect_wifi);
    handle(globals.wifi_view, &WifiView::on_forget, &UiController::forget_wifi);
}

void UiController::install_keyboard(SharedGlobals& globals) {
    // The keyboard only needs the window: it holds the window's weak handle, not the
    // controller.
    forward_keys(globals.keyboard, window_);
}

void UiController::start_timer() {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(kTickInterval);
    // Captured weakly, unlike in the handlers: the controller owns the timer, so a strong
    // reference here would keep both alive for good. The lock inside holds the controller for the
    // length of one tick.
    QObject::connect(timer.get(), &QTimer::timeout, [weak = weak_from_this()] {
        guarded([&] {
            if (auto self = weak.lock()) self->tick();
        });
    });
    timer->start();
    // Replaces and deletes an earlier timer, so there is never more than one that ticks for this
    // controller.
    timer_ = std::move(timer);
}

// One round of periodic work. The window is upgraded once and held until the end, so the steps can
// share a plain reference; without a window the run does not advance either.
void UiController::tick() {
    const auto window = window_.upgrade();
    if (!window) return;
    fit_scale(*window);
    update_status_bar(*window);
    take_in_worker_events(*window);
    advance_run(*window);
}

// Polls the window's size and factor on each tick, so a resize or a move to a screen with another
// factor takes effect at the next one.
void UiController::fit_scale(WindowPort& window) {
    Metrics& metrics = window.globals().metrics;
    const auto scale = fitted_scale(metrics.design_width(), metrics.design_height(),
                                    window.scale_factor(), window.physical_size(),
                                    metrics.scale());
    if (scale) metrics.set_scale(*scale);
}

void UiController::update_status_bar(WindowPort& window) {
    const auto now = environment_.monotonic_now();
    status::NetworkStatus network;
    double temperature_c = 0.0;
    {
        auto state = state_.borrow_mut();
        // An empty time stamp means that nothing has been shown yet, so the first call, made from
        // install, passes at once. Later ticks return here until a second has gone by.
        if (state->last_status_update && now - *state->last_status_update < kStatusInterval) {
            return;
        }
        state->last_status_update = now;
        // With updates at 0, 1, 2, 3, 4 and 5 seconds, the network is read at 0 and 5 and the
        // remembered values serve the four in between.
        if (!state->last_network_check || now - *state->last_network_check >= kNetworkInterval) {
            network = environment_.read_network_status();
            state->network_kind = network.kind;
            state->network_signal = network.bars;
            state->last_network_check = now;
        } else {
            network = {state->network_kind, state->network_signal};
        }
        temperature_c = state->runner.temperature_c();
    }

    // From here on only local copies are used. The borrow has ended, so whatever the setters
    // trigger can borrow the state itself.
    const QString time = qt_text(environment_.local_time_text());
    const QString temperature = qt_text(omek_core::format::temperature(temperature_c));
    const std::string_view label = status::network_label(network.kind);
    const bool connected = network.kind == status::NetworkKind::Wireless ||
                           network.kind == status::NetworkKind::Wired;

    SystemStatus& system_status = window.globals().system_status;
    system_status.set_time(time);
    system_status.set_temperature(temperature);
    system_status.set_network(qt_text(label));
    system_status.set_connected(connected);
    system_status.set_bars(network.bars);
}

void UiController::take_in_worker_events(WindowPort& window) {
    // The version channel comes first; each page is pushed once, and only after an event.
    if (take_in_events(state_, &AppState::versions)) push_versions_to(window);
    if (take_in_events(state_, &AppState::wifi)) push_wifi(window);
}

void UiController::advance_run(WindowPort& window) {
    bool running = false;
    std::optional<omek_core::StorageError> save_failure;
    {
        auto state = state_.borrow_mut();
        // In every state and on every page: a protocol whose file is behind gets no other
        // save once its run has ended.
        state->runner.retry_protocol_save(environment_.monotonic_now());
        // Read before the runner advances, so the tick in which a run ends still counts as running
        // and its final state is passed on to the run view.
        running = state->runner.state() == omek_core::RunnerState::Running;
        // A run waiting for a confirmation stands still. The events are not shown: what
        // changed reaches the run page through its refresh.
        if (running) {
            [[maybe_unused]] const auto events =
                state->runner.tick(tick_step_s(state->settings.sim_speed));
        }
        // Collected after both the retry and the tick, so a failure from either is reported in
        // this round. The message itself waits until the borrow is over.
        save_failure = state->runner.take_save_failure();
    }
    if (save_failure) set_status(protocol_save_failure_text(*save_failure));
    // A running program refreshes the view on whatever page is open. Otherwise, such as while
    // waiting for a confirmation, it is refreshed only while the run page is shown.
    if (running || window.globals().navigation.page() == AppPage::Run) update_run_view(window);
}

void UiController::navigate(AppPage page) {
    const auto window = window_.upgrade();
    if (!window) return;
    // QML may pass any number; a page outside the table would show an empty window.
    if (!is_app_page(page)) return;
    // Asked before anything changes: when the editor is kept, the page and the status message
    // remain as they are.
    const EditorExit editor_exit = guard_editor_exit(*window, page);
    if (editor_exit == EditorExit::Kept) return;  // the unsaved-changes dialog asks first
    // Clears the message of the page being left. This precedes enter_page, so a message set while
    // the new page's data is refreshed is not wiped out.
    set_status(QString());
    enter_page(*window, page);
    // The editor's preview held the graph; a run's graph comes back at once.
    if (editor_exit == EditorExit::Closed) update_run_view(*window);
}

void UiController::navigate_back() {
    const auto window = window_.upgrade();
    if (!window) return;
    // Goes through navigate so that leaving the editor by the back button meets the same check for
    // unsaved changes.
    navigate(parent_page(window->globals().navigation.page()));
}

void UiController::enter_page(WindowPort& window, AppPage page) {
    // The page's data is refreshed before the page is shown, so it never shows stale rows.
    switch (page) {
        case AppPage::RunSelect:
        case AppPage::Programs: refresh_programs(); break;
        case AppPage::Protocols: refresh_protocols(); break;
        case AppPage::Settings: push_settings(); break;
        case AppPage::Versions: push_versions_to(window); break;
        case AppPage::Wifi: scan_wifi(false); break;
        // These pages need no refresh here. The run page gets its data at the next tick, when
        // advance_run sees that it is open.
        case AppPage::Menu:
        case AppPage::Run:
        case AppPage::ProgramEdit:
        case AppPage::ProtocolDetail: break;
    }
    window.globals().navigation.set_page(page);
}

// Upgrades the window itself, so it can be called without one at hand; the text is dropped when
// the window is gone. An empty string clears the message.
void UiController::set_status(const QString& text) {
    const auto window = window_.upgrade();
    if (!window) return;
    window->globals().navigation.set_status_message(text);
}

void UiController::set_status(std::string_view text) {
    set_status(qt_text(text));
}

}  // namespace omek_ui::bridge
