#pragma once

#include <utility>

namespace omek_ui::bridge {

// Runs `body` and drops any exception: Qt's event delivery is not exception-safe, so none
// may leave a handler or the timer's closure.
template <typename Body>
void guarded(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

}  // namespace omek_ui::bridge
