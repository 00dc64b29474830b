#pragma once

#include "omek_base/uuid.hpp"
#include "omek_core/profile.hpp"
#include "omek_core/program.hpp"
#include "omek_core/protocol.hpp"
#include "omek_core/storage.hpp"
#include "omek_core/validation.hpp"

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

// The program runner: executes one firing program at a time against a simulated kiln and
// writes the firing protocol of the run into the protocols directory.
//
// The kiln has one temperature and one heater that is on or off. While the heater is on the
// temperature rises at `heat_rate` °C per minute without losses; while it is off the kiln
// cools naturally toward `ambient_c` with a time constant of 5 minutes. The runner is
// passive: the caller advances it with tick() in simulated seconds. All run times are
// simulated seconds since the start of the run; all protocol times are wall-clock UTC.
namespace omek_core {

// The runner's state, in this order.
enum class RunnerState {
    Idle,        // no run: after construction and after reset()
    Running,     // a step executes; only in this state does tick() change anything
    WaitingAck,  // the run waits before a step for the operator's confirmation
    Finished,    // the last step completed or was skipped
    Aborted,     // the run was stopped by abort()
};

// The phase of the current step, in this order.
enum class StepPhase {
    Entering,     // the step position is set, the step is being entered
    AwaitingAck,  // the step waits for confirm_ack()
    Executing,    // the step runs; tick() applies its heater logic and completion test
};

// Why an operation of the runner failed.
class RunnerError {
public:
    struct NotWaitingAck {
        friend bool operator==(const NotWaitingAck&, const NotWaitingAck&) = default;
    };
    struct AlreadyRunning {
        friend bool operator==(const AlreadyRunning&, const AlreadyRunning&) = default;
    };
    struct SkipNotAllowed {
        friend bool operator==(const SkipNotAllowed&, const SkipNotAllowed&) = default;
    };

    // Validation: the program may not be run. Storage: the protocol could not be saved.
    using Variant =
        std::variant<ValidationError, StorageError, NotWaitingAck, AlreadyRunning, SkipNotAllowed>;

    template <typename Reason>
        requires std::is_constructible_v<Variant, Reason>
    RunnerError(Reason reason) : variant_(std::move(reason)) {}  // NOLINT: implicit by design

    const Variant& variant() const { return variant_; }

    // The German display text: "Validierung: " or "Speicher: " followed by the inner
    // error's text; "Runner ist nicht im Zustand WaitingAck"; "Runner läuft bereits";
    // "Überspringen nur während Running oder WaitingAck möglich".
    std::string message() const;

private:
    Variant variant_;
};

// A change that tick() reports, in this order of variants.
class RunnerEvent {
public:
    // The run has come to WaitingAck or Finished while moving to the next step.
    struct StateChanged {
        RunnerState state;
        friend bool operator==(const StateChanged&, const StateChanged&) = default;
    };
    // A new step was entered: its kind label and its 0-based position.
    struct StepChanged {
        std::string label;
        std::size_t index;
        friend bool operator==(const StepChanged&, const StepChanged&) = default;
    };
    // The new step waits for a confirmation (reported before its StateChanged).
    struct AckRequired {
        std::string message;
        friend bool operator==(const AckRequired&, const AckRequired&) = default;
    };
    // The run finished in this tick (reported last).
    struct RunFinished {
        friend bool operator==(const RunFinished&, const RunFinished&) = default;
    };

    using Variant = std::variant<StateChanged, StepChanged, AckRequired, RunFinished>;

    template <typename Change>
        requires std::is_constructible_v<Variant, Change>
    RunnerEvent(Change change) : variant_(std::move(change)) {}  // NOLINT: implicit by design

    const Variant& variant() const { return variant_; }

    friend bool operator==(const RunnerEvent&, const RunnerEvent&) = default;

private:
    Variant variant_;
};

// Controlled cooling of the current cooling step: the setpoint falls by the rate and never
// below the step's target.
struct CoolRamp {
    double setpoint_c;      // °C
    double rate_c_per_min;  // °C per minute, at least 0.01

    friend bool operator==(const CoolRamp&, const CoolRamp&) = default;
};

// The copy of the runner's visible state that the run page shows.
struct RunnerSnapshot {
    std::optional<double> hold_remaining_s;  // seconds left in the current hold
    std::string program_name;                // empty without a program
    // Kind label of the step at step_index; empty without a program or when the position
    // is past the end.
    std::string step_label;
    std::vector<TempPoint> ist;  // the measured history, at most 600 points
    std::optional<std::string> pending_ack;
    std::optional<PlannedProfile> planned;
    std::size_t step_index = 0;
    std::size_t step_count = 0;  // number of steps of the program; 0 without a program
    double temperature_c = 0.0;
    double elapsed_s = 0.0;
    std::optional<omek_base::Uuid> program_id;   // none without a program
    bool heater_on = false;
    std::optional<omek_base::Uuid> protocol_id;  // id of the protocol's run; none without one
    RunnerState state = RunnerState::Idle;

    friend bool operator==(const RunnerSnapshot&, const RunnerSnapshot&) = default;
};

// Executes one program at a time against the simulated kiln. Used on one thread, one
// operation at a time; no locks, no threads. Protocol saves go to
// storage::protocols_dir(data_root); a failed save never stops the run or loses the
// protocol in memory. The runner remembers that the file is behind and saves it again
// through retry_protocol_save() until a save succeeds, also after the run has ended and
// after reset(): no save follows the end of a run by itself.
class ProgramRunner {
public:
    // Largest number of points the measured history holds after each addition.
    static constexpr std::size_t kMaxIstPoints = 600;

    // An idle runner at 20 °C (heater off, heat rate 10 °C/min, ambient 20 °C, protocol
    // samples every 30 simulated seconds, history points every 1 s) that saves protocols
    // under `data_root`. Touches no file.
    explicit ProgramRunner(std::filesystem::path data_root);

    // Starts a run of `program`. Refused with AlreadyRunning while Running or WaitingAck,
    // before anything else. Otherwise first saves once more the protocols of earlier runs
    // whose files are behind (retry_protocol_save(), whatever the interval; a failure does
    // not stop the start, and they stay kept aside). Refused with Validation for an invalid
    // program, and with Storage when the new protocol cannot be saved; then nothing
    // changes. Otherwise the run replaces any finished or aborted one (kept aside when its
    // file is behind): the planned profile is computed from the current kiln temperature,
    // the run time and the history start afresh, and the first step is entered (Running,
    // or WaitingAck when it asks for confirmation). The protocol is saved again after that; when this
    // second save fails the result is Storage, but the run has started. The kiln
    // temperature and heat rate are not reset.
    std::expected<void, RunnerError> start(Program program);

    // Advances the run by `dt_s` simulated seconds: simulates the kiln with the heater state
    // decided before, records history points and a temperature sample every 30 simulated
    // seconds, applies the current step's heater logic and completes at most one step.
    // Does nothing (and reports nothing) when dt_s is not a finite number above 0 or would
    // take the kiln temperature beyond the finite numbers, or when
    // the state is not Running: the kiln and the run time stand still while the runner is
    // idle, waits for a confirmation, has finished or was aborted. The protocol is saved when
    // a step completed; a failed save does not stop the run (see take_save_failure()).
    // Never fails.
    std::vector<RunnerEvent> tick(double dt_s);

    // Confirms the waiting step, which then executes. NotWaitingAck outside WaitingAck
    // (nothing changes). Storage when the following save fails; the step runs all the same.
    std::expected<void, RunnerError> confirm_ack();

    // Skips the current step (waiting or executing), moving to the next one or finishing
    // the run after the last. SkipNotAllowed outside Running and WaitingAck (nothing
    // changes). Storage when the following save fails; the skip has happened all the same.
    std::expected<void, RunnerError> skip();

    // Stops the run with `reason`: the heater goes off, the protocol is marked aborted with
    // the reason and saved, the state becomes Aborted. Also from Idle (without a protocol).
    // A run that is already Finished or Aborted stays as it is and nothing is saved: its
    // stored record must not be rewritten. Storage when the save fails; the run is stopped
    // all the same.
    std::expected<void, RunnerError> abort(const std::string& reason);

    // Back to Idle: program, protocol, planned profile, pending confirmation, hold values,
    // cooling ramp, run time and history are cleared. The kiln temperature, heat rate,
    // ambient temperature, sample interval and data root stay. Nothing is saved; a
    // protocol whose file is behind is kept aside for retry_protocol_save().
    void reset();

    // Least time between two rounds of retry_protocol_save().
    static constexpr std::chrono::seconds kProtocolRetryInterval{1};

    // Saves again every protocol whose file is behind (its last save failed): the current
    // run's, in any state, and those that reset() or a new start kept aside. Does nothing
    // when none is behind, or when the last round was less than kProtocolRetryInterval
    // before `now` (the caller's monotonic clock), so that a full or read-only disk is not
    // written to on every tick. start() makes one round first, whatever the interval.
    void retry_protocol_save(std::chrono::steady_clock::time_point now);

    // True while the file of some protocol of this runner lags behind the protocol.
    bool protocol_behind() const { return protocol_behind_ || !kept_aside_.empty(); }

    // The failed save to tell the operator about, given once: the first failed save of
    // the current run's protocol, and the first after one of its saves succeeded. None
    // when there is nothing new to tell, also when a save succeeded since.
    std::optional<StorageError> take_save_failure();

    // A copy of the visible state for the run page. Changes nothing.
    RunnerSnapshot snapshot() const;

    // Read access to the runner's fields.
    std::optional<double> hold_remaining_s() const { return hold_remaining_s_; }
    // Temperature the current hold keeps: the kiln temperature when the hold began.
    std::optional<double> hold_target_c() const { return hold_target_c_; }
    const std::optional<CoolRamp>& cool_ramp() const { return cool_ramp_; }
    const std::filesystem::path& data_root() const { return data_root_; }
    const std::vector<TempPoint>& ist() const { return ist_; }
    const std::optional<Program>& program() const { return program_; }
    const std::optional<ProtocolLog>& protocol() const { return protocol_; }
    const std::optional<std::string>& pending_ack() const { return pending_ack_; }
    const std::optional<PlannedProfile>& planned() const { return planned_; }
    double temperature_c() const { return temperature_c_; }
    double heat_rate() const { return heat_rate_; }
    double ambient_c() const { return ambient_c_; }
    bool heater_on() const { return heater_on_; }
    std::size_t step_index() const { return step_index_; }
    double protocol_sample_interval_s() const { return protocol_sample_interval_s_; }
    double since_protocol_sample_s() const { return since_protocol_sample_s_; }
    double elapsed_s() const { return elapsed_s_; }
    double ist_interval_s() const { return ist_interval_s_; }
    double since_ist_sample_s() const { return since_ist_sample_s_; }
    StepPhase phase() const { return phase_; }
    RunnerState state() const { return state_; }

private:
    const Step* current_step() const;
    void clear_step_values();
    void enter_current_step();
    void begin_step_execution();
    bool advance_to_next_step(std::vector<RunnerEvent>& events);
    void push_ist_sample();
    // The kiln temperature after `dt_s` more seconds with the current heater state.
    double simulated_temperature_c(double dt_s) const;
    // Applies the current step's heater logic for the next span; true when it completed.
    bool run_step_logic(const Step& step, double dt_s);
    // Saves the current protocol and notes whether its file is behind.
    std::expected<void, StorageError> save_protocol();
    // One round of retry_protocol_save(), whatever the time.
    void retry_protocol_saves_now();
    // Before the current protocol is replaced or cleared: keeps it for the retries when its
    // file is behind.
    void keep_aside_if_behind();

    std::optional<double> hold_remaining_s_;
    std::optional<double> hold_target_c_;
    std::optional<CoolRamp> cool_ramp_;
    std::filesystem::path data_root_;
    std::vector<TempPoint> ist_;
    std::optional<Program> program_;
    std::optional<ProtocolLog> protocol_;
    std::optional<std::string> pending_ack_;
    std::optional<PlannedProfile> planned_;
    double temperature_c_ = 20.0;
    double heat_rate_ = 10.0;
    double ambient_c_ = 20.0;
    bool heater_on_ = false;
    std::size_t step_index_ = 0;
    double protocol_sample_interval_s_ = 30.0;
    double since_protocol_sample_s_ = 0.0;
    double elapsed_s_ = 0.0;
    double ist_interval_s_ = 1.0;
    double since_ist_sample_s_ = 0.0;
    StepPhase phase_ = StepPhase::Entering;
    RunnerState state_ = RunnerState::Idle;

    // The last save of the current protocol failed: its file lags behind.
    bool protocol_behind_ = false;
    // A failure of the current protocol's saves has been noted in unreported_failure_ and
    // no save has succeeded since.
    bool save_failing_ = false;
    std::optional<StorageError> unreported_failure_;
    // Protocols of earlier runs whose files are behind.
    std::vector<ProtocolRun> kept_aside_;
    std::optional<std::chrono::steady_clock::time_point> last_retry_;
};

}  // namespace omek_core

namespace omek_core::runner {

// The confirmation text of a step. For a start or end step whose note is present and not
// empty (a note of blanks counts, and is not trimmed): the kind label, ": " and the note
// ("Ende: Fertig"). For every other step: "Schritt „", the kind label and "“ bestätigen"
// ("Schritt „Halten“ bestätigen").
std::string ack_message(const Step& step);

// The heating speed of a ramp in °C per minute for the difference target − temperature:
// |rate| with a rate; else with a duration |difference| / duration when the duration is
// above 0, else 6000; else 10. Clamped to 0.01 .. 6000; not-a-number stays not-a-number.
double heat_rate_c_per_min(const RampStep& ramp, double difference_c);

}  // namespace omek_core::runner
