#include "omek_deploy/nix.hpp"

#include <gtest/gtest.h>

namespace {

using omek_deploy::VersionTarget;
using omek_deploy::version_target_from_key;

TEST(VersionTarget, KeysAndLabels) {
    EXPECT_EQ(omek_deploy::key(VersionTarget::App), "app");
    EXPECT_EQ(omek_deploy::key(VersionTarget::System), "system");
    EXPECT_EQ(omek_deploy::label(VersionTarget::App), "Anwendung");
    EXPECT_EQ(omek_deploy::label(VersionTarget::System), "System");
    EXPECT_EQ(static_cast<int>(VersionTarget::App), 0);
    EXPECT_EQ(static_cast<int>(VersionTarget::System), 1);
}

TEST(VersionTarget, FromKeyIsExact) {
    EXPECT_EQ(version_target_from_key("app"), VersionTarget::App);
    EXPECT_EQ(version_target_from_key("system"), VersionTarget::System);
    for (const char* other : {"", "App", "SYSTEM", " app", "app ", "sys", "application"}) {
        EXPECT_EQ(version_target_from_key(other), std::nullopt) << '"' << other << '"';
    }
}

}  // namespace
