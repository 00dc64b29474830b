#pragma once

#include "omek_base/time.hpp"
#include "omek_base/uuid.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Firing programs and their steps, as plain values, and the editing operations on the step
// list. The editing operations keep the first and the last step in place: only the steps
// between them (the interior steps) are copied, moved or removed, and new steps are placed
// between them. Whether a program may be saved or run is validation's business.
namespace omek_core {

// The kind of a step without its data; the underlying value is the kind index 0..4.
enum class StepKind { Start = 0, Heat = 1, Hold = 2, Cool = 3, End = 4 };

// "start", "heat", "hold", "cool", "end": the step's tag in the program file and the kind
// key that the editor exchanges with the screens.
std::string_view key(StepKind kind);

// "Start", "Heizen", "Halten", "Abkühlen", "Ende".
std::string_view label(StepKind kind);

// The kind whose key equals `key` exactly (case-sensitive); nullopt for any other text.
std::optional<StepKind> step_kind_from_key(std::string_view key);

// The unit in which a step's rate and durations are shown and typed. Stored values stay in
// minutes and degrees per minute whatever the unit. The underlying value is the index 0..2.
enum class TimeUnit { Seconds = 0, Minutes = 1, Hours = 2 };

// "seconds", "minutes", "hours".
std::string_view key(TimeUnit unit);

// The unit whose key equals `key` exactly (case-sensitive); nullopt for any other text.
std::optional<TimeUnit> time_unit_from_key(std::string_view key);

// How a ramp reaches its target: at a rate (°C per minute) or within a time (minutes).
class Ramp {
public:
    enum class Kind { Rate, Duration };

    static Ramp rate(double c_per_min) { return Ramp(Kind::Rate, c_per_min); }
    static Ramp duration(double minutes) { return Ramp(Kind::Duration, minutes); }

    Kind kind() const { return kind_; }
    // The rate in °C per minute for Kind::Rate, the time in minutes for Kind::Duration.
    double value() const { return value_; }

    // The effective speed in °C per minute for a temperature difference of either sign:
    // |rate| for a rate; |difference| / minutes for a duration of more than 0 minutes, else
    // 6000. The result is then clamped to 0.01 .. 6000. Not-a-number stays not-a-number.
    double rate_c_per_min(double difference_c) const;

    friend bool operator==(const Ramp&, const Ramp&) = default;

private:
    Ramp(Kind kind, double value) : kind_(kind), value_(value) {}

    Kind kind_;
    double value_;
};

// Payload of start and end steps.
struct MarkerStep {
    // Before this step begins, the run stops and waits for the operator's confirmation.
    bool notify = false;
    // Operator note, shown in the confirmation text and the step description.
    std::optional<std::string> note;

    friend bool operator==(const MarkerStep&, const MarkerStep&) = default;
};

// Payload of heating and cooling ramps. A ramp may hold a rate, a duration, neither, or
// (until validation refuses it) both. With neither, a heating ramp runs at 10 °C per minute
// and a cooling ramp cools naturally.
struct RampStep {
    // Temperature that the ramp reaches, °C.
    double target_c = 0.0;
    // Ramp speed, always stored in °C per minute.
    std::optional<double> rate_c_per_min;
    // Ramp time instead of a rate, always stored in minutes.
    std::optional<double> duration_min;
    TimeUnit time_unit = TimeUnit::Minutes;
    bool notify = false;

    // Ramp::rate with the rate when one is set (a rate wins over a duration), else
    // Ramp::duration with the duration when one is set, else nullopt.
    std::optional<Ramp> ramp() const;

    friend bool operator==(const RampStep&, const RampStep&) = default;
};

// Payload of holds.
struct HoldStep {
    // Hold time, always stored in minutes.
    double duration_min = 0.0;
    TimeUnit time_unit = TimeUnit::Minutes;
    bool notify = false;

    friend bool operator==(const HoldStep&, const HoldStep&) = default;
};

// One step of a program: its kind together with the payload of that kind (start and end
// carry a MarkerStep, heat and cool a RampStep, hold a HoldStep). The kind is fixed at
// construction and can never disagree with the payload.
class Step {
public:
    using Payload = std::variant<MarkerStep, RampStep, HoldStep>;

    static Step start(MarkerStep marker) { return Step(StepKind::Start, std::move(marker)); }
    static Step heat(RampStep ramp) { return Step(StepKind::Heat, ramp); }
    static Step hold(HoldStep hold) { return Step(StepKind::Hold, hold); }
    static Step cool(RampStep ramp) { return Step(StepKind::Cool, ramp); }
    static Step end(MarkerStep marker) { return Step(StepKind::End, std::move(marker)); }

    // The default step of each kind:
    //   Start: no note, no confirmation.
    //   Heat:  to 200 °C at 5 °C/min, no duration, unit minutes, no confirmation.
    //   Hold:  30 minutes, unit minutes, no confirmation.
    //   Cool:  to 80 °C, neither rate nor duration, unit minutes, no confirmation.
    //   End:   note "Fertig", with confirmation.
    static Step default_for(StepKind kind);

    StepKind kind() const { return kind_; }
    const Payload& payload() const { return payload_; }

    // The payload of a start or end step; nullptr for the other kinds.
    const MarkerStep* as_marker() const { return std::get_if<MarkerStep>(&payload_); }
    MarkerStep* as_marker() { return std::get_if<MarkerStep>(&payload_); }
    // The payload of a heating or cooling ramp; nullptr for the other kinds.
    const RampStep* as_ramp() const { return std::get_if<RampStep>(&payload_); }
    RampStep* as_ramp() { return std::get_if<RampStep>(&payload_); }
    // The payload of a hold; nullptr for the other kinds.
    const HoldStep* as_hold() const { return std::get_if<HoldStep>(&payload_); }
    HoldStep* as_hold() { return std::get_if<HoldStep>(&payload_); }

    // The one-line description of the editor's step list, in the step's own time unit:
    //   ramps: "→ 200 °C", then " @ " and the rate ("→ 200 °C @ 5 °C/min") when a rate is
    //          set, else " in " and the duration ("→ 80 °C in 1.5 h") when one is set;
    //   holds: the duration alone ("30 min");
    //   start and end: "· " and the note as stored ("· Fertig") when the note is present
    //          and not blank after trimming white space, else the empty text.
    std::string details() const;

    friend bool operator==(const Step&, const Step&) = default;

private:
    Step(StepKind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

    StepKind kind_;
    Payload payload_;
};

// One firing program. Positions in `steps` are 0-based; position 0 is the first step and
// len - 1 the last; the interior positions are 0 < i < len - 1 (none with fewer than three
// steps). Nothing here enforces the order of kinds: a loaded file may hold any list, also
// an empty one.
struct Program {
    // Identity, a random version-4 UUID given at creation; also the name of its file.
    omek_base::Uuid id;
    // Name shown in the lists; may be empty in memory (validation refuses a blank one).
    std::string name;
    omek_base::UtcTime created_at;
    // Time of the last change; set by touch() before each save.
    omek_base::UtcTime updated_at;
    std::vector<Step> steps;

    // A fresh program: a new random id, `name`, created_at and updated_at both now, and two
    // steps: a start step without note that asks for confirmation, and the default end step.
    static Program create(std::string name);

    // Inserts `step` before the last step but never before the first (at max(len - 1, 1);
    // on an empty list at 0) and returns the position where it now stands.
    std::size_t append_step(Step step);

    // Inserts `step` right after position `index`, clamped into the interior: index + 1, at
    // most max(len - 1, 1) and at least 1 (also for the largest index, whose successor
    // does not exist); on an empty list at 0. Returns the position where it now stands.
    std::size_t insert_after(std::size_t index, Step step);

    // For an interior `index`, inserts a copy of that step at index + 1 and returns
    // index + 1; otherwise changes nothing and returns nullopt.
    std::optional<std::size_t> duplicate_step(std::size_t index);

    // For an interior `index`, removes that step and returns true; otherwise changes nothing
    // and returns false.
    bool remove_step(std::size_t index);

    // Swaps the step at `index` with its neighbour (index + 1 when `down`, else index - 1)
    // when both positions are interior, and returns the neighbour position; otherwise
    // changes nothing and returns nullopt. The first and last steps thus never move.
    std::optional<std::size_t> move_step(std::size_t index, bool down);

    // True exactly for interior positions: the steps that may be copied, moved or removed.
    bool is_editable(std::size_t index) const;

    // Sets updated_at to now; created_at is never changed.
    void touch();

    friend bool operator==(const Program&, const Program&) = default;
};

}  // namespace omek_core
