#pragma once

#include "omek_core/program.hpp"
#include "omek_core/protocol.hpp"
#include "omek_ui/globals/list_items.hpp"

#include <string>

// The rows and texts of the program list, the protocol list and the protocol detail page.
// Every protocol time is shown in UTC.
namespace omek_ui::bridge {

// The row of a stored program: its name, its id as canonical UUID text and
// "{steps} Schritte · Dauer {clock}" with the planned duration from 20 °C.
ProgramListItem program_list_item(const omek_core::Program& program);

// The row of a stored protocol: "{program} — {status}" and
// "{DD.MM.YYYY HH:MM of the start} · {count} Ereignisse".
ProtocolListItem protocol_list_item(const omek_core::ProtocolRun& run);

// The status word of a protocol: "läuft", "fertig" or "abgebrochen".
std::string protocol_status_label(omek_core::ProtocolStatus status);

// One line of the protocol detail: the event's time (format_utc_plain), " · " and what
// happened; step positions as stored, counting from 0 ("… · Schritt 1: Heizen").
std::string format_protocol_event(const omek_core::ProtocolEvent& event);

// The whole detail text of a protocol: "Programm: ", "Start: ", "Ende: " (only once it
// has ended), "Status: ", an empty line and one line per event, joined by line feeds.
std::string protocol_detail_text(const omek_core::ProtocolRun& run);

}  // namespace omek_ui::bridge
