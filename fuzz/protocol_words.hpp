#pragma once

#include <array>
#include <string_view>

// The words of a protocol document for the reference reader and writer: the event kinds in
// the order of ProtocolEvent::Variant and the statuses in the order of ProtocolStatus.
namespace omek_fuzz {

inline constexpr std::array<std::string_view, 10> protocol_kind_words = {
    "started",       "step_started", "waiting_ack", "ack_confirmed", "temp_sample",
    "step_finished", "step_skipped", "finished",    "aborted",       "error"};
inline constexpr std::array<std::string_view, 3> protocol_status_words = {"running", "finished",
                                                                          "aborted"};

}  // namespace omek_fuzz
