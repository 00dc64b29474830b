#include "omek_deploy/nix.hpp"

#include "omek_deploy/config.hpp"

#include "omek_base/text.hpp"
#include "omek_base/utf8.hpp"

#include <string>
#include <vector>

namespace omek_deploy {

std::string_view key(VersionTarget target) {
    switch (target) {
        case VersionTarget::App: return "app";
        case VersionTarget::System: return "system";
    }
    return "app";
}

std::string_view label(VersionTarget target) {
    switch (target) {
        case VersionTarget::App: return "Anwendung";
        case VersionTarget::System: return "System";
    }
    return "Anwendung";
}

std::optional<VersionTarget> version_target_from_key(std::string_view key) {
    if (key == "app") return VersionTarget::App;
    if (key == "system") return VersionTarget::System;
    return std::nullopt;
}

namespace {

// systemctl would read a name beginning with "-" as one of its options, and a NUL byte
// would cut it short.
std::expected<void, DeployError> check_service_name(const DeployConfig& config) {
    if (config.service_name.starts_with('-') ||
        config.service_name.find('\0') != std::string::npos) {
        return std::unexpected(DeployError::InvalidService{config.service_name});
    }
    return {};
}

void add_build_limit(const DeployConfig& config, std::vector<std::string>& args) {
    if (!config.download_only) return;
    args.emplace_back("--max-jobs");
    args.emplace_back("0");
}

// The store path printed by "nix build": its last output line, trimmed; none when that
// line is empty.
std::optional<std::string> store_path(std::string_view output) {
    const std::vector<std::string_view> lines = omek_base::split_lines(output);
    if (lines.empty()) return std::nullopt;
    const std::string_view path = omek_base::trim(lines.back());
    if (path.empty()) return std::nullopt;
    return std::string(path);
}

}  // namespace

std::expected<void, DeployError> NixActivator::switch_version(VersionTarget target,
                                                              std::string_view revision,
                                                              const Progress& progress) const {
    if (!config.is_configured()) return std::unexpected(DeployError::NotConfigured{});
    // The revision comes from the branch's listing; a NUL byte in it would cut the flake
    // reference short, so it is refused as the listing's names are.
    if (revision.find('\0') != std::string_view::npos) {
        return std::unexpected(DeployError::InvalidBranch{std::string(revision)});
    }

    if (target == VersionTarget::System) {
        report(progress, "Systemkonfiguration wird aktiviert …");
        std::vector<std::string> args = {"switch", "--flake", config.system_installable(revision)};
        add_build_limit(config, args);
        auto rebuilt = command::run("nixos-rebuild", args, progress);
        if (!rebuilt) return std::unexpected(std::move(rebuilt.error()));
        return {};
    }

    if (auto checked = check_service_name(config); !checked) return checked;

    report(progress, "Paket wird aus dem Cache geladen …");
    std::vector<std::string> args = {"build", "--no-link", "--print-out-paths",
                                     config.app_installable(revision)};
    add_build_limit(config, args);
    auto built = command::run("nix", args, progress);
    if (!built) return std::unexpected(std::move(built.error()));
    const std::optional<std::string> path = store_path(*built);
    if (!path) return std::unexpected(DeployError::UnexpectedOutput{"nix build"});

    report(progress, "Profil wird gesetzt …");
    auto set = command::run(
        "nix-env",
        {"--profile", omek_base::decode_utf8_lossy(config.app_profile_path.native()), "--set", *path},
        progress);
    if (!set) return std::unexpected(std::move(set.error()));
    return {};
}

std::expected<void, DeployError> NixActivator::restart_service(const Progress& progress) const {
    if (auto checked = check_service_name(config); !checked) return checked;
    report(progress, "Dienst wird neu gestartet …");
    auto restarted = command::run("systemctl", {"restart", config.service_name}, progress);
    if (!restarted) return std::unexpected(std::move(restarted.error()));
    return {};
}

}  // namespace omek_deploy
