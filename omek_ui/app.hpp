#pragma once

#include "omek_core/program.hpp"
#include "omek_core/settings.hpp"
#include "omek_deploy/config.hpp"
#include "omek_ui/app_window.hpp"
#include "omek_ui/bridge/controller.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

// Start-up of the program: the data directory, the two configuration files, the example
// program, the main window with its display settings, the controller and the event loop.
namespace omek_ui::app {

// Why start-up failed, with the display text that follows "Fehler: ": the file system's,
// the program store's or the UI toolkit's.
struct StartupError {
    std::string text;
    std::string message() const { return text; }
};

// What start-up hands from the data directory to the window and the controller.
struct StartData {
    omek_core::AppSettings settings;
    omek_deploy::DeployConfig deploy_config;
};

// A weak handle of the main window for the controller; it gives the window back only on
// the window's thread and only while the window exists.
bridge::WindowHandle window_handle(AppWindow& window);

// The example program "Beispiel Glasur", with a fresh id and the time now: start "Ofen
// beladen" with confirmation, heat to 200 °C at 60 °C/min, hold 1 min with confirmation,
// cool to 80 °C naturally, end "Fertig" with confirmation.
omek_core::Program example_program();

// Prepares `data_dir`: creates its "programs" and "protocols" (with parents), loads the
// settings and the deployment configuration (defaults when missing or broken), removes the
// stale "*.json.tmp" temporaries of both stores, lists the stored programs and stores the
// example program when there is none. Fails when a
// directory cannot be created, the listing fails or the example cannot be stored.
std::expected<StartData, StartupError> prepare_data(const std::filesystem::path& data_dir);

// The display that the window can show: `display` itself when both sides are 320 to 8192
// pixels, else the default design of 1024 × 800. A side outside that range would leave
// the window empty (0 × 0) or make the renderer fail at every start (100000 × 100000); the
// settings file keeps what it says.
omek_core::DisplaySettings usable_display(const omek_core::DisplaySettings& display);

// Writes the design canvas into Metrics (design_width, design_height, scale 1.0) and asks
// the window for the logical size width_px × height_px.
void apply_display_settings(bridge::WindowPort& window, std::uint32_t width_px,
                            std::uint32_t height_px);

// The whole program: prepares "data" in the working directory, opens the main window,
// installs the controller and runs the event loop until the window closes. Qt's messages
// never reach standard error; a fatal one (no usable window system) ends the process at
// once with "Fehler: " and its text and exit status 1.
std::expected<void, StartupError> run();

// The single line that reports a failed start: "Fehler: ", the error's text with its
// lines joined by blanks, and a line feed.
std::string error_line(const StartupError& error);

// Writes error_line(error) to standard error.
void report_failure(const StartupError& error);

}  // namespace omek_ui::app
