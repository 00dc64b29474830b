#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "omek_ui/globals/callback.hpp"
#include "omek_ui/globals/list_items.hpp"
#include "omek_ui/globals/property.hpp"
#include "omek_ui/globals/record_list_model.hpp"

class QJSEngine;
class QQmlEngine;

namespace omek_ui {

// The program editor and the unsaved-changes dialog. The controller writes everything the
// editor shows after every change; the screens report every touch through the callbacks.
// `name` is bound both ways to the name field. Four members are computed here from
// `step_kind` and `step_time_unit`, so every screen gets the same answer; nobody writes them.
class ProgramEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Name of the program being edited; two-way with the name field.
    OMEK_PROPERTY(QString, name, {})
    // Index of the selected step in `steps`; -1 when none is selected.
    OMEK_PROPERTY(int, selected, -1)
    // The selected step is an interior step: it may be copied, moved and deleted.
    OMEK_PROPERTY(bool, selected_editable, false)
    // The unsaved-changes dialog is shown.
    OMEK_PROPERTY(bool, show_changes_dialog, false)
    // Summary of the selected step's band; empty hides its box.
    OMEK_PROPERTY(QString, step_band_text, {})
    // Number texts of the selected step, each two-way with its number field.
    OMEK_PROPERTY(QString, step_duration_text, {})
    OMEK_PROPERTY(QString, step_hold_text, {})
    // Kind key of the selected step: "start", "heat", "hold", "cool" or "end"; empty for none.
    // Its setter is `write_step_kind`: `set_step_kind` is the kind selector's callback.
    OMEK_PROPERTY_WITH_SETTER(QString, step_kind, {}, write_step_kind)
    // Note of a start or end step; two-way with the note field.
    OMEK_PROPERTY(QString, step_note, {})
    // The step asks for a confirmation before it begins.
    OMEK_PROPERTY(bool, step_notify, false)
    // "rate", "duration" or "auto".
    OMEK_PROPERTY(QString, step_ramp_mode, {})
    OMEK_PROPERTY(QString, step_rate_text, {})
    OMEK_PROPERTY(QString, step_target_text, {})
    // "seconds", "minutes" or "hours".
    OMEK_PROPERTY(QString, step_time_unit, {})
    // Warning for a step without effect; empty hides its box.
    OMEK_PROPERTY(QString, step_warning, {})
    // One row per step of the edited program.
    OMEK_LIST_PROPERTY(StepListItem, steps)
    // "Gesamt " and the total time of the planned profile.
    OMEK_PROPERTY(QString, total_text, {})

    // Computed from `step_kind` (exact, case-sensitive comparisons).
    Q_PROPERTY(bool show_hold READ show_hold NOTIFY step_kind_changed)
    Q_PROPERTY(bool show_marker READ show_marker NOTIFY step_kind_changed)
    Q_PROPERTY(bool show_ramp READ show_ramp NOTIFY step_kind_changed)
    // Computed from `step_time_unit`.
    Q_PROPERTY(QString step_unit_suffix READ step_unit_suffix NOTIFY step_time_unit_changed)

    // "Neu".
    OMEK_CALLBACK0(add_step)
    // "−" and "+" of the number fields "target", "rate", "duration" and "hold"; delta −1 or +1.
    OMEK_CALLBACK2(adjust_value, const QString&, field, int, delta)
    // The note field loses the focus or Enter is pressed in it.
    OMEK_CALLBACK1(commit_note, const QString&, note)
    // A number field commits its text.
    OMEK_CALLBACK2(commit_value, const QString&, field, const QString&, text)
    // "Kopie".
    OMEK_CALLBACK0(duplicate_step)
    // "▼".
    OMEK_CALLBACK0(move_step_down)
    // "▲".
    OMEK_CALLBACK0(move_step_up)
    // The editor's "Löschen".
    OMEK_CALLBACK0(remove_step)
    // The bottom bar's "Speichern".
    OMEK_CALLBACK0(save)
    // A touch on a step row, with its `StepListItem.index`.
    OMEK_CALLBACK1(select_step, int, index)
    // The check box of the confirmation flag, with the wanted state.
    OMEK_CALLBACK1(set_notify, bool, on)
    // The ramp-mode selector: "rate", "duration" or "auto".
    OMEK_CALLBACK1(set_ramp_mode, const QString&, key)
    // The kind selector: "heat", "hold" or "cool".
    OMEK_CALLBACK1(set_step_kind, const QString&, key)
    // The time-unit selector: "seconds", "minutes" or "hours".
    OMEK_CALLBACK1(set_time_unit, const QString&, key)
    // The unsaved-changes dialog's "Weiter bearbeiten", "Verwerfen" and "Speichern".
    OMEK_CALLBACK0(unsaved_continue)
    OMEK_CALLBACK0(unsaved_discard)
    OMEK_CALLBACK0(unsaved_save)

public:
    explicit ProgramEditor(QObject* parent);
    static ProgramEditor* create(QQmlEngine* engine, QJSEngine* js_engine);

    // True exactly while `step_kind` is "hold".
    bool show_hold() const;
    // True exactly while `step_kind` is "start" or "end".
    bool show_marker() const;
    // True exactly while `step_kind` is "heat" or "cool".
    bool show_ramp() const;
    // "s" for "seconds", "h" for "hours", "min" for anything else (also "minutes" and "").
    QString step_unit_suffix() const;
};

}  // namespace omek_ui
