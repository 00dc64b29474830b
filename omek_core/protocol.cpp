/*
 * Builds the record of one run in memory: start() opens it, push() adds to it and finish() closes
 * it, each event going to the end of run.events.
 */
#include "omek_core/protocol.hpp"

namespace omek_core {

omek_base::UtcTime ProtocolEvent::at() const {
    // Compiles only while every kind of event has a member `at` of the same type, so a new kind
    // needs one too.
    return std::visit([](const auto& event) { return event.at; }, variant_);
}

ProtocolLog ProtocolLog::start(const omek_base::Uuid& program_id, std::string program_name) {
    const omek_base::UtcTime now = omek_base::now_utc();
    ProtocolLog log;
    log.run.id = omek_base::Uuid::new_v4();
    log.run.program_id = program_id;
    log.run.program_name = std::move(program_name);
    log.run.started_at = now;
    log.run.finished_at = std::nullopt;
    log.run.status = ProtocolStatus::Running;
    log.run.events.push_back(ProtocolEvent::Started{now});
    return log;
}

void ProtocolLog::push(ProtocolEvent event) {
    run.events.push_back(std::move(event));
}

void ProtocolLog::finish() {
    const omek_base::UtcTime now = omek_base::now_utc();
    run.status = ProtocolStatus::Finished;
    run.finished_at = now;
    run.events.push_back(ProtocolEvent::Finished{now});
}

}  // namespace omek_core
