/*
 * Hands QML the navigation object that the engine's window record holds by value, without a
 * QObject parent.
 */
#include "omek_ui/globals/navigation.hpp"

#include "omek_ui/globals/shared_globals.hpp"

namespace omek_ui {

Navigation::Navigation(QObject* parent) : QObject(parent) {}

Navigation* Navigation::create(QQmlEngine* engine, QJSEngine*) {
    return SharedGlobals::singleton(engine, &SharedGlobals::navigation);
}

}  // namespace omek_ui
