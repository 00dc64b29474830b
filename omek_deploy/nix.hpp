#pragma once

#include "omek_deploy/command.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

// Activation of a chosen version with nix, and the choice of software that every version
// operation carries.
namespace omek_deploy {

// Which software a version operation concerns.
enum class VersionTarget : std::uint8_t {
    App = 0,     // key "app", label "Anwendung"
    System = 1,  // key "system", label "System"
};

// The target's name towards the user interface: "app" or "system".
std::string_view key(VersionTarget target);

// The German word for the target in progress lines and texts: "Anwendung" or "System".
std::string_view label(VersionTarget target);

// "app" gives App and "system" gives System, compared exactly (case and blanks count);
// any other text gives none.
std::optional<VersionTarget> version_target_from_key(std::string_view key);

struct DeployConfig;

// Activates a git revision of the software with nix. Borrows the configuration for one
// operation and keeps no state; every program run is reported as a progress line.
struct NixActivator {
    const DeployConfig& config;

    // For System: "nixos-rebuild switch --flake <system_installable>". For App: fetches the
    // package with "nix build --no-link --print-out-paths <app_installable>" (the store path
    // is its last output line) and points the profile app_profile_path at it with nix-env.
    // Both builds end with "--max-jobs 0" when download_only is set. The service is not
    // restarted here: the new version is recorded first, then restart_service runs, so the
    // restarted program finds its own record. The first failing step ends the switch.
    // NotConfigured when no source is set, before anything is reported; then a revision
    // holding a NUL byte is InvalidBranch with the revision, and for App a service_name
    // beginning with "-" or holding a NUL byte is InvalidService, before the first step.
    std::expected<void, DeployError> switch_version(VersionTarget target,
                                                    std::string_view revision,
                                                    const Progress& progress) const;

    // "systemctl restart <service_name>"; a name beginning with "-" or holding a NUL byte
    // is InvalidService and nothing runs.
    std::expected<void, DeployError> restart_service(const Progress& progress) const;
};

}  // namespace omek_deploy
