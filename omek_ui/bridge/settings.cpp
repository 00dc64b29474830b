// The settings page: what it shows and the speed it saves.

#include "omek_base/utf8.hpp"
#include "omek_core/settings.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/bridge/view_text.hpp"

#include <expected>
#include <filesystem>
#include <string>

namespace omek_ui::bridge {

std::filesystem::path UiController::settings_data_root() const {
    const auto state = state_.borrow();
    return state->settings.data_root;
}

void UiController::push_settings() {
    const auto window = window_.upgrade();
    if (!window) return;
    float sim_speed = 0.0f;
    QString resolution;
    {
        const auto state = state_.borrow();
        // The page shows the speed the simulation runs with; the file keeps what it holds.
        sim_speed = static_cast<float>(
            omek_core::AppSettings::sim_speed_in_use(state->settings.sim_speed));
        const omek_core::DisplaySettings& display = state->settings.display;
        resolution = qt_text(std::to_string(display.width_px) + " × " +
                             std::to_string(display.height_px) + " px");
    }
    // One U+FFFD for each broken sequence of bytes that are not UTF-8.
    const QString data_dir = qt_text(omek_base::decode_utf8_lossy(settings_data_root().native()));
    SettingsView& view = window->globals().settings_view;
    view.set_sim_speed(sim_speed);
    view.set_resolution(resolution);
    view.set_data_dir(data_dir);
}

void UiController::save_settings() {
    const auto window = window_.upgrade();
    if (!window) return;
    // The slider's value is taken as it is, widened without rounding: 37.3 becomes
    // 37.29999923706055.
    const double sim_speed = omek_core::AppSettings::sim_speed_in_use(
        static_cast<double>(window->globals().settings_view.sim_speed()));
    std::expected<void, omek_core::SettingsError> saved;
    {
        auto state = state_.borrow_mut();
        // In effect from the next tick, whether or not the file can be written.
        state->settings.sim_speed = sim_speed;
        saved = state->settings.save();
    }
    if (!saved) {
        set_status("Einstellungen: " + saved.error().message());
        return;
    }
    set_status("Einstellungen gespeichert");
}

}  // namespace omek_ui::bridge
