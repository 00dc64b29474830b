/*
 * Connects QML's status bar data to the engine's record; without an attached record the factory
 * returns nullptr.
 */
#include "omek_ui/globals/system_status.hpp"

#include "omek_ui/globals/shared_globals.hpp"

namespace omek_ui {

SystemStatus::SystemStatus(QObject* parent) : QObject(parent) {}

SystemStatus* SystemStatus::create(QQmlEngine* engine, QJSEngine*) {
    return SharedGlobals::singleton(engine, &SharedGlobals::system_status);
}

}  // namespace omek_ui
