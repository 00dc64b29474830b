/*
 * Resolves QML's program list by engine; the record must be attached before QML first asks for it.
 */
#include "omek_ui/globals/program_list.hpp"

#include "omek_ui/globals/shared_globals.hpp"

namespace omek_ui {

ProgramList::ProgramList(QObject* parent) : QObject(parent) {}

ProgramList* ProgramList::create(QQmlEngine* engine, QJSEngine*) {
    return SharedGlobals::singleton(engine, &SharedGlobals::program_list);
}

}  // namespace omek_ui
