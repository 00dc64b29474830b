#pragma once

#include "omek_deploy/nix.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Where software versions come from and how they are activated, read from "deploy.json" in
// the data directory. Nothing in the system writes that file; the device image provides it.
namespace omek_deploy {

namespace config {

// The defaults of the text and path settings that have one.
std::string default_cdn_arch();                   // "aarch64"
std::filesystem::path default_mirror_path();      // "/var/lib/omek/version-mirror"
std::string default_app_attribute();              // "omek"
std::string default_system_attribute();           // "rpi"
std::string default_service_name();               // "omek.service"
std::filesystem::path default_app_profile_path();  // "/var/lib/omek/profiles/omek-app"

}  // namespace config

// The deployment configuration. Each field is also the key of the same name in
// "deploy.json". A text counts as set when it is not blank (empty after the Unicode white
// space at both ends is removed); the stored fields are never trimmed.
struct DeployConfig {
    // Git repository of the software: source of the mirror and of the nix flake references.
    std::string repository_url;
    // Base address of the application's release listing.
    std::string cdn_base;
    // Base address of the system's release listing.
    std::string system_cdn_base;
    // Architecture word in release file names.
    std::string cdn_arch = config::default_cdn_arch();
    // Directory of the bare git mirror.
    std::filesystem::path mirror_path = config::default_mirror_path();
    // Flake output attribute of the application package.
    std::string app_attribute = config::default_app_attribute();
    // Flake attribute of the system configuration; also part of system release file names.
    std::string system_attribute = config::default_system_attribute();
    // Service unit restarted after an application switch.
    std::string service_name = config::default_service_name();
    // Nix profile that holds the active application.
    std::filesystem::path app_profile_path = config::default_app_profile_path();
    // Most commits listed per branch.
    std::uint64_t commit_limit = 25;
    // Nothing is built on the device: every nix build gets "--max-jobs 0".
    bool download_only = true;

    // Reads "deploy.json" in `data_dir`. Never fails and reports nothing: a missing or
    // unreadable file, text that is not UTF-8, and any JSON that is not exactly one object
    // of these keys (each optional; unknown keys skipped) with values of the right type (a
    // string for texts and paths, an unsigned 64-bit integer for commit_limit, true or false
    // for download_only; null is no value) give the whole default record.
    static DeployConfig load_or_default(const std::filesystem::path& data_dir);

    // The target's release base (cdn_base for App, system_cdn_base for System) without
    // surrounding white space and every trailing "/"; none when the base is blank. A base
    // of slashes only gives the empty text. The view points into this record.
    std::optional<std::string_view> cdn_base_for(VersionTarget target) const;

    // True when the target's release base is not blank: the target is served by the release
    // listing rather than the git repository.
    bool uses_cdn_for(VersionTarget target) const;

    // True when cdn_base, system_cdn_base or repository_url is not blank.
    bool is_configured() const;

    // True when the target's release base or repository_url is not blank.
    bool is_configured_for(VersionTarget target) const;

    // The nix flake references of a revision: "git+<address>?rev=<revision>#<attribute>",
    // the address being repository_url without surrounding white space, without every
    // leading "git+" and without every trailing "/"; the revision and the attribute
    // (app_attribute or system_attribute) as they are. The repository is not checked: a
    // blank one gives "git+?rev=...".
    std::string app_installable(std::string_view revision) const;
    std::string system_installable(std::string_view revision) const;

    friend bool operator==(const DeployConfig&, const DeployConfig&) = default;
};

}  // namespace omek_deploy
