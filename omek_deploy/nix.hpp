#pragma once

#include <cstdint>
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

}  // namespace omek_deploy
