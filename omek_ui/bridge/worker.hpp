#pragma once

#include "omek_base/channel.hpp"

#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <utility>

// Short-lived worker threads that report over a channel. The Wi-Fi and the version work
// both run this way.
namespace omek_ui::bridge {

// Starts `body` on a thread nobody waits for. Throws what std::thread throws when the
// system cannot start one.
inline void start_detached(std::function<void()> body) { std::thread(std::move(body)).detach(); }

// Runs `body(tx)` on a detached worker thread. An exception leaving the body would end the
// whole program, a firing included: it is caught and reported instead as the event
// `failure("Interner Fehler: " + its text)`. When no thread can be started, the event
// `failure("Hintergrundaufgabe konnte nicht gestartet werden: " + the error's text)` goes
// into the channel at once, so the busy flag of the request is freed by the next tick like
// any other result. `start` is for tests.
template <typename Event, typename Body, typename Failure>
void spawn_worker(const omek_base::Sender<Event>& tx, Body body, Failure failure,
                  const std::function<void(std::function<void()>)>& start = start_detached) {
    try {
        start([tx, body = std::move(body), failure]() mutable noexcept {
            try {
                body(tx);
            } catch (const std::exception& error) {
                tx.send(failure(std::string("Interner Fehler: ") + error.what()));
            } catch (...) {
                tx.send(failure("Interner Fehler: unbekannter Fehler"));
            }
        });
    } catch (const std::exception& error) {
        tx.send(failure(std::string("Hintergrundaufgabe konnte nicht gestartet werden: ") +
                        error.what()));
    }
}

}  // namespace omek_ui::bridge
