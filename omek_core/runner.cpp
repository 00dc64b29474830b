#include "omek_core/runner.hpp"

#include "omek_base/time.hpp"

#include <cmath>
#include <type_traits>
#include <utility>

namespace omek_core {
namespace {

// Natural cooling: the kiln approaches the ambient temperature with a time constant of
// 5 minutes, the same model as the planned profile's cooling.
constexpr double kCoolingPerMinute = 0.2;

// The heater band is one-sided: on below the setpoint minus this much, off at or above it.
constexpr double kHeaterBand_c = 0.5;

// Two history points closer in time than this are one point.
constexpr double kSameTime_s = 1e-9;

// A heating ramp never heats slower than this, so that it always reaches its target.
constexpr double kMinHeatRate_c_per_min = 0.1;

// Heat rate of holds and cooling ramps, whose heater only keeps a setpoint.
constexpr double kHoldHeatRate_c_per_min = 10.0;

// Heating ramps with neither rate nor duration.
constexpr double kDefaultRampRate_c_per_min = 10.0;

// Whether the step asks for the operator's confirmation before it begins.
bool asks_for_confirmation(const Step& step) {
    return std::visit([](const auto& payload) { return payload.notify; }, step.payload());
}

}  // namespace

std::string RunnerError::message() const {
    return std::visit(
        [](const auto& reason) -> std::string {
            using Reason = std::decay_t<decltype(reason)>;
            if constexpr (std::is_same_v<Reason, ValidationError>) {
                return "Validierung: " + reason.message();
            } else if constexpr (std::is_same_v<Reason, StorageError>) {
                return "Speicher: " + reason.message();
            } else if constexpr (std::is_same_v<Reason, NotWaitingAck>) {
                return "Runner ist nicht im Zustand WaitingAck";
            } else if constexpr (std::is_same_v<Reason, AlreadyRunning>) {
                return "Runner läuft bereits";
            } else {
                static_assert(std::is_same_v<Reason, SkipNotAllowed>);
                return "Überspringen nur während Running oder WaitingAck möglich";
            }
        },
        variant_);
}

ProgramRunner::ProgramRunner(std::filesystem::path data_root)
    : data_root_(std::move(data_root)) {}

const Step* ProgramRunner::current_step() const {
    if (!program_ || step_index_ >= program_->steps.size()) {
        return nullptr;
    }
    return &program_->steps[step_index_];
}

void ProgramRunner::clear_step_values() {
    hold_remaining_s_.reset();
    hold_target_c_.reset();
    cool_ramp_.reset();
}

std::expected<void, StorageError> ProgramRunner::save_protocol() {
    auto saved = ProtocolStore{storage::protocols_dir(data_root_)}.save(protocol_->run);
    if (saved) {
        protocol_behind_ = false;
        save_failing_ = false;
        unreported_failure_.reset();
        return saved;
    }
    protocol_behind_ = true;
    // A disk that stays full fails every save; the operator hears of it once, and again
    // only after a save has gone through in between.
    if (!save_failing_) {
        save_failing_ = true;
        unreported_failure_ = saved.error();
    }
    return saved;
}

void ProgramRunner::keep_aside_if_behind() {
    // Nothing saves a protocol after its run has ended: a file that is behind must not be
    // forgotten with the run.
    if (protocol_ && protocol_behind_) kept_aside_.push_back(std::move(protocol_->run));
}

void ProgramRunner::retry_protocol_saves_now() {
    if (protocol_ && protocol_behind_) (void)save_protocol();
    const ProtocolStore store{storage::protocols_dir(data_root_)};
    std::erase_if(kept_aside_,
                  [&store](const ProtocolRun& run) { return store.save(run).has_value(); });
}

void ProgramRunner::retry_protocol_save(std::chrono::steady_clock::time_point now) {
    if (!protocol_behind()) return;
    if (last_retry_ && now - *last_retry_ < kProtocolRetryInterval) return;
    last_retry_ = now;
    retry_protocol_saves_now();
}

std::optional<StorageError> ProgramRunner::take_save_failure() {
    return std::exchange(unreported_failure_, std::nullopt);
}

std::expected<void, RunnerError> ProgramRunner::start(Program program) {
    if (state_ == RunnerState::Running || state_ == RunnerState::WaitingAck) {
        return std::unexpected(RunnerError::AlreadyRunning{});
    }
    // The last chance before the earlier run is replaced; its result does not matter here.
    retry_protocol_saves_now();
    if (auto valid = validation::validate_program(program); !valid) {
        return std::unexpected(RunnerError(valid.error()));
    }
    ProtocolLog log = ProtocolLog::start(program.id, program.name);
    if (auto saved = ProtocolStore{storage::protocols_dir(data_root_)}.save(log.run); !saved) {
        return std::unexpected(RunnerError(saved.error()));
    }

    planned_ = profile::planned_profile(program, temperature_c_);

    elapsed_s_ = 0.0;
    ist_.clear();
    ist_interval_s_ = 1.0;
    since_ist_sample_s_ = 0.0;
    push_ist_sample();

    program_ = std::move(program);
    step_index_ = 0;
    phase_ = StepPhase::Entering;
    clear_step_values();
    since_protocol_sample_s_ = 0.0;
    pending_ack_.reset();
    state_ = RunnerState::Running;
    keep_aside_if_behind();
    protocol_ = std::move(log);
    protocol_behind_ = false;
    save_failing_ = false;
    unreported_failure_.reset();

    enter_current_step();

    if (auto saved = save_protocol(); !saved) {
        return std::unexpected(RunnerError(saved.error()));
    }
    return {};
}

void ProgramRunner::enter_current_step() {
    const Step* step = current_step();
    if (step == nullptr) {
        return;
    }
    if (protocol_) {
        protocol_->push(ProtocolEvent::StepStarted{
            .at = omek_base::now_utc(),
            .step_index = step_index_,
            .step_label = std::string(label(step->kind())),
        });
    }
    if (asks_for_confirmation(*step)) {
        pending_ack_ = runner::ack_message(*step);
        if (protocol_) {
            protocol_->push(ProtocolEvent::WaitingAck{
                .at = omek_base::now_utc(),
                .step_index = step_index_,
                .message = *pending_ack_,
            });
        }
        heater_on_ = false;
        phase_ = StepPhase::AwaitingAck;
        state_ = RunnerState::WaitingAck;
        return;
    }
    phase_ = StepPhase::Executing;
    state_ = RunnerState::Running;
    begin_step_execution();
}

void ProgramRunner::begin_step_execution() {
    const Step* step = current_step();
    if (step == nullptr) {
        return;
    }
    switch (step->kind()) {
        case StepKind::Hold:
            hold_remaining_s_ = step->as_hold()->duration_min * 60.0;
            hold_target_c_ = temperature_c_;
            cool_ramp_.reset();
            heat_rate_ = kHoldHeatRate_c_per_min;
            heater_on_ = false;
            break;
        case StepKind::Cool: {
            const RampStep& ramp = *step->as_ramp();
            hold_remaining_s_.reset();
            hold_target_c_.reset();
            const auto how = ramp.ramp();
            if (temperature_c_ > ramp.target_c && how) {
                cool_ramp_ = CoolRamp{
                    .setpoint_c = temperature_c_,
                    .rate_c_per_min = how->rate_c_per_min(temperature_c_ - ramp.target_c),
                };
            } else {
                cool_ramp_.reset();
            }
            heat_rate_ = kHoldHeatRate_c_per_min;
            heater_on_ = false;
            break;
        }
        case StepKind::Heat: {
            const RampStep& ramp = *step->as_ramp();
            clear_step_values();
            heater_on_ = true;
            // fmax: a rate that is not a number gives the minimum, not a frozen kiln.
            heat_rate_ = std::fmax(
                runner::heat_rate_c_per_min(ramp, ramp.target_c - temperature_c_),
                kMinHeatRate_c_per_min);
            break;
        }
        case StepKind::Start:
        case StepKind::End:
            clear_step_values();
            heater_on_ = false;
            break;
    }
}

bool ProgramRunner::advance_to_next_step(std::vector<RunnerEvent>& events) {
    if (program_ && step_index_ + 1 < program_->steps.size()) {
        step_index_ += 1;
        events.emplace_back(RunnerEvent::StepChanged{
            .label = std::string(label(program_->steps[step_index_].kind())),
            .index = step_index_,
        });
        phase_ = StepPhase::Entering;
        enter_current_step();
        if (state_ == RunnerState::WaitingAck) {
            events.emplace_back(RunnerEvent::AckRequired{.message = pending_ack_.value_or("")});
            events.emplace_back(RunnerEvent::StateChanged{.state = RunnerState::WaitingAck});
        }
        return false;
    }
    heater_on_ = false;
    if (protocol_) {
        protocol_->finish();
    }
    phase_ = StepPhase::Entering;
    state_ = RunnerState::Finished;
    clear_step_values();
    events.emplace_back(RunnerEvent::StateChanged{.state = RunnerState::Finished});
    return true;
}

void ProgramRunner::push_ist_sample() {
    if (!ist_.empty() && std::abs(ist_.back().t_s - elapsed_s_) < kSameTime_s) {
        ist_.back() = TempPoint{.t_s = elapsed_s_, .temp_c = temperature_c_};
        return;
    }
    ist_.push_back(TempPoint{.t_s = elapsed_s_, .temp_c = temperature_c_});
    if (ist_.size() > kMaxIstPoints) {
        // Keep every second point, the first and the newest included (601 points leave
        // 301), so the history still spans the whole run at half the density.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < ist_.size(); i += 2) {
            ist_[kept++] = ist_[i];
        }
        ist_.resize(kept);
        ist_interval_s_ *= 2.0;
    }
}

double ProgramRunner::simulated_temperature_c(double dt_s) const {
    // The operation order is kept as written so every machine computes the same last bits:
    // the temperatures end up in the protocol files in shortest round-trip form.
    if (heater_on_) {
        return temperature_c_ + dt_s / 60.0 * heat_rate_;
    }
    return ambient_c_ + std::exp(-kCoolingPerMinute * dt_s / 60.0) * (temperature_c_ - ambient_c_);
}

bool ProgramRunner::run_step_logic(const Step& step, double dt_s) {
    const double t = temperature_c_;
    switch (step.kind()) {
        case StepKind::Heat: {
            const double target = step.as_ramp()->target_c;
            heater_on_ = t < target;
            return t >= target;
        }
        case StepKind::Hold: {
            const double keep = hold_target_c_.value_or(t);
            heater_on_ = t < keep - kHeaterBand_c;
            if (!hold_remaining_s_) {
                return false;
            }
            if (*hold_remaining_s_ - dt_s <= 0.0) {
                hold_remaining_s_ = 0.0;
                heater_on_ = false;
                return true;
            }
            *hold_remaining_s_ -= dt_s;
            return false;
        }
        case StepKind::Cool: {
            const double target = step.as_ramp()->target_c;
            if (cool_ramp_) {
                // fmax: a setpoint that is not a number becomes the target.
                cool_ramp_->setpoint_c = std::fmax(
                    cool_ramp_->setpoint_c - dt_s * cool_ramp_->rate_c_per_min / 60.0, target);
                heater_on_ = t < cool_ramp_->setpoint_c - kHeaterBand_c;
            } else {
                heater_on_ = false;
            }
            return t <= target;
        }
        case StepKind::Start:
        case StepKind::End:
            return true;
    }
    return false;
}

std::vector<RunnerEvent> ProgramRunner::tick(double dt_s) {
    std::vector<RunnerEvent> events;
    // A span that is not a finite positive number would turn the kiln temperature into
    // not-a-number or infinity, which no protocol file can hold.
    if (!(dt_s > 0.0) || !std::isfinite(dt_s) || state_ != RunnerState::Running) {
        return events;
    }

    // A finite span can still be long enough to heat the kiln beyond every finite number
    // (a hand-edited simulation speed near 1e306); such a span is refused like one that is
    // not finite.
    const double simulated_c = simulated_temperature_c(dt_s);
    if (!std::isfinite(simulated_c)) {
        return events;
    }
    const bool heater_during_span = heater_on_;
    temperature_c_ = simulated_c;
    elapsed_s_ += dt_s;

    since_ist_sample_s_ += dt_s;
    if (since_ist_sample_s_ >= ist_interval_s_) {
        since_ist_sample_s_ = 0.0;
        push_ist_sample();
    } else if (ist_.empty()) {
        ist_.push_back(TempPoint{.t_s = elapsed_s_, .temp_c = temperature_c_});
    } else {
        // Between two points the newest one follows the current values.
        ist_.back() = TempPoint{.t_s = elapsed_s_, .temp_c = temperature_c_};
    }

    since_protocol_sample_s_ += dt_s;
    if (since_protocol_sample_s_ >= protocol_sample_interval_s_) {
        // The remainder above the interval is dropped on purpose: samples lie at the first
        // multiple of the span that reaches the interval.
        since_protocol_sample_s_ = 0.0;
        if (protocol_) {
            protocol_->push(ProtocolEvent::TempSample{
                .at = omek_base::now_utc(),
                .temp_c = temperature_c_,
                .heater_on = heater_during_span,
            });
        }
    }

    const Step* step = current_step();
    if (phase_ != StepPhase::Executing || step == nullptr) {
        return events;
    }
    if (!run_step_logic(*step, dt_s)) {
        return events;
    }

    if (protocol_) {
        protocol_->push(
            ProtocolEvent::StepFinished{.at = omek_base::now_utc(), .step_index = step_index_});
    }
    if (advance_to_next_step(events)) {
        push_ist_sample();
        events.emplace_back(RunnerEvent::RunFinished{});
    }
    if (protocol_) {
        // A failed save must not stop the firing; the protocol stays whole in memory, and
        // retry_protocol_save() or the next step change writes all of it.
        (void)save_protocol();
    }
    return events;
}

std::expected<void, RunnerError> ProgramRunner::confirm_ack() {
    if (state_ != RunnerState::WaitingAck) {
        return std::unexpected(RunnerError::NotWaitingAck{});
    }
    if (protocol_) {
        protocol_->push(
            ProtocolEvent::AckConfirmed{.at = omek_base::now_utc(), .step_index = step_index_});
    }
    pending_ack_.reset();
    phase_ = StepPhase::Executing;
    state_ = RunnerState::Running;
    begin_step_execution();
    if (protocol_) {
        if (auto saved = save_protocol(); !saved) {
            return std::unexpected(RunnerError(saved.error()));
        }
    }
    return {};
}

std::expected<void, RunnerError> ProgramRunner::skip() {
    if (state_ != RunnerState::Running && state_ != RunnerState::WaitingAck) {
        return std::unexpected(RunnerError::SkipNotAllowed{});
    }
    heater_on_ = false;
    clear_step_values();
    pending_ack_.reset();
    if (protocol_) {
        protocol_->push(
            ProtocolEvent::StepSkipped{.at = omek_base::now_utc(), .step_index = step_index_});
    }
    std::vector<RunnerEvent> dropped;
    if (advance_to_next_step(dropped)) {
        push_ist_sample();
    }
    if (protocol_) {
        if (auto saved = save_protocol(); !saved) {
            return std::unexpected(RunnerError(saved.error()));
        }
    }
    return {};
}

std::expected<void, RunnerError> ProgramRunner::abort(const std::string& reason) {
    // Stopping a run that is over would rewrite the stored record of a completed firing as
    // aborted; the run page keeps its Stop button after the end, so this must be harmless.
    if (state_ == RunnerState::Finished || state_ == RunnerState::Aborted) {
        return {};
    }
    heater_on_ = false;
    if (protocol_) {
        const omek_base::UtcTime now = omek_base::now_utc();
        protocol_->run.status = ProtocolStatus::Aborted;
        protocol_->run.finished_at = now;
        protocol_->push(ProtocolEvent::Aborted{.at = now, .reason = reason});
    }
    clear_step_values();
    state_ = RunnerState::Aborted;
    pending_ack_.reset();
    push_ist_sample();
    if (protocol_) {
        if (auto saved = save_protocol(); !saved) {
            return std::unexpected(RunnerError(saved.error()));
        }
    }
    return {};
}

void ProgramRunner::reset() {
    keep_aside_if_behind();
    protocol_behind_ = false;
    save_failing_ = false;
    heater_on_ = false;
    program_.reset();
    protocol_.reset();
    pending_ack_.reset();
    planned_.reset();
    step_index_ = 0;
    phase_ = StepPhase::Entering;
    state_ = RunnerState::Idle;
    clear_step_values();
    since_protocol_sample_s_ = 0.0;
    elapsed_s_ = 0.0;
    since_ist_sample_s_ = 0.0;
    ist_.clear();
    ist_interval_s_ = 1.0;
}

RunnerSnapshot ProgramRunner::snapshot() const {
    const Step* step = current_step();
    return RunnerSnapshot{
        .hold_remaining_s = hold_remaining_s_,
        .program_name = program_ ? program_->name : std::string(),
        .step_label = step != nullptr ? std::string(label(step->kind())) : std::string(),
        .ist = ist_,
        .pending_ack = pending_ack_,
        .planned = planned_,
        .step_index = step_index_,
        .step_count = program_ ? program_->steps.size() : 0,
        .temperature_c = temperature_c_,
        .elapsed_s = elapsed_s_,
        .program_id = program_ ? std::optional<omek_base::Uuid>(program_->id) : std::nullopt,
        .heater_on = heater_on_,
        .protocol_id =
            protocol_ ? std::optional<omek_base::Uuid>(protocol_->run.id) : std::nullopt,
        .state = state_,
    };
}

}  // namespace omek_core

namespace omek_core::runner {

std::string ack_message(const Step& step) {
    const std::string kind_label(label(step.kind()));
    if (const MarkerStep* marker = step.as_marker(); marker != nullptr && marker->note &&
                                                     !marker->note->empty()) {
        return kind_label + ": " + *marker->note;
    }
    return "Schritt „" + kind_label + "“ bestätigen";
}

double heat_rate_c_per_min(const RampStep& ramp, double difference_c) {
    if (const auto how = ramp.ramp()) {
        return how->rate_c_per_min(difference_c);
    }
    return kDefaultRampRate_c_per_min;
}

}  // namespace omek_core::runner
