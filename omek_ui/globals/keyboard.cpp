/*
 * Lets QML obtain its Keyboard singleton through SharedGlobals, which is given the engine and the
 * member wanted.
 */
#include "omek_ui/globals/keyboard.hpp"

#include "omek_ui/globals/shared_globals.hpp"

namespace omek_ui {

Keyboard::Keyboard(QObject* parent) : QObject(parent) {}

Keyboard* Keyboard::create(QQmlEngine* engine, QJSEngine*) {
    return SharedGlobals::singleton(engine, &SharedGlobals::keyboard);
}

}  // namespace omek_ui
