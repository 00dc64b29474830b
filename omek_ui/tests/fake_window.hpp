#pragma once

// A main window without a window system, and a world whose clock and network the test
// controls: what the controller's tests and benchmarks drive the controller with.

#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/globals/shared_globals.hpp"
#include "omek_ui/status.hpp"

#include <QKeyEvent>
#include <QSize>
#include <QString>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace omek_ui::testing {

// The globals, a size the test chooses, and a record of the key events and size requests
// the window receives.
class FakeWindow : public bridge::WindowPort {
public:
    SharedGlobals& globals() override { return globals_; }
    float scale_factor() const override { return scale_factor_; }
    QSize physical_size() const override { return physical_size_; }
    void request_logical_size(std::uint32_t width, std::uint32_t height) override {
        requested_sizes.emplace_back(width, height);
    }
    void send_key_event(QKeyEvent& event) override {
        keys.push_back({event.type(), event.key(), event.text()});
    }

    struct Key {
        QEvent::Type type;
        int code;
        QString text;
        friend bool operator==(const Key&, const Key&) = default;
    };

    SharedGlobals globals_;
    float scale_factor_ = 1.0f;
    QSize physical_size_{1024, 800};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> requested_sizes;
    std::vector<Key> keys;
};

// A clock that moves only when the test says so, and a network that counts its readings.
struct FakeWorld {
    std::chrono::steady_clock::time_point now{};
    std::string local_time = "09:41";
    status::NetworkStatus network{status::NetworkKind::Wired, 3};
    int network_reads = 0;

    bridge::Environment environment() {
        return bridge::Environment{
            .monotonic_now = [this] { return now; },
            .local_time_text = [this] { return local_time; },
            .read_network_status =
                [this] {
                    ++network_reads;
                    return network;
                },
        };
    }
};

}  // namespace omek_ui::testing
