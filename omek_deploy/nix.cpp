#include "omek_deploy/nix.hpp"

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

}  // namespace omek_deploy
