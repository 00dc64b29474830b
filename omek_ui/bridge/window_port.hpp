#pragma once

#include "omek_ui/globals/shared_globals.hpp"

#include <QSize>

#include <cstdint>

class QKeyEvent;

namespace omek_ui::bridge {

// What the controller uses of the main window. The real window's is AppWindowPort
// (app_window.hpp); tests give a fake.
class WindowPort {
public:
    virtual ~WindowPort() = default;

    // The window's globals.
    virtual SharedGlobals& globals() = 0;
    // Device pixels per logical pixel; 0 or less when the window does not know.
    virtual float scale_factor() const = 0;
    // The window's size in device pixels.
    virtual QSize physical_size() const = 0;
    // Asks the window system for a size in logical pixels; it may refuse or adjust it.
    virtual void request_logical_size(std::uint32_t width, std::uint32_t height) = 0;
    // Delivers a key event to the window, which passes it to the item with the focus.
    virtual void send_key_event(QKeyEvent& event) = 0;
};

}  // namespace omek_ui::bridge
