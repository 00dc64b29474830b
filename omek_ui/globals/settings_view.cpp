/*
 * Looks the settings up by engine, so windows with separate records keep separate values of
 * sim_speed.
 */
#include "omek_ui/globals/settings_view.hpp"

#include "omek_ui/globals/shared_globals.hpp"

namespace omek_ui {

SettingsView::SettingsView(QObject* parent) : QObject(parent) {}

SettingsView* SettingsView::create(QQmlEngine* engine, QJSEngine*) {
    return SharedGlobals::singleton(engine, &SharedGlobals::settings_view);
}

}  // namespace omek_ui
