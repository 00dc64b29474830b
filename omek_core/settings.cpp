/*
 * Turns the settings into JSON text and back, and limits the simulation speed to its usable range.
 * Loading reads the whole text into a fresh settings value and falls back to the defaults on any
 * failure, then sets the data root to the directory it was given. Saving goes the other way:
 * create the directory, build the complete text in memory, then replace the file. Errors are
 * reported only by saving; loading swallows them.
 */
#include "omek_core/settings.hpp"

#include "omek_base/json_reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>

namespace omek_core {
namespace {

namespace json = omek_base::json;

constexpr const char* settings_file_name = "settings.json";
constexpr std::uint64_t max_u32 = 0xFFFF'FFFF;

// The callback in read_settings receives a position in this table, so the order here must match
// its switch. The flag says whether the key must be present.
constexpr std::array<json::FieldKey, 3> settings_fields = {
    {{"sim_speed", false}, {"data_root", false}, {"display", false}}};
constexpr std::array<json::FieldKey, 2> display_fields = {
    {{"width_px", true}, {"height_px", true}}};

// Starts from the defaults, so a missing key keeps its default value. On an error the partly
// filled value is dropped with it.
std::expected<AppSettings, json::Error> read_settings(std::string_view text) {
    json::Reader reader(text);
    reader.begin_document();
    AppSettings settings;
    const auto read_display = [&]() {
        DisplaySettings& display = settings.display;
        return json::read_object(
            reader, "struct DisplaySettings", display_fields,
            [&](std::size_t field) -> std::expected<void, json::Error> {
                auto size = reader.read_unsigned(max_u32, "u32");
                return json::assign(field == 0 ? display.width_px : display.height_px,
                                    std::move(size));
            });
    };
    auto done = json::read_object(
        reader, "struct AppSettings", settings_fields,
        [&](std::size_t field) -> std::expected<void, json::Error> {
            switch (field) {
                case 0: return json::assign(settings.sim_speed, reader.read_double());
                case 1: {
                    // The stored data root never takes effect; it is only checked.
                    auto path = reader.read_string("path string");
                    if (!path) return std::unexpected(std::move(path.error()));
                    return {};
                }
                default: return read_display();
            }
        });
    if (!done) return std::unexpected(std::move(done.error()));
    if (auto end = reader.end_document(); !end) return std::unexpected(std::move(end.error()));
    return settings;
}

}  // namespace

// std::get relies on the variant having just two alternatives; with a third one it would throw
// here.
std::string SettingsError::message() const {
    if (const auto* io = std::get_if<Io>(&variant_)) return "IO-Fehler: " + io->error.message();
    return "JSON-Fehler: " + std::get<Json>(variant_).error.message();
}

std::string SettingsError::debug_string() const {
    if (const auto* io = std::get_if<Io>(&variant_)) return "Io(" + io->error.message() + ")";
    return "Json(" + std::get<Json>(variant_).error.message() + ")";
}

std::ostream& operator<<(std::ostream& out, const SettingsError& error) {
    return out << error.debug_string();
}

AppSettings AppSettings::load_or_default(const std::filesystem::path& directory) {
    AppSettings settings;
    if (auto text = omek_base::read_text_file(directory / settings_file_name)) {
        // Assigned only after a complete read, so defaults and values from a broken file never
        // mix.
        if (auto read = read_settings(*text)) settings = *read;
    }
    // Must follow the read, because the assignment above replaces data_root as well.
    settings.data_root = directory;
    return settings;
}

double AppSettings::sim_speed_in_use(double sim_speed) {
    // Tested first because std::clamp compares with <, which is false for NaN, and would hand the
    // NaN back. Otherwise 0.5 gives 1, 250 gives 100 and infinity gives 100.
    if (std::isnan(sim_speed)) return kMinSimSpeed;
    return std::clamp(sim_speed, kMinSimSpeed, kMaxSimSpeed);
}

std::expected<void, SettingsError> AppSettings::save() const {
    const std::filesystem::path path = data_root / settings_file_name;
    // With an empty data_root the path is just the file name and there is no directory to create.
    if (path.has_parent_path()) {
        if (auto created = omek_base::create_directory_with_parents(path.parent_path()); !created) {
            return std::unexpected(SettingsError::Io{created.error()});
        }
    }
    // A speed that is not finite has no JSON form: it would be written as null, and the
    // next start would refuse the whole file and lose the display size with it.
    if (!std::isfinite(sim_speed)) {
        return std::unexpected(
            SettingsError::Json{json::Error("sim_speed is not a finite number")});
    }
    const std::string& root = data_root.native();
    json::Writer out(128 + root.size());
    out.begin_object();
    out.key("sim_speed").number(sim_speed);
    out.key("data_root").string(root);
    out.key("display").begin_object();
    out.key("width_px").integer(std::uint64_t{display.width_px});
    out.key("height_px").integer(std::uint64_t{display.height_px});
    out.end_object();
    out.end_object();
    // The writer calls above are not checked one by one; a failure to build the text surfaces
    // here, before the old file is touched.
    auto text = out.finish();
    if (!text) return std::unexpected(SettingsError::Json{text.error()});
    if (auto written = omek_base::write_file_atomically(path, *text); !written) {
        return std::unexpected(SettingsError::Io{written.error()});
    }
    return {};
}

}  // namespace omek_core
