#include "omek_deploy/nix.hpp"

#include "omek_deploy/config.hpp"
#include "omek_base/tests/standin.hpp"
#include "omek_deploy/tests/progress_recorder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

namespace {

using omek_deploy::DeployConfig;
using omek_deploy::DeployError;
using omek_deploy::NixActivator;
using omek_test::StandinPath;
using omek_test::Standins;
using Args = std::vector<std::string>;
using Lines = std::vector<std::string>;

using Recorder = omek_test::ProgressRecorder;

class Activation : public ::testing::Test {
protected:
    Activation() {
        for (const char* program : {"nix", "nix-env", "nixos-rebuild", "systemctl"}) {
            standins_.install(program);
        }
        config_.repository_url = "https://git.example/omek.git";
    }

    std::vector<std::string> programs() const {
        std::vector<std::string> names;
        for (const auto& call : standins_.calls()) names.push_back(call.program);
        return names;
    }

    Standins standins_{StandinPath::Only};
    DeployConfig config_;
    Recorder progress_;
};

const std::string app_flake = "git+https://git.example/omek.git?rev=abc123#omek";
const std::string system_flake = "git+https://git.example/omek.git?rev=abc123#rpi";

TEST_F(Activation, AppWithTheDefaultsFetchesAndSetsTheProfileButDoesNotRestart) {
    standins_.reply("nix", {.standard_output = "/nix/store/aaa-omek\n"});
    standins_.reply("nix-env", {});
    const auto switched =
        NixActivator{config_}.switch_version(VersionTarget::App, "abc123", progress_.callback());
    ASSERT_TRUE(switched.has_value()) << switched.error();
    EXPECT_EQ(progress_.lines,
              (Lines{"Paket wird aus dem Cache geladen …",
                     "$ nix build --no-link --print-out-paths " + app_flake + " --max-jobs 0",
                     "Profil wird gesetzt …",
                     "$ nix-env --profile /var/lib/omek/profiles/omek-app --set /nix/store/aaa-omek"}));
    const auto calls = standins_.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args,
              (Args{"build", "--no-link", "--print-out-paths", app_flake, "--max-jobs", "0"}));
    EXPECT_EQ(calls[1].args, (Args{"--profile", "/var/lib/omek/profiles/omek-app", "--set",
                                   "/nix/store/aaa-omek"}));
}

TEST_F(Activation, RestartingTheServiceRunsSystemctl) {
    standins_.reply("systemctl", {});
    const auto restarted = NixActivator{config_}.restart_service(progress_.callback());
    ASSERT_TRUE(restarted.has_value()) << restarted.error();
    EXPECT_EQ(progress_.lines,
              (Lines{"Dienst wird neu gestartet …", "$ systemctl restart omek.service"}));
    ASSERT_EQ(standins_.calls("systemctl").size(), 1u);
    EXPECT_EQ(standins_.calls("systemctl")[0].args, (Args{"restart", "omek.service"}));
}

TEST_F(Activation, SystemWithTheDefaultsRebuildsOnly) {
    standins_.reply("nixos-rebuild", {.standard_output = "building...\n"});
    const auto switched = NixActivator{config_}.switch_version(VersionTarget::System, "abc123",
                                                                progress_.callback());
    ASSERT_TRUE(switched.has_value()) << switched.error();
    EXPECT_EQ(progress_.lines,
              (Lines{"Systemkonfiguration wird aktiviert …",
                     "$ nixos-rebuild switch --flake " + system_flake + " --max-jobs 0"}));
    EXPECT_EQ(programs(), (std::vector<std::string>{"nixos-rebuild"}));
    EXPECT_EQ(standins_.calls()[0].args, (Args{"switch", "--flake", system_flake, "--max-jobs", "0"}));
}

TEST_F(Activation, WithoutDownloadOnlyNoBuildLimitIsPassed) {
    config_.download_only = false;
    standins_.reply("nix", {.standard_output = "/nix/store/aaa-omek"});
    standins_.reply("nix-env", {});
    standins_.reply("nixos-rebuild", {});
    NixActivator activator{config_};
    ASSERT_TRUE(activator.switch_version(VersionTarget::App, "abc123", {}).has_value());
    ASSERT_TRUE(activator.switch_version(VersionTarget::System, "abc123", {}).has_value());
    EXPECT_EQ(standins_.calls("nix")[0].args,
              (Args{"build", "--no-link", "--print-out-paths", app_flake}));
    EXPECT_EQ(standins_.calls("nixos-rebuild")[0].args, (Args{"switch", "--flake", system_flake}));
}

TEST_F(Activation, TheStorePathIsTheLastOutputLineTrimmed) {
    struct Case {
        const char* name;
        std::string output;
        std::string path;
    };
    const Case cases[] = {
        {"two paths", "/nix/store/a-omek\n/nix/store/b-omek-doc\n", "/nix/store/b-omek-doc"},
        {"crlf", "/nix/store/a-omek\r\n  /nix/store/c-omek \r\n\r\n", "/nix/store/c-omek"},
        {"blanks around", " \t/nix/store/d-omek\t \n", "/nix/store/d-omek"},
    };
    for (const Case& c : cases) {
        Standins standins(StandinPath::Only);
        standins.install("nix");
        standins.install("nix-env");
        standins.reply("nix", {.standard_output = c.output});
        standins.reply("nix-env", {});
        ASSERT_TRUE(NixActivator{config_}.switch_version(VersionTarget::App, "abc123", {}))
            << c.name;
        const auto calls = standins.calls("nix-env");
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0].args.back(), c.path) << c.name;
    }
}

TEST_F(Activation, EmptyBuildOutputEndsTheSwitchBeforeTheProfile) {
    for (const char* output : {"", " \n\r\n\t"}) {
        Standins standins(StandinPath::Only);
        standins.install("nix");
        standins.install("nix-env");
        standins.reply("nix", {.standard_output = output});
        const auto switched = NixActivator{config_}.switch_version(VersionTarget::App, "abc123", {});
        ASSERT_FALSE(switched.has_value());
        EXPECT_EQ(switched.error().message(), "Unerwartete Ausgabe von nix build");
        EXPECT_TRUE(standins.calls("nix-env").empty());
    }
}

TEST_F(Activation, AFailingProfileStepIsTheResult) {
    standins_.reply("nix", {.standard_output = "/nix/store/aaa-omek\n"});
    standins_.reply("nix-env", {.standard_error = "error: permission denied\n", .exit_code = 1});
    const auto switched = NixActivator{config_}.switch_version(VersionTarget::App, "abc123", {});
    ASSERT_FALSE(switched.has_value());
    EXPECT_EQ(switched.error().message(), "nix-env fehlgeschlagen (Code 1):\nerror: permission denied");
    EXPECT_EQ(programs(), (std::vector<std::string>{"nix", "nix-env"}));
}

TEST_F(Activation, AFailingRebuildIsTheResult) {
    standins_.reply("nixos-rebuild", {.standard_error = "error: no cache\n", .exit_code = 100});
    const auto switched = NixActivator{config_}.switch_version(VersionTarget::System, "abc123", {});
    ASSERT_FALSE(switched.has_value());
    EXPECT_EQ(switched.error().message(), "nixos-rebuild fehlgeschlagen (Code 100):\nerror: no cache");
    EXPECT_EQ(programs(), (std::vector<std::string>{"nixos-rebuild"}));
}

TEST_F(Activation, AServiceNameLikeAnOptionIsRefusedBeforeTheFirstStep) {
    config_.service_name = "-x";
    const auto switched =
        NixActivator{config_}.switch_version(VersionTarget::App, "abc123", progress_.callback());
    ASSERT_FALSE(switched.has_value());
    EXPECT_EQ(switched.error().message(), "Ungültiger Dienstname: -x");
    const auto restarted = NixActivator{config_}.restart_service(progress_.callback());
    ASSERT_FALSE(restarted.has_value());
    EXPECT_EQ(restarted.error().message(), "Ungültiger Dienstname: -x");
    EXPECT_TRUE(progress_.lines.empty());
    EXPECT_TRUE(standins_.calls().empty());

    // The system switch restarts no service and does not care.
    standins_.reply("nixos-rebuild", {});
    EXPECT_TRUE(NixActivator{config_}.switch_version(VersionTarget::System, "abc123", {}));
}

TEST_F(Activation, NulBytesInRevisionOrServiceNameAreRefusedBeforeTheFirstStep) {
    using namespace std::string_literals;
    const std::string revision = "abc123\0--impure"s;
    for (VersionTarget target : {VersionTarget::App, VersionTarget::System}) {
        const auto switched =
            NixActivator{config_}.switch_version(target, revision, progress_.callback());
        ASSERT_FALSE(switched.has_value());
        EXPECT_EQ(switched.error().message(), "Ungültiger Branch-Name: " + revision);
    }
    config_.service_name = "omek\0.service"s;
    const auto switched =
        NixActivator{config_}.switch_version(VersionTarget::App, "abc123", progress_.callback());
    ASSERT_FALSE(switched.has_value());
    EXPECT_EQ(switched.error().message(), "Ungültiger Dienstname: " + config_.service_name);
    const auto restarted = NixActivator{config_}.restart_service(progress_.callback());
    ASSERT_FALSE(restarted.has_value());
    EXPECT_EQ(restarted.error().message(), "Ungültiger Dienstname: " + config_.service_name);
    EXPECT_TRUE(progress_.lines.empty());
    EXPECT_TRUE(standins_.calls().empty());
}

TEST_F(Activation, AFailingRestartIsItsResult) {
    config_.service_name = "kiln ui.service";
    standins_.reply("systemctl", {.standard_error = "Failed to restart\n", .exit_code = 5});
    const auto restarted = NixActivator{config_}.restart_service({});
    ASSERT_FALSE(restarted.has_value());
    EXPECT_EQ(restarted.error().message(), "systemctl fehlgeschlagen (Code 5):\nFailed to restart");
    EXPECT_EQ(standins_.calls("systemctl")[0].args, (Args{"restart", "kiln ui.service"}));
}

TEST_F(Activation, NothingConfiguredRunsAndReportsNothing) {
    config_.repository_url = " ";
    for (VersionTarget target : {VersionTarget::App, VersionTarget::System}) {
        const auto switched =
            NixActivator{config_}.switch_version(target, "abc123", progress_.callback());
        ASSERT_FALSE(switched.has_value());
        EXPECT_TRUE(std::holds_alternative<DeployError::NotConfigured>(switched.error().variant()));
    }
    EXPECT_TRUE(progress_.lines.empty());
    EXPECT_TRUE(standins_.calls().empty());
}

TEST_F(Activation, BlanksInRevisionAndPathsStayInsideTheirArguments) {
    config_.app_profile_path = "/var/lib/omek/my profile";
    standins_.reply("nix", {.standard_output = "/nix/store/aaa-omek\n"});
    standins_.reply("nix-env", {});
    ASSERT_TRUE(NixActivator{config_}.switch_version(VersionTarget::App, " abc 123 ", {}));
    EXPECT_EQ(standins_.calls("nix")[0].args[3],
              "git+https://git.example/omek.git?rev= abc 123 #omek");
    EXPECT_EQ(standins_.calls("nix-env")[0].args[1], "/var/lib/omek/my profile");
}

}  // namespace
