#pragma once

#include "omek_base/time.hpp"
#include "omek_base/uuid.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

// The firing protocol that every run of a program leaves: when the run started and ended,
// how it ended, and a time-stamped list of what happened. All times are wall-clock UTC
// times; the simulated run time does not appear in a protocol.
namespace omek_core {

// The state of a run. A protocol moves from Running to Finished or Aborted and is never
// reopened. A stored protocol keeps Running when the application ended during the run.
enum class ProtocolStatus { Running, Finished, Aborted };

// One entry of a protocol: one of ten kinds, each carrying `at`, the time the event was
// created, and the fields of its kind.
class ProtocolEvent {
public:
    // The protocol was begun; `at` equals the run's started_at.
    struct Started {
        omek_base::UtcTime at;
        friend bool operator==(const Started&, const Started&) = default;
    };
    // The runner entered a step. `step_index` is the 0-based position in the program,
    // `step_label` the German label of the step's kind ("Heizen").
    struct StepStarted {
        omek_base::UtcTime at;
        std::size_t step_index = 0;
        std::string step_label;
        friend bool operator==(const StepStarted&, const StepStarted&) = default;
    };
    // Right after StepStarted of a step that asks for confirmation; `message` is the text
    // shown to the operator.
    struct WaitingAck {
        omek_base::UtcTime at;
        std::size_t step_index = 0;
        std::string message;
        friend bool operator==(const WaitingAck&, const WaitingAck&) = default;
    };
    // The operator confirmed the waiting step.
    struct AckConfirmed {
        omek_base::UtcTime at;
        std::size_t step_index = 0;
        friend bool operator==(const AckConfirmed&, const AckConfirmed&) = default;
    };
    // The simulated kiln temperature (°C) and the heater state of the interval that ended
    // with the sample, taken every 30 simulated seconds while a step executes.
    struct TempSample {
        omek_base::UtcTime at;
        double temp_c = 0.0;
        bool heater_on = false;
        friend bool operator==(const TempSample&, const TempSample&) = default;
    };
    // A step completed by itself.
    struct StepFinished {
        omek_base::UtcTime at;
        std::size_t step_index = 0;
        friend bool operator==(const StepFinished&, const StepFinished&) = default;
    };
    // The operator skipped a step.
    struct StepSkipped {
        omek_base::UtcTime at;
        std::size_t step_index = 0;
        friend bool operator==(const StepSkipped&, const StepSkipped&) = default;
    };
    // The last step completed or was skipped; `at` equals the run's finished_at.
    struct Finished {
        omek_base::UtcTime at;
        friend bool operator==(const Finished&, const Finished&) = default;
    };
    // The run was stopped, with the reason given by whoever stopped it; `at` equals the
    // run's finished_at.
    struct Aborted {
        omek_base::UtcTime at;
        std::string reason;
        friend bool operator==(const Aborted&, const Aborted&) = default;
    };
    // An error text. Nothing in the system creates it; a stored protocol may hold it, and
    // it is read and shown like the others.
    struct Error {
        omek_base::UtcTime at;
        std::string message;
        friend bool operator==(const Error&, const Error&) = default;
    };

    // The kinds in their fixed order.
    using Variant = std::variant<Started, StepStarted, WaitingAck, AckConfirmed, TempSample,
                                 StepFinished, StepSkipped, Finished, Aborted, Error>;

    template <typename Kind>
        requires std::is_constructible_v<Variant, Kind>
    ProtocolEvent(Kind kind) : variant_(std::move(kind)) {}  // NOLINT: implicit by design

    const Variant& variant() const { return variant_; }

    // The event of kind `Kind`, or nullptr when the event is of another kind.
    template <typename Kind>
    const Kind* get_if() const {
        return std::get_if<Kind>(&variant_);
    }

    // The time at which the event was created, whatever its kind.
    omek_base::UtcTime at() const;

    friend bool operator==(const ProtocolEvent&, const ProtocolEvent&) = default;

private:
    Variant variant_;
};

// One stored protocol: one run of a program.
struct ProtocolRun {
    // Identity of the run, a random version-4 UUID made at its start; also its file name.
    omek_base::Uuid id;
    // Program.id of the program that ran.
    omek_base::Uuid program_id;
    // The program's name at the start of the run (a copy: renaming the program later
    // changes nothing here).
    std::string program_name;
    omek_base::UtcTime started_at;
    // The time of the end or the abort; none while the run goes on.
    std::optional<omek_base::UtcTime> finished_at;
    ProtocolStatus status = ProtocolStatus::Running;
    // The events in the order in which they happened.
    std::vector<ProtocolEvent> events;

    friend bool operator==(const ProtocolRun&, const ProtocolRun&) = default;
};

// The live protocol of one run, owned by the runner for the length of the run. Keeps:
// `status` is Running exactly while `finished_at` is none, and the first event is Started.
// Nothing here writes to disk; the runner saves `run` through the protocol store.
struct ProtocolLog {
    // The record being built. The runner aborts a run on it directly: status Aborted,
    // finished_at now, and an Aborted event with that same time and the reason.
    ProtocolRun run;

    // Begins the protocol of a run of the program `program_id` named `program_name`: a new
    // random id, started_at the current UTC time (taken once), no finished_at, status
    // Running and one Started event with that same time.
    static ProtocolLog start(const omek_base::Uuid& program_id, std::string program_name);

    // Appends `event` at the end of the events; nothing else.
    void push(ProtocolEvent event);

    // Ends the run as finished: takes the current UTC time once, sets status Finished and
    // finished_at to that time, and appends a Finished event with the same time.
    void finish();
};

}  // namespace omek_core
