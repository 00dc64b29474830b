#include "omek_deploy/config.hpp"

#include "omek_base/file.hpp"
#include "omek_base/json_reader.hpp"
#include "omek_base/text.hpp"

#include <array>
#include <limits>

namespace omek_deploy {

namespace config {

std::string default_cdn_arch() { return "aarch64"; }
std::filesystem::path default_mirror_path() { return "/var/lib/omek/version-mirror"; }
std::string default_app_attribute() { return "omek"; }
std::string default_system_attribute() { return "rpi"; }
std::string default_service_name() { return "omek.service"; }
std::filesystem::path default_app_profile_path() { return "/var/lib/omek/profiles/omek-app"; }

}  // namespace config

namespace {

namespace json = omek_base::json;

// In the order of the cases in parse_config.
constexpr std::array<json::FieldKey, 11> config_fields = {{{"repository_url", false},
                                                           {"cdn_base", false},
                                                           {"system_cdn_base", false},
                                                           {"cdn_arch", false},
                                                           {"mirror_path", false},
                                                           {"app_attribute", false},
                                                           {"system_attribute", false},
                                                           {"service_name", false},
                                                           {"app_profile_path", false},
                                                           {"commit_limit", false},
                                                           {"download_only", false}}};

std::expected<DeployConfig, json::Error> parse_config(std::string_view text) {
    json::Reader reader(text);
    reader.begin_document();
    DeployConfig config;
    const auto path = [&](std::filesystem::path& field) {
        return json::assign(field, reader.read_string("path string"));
    };
    auto done = json::read_object(
        reader, "struct DeployConfig", config_fields,
        [&](std::size_t field) -> std::expected<void, json::Error> {
            switch (field) {
                case 0: return json::assign(config.repository_url, reader.read_string());
                case 1: return json::assign(config.cdn_base, reader.read_string());
                case 2: return json::assign(config.system_cdn_base, reader.read_string());
                case 3: return json::assign(config.cdn_arch, reader.read_string());
                case 4: return path(config.mirror_path);
                case 5: return json::assign(config.app_attribute, reader.read_string());
                case 6: return json::assign(config.system_attribute, reader.read_string());
                case 7: return json::assign(config.service_name, reader.read_string());
                case 8: return path(config.app_profile_path);
                case 9:
                    return json::assign(
                        config.commit_limit,
                        reader.read_unsigned(std::numeric_limits<std::uint64_t>::max(), "u64"));
                default: return json::assign(config.download_only, reader.read_bool());
            }
        });
    if (!done) return std::unexpected(std::move(done.error()));
    if (auto end = reader.end_document(); !end) return std::unexpected(std::move(end.error()));
    return config;
}

std::string_view release_base(const DeployConfig& config, VersionTarget target) {
    return target == VersionTarget::App ? config.cdn_base : config.system_cdn_base;
}

std::string flake_reference(const DeployConfig& config, std::string_view revision,
                            std::string_view attribute) {
    std::string_view address = omek_base::trim(config.repository_url);
    while (address.starts_with("git+")) address.remove_prefix(4);
    while (address.ends_with('/')) address.remove_suffix(1);
    std::string reference = "git+";
    reference += address;
    reference += "?rev=";
    reference += revision;
    reference += '#';
    reference += attribute;
    return reference;
}

}  // namespace

DeployConfig DeployConfig::load_or_default(const std::filesystem::path& data_dir) {
    const auto text = omek_base::read_text_file(data_dir / "deploy.json");
    if (!text) return DeployConfig{};
    auto config = parse_config(*text);
    if (!config) return DeployConfig{};
    return std::move(*config);
}

std::optional<std::string_view> DeployConfig::cdn_base_for(VersionTarget target) const {
    std::string_view base = omek_base::trim(release_base(*this, target));
    if (base.empty()) return std::nullopt;
    while (base.ends_with('/')) base.remove_suffix(1);
    return base;
}

bool DeployConfig::uses_cdn_for(VersionTarget target) const {
    return !omek_base::is_blank(release_base(*this, target));
}

bool DeployConfig::is_configured() const {
    return !omek_base::is_blank(cdn_base) || !omek_base::is_blank(system_cdn_base) ||
           !omek_base::is_blank(repository_url);
}

bool DeployConfig::is_configured_for(VersionTarget target) const {
    return uses_cdn_for(target) || !omek_base::is_blank(repository_url);
}

std::string DeployConfig::app_installable(std::string_view revision) const {
    return flake_reference(*this, revision, app_attribute);
}

std::string DeployConfig::system_installable(std::string_view revision) const {
    return flake_reference(*this, revision, system_attribute);
}

}  // namespace omek_deploy
