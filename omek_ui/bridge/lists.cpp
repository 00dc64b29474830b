// The program and protocol lists and the protocol detail.

#include "omek_ui/bridge/lists.hpp"

#include "omek_base/heap.hpp"
#include "omek_base/time.hpp"
#include "omek_base/utf8.hpp"
#include "omek_base/uuid.hpp"
#include "omek_core/format.hpp"
#include "omek_core/profile.hpp"
#include "omek_core/storage.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/bridge/view_text.hpp"

#include <QTimer>

#include <cstddef>
#include <filesystem>
#include <type_traits>
#include <variant>
#include <vector>

namespace omek_ui::bridge {
namespace {

// Program durations are listed as planned from room temperature.
constexpr double kListStartC = 20.0;

// Free heap above which the pages are handed back: 5,000 long firings read for the list
// leave some 100 MB free, a few dozen hardly one.
constexpr std::size_t kHeapReleaseThresholdBytes = std::size_t{16} << 20;

// One overload for each kind of event, picked by std::visit in format_protocol_event. A new kind
// needs its own overload here, otherwise the visit does not compile.
std::string event_text(const omek_core::ProtocolEvent::Started&) { return "gestartet"; }
std::string event_text(const omek_core::ProtocolEvent::StepStarted& e) {
    return "Schritt " + std::to_string(e.step_index) + ": " + e.step_label;
}
std::string event_text(const omek_core::ProtocolEvent::WaitingAck& e) {
    return "Bestätigung #" + std::to_string(e.step_index) + ": " + e.message;
}
std::string event_text(const omek_core::ProtocolEvent::AckConfirmed& e) {
    return "bestätigt #" + std::to_string(e.step_index);
}
std::string event_text(const omek_core::ProtocolEvent::TempSample& e) {
    return omek_core::format::temperature(e.temp_c) + " (Heizung " + (e.heater_on ? "an" : "aus") +
           ")";
}
std::string event_text(const omek_core::ProtocolEvent::StepFinished& e) {
    return "Schritt " + std::to_string(e.step_index) + " fertig";
}
std::string event_text(const omek_core::ProtocolEvent::StepSkipped& e) {
    return "Schritt " + std::to_string(e.step_index) + " übersprungen";
}
std::string event_text(const omek_core::ProtocolEvent::Finished&) { return "fertig"; }
std::string event_text(const omek_core::ProtocolEvent::Aborted& e) {
    return "abgebrochen: " + e.reason;
}
std::string event_text(const omek_core::ProtocolEvent::Error& e) { return "Fehler: " + e.message; }

}  // namespace

ProgramListItem program_list_item(const omek_core::Program& program) {
    const omek_core::PlannedProfile profile = omek_core::profile::planned_profile(program, kListStartC);
    // The duration is that of the profile just computed, not a stored value, so it follows any
    // change to the steps the next time the row is built.
    return ProgramListItem{
        .details = qt_text(std::to_string(program.steps.size()) + " Schritte · Dauer " +
                           omek_core::format::clock(profile.total_s)),
        .id = qt_text(program.id.to_string()),
        .name = qt_text(program.name),
    };
}

std::string protocol_status_label(omek_core::ProtocolStatus status) {
    // Without a default case the compiler can warn when a status is added but not handled. The
    // empty text after the switch serves only a value outside the enumeration.
    switch (status) {
        case omek_core::ProtocolStatus::Running: return "läuft";
        case omek_core::ProtocolStatus::Finished: return "fertig";
        case omek_core::ProtocolStatus::Aborted: return "abgebrochen";
    }
    return {};
}

ProtocolListItem protocol_list_item(const omek_core::ProtocolRun& run) {
    return ProtocolListItem{
        .details = qt_text(omek_base::format_utc_day_month_year(run.started_at, false) + " · " +
                           std::to_string(run.events.size()) + " Ereignisse"),
        .id = qt_text(run.id.to_string()),
        .title = qt_text(run.program_name + " — " + protocol_status_label(run.status)),
    };
}

std::string format_protocol_event(const omek_core::ProtocolEvent& event) {
    return omek_base::format_utc_plain(event.at()) + " · " +
           std::visit([](const auto& kind) { return event_text(kind); }, event.variant());
}

// Builds a head of three or four lines, an empty line and then one line per event in stored order.
std::string protocol_detail_text(const omek_core::ProtocolRun& run) {
    std::string text = "Programm: " + run.program_name;
    text += "\nStart: " + omek_base::format_utc_day_month_year(run.started_at, true);
    // A run without an end time gets no "Ende" line.
    if (run.finished_at) {
        text += "\nEnde: " + omek_base::format_utc_day_month_year(*run.finished_at, true);
    }
    text += "\nStatus: " + protocol_status_label(run.status);
    // This ends the status line, and each event starts with a line break of its own. That yields
    // the empty line between head and events and leaves no line break after the last event.
    text += '\n';
    for (const omek_core::ProtocolEvent& event : run.events) {
        text += '\n';
        text += format_protocol_event(event);
    }
    return text;
}

// Reads all programs from the store and replaces the whole list in one step. Does nothing once the
// window is gone; the upgraded handle is held until the method returns.
void UiController::refresh_programs() {
    const auto window = window_.upgrade();
    if (!window) return;
    const std::filesystem::path data_root = settings_data_root();
    const auto programs =
        omek_core::ProgramStore{omek_core::storage::programs_dir(data_root)}.list();
    // On failure the rows already shown stay in place, and only the status line reports the error.
    if (!programs) {
        set_status("Programme laden: " + programs.error().message());
        return;
    }
    std::vector<ProgramListItem> items;
    items.reserve(programs->size());
    for (const omek_core::Program& program : *programs) items.push_back(program_list_item(program));
    window->globals().program_list.set_programs(std::move(items));
}

// Works like refresh_programs, except that the store returns the readable runs together with the
// first file it could not read. A listing that fails as a whole leaves the old rows; a single
// unreadable file still lets the new rows appear.
void UiController::refresh_protocols() {
    const auto window = window_.upgrade();
    if (!window) return;
    const std::filesystem::path data_root = settings_data_root();
    const auto listing =
        omek_core::ProtocolStore{omek_core::storage::protocols_dir(data_root)}.list();
    if (!listing) {
        set_status("Protokolle laden: " + listing.error().message());
        return;
    }
    std::vector<ProtocolListItem> items;
    items.reserve(listing->runs.size());
    for (const omek_core::ProtocolRun& run : listing->runs) items.push_back(protocol_list_item(run));
    window->globals().protocol_view.set_protocols(std::move(items));
    // One foreign or broken file hides no protocol, but the operator learns which one it is.
    if (const auto& unreadable = listing->first_unreadable) {
        // A file name need not be valid UTF-8, so it is decoded lossily before it joins the status
        // text.
        set_status("Protokolle laden: " + omek_base::decode_utf8_lossy(unreadable->name.native()) +
                   ": " + unreadable->error.message());
    }
    // The listing is still alive at this point. It is destroyed when the method returns, before
    // the deferred release runs.
    release_freed_heap_soon();
}

// Deletes the stored program and then reads the list again from disk instead of removing a single
// row. An id that is not a UUID is ignored without a message.
void UiController::delete_program(const std::string& id) {
    const auto window = window_.upgrade();
    if (!window) return;
    const auto program_id = omek_base::Uuid::parse(id);
    if (!program_id) return;
    const std::filesystem::path data_root = settings_data_root();
    // The runner and an open editor keep their own copies of a deleted program.
    const auto deleted = omek_core::ProgramStore{omek_core::storage::programs_dir(data_root)}
                             .delete_program(*program_id);
    // A failed deletion leaves the list as it was.
    if (!deleted) {
        set_status("Löschen: " + deleted.error().message());
        return;
    }
    // Set before the refresh, so that an error from reloading the list is reported after this
    // message and not covered by it.
    set_status("Programm gelöscht");
    refresh_programs();
}

// Loads one run and shows it on the detail page. An invalid id is ignored; a run that cannot be
// loaded is reported in the status line, and the present page stays.
void UiController::open_protocol(const std::string& id) {
    const auto window = window_.upgrade();
    if (!window) return;
    const auto run_id = omek_base::Uuid::parse(id);
    if (!run_id) return;
    const std::filesystem::path data_root = settings_data_root();
    const auto run =
        omek_core::ProtocolStore{omek_core::storage::protocols_dir(data_root)}.load(*run_id);
    if (!run) {
        set_status("Protokoll: " + run.error().message());
        return;
    }
    // The text is written before the page changes, so the detail page does not open with the text
    // of the protocol shown before.
    window->globals().protocol_view.set_detail_text(qt_text(protocol_detail_text(*run)));
    window->globals().navigation.set_page(AppPage::ProtocolDetail);
    release_freed_heap_soon();
}

// Schedules at most one release at a time: refresh_protocols followed by open_protocol before the
// event loop runs again sets a single timer. The controller must be owned by a shared_ptr, because
// the timer reaches it through weak_from_this.
void UiController::release_freed_heap_soon() {
    if (heap_release_pending_) return;
    heap_release_pending_ = true;
    // Deferred to the event loop, off the handler that read the records: they are released
    // by then, and one release serves a listing and a detail in a row.
    QTimer::singleShot(0, [weak = weak_from_this()] {
        // The timer may fire after the controller is destroyed. The weak pointer does not prolong
        // its life, and the closure then does nothing.
        const auto self = weak.lock();
        if (!self) return;
        // Cleared before the release, so the next listing or detail can schedule a new one. If it
        // stayed set, the early return above would block every later release.
        self->heap_release_pending_ = false;
        omek_base::release_free_heap(kHeapReleaseThresholdBytes);
    });
}

}  // namespace omek_ui::bridge
