#pragma once

#include "omek_core/profile.hpp"
#include "omek_core/program.hpp"
#include "omek_ui/globals/app_page.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The program open in the editor and the rules by which the editor changes and shows its
// steps: the numeric fields and their units, the accepted number syntax, the conversion
// between step kinds and the texts of the selected step's span. The handlers that apply
// them are UiController's (defined in editor.cpp).
namespace omek_ui::bridge {

// A numeric field of the editor page, addressed by the key its number field sends.
enum class StepField {
    Target = 0,    // "target": RampStep.target_c, °C (heat, cool)
    Rate = 1,      // "rate": RampStep.rate_c_per_min, °C per minute (heat, cool)
    Duration = 2,  // "duration": RampStep.duration_min, minutes (heat, cool)
    Hold = 3,      // "hold": HoldStep.duration_min, minutes (hold)
};

inline constexpr std::size_t kStepFieldCount = 4;

// The field whose key equals `key` exactly; nullopt for any other text.
std::optional<StepField> step_field_from_key(std::string_view key);

// The program open in the editor, held as the optional AppState.editor.
struct EditorState {
    // The selected step; none for no selection.
    std::optional<std::size_t> selected;
    // The program being edited. Its name is replaced by the name field's text only when
    // it is saved; until then the name lives in ProgramEditor.name.
    omek_core::Program program;
    // The program as last loaded or saved; none for a program created in the editor and
    // not saved yet.
    std::optional<omek_core::Program> last_saved;
    // The page to enter once the unsaved-changes dialog is answered; none while no answer
    // is pending.
    std::optional<AppPage> pending_page;
    // The texts the controller last wrote into the four number fields, by StepField. The
    // fields show stored values rounded in the step's unit, so a field committed without
    // an edit must not store its rounded text (5 °C/min reads "0.1" in seconds).
    std::array<std::string, kStepFieldCount> field_texts;

    // Whether leaving the editor with the name field holding `name` loses anything: true
    // for a program never saved, a name that differs byte-wise (untrimmed) from the saved
    // one, or steps that differ from the saved ones in number or in any field (numbers
    // compared exactly). The id and the two times are not compared.
    bool has_changes(std::string_view name) const;

    // The step at `selected` when that index is within the program; nullptr otherwise.
    const omek_core::Step* selected_step() const;
    omek_core::Step* selected_step();
};

namespace editor {

// Minutes per unit: 1/60 for seconds, 1 for minutes, 60 for hours. A rate shown in the
// unit is the stored rate times this, a duration shown in the unit the stored minutes
// divided by it.
double minutes_per_unit(omek_core::TimeUnit unit);

// The unit in which the step's values are shown and typed: its own for heat, cool and
// hold steps, minutes for start and end steps.
omek_core::TimeUnit display_unit(const omek_core::Step& step);

// The planned profile of `program` from 20 °C, from which the editor takes its totals,
// bands and preview.
omek_core::PlannedProfile planned_profile(const omek_core::Program& program);

// The band of the step at `index` (the first whose step_index equals it) in the profile
// of `program` from 20 °C; none when there is no such band.
std::optional<omek_core::StepBand> band_of(const omek_core::Program& program, std::size_t index);

// A number typed into a field: the text trimmed of Unicode white space, every "," read as
// ".", then an optional sign, digits with an optional point (one digit at least) and an
// optional exponent ("e" or "E", optional sign, digits). "12,5" gives 12.5; "", "1.000,5",
// "inf", "nan" and "0x10" give none. A value too large for a double gives an infinity of
// its sign, one too small gives zero.
std::optional<double> parse_number(std::string_view text);

// Stores `value`, given in `unit`, into `field` of `step`:
//   target (heat, cool): clamped to -20 .. 1400 °C;
//   rate (heat, cool): at least 0.01 °C/min, stored per minute; the duration is removed;
//   duration (heat, cool): at least one second, stored in minutes; the rate is removed;
//   hold (hold): at least one second, stored in minutes.
// A value that is not finite, or a field that the step's kind does not have, changes
// nothing.
void write_field(omek_core::Step& step, StepField field, omek_core::TimeUnit unit, double value);

// The step that replaces `step` when its kind is changed to `kind`, where the step begins
// at `start_c` °C. It keeps the notify flag and the display unit. A hold keeps an old
// hold's duration, else 30 minutes. A heat step keeps an old ramp's target above
// `start_c`, else start_c + 100 (at most 1400); a cool step keeps an old ramp's target
// below `start_c`, else the larger of min(start_c, 80) and start_c - 100. A new ramp keeps
// an old ramp's rate, else its duration, else runs at 5 °C/min. Start and end give a
// marker step without note.
omek_core::Step convert_step(const omek_core::Step& step, omek_core::StepKind kind,
                             double start_c);

// The summary of a step's span, parts joined by " · ": for heat and cool
// "20 °C → 200 °C" and the signed change ("+180 °C", "−120 °C" with U+2212); for a hold
// "hält 200 °C"; when the band takes time, its duration in `unit` and, when the change per
// minute exceeds 0.001, that rate in `unit`. Empty for start and end bands.
std::string band_summary(const omek_core::StepBand& band, omek_core::TimeUnit unit);

// The warning for a heat or cool band that takes no time (its target is reached already),
// naming the temperature at its start; none for every other band.
std::optional<std::string> step_warning(const omek_core::StepBand& band);

}  // namespace editor
}  // namespace omek_ui::bridge
