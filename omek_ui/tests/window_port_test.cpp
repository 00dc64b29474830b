#include "omek_ui/app.hpp"
#include "omek_ui/app_window.hpp"
#include "omek_ui/tests/window_harness.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

// Counts every allocation of the test program.
namespace {
std::atomic<std::uint64_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using omek_ui::testing::application;
using omek_ui::testing::settle;

// Qt reads the scale factor once, when the application is made: set it before any test
// runs. The window system then counts two device pixels per logical pixel.
const bool kScaleFactorSet = [] { return ::setenv("QT_SCALE_FACTOR", "2", 1) == 0; }();

std::shared_ptr<omek_ui::AppWindow> open_window() {
    application();
    auto created = omek_ui::AppWindow::create();
    EXPECT_TRUE(created.has_value());
    if (!created) return nullptr;
    return *created;
}

TEST(AppWindowPort, ReportsTheScaleFactorAndTheSizeInDevicePixels) {
    ASSERT_TRUE(kScaleFactorSet);
    auto window = open_window();
    ASSERT_NE(window, nullptr);
    omek_ui::bridge::WindowPort& port = window->port();
    port.request_logical_size(1024, 800);
    window->window()->show();
    settle(window->window());
    EXPECT_EQ(window->window()->size(), QSize(1024, 800));
    EXPECT_FLOAT_EQ(port.scale_factor(), 2.0f);
    EXPECT_EQ(port.physical_size(), QSize(2048, 1600));

    port.request_logical_size(800, 480);
    settle(window->window());
    EXPECT_EQ(port.physical_size(), QSize(1600, 960));
}

TEST(AppWindowPort, TheTickFitsTheScaleThroughTheRealWindow) {
    auto window = open_window();
    ASSERT_NE(window, nullptr);
    omek_ui::app::apply_display_settings(window->port(), 1024, 800);
    window->window()->show();
    settle(window->window());
    auto controller = omek_ui::bridge::UiController::create(
        omek_ui::app::window_handle(*window), omek_core::AppSettings{}, omek_deploy::DeployConfig{});
    // 2048 × 1600 device pixels at factor 2 hold the 1024 × 800 design at scale 1.
    window->globals().metrics.set_scale(0.5f);
    controller->tick();
    EXPECT_FLOAT_EQ(window->globals().metrics.scale(), 1.0f);
    // The handle hands out the window's own port, without allocating: the tick upgrades
    // it ten times a second.
    const auto handle = omek_ui::app::window_handle(*window);
    EXPECT_EQ(handle.upgrade().get(), &window->port());
    const std::uint64_t before = allocations.load();
    for (int i = 0; i < 100; ++i) {
        EXPECT_NE(handle.upgrade(), nullptr);
    }
    EXPECT_EQ(allocations.load() - before, 0u);
}

}  // namespace
