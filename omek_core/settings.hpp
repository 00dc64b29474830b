#pragma once

#include "omek_base/file.hpp"
#include "omek_base/json.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <variant>

// The application settings and their file "settings.json" in the data directory.
namespace omek_core {

// Size of the design canvas of the user interface, and of the window, in logical pixels.
struct DisplaySettings {
    std::uint32_t width_px = 1024;
    std::uint32_t height_px = 800;

    friend bool operator==(const DisplaySettings&, const DisplaySettings&) = default;
};

// Why the settings could not be saved.
class SettingsError {
public:
    // The file system refused; shown as "IO-Fehler: " and the system's text.
    struct Io {
        omek_base::IoError error;
    };
    // The text could not be built (a data root that is not UTF-8); shown as "JSON-Fehler: "
    // and the writer's text.
    struct Json {
        omek_base::json::Error error;
    };

    using Variant = std::variant<Io, Json>;

    template <typename Reason>
        requires std::is_constructible_v<Variant, Reason>
    SettingsError(Reason reason) : variant_(std::move(reason)) {}  // NOLINT: implicit by design

    const Variant& variant() const { return variant_; }

    // "IO-Fehler: {}" or "JSON-Fehler: {}" with the inner error's text.
    std::string message() const;

    // The variant's name and the inner text, for example "Io(No such file or directory)".
    std::string debug_string() const;
    friend std::ostream& operator<<(std::ostream& out, const SettingsError& error);

private:
    Variant variant_;
};

// The three settings of the application.
struct AppSettings {
    // How much faster than the wall clock the simulated kiln runs; stored unchanged (the
    // tick takes it within kMinSimSpeed .. kMaxSimSpeed, see sim_speed_in_use()).
    double sim_speed = 10.0;
    // The data directory: holds "settings.json", "programs" and "protocols". After loading
    // always the directory the settings were loaded from.
    std::filesystem::path data_root = "data";
    DisplaySettings display;

    // The settings from "settings.json" in `directory`, with data_root set to `directory`
    // whatever the file says. Never fails: a missing or unreadable file, or any failure
    // of its text (not one JSON object, a key twice, a value of the wrong type or null,
    // "display" without both sizes, a size outside 0 .. 4294967295), gives the defaults for
    // all three settings. Keys that are missing take their defaults; unknown keys are
    // skipped.
    static AppSettings load_or_default(const std::filesystem::path& directory);

    // Writes data_root / "settings.json" (creating the data root with its parents) with the
    // keys "sim_speed", "data_root" and "display" {"width_px", "height_px"} in this order,
    // two blanks of indentation and no line feed at the end. The file is replaced
    // atomically: on failure the previous file stays as it was. A sim_speed that is not
    // finite fails with Json ("sim_speed is not a finite number") and writes nothing.
    std::expected<void, SettingsError> save() const;

    // The range of simulation speeds the settings page offers and the tick runs with.
    static constexpr double kMinSimSpeed = 1.0;
    static constexpr double kMaxSimSpeed = 100.0;

    // The speed the simulation runs with for a stored `sim_speed`: clamped to
    // kMinSimSpeed .. kMaxSimSpeed, kMinSimSpeed for a speed that is not a number. A
    // hand-edited speed far beyond the slider's range would otherwise overshoot every
    // target within one tick.
    static double sim_speed_in_use(double sim_speed);

    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

}  // namespace omek_core
