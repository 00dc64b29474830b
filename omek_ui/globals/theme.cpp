/*
 * Serves the palette from the engine's record; each record has its own instance with equal
 * colours.
 */
#include "omek_ui/globals/theme.hpp"

#include "omek_ui/globals/shared_globals.hpp"

namespace omek_ui {

Theme::Theme(QObject* parent) : QObject(parent) {}

Theme* Theme::create(QQmlEngine* engine, QJSEngine*) {
    return SharedGlobals::singleton(engine, &SharedGlobals::theme);
}

}  // namespace omek_ui
