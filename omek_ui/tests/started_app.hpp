#pragma once

// The real main window with the real controller, started as the program starts them, for
// the tests that try whole screens with a data directory of their own.

#include <gtest/gtest.h>

#include <QSize>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "omek_base/tests/temp_dir.hpp"
#include "omek_ui/app.hpp"
#include "omek_ui/app_window.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/tests/window_harness.hpp"

namespace omek_ui::testing {

// Makes `data_dir` with a settings file that asks for the design of `size`, for start_app.
inline void ask_for_design(const std::filesystem::path& data_dir, QSize size) {
    std::filesystem::create_directories(data_dir);
    omek_test::write_file(data_dir / "settings.json",
                          R"({"display": {"width_px": )" + std::to_string(size.width()) +
                              R"(, "height_px": )" + std::to_string(size.height()) + "}}");
}

// Start-up up to the event loop, as the program does it, with its files in `data_dir`:
// prepares the directory, creates the main window sized by the display settings, installs
// the controller, then shows and settles the window. Fails the calling test (a fatal
// failure) and leaves `window` empty when the directory or the window cannot be made. The
// caller destroys `controller` before `window`.
inline void start_app(const std::filesystem::path& data_dir, std::shared_ptr<AppWindow>& window,
                      std::shared_ptr<bridge::UiController>& controller) {
    application();
    auto data = app::prepare_data(data_dir);
    ASSERT_TRUE(data.has_value()) << data.error().message();
    auto created = AppWindow::create();
    ASSERT_TRUE(created.has_value()) << created.error().message();
    window = *created;
    const auto display = app::usable_display(data->settings.display);
    app::apply_display_settings(window->port(), display.width_px, display.height_px);
    controller = bridge::UiController::create(app::window_handle(*window),
                                              std::move(data->settings),
                                              std::move(data->deploy_config));
    controller->install();
    window->window()->show();
    settle(window->window());
}

}  // namespace omek_ui::testing
