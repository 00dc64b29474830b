/*
 * Turns what the user does in the program editor into changes of one stored program, and turns
 * that program back into texts for the page. The step handlers compute what they need, change the
 * state through change_editor(), then call push_editor(), which plans the program and writes
 * steps, field texts, band text and preview to the window. Stored rates are per minute and
 * durations in minutes, whatever unit is shown. The program name stays in the window's field until
 * write_program() copies it. The snapshot in last_saved decides whether leaving needs the save
 * dialog, and pending_page remembers where the user wanted to go meanwhile.
 */
#include "omek_ui/bridge/editor.hpp"

#include "omek_base/text.hpp"
#include "omek_base/uuid.hpp"
#include "omek_core/format.hpp"
#include "omek_core/storage.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/bridge/graph.hpp"
#include "omek_ui/bridge/view_text.hpp"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace omek_ui::bridge {
namespace {

using omek_core::HoldStep;
using omek_core::MarkerStep;
using omek_core::Program;
using omek_core::RampStep;
using omek_core::Step;
using omek_core::StepBand;
using omek_core::StepKind;
using omek_core::TimeUnit;

// The editor plans every profile from room temperature.
constexpr double kEditorStartC = 20.0;

// Bounds in °C for a typed or adjusted target, applied by write_field(). The upper one also caps
// the targets that convert_step() and add_step() compute for heating.
constexpr double kLowestTargetC = -20.0;
constexpr double kHighestTargetC = 1400.0;
// Together with the one-second duration below, this keeps written values above zero, even when the
// input is 0 or negative.
constexpr double kLowestRateCPerMin = 0.01;
constexpr double kOneSecondMin = 1.0 / 60.0;

// Defaults of a new ramp and of a converted hold.
constexpr double kDefaultRateCPerMin = 5.0;
// Also the value field_texts_of() shows in the hold field of a step that is not a hold.
constexpr double kDefaultHoldMin = 30.0;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The position of a field's text in EditorState.field_texts.
std::size_t slot(StepField field) { return static_cast<std::size_t>(field); }

// The magnitude class of a decimal number that std::from_chars found out of range: true
// when it is too large for a double, false when too small. `mantissa` is the digits with
// an optional point, `exponent` the (saturated) value of the exponent part.
bool overflows(std::string_view mantissa, long long exponent) {
    // Without a point, find() gives npos and min() turns that into the size, so the point counts
    // as standing behind the last digit.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    // The decimal exponent of the first significant digit. A mantissa of zeros alone
    // never reaches here: zero is always in range.
    const long long position = first < point ? static_cast<long long>(point - first) - 1
                                             : -static_cast<long long>(first - point);
    // "1234" gives position 3 and "0.005" gives -3. With an exponent of 400 the latter sums to
    // 397, so it is too large; "5" with exponent -400 sums to -400, so it is too small. Numbers
    // out of range lie far from 1, so the sign of the sum is enough.
    return position + exponent > 0;
}

// The band of the step at `index`: the first whose step_index equals it; nullptr for none.
const StepBand* find_band(const omek_core::PlannedProfile& profile, std::size_t index) {
    // Matches on step_index, not on the place in the list, so the search does not assume one band
    // per step. The result points into `profile` and must not outlive it.
    const auto band = std::find_if(profile.bands.begin(), profile.bands.end(),
                                   [index](const StepBand& b) { return b.step_index == index; });
    return band == profile.bands.end() ? nullptr : &*band;
}

// The generic lambda compiles only while every payload type has a `notify` member, so a new
// payload type needs one too.
bool notify_of(const Step& step) {
    return std::visit([](const auto& payload) { return payload.notify; }, step.payload());
}

void set_notify(Step& step, bool on) {
    if (auto* marker = step.as_marker()) marker->notify = on;
    if (auto* ramp = step.as_ramp()) ramp->notify = on;
    if (auto* hold = step.as_hold()) hold->notify = on;
}

// A rate typed in a unit with minutes_per_unit p, stored per minute: at least 0.01 °C/min.
// The floor is stored as the constant itself, so 0 typed in any unit stores exactly 0.01.
double stored_rate(double shown, double p) {
    // The limit is compared in the shown unit. In seconds p is 1/60, so 0.5 °C/s is stored as 30
    // °C/min; in hours p is 60, so 300 °C/h is stored as 5 °C/min and the floor starts at 0.6
    // °C/h.
    return shown > kLowestRateCPerMin * p ? shown / p : kLowestRateCPerMin;
}

// A duration typed in a unit with minutes_per_unit p, stored in minutes: at least one
// second, stored as exactly 1/60 minute.
double stored_duration(double shown, double p) {
    // Durations multiply by p where rates divide: 90 s becomes 1.5 minutes and 0.5 h becomes 30.
    // Zero and negative input fall to the floor.
    return shown > kOneSecondMin / p ? shown * p : kOneSecondMin;
}

// The ramp of a step converted to heat or cool, without its target.
RampStep converted_ramp(const RampStep* old_ramp, TimeUnit unit, bool notify) {
    // A rate wins over a duration when the old ramp has both. A hold, a marker or a ramp with
    // neither gets the default rate, so a converted step does not stay in "auto" mode.
    RampStep ramp{.time_unit = unit, .notify = notify};
    if (old_ramp && old_ramp->rate_c_per_min) {
        ramp.rate_c_per_min = old_ramp->rate_c_per_min;
    } else if (old_ramp && old_ramp->duration_min) {
        ramp.duration_min = old_ramp->duration_min;
    } else {
        ramp.rate_c_per_min = kDefaultRateCPerMin;
    }
    return ramp;
}

}  // namespace

// Keys must match exactly, case included. For an unknown key the callers do nothing at all.
std::optional<StepField> step_field_from_key(std::string_view key) {
    if (key == "target") return StepField::Target;
    if (key == "rate") return StepField::Rate;
    if (key == "duration") return StepField::Duration;
    if (key == "hold") return StepField::Hold;
    return std::nullopt;
}

// `name` is passed in because the typed name lives in the window, not yet in `program`. Only name
// and steps count, so an edit that is taken back by hand leaves no change. A program without a
// snapshot always counts as changed.
bool EditorState::has_changes(std::string_view name) const {
    if (!last_saved) return true;
    if (name != last_saved->name) return true;
    // Step's equality compares the kind and every field of the payload exactly.
    return program.steps != last_saved->steps;
}

// Null covers both no selection and an index past the end, so callers need only this one check.
// The pointer leads into program.steps and must not be kept across an insert or a removal.
const omek_core::Step* EditorState::selected_step() const {
    if (!selected || *selected >= program.steps.size()) return nullptr;
    return &program.steps[*selected];
}

omek_core::Step* EditorState::selected_step() {
    if (!selected || *selected >= program.steps.size()) return nullptr;
    return &program.steps[*selected];
}

namespace editor {

// The factor p used throughout: minutes = shown duration * p, and shown rate = rate per minute *
// p. The return after the switch serves values outside the named units.
double minutes_per_unit(TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Seconds: return 1.0 / 60.0;
        case TimeUnit::Minutes: return 1.0;
        case TimeUnit::Hours: return 60.0;
    }
    return 1.0;
}

// Markers carry no unit of their own, so they are shown in minutes.
TimeUnit display_unit(const Step& step) {
    if (const auto* ramp = step.as_ramp()) return ramp->time_unit;
    if (const auto* hold = step.as_hold()) return hold->time_unit;
    return TimeUnit::Minutes;
}

// Going through this one function gives the step list's band, the warnings, new targets and the
// preview the same start temperature.
omek_core::PlannedProfile planned_profile(const Program& program) {
    return omek_core::profile::planned_profile(program, kEditorStartC);
}

// Plans the whole program to find one band, since a step's start depends on the steps before it.
std::optional<StepBand> band_of(const Program& program, std::size_t index) {
    const auto profile = planned_profile(program);
    const StepBand* band = find_band(profile, index);
    if (!band) return std::nullopt;
    // Returned as a copy, because `band` points into the local profile, which ends here.
    return *band;
}

// Accepts an optional sign, digits with at most one point or comma, and an optional exponent, with
// blanks trimmed around them; other text gives nullopt. "1,5" reads as 1.5, while "1.000,5"
// becomes "1.000.5" and is refused. The result can be infinite, which write_field() then ignores.
std::optional<double> parse_number(std::string_view text) {
    std::string number(omek_base::trim(text));
    std::replace(number.begin(), number.end(), ',', '.');

    // The grammar is checked here, not left to std::from_chars: that one also reads "inf"
    // and "nan" and refuses a leading "+".
    const std::size_t n = number.size();
    std::size_t i = 0;
    bool negative = false;
    if (i < n && (number[i] == '+' || number[i] == '-')) {
        negative = number[i] == '-';
        ++i;
    }
    const std::size_t mantissa_begin = i;
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." and a lone sign
    // fail.
    std::size_t digits = 0;
    while (i < n && is_digit(number[i])) ++i, ++digits;
    if (i < n && number[i] == '.') {
        ++i;
        while (i < n && is_digit(number[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    const std::size_t mantissa_end = i;
    long long exponent = 0;
    if (i < n && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative_exponent = false;
        if (i < n && (number[i] == '+' || number[i] == '-')) {
            negative_exponent = number[i] == '-';
            ++i;
        }
        // An exponent letter needs at least one digit behind it: "5e" and "5e+" are refused, not
        // read as 5.
        if (i == n || !is_digit(number[i])) return std::nullopt;
        // Saturated well above any exponent a double can show, so the sum below cannot
        // overflow for any text length.
        constexpr long long kSaturation = 1'000'000'000'000'000LL;
        for (; i < n && is_digit(number[i]); ++i) {
            // The value before the multiplication is at most the saturation limit, so the product
            // stays near 10^16 and fits in a long long.
            exponent = std::min(exponent * 10 + (number[i] - '0'), kSaturation);
        }
        if (negative_exponent) exponent = -exponent;
    }
    // Leftover text, such as a unit typed behind the number or a second point, makes the whole
    // input invalid.
    if (i != n) return std::nullopt;

    double value = 0.0;
    // Starts behind the sign, since std::from_chars refuses "+". The sign is put back in the
    // return statement.
    const char* begin = number.data() + mantissa_begin;
    const auto [end, error] = std::from_chars(begin, number.data() + n, value);
    // std::from_chars reports the same error for too large and too small and leaves `value`
    // untouched. Here "1e999" becomes infinity and "1e-999" becomes 0.
    if (error == std::errc::result_out_of_range) {
        const std::string_view mantissa(begin, mantissa_end - mantissa_begin);
        value = overflows(mantissa, exponent) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc() || end != number.data() + n) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// `value` is in the shown unit and is converted and limited here, so typed values and button
// presses obey the same rules. A field that the step's kind does not have is ignored and the step
// stays as it was.
void write_field(Step& step, StepField field, TimeUnit unit, double value) {
    // Must come before the clamp: an infinite target would otherwise be stored as 1400 instead of
    // being dropped.
    if (!std::isfinite(value)) return;
    const double p = minutes_per_unit(unit);
    if (auto* ramp = step.as_ramp()) {
        switch (field) {
            case StepField::Target:
                ramp->target_c = std::clamp(value, kLowestTargetC, kHighestTargetC);
                return;
            case StepField::Rate:
                ramp->rate_c_per_min = stored_rate(value, p);
                // Rate and duration exclude each other. Writing one clears the other, which also
                // switches the mode that ramp_mode_of() reports.
                ramp->duration_min.reset();
                return;
            case StepField::Duration:
                ramp->duration_min = stored_duration(value, p);
                ramp->rate_c_per_min.reset();
                return;
            case StepField::Hold: return;
        }
    }
    if (auto* hold = step.as_hold(); hold && field == StepField::Hold) {
        hold->duration_min = stored_duration(value, p);
    }
}

// Builds a new step and carries over the notify flag, the unit and whatever still fits the new
// kind. `start_c` is the temperature at which the step begins; it decides whether an old ramp
// target still points in the right direction.
Step convert_step(const Step& step, StepKind kind, double start_c) {
    const bool notify = notify_of(step);
    const TimeUnit unit = display_unit(step);
    const RampStep* old_ramp = step.as_ramp();
    switch (kind) {
        case StepKind::Hold: {
            const HoldStep* old_hold = step.as_hold();
            return Step::hold(HoldStep{.duration_min = old_hold ? old_hold->duration_min
                                                                : kDefaultHoldMin,
                                       .time_unit = unit,
                                       .notify = notify});
        }
        case StepKind::Heat: {
            RampStep ramp = converted_ramp(old_ramp, unit, notify);
            // With a start of 200 °C an old target of 600 stays, while an old target of 80 lies
            // below the start and is replaced by 300. From 1350 °C the cap gives 1400, not 1450.
            ramp.target_c = old_ramp && old_ramp->target_c > start_c
                                ? old_ramp->target_c
                                : std::min(start_c + 100.0, kHighestTargetC);
            return Step::heat(ramp);
        }
        case StepKind::Cool: {
            RampStep ramp = converted_ramp(old_ramp, unit, notify);
            // An old target stays only if it lies below the start. Otherwise the new one is 100 °C
            // lower but not under 80: from 600 °C it is 500, from 120 °C it is 80. A start of 80
            // or less is itself the target.
            ramp.target_c = old_ramp && old_ramp->target_c < start_c
                                ? old_ramp->target_c
                                : std::max(std::min(start_c, 80.0), start_c - 100.0);
            return Step::cool(ramp);
        }
        case StepKind::Start: return Step::start(MarkerStep{.notify = notify});
        case StepKind::End: return Step::end(MarkerStep{.notify = notify});
    }
    return step;
}

// Joins temperatures, change, duration and rate with dots in between; `unit` affects only the last
// two. Start and end markers give an empty text.
std::string band_summary(const StepBand& band, TimeUnit unit) {
    using omek_core::format::temperature;
    const double change = band.end_c - band.start_c;
    std::string summary;
    switch (band.kind) {
        case StepKind::Start:
        case StepKind::End: return summary;
        case StepKind::Heat:
        case StepKind::Cool:
            // The sign is written separately and the magnitude formatted without one, so a fall
            // shows the typographic minus exactly once.
            summary = temperature(band.start_c) + " → " + temperature(band.end_c) + " · " +
                      (change >= 0.0 ? "+" : "−") + temperature(std::fabs(change));
            break;
        case StepKind::Hold: summary = "hält " + temperature(band.end_c); break;
    }
    const double seconds = band.end_s - band.start_s;
    // Also guards the division below: a band without length has no meaningful rate, so duration
    // and rate are both left out.
    if (seconds > 0.0) {
        const double minutes = seconds / 60.0;
        summary += " · " + omek_core::format::duration(unit, minutes);
        const double rate = std::fabs(change) / minutes;
        // Drops the rate where the temperature hardly moves, as in a band that starts and ends at
        // the same value.
        if (rate > 0.001) summary += " · " + omek_core::format::rate(unit, rate);
    }
    return summary;
}

// A ramp whose band takes no time is the sign that its target has no effect, for example heating
// to 300 °C where 400 °C is already reached. Markers and holds without length give no warning.
std::optional<std::string> step_warning(const StepBand& band) {
    if (band.end_s > band.start_s) return std::nullopt;
    const std::string reached = omek_core::format::temperature(band.start_c);
    switch (band.kind) {
        case StepKind::Cool:
            return "Ohne Wirkung: hier sind es nur " + reached +
                   ". Ziel tiefer setzen oder Schritt verschieben.";
        case StepKind::Heat:
            return "Ohne Wirkung: hier sind schon " + reached +
                   " erreicht. Ziel höher setzen oder Schritt verschieben.";
        case StepKind::Start:
        case StepKind::Hold:
        case StepKind::End: break;
    }
    return std::nullopt;
}

}  // namespace editor

// --- UiController: the editor's lifecycle ----------------------------------------------

namespace {

constexpr std::string_view kNewProgramName = "Neues Programm";

// `text` with each decimal comma read as a point.
std::string with_point(std::string text) {
    // Used only to compare texts. parse_number() does its own replacement on its own copy.
    std::replace(text.begin(), text.end(), ',', '.');
    return text;
}

}  // namespace

// A bad id, or a program that cannot be loaded, only sets the status line; the open editor and the
// page stay as they are.
void UiController::open_program(const std::string& id) {
    const auto window = window_.upgrade();
    if (!window) return;
    const auto uuid = omek_base::Uuid::parse(id);
    if (!uuid) {
        set_status("Ungültige Programm-ID");
        return;
    }
    const auto dir = omek_core::storage::programs_dir(settings_data_root());
    auto program = omek_core::ProgramStore{dir}.load(*uuid);
    if (!program) {
        set_status("Laden: " + program.error().message());
        return;
    }
    // Designated initialisers run in order, so `program` is copied before the same value is moved
    // into last_saved. Both start equal, and has_changes() is false until something is edited. The
    // mutable borrow ends with this statement, which lets the push calls below borrow the state
    // again.
    state_.borrow_mut()->editor =
        EditorState{.selected = std::nullopt, .program = *program,
                    .last_saved = std::move(*program), .pending_page = std::nullopt};
    push_program_name();
    push_editor();
    // Set directly, not through navigate(): the status line stays.
    window->globals().navigation.set_page(AppPage::ProgramEdit);
}

// Nothing is written to disk here. With last_saved empty the program counts as changed until its
// first successful save, so leaving at once still opens the dialog.
void UiController::create_program() {
    const auto window = window_.upgrade();
    if (!window) return;
    state_.borrow_mut()->editor =
        EditorState{.selected = std::nullopt,
                    .program = Program::create(std::string(kNewProgramName)),
                    .last_saved = std::nullopt,
                    .pending_page = std::nullopt};
    push_program_name();
    push_editor();
    window->globals().navigation.set_page(AppPage::ProgramEdit);
}

// Kept apart from push_editor(), which runs after step edits and would otherwise overwrite a name
// the user has typed but not saved.
void UiController::push_program_name() {
    const auto window = window_.upgrade();
    if (!window) return;
    std::string name;
    {
        // The name is copied out so that the borrow ends before the window is written to.
        const auto state = state_.borrow();
        if (!state->editor) return;
        name = state->editor->program.name;
    }
    window->globals().program_editor.set_name(qt_text(name));
}

// Returns true only when the file was saved; unsaved_save() relies on that before it closes the
// editor. After a failed save last_saved is unchanged, so unsaved edits still count as changes.
bool UiController::write_program() {
    const auto window = window_.upgrade();
    if (!window) return false;
    const std::string name = window->globals().program_editor.name().toStdString();
    const std::filesystem::path dir = omek_core::storage::programs_dir(settings_data_root());
    std::optional<Program> copy;
    {
        auto state = state_.borrow_mut();
        if (!state->editor) return false;
        Program& program = state->editor->program;
        program.name = name;
        program.touch();
        // Taken after the name and touch() are applied, so the stored file and the later snapshot
        // hold the same content.
        copy = program;
    }
    // Saved without holding the state: the store only touches files.
    const auto saved = omek_core::ProgramStore{dir}.save(*copy);
    if (!saved) {
        set_status("Speichern: " + saved.error().message());
        return false;
    }
    {
        auto state = state_.borrow_mut();
        // The state was released during the save, so the editor is checked again. The snapshot
        // goes only to the program with the same id, and it is what was written, not what the
        // editor holds by now.
        if (state->editor && state->editor->program.id == copy->id) {
            state->editor->last_saved = std::move(*copy);
        }
    }
    set_status("Gespeichert");
    refresh_programs();
    return true;
}

void UiController::save_program() { write_program(); }

// Closes the editor without asking or saving; both closing answers of the dialog end here. The
// pending page has to be read before reset(), which destroys it together with the editor.
void UiController::leave_editor() {
    const auto window = window_.upgrade();
    if (!window) return;
    std::optional<AppPage> pending;
    {
        auto state = state_.borrow_mut();
        if (state->editor) pending = state->editor->pending_page;
        state->editor.reset();
    }
    window->globals().program_editor.set_show_changes_dialog(false);
    // Without a remembered page the way leads back to the program list.
    enter_page(*window, pending.value_or(AppPage::Programs));
    // The preview held the graph; a run's graph comes back at once.
    update_run_view(*window);
}

void UiController::unsaved_save() {
    // If the save fails, the editor, its pending page and the dialog stay, so the user can try
    // again or choose another answer.
    if (write_program()) leave_editor();
}

void UiController::unsaved_discard() { leave_editor(); }

// The user stays: only the remembered page and the dialog go away, while the program and its edits
// are untouched.
void UiController::unsaved_continue() {
    const auto window = window_.upgrade();
    if (!window) return;
    {
        auto state = state_.borrow_mut();
        if (state->editor) state->editor->pending_page.reset();
    }
    window->globals().program_editor.set_show_changes_dialog(false);
}

// Decides what a page change means for the open program. NotOpen: there is nothing to guard.
// Closed: no changes, so the editor was dropped. Kept: changes exist, the target page is
// remembered and the dialog is shown.
UiController::EditorExit UiController::guard_editor_exit(WindowPort& window, AppPage page) {
    const bool leaving = window.globals().navigation.page() == AppPage::ProgramEdit &&
                         page != AppPage::ProgramEdit;
    if (!leaving) return EditorExit::NotOpen;
    // Read from the window because a newly typed name is not in the program before a save.
    const std::string name = window.globals().program_editor.name().toStdString();
    {
        auto state = state_.borrow_mut();
        if (!state->editor) return EditorExit::NotOpen;
        if (!state->editor->has_changes(name)) {
            state->editor.reset();
            return EditorExit::Closed;
        }
        state->editor->pending_page = page;
    }
    // Shown after the block above has released the state.
    window.globals().program_editor.set_show_changes_dialog(true);
    return EditorExit::Kept;
}

// --- UiController: step editing ----------------------------------------------------------

namespace {

// The increments of the "−" and "+" buttons, in the step's unit.
double rate_increment(TimeUnit unit) {
    // The increments are handy numbers in each unit, not equal speeds: 0.1 °C/s is 6 °C/min, while
    // 10 °C/h is about 0.17 °C/min.
    switch (unit) {
        case TimeUnit::Seconds: return 0.1;
        case TimeUnit::Minutes: return 1.0;
        case TimeUnit::Hours: return 10.0;
    }
    return 1.0;
}

double duration_increment(TimeUnit unit) {
    // Here too the amounts differ: 10 seconds, 1 minute or half an hour per press.
    switch (unit) {
        case TimeUnit::Seconds: return 10.0;
        case TimeUnit::Minutes: return 1.0;
        case TimeUnit::Hours: return 0.5;
    }
    return 1.0;
}

constexpr double kTargetIncrementC = 5.0;

// What the "−" and "+" buttons start from: the field's value in `unit` when the step has
// it, else 0.
double adjust_base(const Step& step, StepField field, TimeUnit unit) {
    const double p = editor::minutes_per_unit(unit);
    if (const auto* ramp = step.as_ramp()) {
        switch (field) {
            case StepField::Target: return ramp->target_c;
            // For a ramp set by duration, "+" in minutes therefore starts from 0 and stores 1
            // °C/min, and write_field() clears the duration.
            case StepField::Rate: return ramp->rate_c_per_min ? *ramp->rate_c_per_min * p : 0.0;
            case StepField::Duration:
                // A rate takes precedence when both are set, the same order as in ramp_mode_of()
                // and field_texts_of().
                return ramp->duration_min && !ramp->rate_c_per_min ? *ramp->duration_min / p : 0.0;
            case StepField::Hold: return 0.0;
        }
    }
    if (const auto* hold = step.as_hold(); hold && field == StepField::Hold) {
        return hold->duration_min / p;
    }
    return 0.0;
}

double adjust_increment(StepField field, TimeUnit unit) {
    switch (field) {
        case StepField::Target: return kTargetIncrementC;
        case StepField::Rate: return rate_increment(unit);
        case StepField::Duration:
        case StepField::Hold: return duration_increment(unit);
    }
    return 0.0;
}

// Targets of a new step: this far above where the step before it ends, or this when
// nothing is planned before it.
constexpr double kNewStepRiseC = 100.0;
constexpr double kNewStepFallbackC = 120.0;

}  // namespace

// Runs `change` while holding the mutable borrow, so the callback must not call methods that
// borrow the state, such as selected_band() or push_editor(). True means that an editor was open,
// not that the callback changed something.
bool UiController::change_editor(const std::function<void(EditorState&)>& change) {
    if (!window_.upgrade()) return false;
    auto state = state_.borrow_mut();
    if (!state->editor) return false;
    change(*state->editor);
    return true;
}

// Borrows the state itself, so handlers call it before change_editor() and capture the result.
std::optional<StepBand> UiController::selected_band() const {
    if (!window_.upgrade()) return std::nullopt;
    const auto state = state_.borrow();
    if (!state->editor || !state->editor->selected_step()) return std::nullopt;
    return editor::band_of(state->editor->program, *state->editor->selected);
}

void UiController::select_step(int index) {
    const bool open = change_editor([index](EditorState& editor) {
        const auto position = static_cast<std::size_t>(index);
        // The sign is tested first because a negative index wraps to a huge size_t. -1, or an
        // index past the end, clears the selection.
        const bool inside = index >= 0 && position < editor.program.steps.size();
        editor.selected = inside ? std::optional<std::size_t>(position) : std::nullopt;
    });
    if (open) push_editor();
}

// Adds a heating step behind the selected one, or by append_step() when nothing is selected, and
// plans the old program first to find a sensible target.
void UiController::add_step() {
    const bool open = change_editor([](EditorState& editor) {
        const auto profile = editor::planned_profile(editor.program);
        std::optional<double> before_c;
        if (editor.selected_step()) {
            if (const StepBand* band = find_band(profile, *editor.selected)) before_c = band->end_c;
        } else if (profile.bands.size() >= 2) {
            // Takes the band before the last one, so the closing band does not set the base. The
            // size check also keeps the subtraction from wrapping.
            before_c = profile.bands[profile.bands.size() - 2].end_c;
        }
        // A preceding end of 300 °C gives a target of 400, and 1350 °C gives the capped 1400.
        // Without a planned band it is 120.
        const double target = std::min(before_c ? *before_c + kNewStepRiseC : kNewStepFallbackC,
                                       kHighestTargetC);
        Step step = Step::heat(RampStep{.target_c = target,
                                        .rate_c_per_min = kDefaultRateCPerMin,
                                        .duration_min = std::nullopt,
                                        .time_unit = TimeUnit::Minutes,
                                        .notify = false});
        // The selection takes the index that the insert returns, so the fields show the new step
        // at once.
        editor.selected = editor.selected_step()
                              ? editor.program.insert_after(*editor.selected, std::move(step))
                              : editor.program.append_step(std::move(step));
    });
    if (open) push_editor();
}

void UiController::duplicate_step() {
    const bool open = change_editor([](EditorState& editor) {
        if (!editor.selected_step()) return;
        // When the program refuses the copy, the selection stays on the original.
        if (const auto copy = editor.program.duplicate_step(*editor.selected)) {
            editor.selected = copy;
        }
    });
    if (open) push_editor();
}

void UiController::remove_step() {
    const bool open = change_editor([](EditorState& editor) {
        if (!editor.selected_step()) return;
        const std::size_t index = *editor.selected;
        if (!editor.program.remove_step(index)) return;
        // The step that followed now sits at `index`; the end step is not selected.
        if (!editor.program.is_editable(index)) editor.selected.reset();
    });
    if (open) push_editor();
}

void UiController::move_step(bool down) {
    const bool open = change_editor([down](EditorState& editor) {
        if (!editor.selected_step()) return;
        // The selection follows the step to its new place; a refused move leaves it where it was.
        if (const auto moved = editor.program.move_step(*editor.selected, down)) {
            editor.selected = moved;
        }
    });
    if (open) push_editor();
}

void UiController::set_step_kind(const std::string& key) {
    if (!window_.upgrade()) return;
    const auto kind = omek_core::step_kind_from_key(key);
    // Only interior kinds can be chosen; the first and last steps are not converted.
    if (!kind || *kind == StepKind::Start || *kind == StepKind::End) return;
    // Read before the change, since the band starts where the steps before it end and
    // convert_step() needs that temperature.
    const auto band = selected_band();
    const double start_c = band ? band->start_c : kEditorStartC;
    const bool open = change_editor([&](EditorState& editor) {
        Step* step = editor.selected_step();
        if (!step || !editor.program.is_editable(*editor.selected)) return;
        *step = editor::convert_step(*step, *kind, start_c);
    });
    if (open) push_editor();
}

// Changes only how values are shown and typed. The stored numbers stay: 5 °C/min appears as 300
// °C/h after a switch to hours.
void UiController::set_time_unit(const std::string& key) {
    if (!window_.upgrade()) return;
    const auto unit = omek_core::time_unit_from_key(key);
    if (!unit) return;
    const bool open = change_editor([&](EditorState& editor) {
        Step* step = editor.selected_step();
        if (!step) return;
        if (auto* ramp = step->as_ramp()) ramp->time_unit = *unit;
        if (auto* hold = step->as_hold()) hold->time_unit = *unit;
    });
    if (open) push_editor();
}

// Switching the mode keeps the ramp's planned course where possible: 100 °C in 20 minutes becomes
// either 20 minutes or 5 °C/min. A key other than "duration" and "rate" clears both values, which
// ramp_mode_of() reports as "auto".
void UiController::set_ramp_mode(const std::string& key) {
    if (!window_.upgrade()) return;
    // What the band of the step takes now: its minutes and its change in °C.
    double minutes = 10.0;
    double change_c = 0.0;
    if (const auto band = selected_band()) {
        minutes = std::max(band->end_s - band->start_s, 0.0) / 60.0;
        change_c = std::fabs(band->end_c - band->start_c);
    }
    const bool open = change_editor([&](EditorState& editor) {
        Step* step = editor.selected_step();
        RampStep* ramp = step ? step->as_ramp() : nullptr;
        if (!ramp) return;
        if (key == "duration") {
            ramp->rate_c_per_min.reset();
            // A ramp without planned length gets 10 minutes, the same default the duration field
            // shows.
            ramp->duration_min = minutes > 0.0 ? minutes : 10.0;
        } else if (key == "rate") {
            ramp->duration_min.reset();
            // Both conditions matter: no time would divide by zero, and no change would store a
            // rate of 0.
            ramp->rate_c_per_min =
                minutes > 0.0 && change_c > 0.0 ? change_c / minutes : kDefaultRateCPerMin;
        } else {
            ramp->rate_c_per_min.reset();
            ramp->duration_min.reset();
        }
    });
    if (open) push_editor();
}

void UiController::set_step_notify(bool on) {
    const bool open = change_editor([on](EditorState& editor) {
        if (Step* step = editor.selected_step()) set_notify(*step, on);
    });
    if (open) push_editor();
}

void UiController::commit_note(const std::string& text) {
    const bool open = change_editor([&](EditorState& editor) {
        Step* step = editor.selected_step();
        // Only markers have a note, so for ramps and holds the text is dropped.
        MarkerStep* marker = step ? step->as_marker() : nullptr;
        if (!marker) return;
        if (omek_base::is_blank(text)) {
            // Blank text removes the note instead of storing blanks. Other text is stored as
            // typed, without trimming.
            marker->note.reset();
        } else {
            marker->note = text;
        }
    });
    if (open) push_editor();
}

void UiController::adjust_value(const std::string& field, int delta) {
    if (!window_.upgrade()) return;
    const auto which = step_field_from_key(field);
    if (!which) return;
    const bool open = change_editor([&](EditorState& editor) {
        Step* step = editor.selected_step();
        if (!step) return;
        const TimeUnit unit = editor::display_unit(*step);
        // Works in the shown unit: 5 °C/min in hours is 300, one "+" makes 310, and write_field()
        // stores about 5.17 °C/min. `delta` counts increments and is negative for "−".
        const double value = static_cast<double>(delta) * adjust_increment(*which, unit) +
                             adjust_base(*step, *which, unit);
        editor::write_field(*step, *which, unit, value);
    });
    if (open) push_editor();
}

void UiController::commit_value(const std::string& field, const std::string& text) {
    if (!window_.upgrade()) return;
    const auto which = step_field_from_key(field);
    if (!which) return;
    // An unparsable text stays in the field as typed.
    const auto value = editor::parse_number(text);
    if (!value) return;
    bool rewrite = true;
    const bool open = change_editor([&](EditorState& editor) {
        // The field still shows what it was given: a rounded text, not the stored value.
        // The pad types "," where the shown text has ".": both read alike.
        if (with_point(text) == with_point(editor.field_texts[slot(*which)])) {
            rewrite = false;
            return;
        }
        if (Step* step = editor.selected_step()) {
            editor::write_field(*step, *which, editor::display_unit(*step), *value);
        }
    });
    // The rewrite shows what was really stored: a typed target of 2000 comes back as 1400.
    if (open && rewrite) push_editor();
}

// --- UiController: the editor view --------------------------------------------------------

namespace {

// The selected step as the editor page shows it.
struct SelectedStepView {
    std::string_view kind;
    std::string_view time_unit;
    bool notify = false;
    // An owned copy, because the view is still used after the borrow of the state has ended.
    std::string note;
    std::string_view ramp_mode;
};

// Everything push_editor() writes into ProgramEditor, composed under one borrow.
struct EditorView {
    std::vector<StepListItem> steps;
    // -1 stands for no selection, the counterpart of what select_step() accepts.
    int selected = -1;
    bool selected_editable = false;
    std::optional<SelectedStepView> step;
    std::array<std::string, kStepFieldCount> field_texts;
    std::string total_text;
    std::string band_text;
    std::string warning;
};

// The title counts from 1 and `index` from 0, so the first step is titled "1." and carries index
// 0.
StepListItem step_list_item(const Program& program, std::size_t index) {
    const Step& step = program.steps[index];
    const std::string title =
        std::to_string(index + 1) + ". " + std::string(omek_core::label(step.kind()));
    return StepListItem{
        .details = qt_text(step.details()),
        .kind = qt_text(omek_core::key(step.kind())),
        .title = qt_text(title),
        .index = static_cast<int>(index),
        .editable = program.is_editable(index),
        .notify = notify_of(step),
    };
}

// A rate hides a duration, so a ramp is in exactly one mode. Steps that are not ramps report
// "auto".
std::string_view ramp_mode_of(const Step& step) {
    const RampStep* ramp = step.as_ramp();
    if (!ramp) return "auto";
    if (ramp->rate_c_per_min) return "rate";
    if (ramp->duration_min) return "duration";
    return "auto";
}

// The four number texts of `step` in its unit; a field the step does not have shows the
// default it would get (5 °C/min, 10 minutes, 30 minutes).
std::array<std::string, kStepFieldCount> field_texts_of(const Step& step) {
    using omek_core::format::number;
    const double p = editor::minutes_per_unit(editor::display_unit(step));
    const RampStep* ramp = step.as_ramp();
    const HoldStep* hold = step.as_hold();
    std::array<std::string, kStepFieldCount> texts;
    texts[slot(StepField::Target)] = ramp ? number(ramp->target_c) : "";
    // The default is scaled like a stored value: 5 °C/min shows as 300 in hours.
    texts[slot(StepField::Rate)] =
        number(ramp && ramp->rate_c_per_min ? *ramp->rate_c_per_min * p : 5.0 * p);
    texts[slot(StepField::Duration)] =
        number(ramp && ramp->duration_min && !ramp->rate_c_per_min ? *ramp->duration_min / p
                                                                   : 10.0 / p);
    texts[slot(StepField::Hold)] =
        number(hold ? hold->duration_min / p : kDefaultHoldMin / p);
    return texts;
}

// Reads the state and changes nothing. Without a selected step, the step part and the field, band
// and warning texts stay empty; the list and the total are filled regardless.
EditorView editor_view(const EditorState& editor) {
    const Program& program = editor.program;
    EditorView view;
    view.steps.reserve(program.steps.size());
    for (std::size_t i = 0; i < program.steps.size(); ++i) {
        view.steps.push_back(step_list_item(program, i));
    }

    const Step* step = editor.selected_step();
    if (step) {
        view.selected = static_cast<int>(*editor.selected);
        view.selected_editable = program.is_editable(*editor.selected);
        const MarkerStep* marker = step->as_marker();
        view.step = SelectedStepView{
            .kind = omek_core::key(step->kind()),
            .time_unit = omek_core::key(editor::display_unit(*step)),
            .notify = notify_of(*step),
            .note = marker && marker->note ? *marker->note : std::string(),
            .ramp_mode = ramp_mode_of(*step),
        };
        view.field_texts = field_texts_of(*step);
    }

    const auto profile = editor::planned_profile(program);
    view.total_text = "Gesamt " + omek_core::format::clock(profile.total_s);
    // `step` is tested first, since `selected` may be empty and must not be dereferenced then.
    if (const StepBand* band = step ? find_band(profile, *editor.selected) : nullptr) {
        view.band_text = editor::band_summary(*band, editor::display_unit(*step));
        view.warning = editor::step_warning(*band).value_or(std::string());
    }
    return view;
}

}  // namespace

// Redraws the whole editor page from the state. The view is composed while the state is borrowed
// and written to the window after the borrow ends, so handlers call this only once change_editor()
// has returned.
void UiController::push_editor() {
    const auto window = window_.upgrade();
    if (!window) return;
    EditorView view;
    {
        auto state = state_.borrow_mut();
        if (!state->editor) return;
        view = editor_view(*state->editor);
        // Remembers the exact texts about to be shown, which commit_value() needs to tell an
        // untouched field from an edited one. A new way of writing these fields has to update them
        // as well.
        state->editor->field_texts = view.field_texts;
    }

    ProgramEditor& editor = window->globals().program_editor;
    editor.set_steps(std::move(view.steps));
    editor.set_selected(view.selected);
    editor.set_selected_editable(view.selected_editable);
    // Kind first: the computed show_* members follow it. Without a selection the unit and
    // the notify flag keep what they showed.
    editor.write_step_kind(view.step ? qt_text(view.step->kind) : QString());
    if (view.step) {
        editor.set_step_time_unit(qt_text(view.step->time_unit));
        editor.set_step_notify(view.step->notify);
    }
    editor.set_step_note(view.step ? qt_text(view.step->note) : QString());
    editor.set_step_ramp_mode(qt_text(view.step ? view.step->ramp_mode : "auto"));
    editor.set_step_target_text(qt_text(view.field_texts[slot(StepField::Target)]));
    editor.set_step_rate_text(qt_text(view.field_texts[slot(StepField::Rate)]));
    editor.set_step_duration_text(qt_text(view.field_texts[slot(StepField::Duration)]));
    editor.set_step_hold_text(qt_text(view.field_texts[slot(StepField::Hold)]));
    // Without a selection the band text is one of the step texts emptied above.
    if (!view.step) editor.set_step_band_text(QString());
    editor.set_total_text(qt_text(view.total_text));
    if (view.step) editor.set_step_band_text(qt_text(view.band_text));
    editor.set_step_warning(qt_text(view.warning));

    // The preview's profile is planned anew from the program as it stands after the
    // writes above.
    std::optional<omek_core::PlannedProfile> profile;
    {
        const auto state = state_.borrow();
        // The state was free during the writes above, so the editor may be gone by now.
        if (!state->editor) return;
        profile = editor::planned_profile(state->editor->program);
    }
    graph::push(*window, *profile, {}, std::nullopt);
}

}  // namespace omek_ui::bridge
