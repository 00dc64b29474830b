/*
 * Holds the names of step kinds and time units, computes ramp speeds, describes steps in one line
 * and edits a program's step list. The edits share two rules on positions: interior() decides
 * which steps may be copied, removed or swapped, and last_insert_position() bounds where a new one
 * may go. A refused edit leaves the list untouched and reports it by an empty or false result.
 * None of the edits changes updated_at; that takes a separate call of touch().
 */
#include "omek_core/program.hpp"

#include "omek_base/text.hpp"
#include "omek_core/format.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace omek_core {
namespace {

struct StepKindNames {
    StepKind kind;
    std::string_view key;
    std::string_view label;
};

// The rows must stay in the order of the enum's values, since names_of() uses the kind as the
// index: StepKind::Cool is 3 and finds the fourth row.
constexpr std::array<StepKindNames, 5> kStepKinds{{
    {StepKind::Start, "start", "Start"},
    {StepKind::Heat, "heat", "Heizen"},
    {StepKind::Hold, "hold", "Halten"},
    {StepKind::Cool, "cool", "Abkühlen"},
    {StepKind::End, "end", "Ende"},
}};

struct TimeUnitNames {
    TimeUnit unit;
    std::string_view key;
};

constexpr std::array<TimeUnitNames, 3> kTimeUnits{{
    {TimeUnit::Seconds, "seconds"},
    {TimeUnit::Minutes, "minutes"},
    {TimeUnit::Hours, "hours"},
}};

// A value outside the enum gets the Start row instead of reading past the table. A negative one
// becomes a huge index and is caught by the same test.
const StepKindNames& names_of(StepKind kind) {
    const auto index = static_cast<std::size_t>(kind);
    return kStepKinds[index < kStepKinds.size() ? index : 0];
}

// Positions strictly between the first and the last step. Written so that no index, also
// the largest one, wraps around.
bool interior(std::size_t index, std::size_t len) {
    // With 4 steps this holds for 1 and 2, with 2 steps for none. The test index < len comes
    // first, so index + 1 is at most len.
    return index > 0 && index < len && index + 1 < len;
}

// The last position at which a new step may stand: before the last step, but never before
// the first.
std::size_t last_insert_position(std::size_t len) { return len > 1 ? len - 1 : 1; }

}  // namespace

std::string_view key(StepKind kind) { return names_of(kind).key; }

std::string_view label(StepKind kind) { return names_of(kind).label; }

std::optional<StepKind> step_kind_from_key(std::string_view text) {
    for (const auto& names : kStepKinds) {
        if (names.key == text) return names.kind;
    }
    return std::nullopt;
}

std::string_view key(TimeUnit unit) {
    for (const auto& names : kTimeUnits) {
        if (names.unit == unit) return names.key;
    }
    return "minutes";
}

std::optional<TimeUnit> time_unit_from_key(std::string_view text) {
    for (const auto& names : kTimeUnits) {
        if (names.key == text) return names.unit;
    }
    return std::nullopt;
}

// A fall of 150 °C in 30 minutes gives 150 / 30 = 5 °C per minute; the sign drops out, so the
// caller must know the direction.
double Ramp::rate_c_per_min(double difference_c) const {
    double speed = 0.0;
    if (kind_ == Kind::Rate) {
        speed = std::fabs(value_);
    } else {
        // A duration of zero, below zero or not-a-number fails the comparison and takes the top
        // speed, which also avoids a division by zero.
        speed = value_ > 0.0 ? std::fabs(difference_c) / value_ : 6000.0;
    }
    // A NaN speed is neither below nor above the bounds and stays NaN.
    if (speed < 0.01) return 0.01;
    if (speed > 6000.0) return 6000.0;
    return speed;
}

std::optional<Ramp> RampStep::ramp() const {
    if (rate_c_per_min) return Ramp::rate(*rate_c_per_min);
    if (duration_min) return Ramp::duration(*duration_min);
    return std::nullopt;
}

Step Step::default_for(StepKind kind) {
    switch (kind) {
        case StepKind::Start:
            return Step::start(MarkerStep{});
        case StepKind::Heat:
            return Step::heat(RampStep{.target_c = 200.0, .rate_c_per_min = 5.0});
        case StepKind::Hold:
            return Step::hold(HoldStep{.duration_min = 30.0});
        case StepKind::Cool:
            return Step::cool(RampStep{.target_c = 80.0});
        case StepKind::End:
            return Step::end(MarkerStep{.notify = true, .note = "Fertig"});
    }
    return Step::start(MarkerStep{});
}

std::string Step::details() const {
    if (const RampStep* ramp = as_ramp()) {
        std::string text = "→ " + format::temperature(ramp->target_c);
        if (ramp->rate_c_per_min) {
            text += " @ " + format::rate(ramp->time_unit, *ramp->rate_c_per_min);
        } else if (ramp->duration_min) {
            text += " in " + format::duration(ramp->time_unit, *ramp->duration_min);
        }
        return text;
    }
    if (const HoldStep* hold = as_hold()) {
        return format::duration(hold->time_unit, hold->duration_min);
    }
    // Ramp and hold have returned by now, so the payload is a MarkerStep and the pointer is not
    // null.
    const MarkerStep& marker = *as_marker();
    if (marker.note && !omek_base::is_blank(*marker.note)) return "· " + *marker.note;
    return {};
}

Program Program::create(std::string name) {
    const omek_base::UtcTime now = omek_base::now_utc();
    Program program{
        .id = omek_base::Uuid::new_v4(),
        .name = std::move(name),
        .created_at = now,
        .updated_at = now,
        .steps = {},
    };
    program.steps.push_back(Step::start(MarkerStep{.notify = true}));
    program.steps.push_back(Step::default_for(StepKind::End));
    return program;
}

std::size_t Program::append_step(Step step) {
    // last_insert_position() is 1 even for an empty list, so the size caps it to 0 there. With 4
    // steps the new one lands at 3 and the last moves to 4.
    const std::size_t position = std::min(last_insert_position(steps.size()), steps.size());
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(position), std::move(step));
    return position;
}

std::size_t Program::insert_after(std::size_t index, Step step) {
    const std::size_t next = index == std::numeric_limits<std::size_t>::max() ? 1 : index + 1;
    // The upper bound is never below 1, as std::clamp needs. With 4 steps, index 0 gives 1, and
    // index 3 gives 4, cut to 3 so that the last step stays last.
    std::size_t position = std::clamp(next, std::size_t{1}, last_insert_position(steps.size()));
    // An empty list has no first step to stay behind.
    position = std::min(position, steps.size());
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(position), std::move(step));
    return position;
}

std::optional<std::size_t> Program::duplicate_step(std::size_t index) {
    if (!interior(index, steps.size())) return std::nullopt;
    Step copy = steps[index];
    steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(index + 1), std::move(copy));
    return index + 1;
}

bool Program::remove_step(std::size_t index) {
    if (!interior(index, steps.size())) return false;
    steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

std::optional<std::size_t> Program::move_step(std::size_t index, bool down) {
    std::size_t neighbour = 0;
    if (down) {
        if (index == std::numeric_limits<std::size_t>::max()) return std::nullopt;
        neighbour = index + 1;
    } else {
        if (index == 0) return std::nullopt;
        neighbour = index - 1;
    }
    // Both ends of the swap must be interior: with 4 steps, 1 can go down to 2, but 2 cannot go
    // down to 3, the last.
    if (!interior(index, steps.size()) || !interior(neighbour, steps.size())) return std::nullopt;
    std::swap(steps[index], steps[neighbour]);
    return neighbour;
}

bool Program::is_editable(std::size_t index) const { return interior(index, steps.size()); }

void Program::touch() { updated_at = omek_base::now_utc(); }

}  // namespace omek_core
