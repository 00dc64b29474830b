// Running a program from the screens: start, confirm, skip, stop, leave, and the run view.

#include "omek_ui/bridge/controller.hpp"

#include "omek_base/uuid.hpp"
#include "omek_core/format.hpp"
#include "omek_core/storage.hpp"
#include "omek_ui/bridge/graph.hpp"
#include "omek_ui/bridge/view_text.hpp"

#include <expected>
#include <optional>
#include <string>
#include <variant>

namespace omek_ui::bridge {
namespace {

using omek_core::RunnerState;

constexpr const char* kStoppedByUser = "Vom Benutzer gestoppt";
constexpr const char* kLeftThroughMenu = "Beendet über Menü";

bool is_active(RunnerState state) {
    return state == RunnerState::Running || state == RunnerState::WaitingAck;
}

const char* state_text(RunnerState state) {
    switch (state) {
        case RunnerState::Idle: return "Bereit";
        case RunnerState::Running: return "Läuft";
        case RunnerState::WaitingAck: return "Warte auf Bestätigung";
        case RunnerState::Finished: return "Fertig";
        case RunnerState::Aborted: return "Abgebrochen";
    }
    return "";
}

// The protocol save error of a failed abort; aborting fails for no other reason.
std::optional<std::string> abort_failure_text(
    const std::expected<void, omek_core::RunnerError>& aborted) {
    if (aborted) return std::nullopt;
    const auto* storage = std::get_if<omek_core::StorageError>(&aborted.error().variant());
    if (storage == nullptr) return aborted.error().message();
    return protocol_save_failure_text(*storage);
}

}  // namespace

std::string protocol_save_failure_text(const omek_core::StorageError& error) {
    return "Protokoll speichern: " + error.message();
}

void UiController::start_run(const std::string& id) {
    const auto window = window_.upgrade();
    if (!window) return;
    const auto program_id = omek_base::Uuid::parse(id);
    if (!program_id) return;

    const std::filesystem::path data_root = settings_data_root();
    auto program = omek_core::ProgramStore{omek_core::storage::programs_dir(data_root)}.load(
        *program_id);
    if (!program) {
        set_status("Start: " + program.error().message());
        return;
    }

    std::expected<void, omek_core::RunnerError> started;
    bool started_now = false;
    {
        auto state = state_.borrow_mut();
        const bool was_active = is_active(state->runner.state());
        if (!was_active) state->runner.reset();
        started = state->runner.start(std::move(*program));
        started_now = !was_active && is_active(state->runner.state());
        // A failed save of the new run is told as the start's failure below.
        (void)state->runner.take_save_failure();
    }
    if (!started) {
        set_status("Start: " + started.error().message());
        // The runner refuses a start before it changes anything, except when only the
        // protocol save after entering the first step failed: then the kiln heats, and the
        // screen must follow the run instead of claiming that it never started.
        if (!started_now) return;
    }
    window->globals().navigation.set_page(AppPage::Run);
    update_run_view(*window);
}

void UiController::confirm_ack() {
    const auto window = window_.upgrade();
    if (!window) return;
    std::expected<void, omek_core::RunnerError> confirmed;
    {
        auto state = state_.borrow_mut();
        confirmed = state->runner.confirm_ack();
        // A failed save is told as the confirmation's failure below.
        (void)state->runner.take_save_failure();
    }
    if (!confirmed) {
        set_status("Bestätigung: " + confirmed.error().message());
        return;
    }
    update_run_view(*window);
}

void UiController::skip_step() {
    const auto window = window_.upgrade();
    if (!window) return;
    std::expected<void, omek_core::RunnerError> skipped;
    {
        auto state = state_.borrow_mut();
        skipped = state->runner.skip();
        // A failed save is told as the skip's failure below.
        (void)state->runner.take_save_failure();
    }
    if (!skipped) {
        set_status("Überspringen: " + skipped.error().message());
        return;
    }
    update_run_view(*window);
    refresh_protocols();
}

void UiController::abort_run() {
    const auto window = window_.upgrade();
    if (!window) return;
    std::optional<std::string> failure;
    {
        auto state = state_.borrow_mut();
        // Stopping is never refused on the screen: a run that has ended stays as it is,
        // and a failed protocol save has stopped the kiln all the same; the runner saves
        // the protocol again on later ticks.
        failure = abort_failure_text(state->runner.abort(kStoppedByUser));
        (void)state->runner.take_save_failure();
    }
    update_run_view(*window);
    refresh_protocols();
    if (failure) set_status(*failure);
}

void UiController::finish_run() {
    const auto window = window_.upgrade();
    if (!window) return;
    std::optional<std::string> failure;
    {
        auto state = state_.borrow_mut();
        if (is_active(state->runner.state())) {
            failure = abort_failure_text(state->runner.abort(kLeftThroughMenu));
            (void)state->runner.take_save_failure();
        }
        // The runner keeps a protocol whose file is behind and saves it on later ticks.
        state->runner.reset();
    }
    refresh_protocols();
    update_run_view(*window);
    navigate(AppPage::Menu);
    // After the page change, which clears the status line.
    if (failure) set_status(*failure);
}

void UiController::update_run_view(WindowPort& window) {
    omek_core::RunnerSnapshot snapshot;
    {
        const auto state = state_.borrow();
        snapshot = state->runner.snapshot();
    }
    const RunnerState runner_state = snapshot.state;
    const bool active = is_active(runner_state);

    RunView& view = window.globals().run_view;
    view.set_program_name(qt_text(snapshot.program_name));
    view.set_temperature(qt_text(omek_core::format::temperature(snapshot.temperature_c)));
    view.set_step_text(qt_text("Schritt " + std::to_string(snapshot.step_index + 1) + " von " +
                               std::to_string(snapshot.step_count) + ": " +
                               snapshot.step_label));
    view.set_elapsed(qt_text(omek_core::format::clock(snapshot.elapsed_s)));
    view.set_remaining(snapshot.hold_remaining_s
                           ? qt_text("Restzeit " + omek_core::format::clock(*snapshot.hold_remaining_s))
                           : QString());
    view.set_heater_on(snapshot.heater_on);
    view.set_state_text(qt_text(state_text(runner_state)));
    view.set_show_ack(runner_state == RunnerState::WaitingAck);
    view.set_ack_text(snapshot.pending_ack ? qt_text(*snapshot.pending_ack) : QString());
    view.set_can_skip(active);
    view.set_active(active);

    // The editor's preview shares the graph: while it is shown, a run would replace the
    // edited program's curve within one tick of every change.
    if (window.globals().navigation.page() != AppPage::ProgramEdit) graph::push_run(window, snapshot);
}

}  // namespace omek_ui::bridge
