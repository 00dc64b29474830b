#include "omek_deploy/config.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using omek_deploy::DeployConfig;
using omek_deploy::VersionTarget;

// A fresh data directory in which each test writes its own "deploy.json".
class DeployConfigFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "omek-deploy-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    DeployConfig load(const std::string& text) {
        std::ofstream(dir_ / "deploy.json", std::ios::binary) << text;
        return DeployConfig::load_or_default(dir_);
    }

    fs::path dir_;
};

TEST(DeployConfigDefaults, HoldTheBuiltInValues) {
    const DeployConfig config;
    EXPECT_EQ(config.repository_url, "");
    EXPECT_EQ(config.cdn_base, "");
    EXPECT_EQ(config.system_cdn_base, "");
    EXPECT_EQ(config.cdn_arch, "aarch64");
    EXPECT_EQ(config.mirror_path, fs::path("/var/lib/omek/version-mirror"));
    EXPECT_EQ(config.app_attribute, "omek");
    EXPECT_EQ(config.system_attribute, "rpi");
    EXPECT_EQ(config.service_name, "omek.service");
    EXPECT_EQ(config.app_profile_path, fs::path("/var/lib/omek/profiles/omek-app"));
    EXPECT_EQ(config.commit_limit, 25u);
    EXPECT_TRUE(config.download_only);
    EXPECT_FALSE(config.is_configured());
    EXPECT_FALSE(config.is_configured_for(VersionTarget::App));
    EXPECT_FALSE(config.is_configured_for(VersionTarget::System));
}

TEST_F(DeployConfigFile, MissingFileGivesTheDefaults) {
    EXPECT_EQ(DeployConfig::load_or_default(dir_), DeployConfig{});
    EXPECT_EQ(DeployConfig::load_or_default(dir_ / "nowhere"), DeployConfig{});
}

TEST_F(DeployConfigFile, EmptyObjectGivesTheDefaults) {
    EXPECT_EQ(load("{}"), DeployConfig{});
    EXPECT_EQ(load(" \n\t{ }\r\n "), DeployConfig{});
}

TEST_F(DeployConfigFile, ReadsEveryKey) {
    const DeployConfig config = load(R"({
  "repository_url": "https://example.org/omek.git",
  "cdn_base": "https://cdn.example.org/app",
  "system_cdn_base": "https://cdn.example.org/os",
  "cdn_arch": "x86_64",
  "mirror_path": "/srv/mirror",
  "app_attribute": "omek-dev",
  "system_attribute": "pi5",
  "service_name": "kiln.service",
  "app_profile_path": "/srv/profile",
  "commit_limit": 18446744073709551615,
  "download_only": false
})");
    EXPECT_EQ(config.repository_url, "https://example.org/omek.git");
    EXPECT_EQ(config.cdn_base, "https://cdn.example.org/app");
    EXPECT_EQ(config.system_cdn_base, "https://cdn.example.org/os");
    EXPECT_EQ(config.cdn_arch, "x86_64");
    EXPECT_EQ(config.mirror_path, fs::path("/srv/mirror"));
    EXPECT_EQ(config.app_attribute, "omek-dev");
    EXPECT_EQ(config.system_attribute, "pi5");
    EXPECT_EQ(config.service_name, "kiln.service");
    EXPECT_EQ(config.app_profile_path, fs::path("/srv/profile"));
    EXPECT_EQ(config.commit_limit, 18446744073709551615u);
    EXPECT_FALSE(config.download_only);
}

TEST_F(DeployConfigFile, OnlyCdnBaseServesTheApplication) {
    const DeployConfig config = load(R"({"cdn_base": "https://cdn.example.org"})");
    DeployConfig expected;
    expected.cdn_base = "https://cdn.example.org";
    EXPECT_EQ(config, expected);
    EXPECT_TRUE(config.uses_cdn_for(VersionTarget::App));
    EXPECT_FALSE(config.uses_cdn_for(VersionTarget::System));
    EXPECT_TRUE(config.is_configured());
    EXPECT_TRUE(config.is_configured_for(VersionTarget::App));
    EXPECT_FALSE(config.is_configured_for(VersionTarget::System));
}

TEST_F(DeployConfigFile, RepositoryServesBothTargets) {
    const DeployConfig config = load(R"({"repository_url": "git@example.org:omek"})");
    EXPECT_TRUE(config.is_configured());
    EXPECT_TRUE(config.is_configured_for(VersionTarget::App));
    EXPECT_TRUE(config.is_configured_for(VersionTarget::System));
    EXPECT_FALSE(config.uses_cdn_for(VersionTarget::App));
    EXPECT_FALSE(config.uses_cdn_for(VersionTarget::System));
}

TEST_F(DeployConfigFile, UnknownKeysAreSkippedWhateverTheirValues) {
    const DeployConfig config = load(
        R"({"extra": [1, {"a": null}], "commit_limit": 7, "extra": {"b": [true]}, "x": null})");
    DeployConfig expected;
    expected.commit_limit = 7;
    EXPECT_EQ(config, expected);
}

TEST_F(DeployConfigFile, AnyFaultGivesTheWholeDefaultRecord) {
    // Every document also holds a valid text, which must not survive the fault.
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"negative limit", R"({"cdn_base": "x", "commit_limit": -1})"},
        {"fractional limit", R"({"cdn_base": "x", "commit_limit": 2.5})"},
        {"limit as string", R"({"cdn_base": "x", "commit_limit": "25"})"},
        {"limit too large", R"({"cdn_base": "x", "commit_limit": 18446744073709551616})"},
        {"limit as float text of a whole number", R"({"cdn_base": "x", "commit_limit": 25.0})"},
        {"null text", R"({"repository_url": "x", "cdn_base": null})"},
        {"number for text", R"({"cdn_base": "x", "service_name": 5})"},
        {"null path", R"({"cdn_base": "x", "mirror_path": null})"},
        {"flag as number", R"({"cdn_base": "x", "download_only": 1})"},
        {"flag as string", R"({"cdn_base": "x", "download_only": "true"})"},
        {"key twice", R"({"cdn_base": "x", "cdn_base": "y"})"},
        {"second object", R"({"cdn_base": "x"} {})"},
        {"trailing text", R"({"cdn_base": "x"} // comment)"},
        {"byte order mark", "\xEF\xBB\xBF{\"cdn_base\": \"x\"}"},
        {"not UTF-8", "{\"cdn_base\": \"\xff\"}"},
        {"array", R"(["x"])"},
        {"broken", R"({"cdn_base": "x",)"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load(c.text), DeployConfig{}) << c.name;
    }
}

TEST(DeployConfigBase, BlankBaseIsNotSet) {
    DeployConfig config;
    config.cdn_base = "   ";
    config.system_cdn_base = "\t\u00a0\n";
    EXPECT_FALSE(config.uses_cdn_for(VersionTarget::App));
    EXPECT_FALSE(config.uses_cdn_for(VersionTarget::System));
    EXPECT_EQ(config.cdn_base_for(VersionTarget::App), std::nullopt);
    EXPECT_EQ(config.cdn_base_for(VersionTarget::System), std::nullopt);
    EXPECT_FALSE(config.is_configured());
    EXPECT_EQ(config.cdn_base, "   ");  // never changed by the trimming
}

TEST(DeployConfigBase, TrimsBlanksAndTrailingSlashes) {
    DeployConfig config;
    config.cdn_base = "  https://cdn.example.org/app/ ";
    config.system_cdn_base = "//";
    EXPECT_EQ(config.cdn_base_for(VersionTarget::App), "https://cdn.example.org/app");
    EXPECT_EQ(config.cdn_base_for(VersionTarget::System), "");
    EXPECT_TRUE(config.uses_cdn_for(VersionTarget::System));
    config.cdn_base = "https://cdn.example.org///";
    EXPECT_EQ(config.cdn_base_for(VersionTarget::App), "https://cdn.example.org");
}

TEST(DeployConfigFlake, BuildsTheReferenceOfARevision) {
    struct Case {
        const char* name;
        const char* repository;
        const char* revision;
        const char* app;
        const char* system;
    };
    const Case cases[] = {
        {"plain", "https://example.org/omek.git", "abc123",
         "git+https://example.org/omek.git?rev=abc123#omek",
         "git+https://example.org/omek.git?rev=abc123#rpi"},
        {"blanks, prefixes and slashes", "  git+git+https://example.org/omek// ", "abc",
         "git+https://example.org/omek?rev=abc#omek", "git+https://example.org/omek?rev=abc#rpi"},
        {"revision kept with its blanks", "https://example.org/r", " abc ",
         "git+https://example.org/r?rev= abc #omek", "git+https://example.org/r?rev= abc #rpi"},
        {"blank repository", " ", "abc", "git+?rev=abc#omek", "git+?rev=abc#rpi"},
    };
    for (const Case& c : cases) {
        DeployConfig config;
        config.repository_url = c.repository;
        EXPECT_EQ(config.app_installable(c.revision), c.app) << c.name;
        EXPECT_EQ(config.system_installable(c.revision), c.system) << c.name;
    }
    DeployConfig config;
    config.repository_url = "https://example.org/r";
    config.app_attribute = " a ";
    EXPECT_EQ(config.app_installable("x"), "git+https://example.org/r?rev=x# a ");
}

}  // namespace
