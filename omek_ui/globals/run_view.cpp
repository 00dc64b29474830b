/*
 * Gives QML the same run state instance that the controller writes, found through the engine's
 * record.
 */
#include "omek_ui/globals/run_view.hpp"

#include "omek_ui/globals/shared_globals.hpp"

namespace omek_ui {

RunView::RunView(QObject* parent) : QObject(parent) {}

RunView* RunView::create(QQmlEngine* engine, QJSEngine*) {
    return SharedGlobals::singleton(engine, &SharedGlobals::run_view);
}

}  // namespace omek_ui
