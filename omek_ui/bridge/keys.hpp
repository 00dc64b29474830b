#pragma once

#include "omek_ui/bridge/window_port.hpp"
#include "omek_ui/globals/keyboard.hpp"

#include <QString>

// The on-screen keyboard's keys as the key events of a hardware keyboard.
namespace omek_ui::bridge {

class WindowHandle;

// The text an on-screen key name stands for: "left" and "right" the toolkit's arrow key
// texts U+F702 and U+F703, "space" a blank, "delete" U+007F, "backspace" U+0008; any
// other name is its own text.
QString key_event_text(const QString& key);

// The Qt key code of a key text: the arrows, delete and backspace for their texts above,
// Qt::Key_Space for a blank, the upper-case code point for any other single character
// (as Qt numbers its letter keys), Qt::Key_unknown for longer texts.
int qt_key_for_text(const QString& text);

// Sends what the on-screen key `key` types into the window: a key press and then a key
// release carrying its text, as a hardware keyboard would, to the item with the focus.
void send_key(WindowPort& window, const QString& key);

// Installs on Keyboard.pressed a handler that sends each key into the window of `window`
// while it exists. The handler holds only the window's weak handle.
void forward_keys(Keyboard& keyboard, const WindowHandle& window);

}  // namespace omek_ui::bridge
