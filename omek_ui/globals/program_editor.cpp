/*
 * Derives the visible step fields and the unit suffix from two stored keys on every read; the
 * change signals of those keys make QML read them again.
 */
#include "omek_ui/globals/program_editor.hpp"

#include "omek_ui/globals/shared_globals.hpp"

namespace omek_ui {

ProgramEditor::ProgramEditor(QObject* parent) : QObject(parent) {}

ProgramEditor* ProgramEditor::create(QQmlEngine* engine, QJSEngine*) {
    return SharedGlobals::singleton(engine, &SharedGlobals::program_editor);
}

// At most one of the three show_ functions is true: "heat" gives only show_ramp, an empty or
// unknown kind none.
bool ProgramEditor::show_hold() const { return step_kind_ == u"hold"; }

bool ProgramEditor::show_marker() const { return step_kind_ == u"start" || step_kind_ == u"end"; }

bool ProgramEditor::show_ramp() const { return step_kind_ == u"heat" || step_kind_ == u"cool"; }

QString ProgramEditor::step_unit_suffix() const {
    if (step_time_unit_ == u"seconds") {
        return QStringLiteral("s");
    }
    if (step_time_unit_ == u"hours") {
        return QStringLiteral("h");
    }
    return QStringLiteral("min");
}

}  // namespace omek_ui
