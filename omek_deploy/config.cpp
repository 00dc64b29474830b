#include "omek_deploy/config.hpp"

#include "omek_base/file.hpp"
#include "omek_base/json.hpp"
#include "omek_base/text.hpp"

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

json::Field text_field(std::string_view key, std::string& field) {
    return {key, false, [&field](const json::Value& value) -> std::expected<void, json::Error> {
                auto text = json::read_string(value);
                if (!text) return std::unexpected(text.error());
                field = std::move(*text);
                return {};
            }};
}

json::Field path_field(std::string_view key, std::filesystem::path& field) {
    return {key, false, [&field](const json::Value& value) -> std::expected<void, json::Error> {
                auto text = json::read_string(value, "path string");
                if (!text) return std::unexpected(text.error());
                field = std::move(*text);
                return {};
            }};
}

std::expected<DeployConfig, json::Error> parse_config(std::string_view text) {
    const auto document = json::parse(text);
    if (!document) return std::unexpected(document.error());
    DeployConfig config;
    const auto read = json::read_record(
        *document, "struct DeployConfig",
        {
            text_field("repository_url", config.repository_url),
            text_field("cdn_base", config.cdn_base),
            text_field("system_cdn_base", config.system_cdn_base),
            text_field("cdn_arch", config.cdn_arch),
            path_field("mirror_path", config.mirror_path),
            text_field("app_attribute", config.app_attribute),
            text_field("system_attribute", config.system_attribute),
            text_field("service_name", config.service_name),
            path_field("app_profile_path", config.app_profile_path),
            {"commit_limit", false,
             [&config](const json::Value& value) -> std::expected<void, json::Error> {
                 const auto limit =
                     json::read_unsigned(value, std::numeric_limits<std::uint64_t>::max(), "u64");
                 if (!limit) return std::unexpected(limit.error());
                 config.commit_limit = *limit;
                 return {};
             }},
            {"download_only", false,
             [&config](const json::Value& value) -> std::expected<void, json::Error> {
                 const auto flag = json::read_bool(value);
                 if (!flag) return std::unexpected(flag.error());
                 config.download_only = *flag;
                 return {};
             }},
        });
    if (!read) return std::unexpected(read.error());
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
