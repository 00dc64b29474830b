#include "omek_deploy/cdn.hpp"

#include "omek_deploy/config.hpp"
#include "omek_deploy/tests/http_server.hpp"
#include "omek_base/tests/standin.hpp"
#include "omek_deploy/tests/progress_recorder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>
#include <vector>

namespace {

using omek_deploy::CdnClient;
using omek_deploy::CdnRelease;
using omek_deploy::DeployConfig;
using omek_deploy::DeployError;
using omek_deploy::VersionTarget;
using omek_test::StandinPath;
using omek_test::Standins;
using Lines = std::vector<std::string>;

using Recorder = omek_test::ProgressRecorder;

std::vector<std::string> versions(const std::vector<CdnRelease>& releases) {
    std::vector<std::string> result;
    for (const CdnRelease& release : releases) result.push_back(release.version);
    return result;
}

const DeployError::Failed* failure(const DeployError& error) {
    return std::get_if<DeployError::Failed>(&error.variant());
}

TEST(CdnParseListing, KeepsTheReleasesOfTheTargetAndArchitecture) {
    const std::string_view prefix = "omek-";
    const std::string_view suffix = "-aarch64.tar.gz";
    struct Case {
        const char* name;
        std::string_view line;
        std::optional<CdnRelease> release;
    };
    const Case cases[] = {
        {"date time size name", "2026-02-01 10:00 48213 omek-v1.4.0-aarch64.tar.gz",
         CdnRelease{"v1.4.0", "omek-v1.4.0-aarch64.tar.gz", "2026-02-01 10:00"}},
        {"name alone", "omek-latest-aarch64.tar.gz",
         CdnRelease{"latest", "omek-latest-aarch64.tar.gz", "omek-latest-aarch64.tar.gz"}},
        {"surrounding blanks and tabs", " \t2026-02-01\t10:00   omek-v2-aarch64.tar.gz \t",
         CdnRelease{"v2", "omek-v2-aarch64.tar.gz", "2026-02-01 10:00"}},
        {"no-break spaces separate tokens", "2026-02-01\xC2\xA0" "10:00\xC2\xA0omek-v3-aarch64.tar.gz",
         CdnRelease{"v3", "omek-v3-aarch64.tar.gz", "2026-02-01 10:00"}},
        {"v0.0.1", "d t omek-v0.0.1-aarch64.tar.gz",
         CdnRelease{"v0.0.1", "omek-v0.0.1-aarch64.tar.gz", "d t"}},
        {"other architecture", "d t omek-v1.0-armv7l.tar.gz", std::nullopt},
        {"other target", "d t nixos-rpi-v1.0-aarch64.tar.gz", std::nullopt},
        {"prefix and suffix overlap", "d t omek-aarch64.tar.gz", std::nullopt},
        {"empty version", "d t omek--aarch64.tar.gz", std::nullopt},
        {"v0.0.0", "d t omek-v0.0.0-aarch64.tar.gz", std::nullopt},
        {"v0.0.0-dev", "d t omek-v0.0.0-dev-aarch64.tar.gz", std::nullopt},
        {"no leading v", "d t omek-1.2.3-aarch64.tar.gz", std::nullopt},
        {"v alone", "d t omek-v-aarch64.tar.gz", std::nullopt},
        {"v and a dash", "d t omek-v-1-aarch64.tar.gz", std::nullopt},
        {"two dots", "d t omek-v1..2-aarch64.tar.gz", std::nullopt},
        {"a semicolon", "d t omek-v1;x-aarch64.tar.gz", std::nullopt},
        {"a slash", "d t omek-v/../x-aarch64.tar.gz", std::nullopt},
        {"comment", "# omek-v9-aarch64.tar.gz", std::nullopt},
        {"indented comment", "   # d t omek-v9-aarch64.tar.gz", std::nullopt},
        {"blank", " \t ", std::nullopt},
        {"name not last", "omek-v1-aarch64.tar.gz 48213", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto releases = omek_deploy::cdn::parse_listing(c.line, prefix, suffix);
        if (c.release) {
            ASSERT_EQ(releases.size(), 1u) << c.name;
            EXPECT_EQ(releases[0], *c.release) << c.name;
        } else {
            EXPECT_TRUE(releases.empty()) << c.name;
        }
    }
}

TEST(CdnParseListing, ReadsLinesEndedByCrLfInListingOrder) {
    const auto releases = omek_deploy::cdn::parse_listing(
        "# Liste\r\n\r\na b omek-v1-x.tar.gz\r\nc d omek-latest-x.tar.gz\r\ne f omek-v2-x.tar.gz",
        "omek-", "-x.tar.gz");
    EXPECT_EQ(versions(releases), (std::vector<std::string>{"v1", "latest", "v2"}));
    EXPECT_EQ(releases[0].stamp, "a b");
}

TEST(CdnSort, LatestFirstThenVersionsAsBytesDescendingAndStable) {
    std::vector<CdnRelease> releases = {
        {"v1.10.0", "a", "1"}, {"latest", "b", "1"}, {"v1.9.0", "c", "1"},
        {"v10.0.0", "d", "1"}, {"v9.0.0", "e", "1"}, {"v1.9.0", "f", "2"},
        {"latest", "g", "2"},
    };
    omek_deploy::cdn::sort_releases_newest_first(releases);
    std::vector<std::string> files;
    for (const CdnRelease& release : releases) files.push_back(release.file_name);
    EXPECT_EQ(files, (std::vector<std::string>{"b", "g", "e", "d", "c", "f", "a"}));

    for (auto order : {std::vector<std::string>{"latest", "v1.9.0", "v1.10.0"},
                       std::vector<std::string>{"v1.10.0", "v1.9.0", "latest"},
                       std::vector<std::string>{"v1.9.0", "latest", "v1.10.0"}}) {
        std::vector<CdnRelease> listed;
        for (const std::string& version : order) listed.push_back({version, version, ""});
        omek_deploy::cdn::sort_releases_newest_first(listed);
        EXPECT_EQ(versions(listed), (std::vector<std::string>{"latest", "v1.9.0", "v1.10.0"}));
    }
}

TEST(CdnReleaseName, OnlyPlainNamesMayReachTheInstallProgram) {
    for (const char* good : {"latest", "v1", "v1.4.0", "vX", "v2026.02.01-rc_1+build", "v0.0.0"}) {
        EXPECT_TRUE(omek_deploy::cdn::is_release_name(good)) << good;
    }
    for (const char* bad : {"", "v", "v-1", "v.1", "v1..2", "v1;x", "v/../x", "v1 2", "latest\n",
                            "Latest", "1.0", "-rf", "v1/2", "v1$x", "vä"}) {
        EXPECT_FALSE(omek_deploy::cdn::is_release_name(bad)) << bad;
    }
}

TEST(CdnRelease, AsCommit) {
    const CdnRelease release{"v1.4.0", "omek-v1.4.0-aarch64.tar.gz", "2026-02-01 10:00"};
    EXPECT_EQ(release.as_commit(),
              (omek_deploy::Commit{"v1.4.0", "v1.4.0", "CDN", "2026-02-01 10:00",
                                   "omek-v1.4.0-aarch64.tar.gz"}));
}

class Listing : public ::testing::Test {
protected:
    omek_test::HttpServer server_;
    DeployConfig config_;
};

TEST_F(Listing, FetchesFromTheTrimmedBaseAndSortsNewestFirst) {
    server_.reply({.body = "# Releases\r\n"
                           "2026-01-05 09:00 1000 omek-v1.10.0-aarch64.tar.gz\r\n"
                           "\r\n"
                           "2026-01-01 08:00 1000 omek-v1.9.0-aarch64.tar.gz\r\n"
                           "2026-01-02 08:00 1000 omek-v1.9.0-armv7l.tar.gz\r\n"
                           "2026-01-09 12:00 1000 omek-latest-aarch64.tar.gz\r\n"});
    config_.cdn_base = " \t" + server_.base_url() + "///  ";
    Recorder progress;
    const auto releases = CdnClient{config_}.list_releases(VersionTarget::App, progress.callback());
    ASSERT_TRUE(releases.has_value()) << releases.error();
    EXPECT_EQ(versions(*releases), (std::vector<std::string>{"latest", "v1.9.0", "v1.10.0"}));
    EXPECT_EQ((*releases)[0].stamp, "2026-01-09 12:00");
    EXPECT_EQ(progress.lines, (Lines{"CDN-Listing (Anwendung): " + server_.base_url() + "/?ls=t",
                                     "3 Release(s) für aarch64 (omek-*)"}));
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/?ls=t");
}

TEST_F(Listing, SystemNamesCarryTheTrimmedAttributeAndArchitecture) {
    server_.reply({.body = "d t nixos-rpi-v2.0-armv7l.tar.gz\n"
                           "d t omek-v2.0-armv7l.tar.gz\n"
                           "d t nixos-rpi-v2.0-aarch64.tar.gz\n"});
    config_.system_cdn_base = server_.base_url();
    config_.cdn_base = "http://127.0.0.1:9";
    config_.system_attribute = " rpi ";
    config_.cdn_arch = " armv7l\t";
    Recorder progress;
    const auto releases =
        CdnClient{config_}.list_releases(VersionTarget::System, progress.callback());
    ASSERT_TRUE(releases.has_value()) << releases.error();
    ASSERT_EQ(releases->size(), 1u);
    EXPECT_EQ((*releases)[0].file_name, "nixos-rpi-v2.0-armv7l.tar.gz");
    EXPECT_EQ(progress.lines, (Lines{"CDN-Listing (System): " + server_.base_url() + "/?ls=t",
                                     "1 Release(s) für armv7l (nixos-rpi-*)"}));
}

TEST_F(Listing, AListingWithoutMatchesIsAnEmptyList) {
    server_.reply({.body = ""});
    config_.cdn_base = server_.base_url();
    Recorder progress;
    const auto releases = CdnClient{config_}.list_releases(VersionTarget::App, progress.callback());
    ASSERT_TRUE(releases.has_value()) << releases.error();
    EXPECT_TRUE(releases->empty());
    EXPECT_EQ(progress.lines.back(), "0 Release(s) für aarch64 (omek-*)");
}

TEST_F(Listing, NotFoundIsCurlsCodeWithItsWholeErrorOutput) {
    server_.reply({.status = 404, .body = "gone"});
    config_.cdn_base = server_.base_url();
    Recorder progress;
    const auto releases = CdnClient{config_}.list_releases(VersionTarget::App, progress.callback());
    ASSERT_FALSE(releases.has_value());
    const auto* failed = failure(releases.error());
    ASSERT_NE(failed, nullptr) << releases.error();
    EXPECT_EQ(failed->program, "curl");
    EXPECT_EQ(failed->code, "22");
    EXPECT_NE(failed->detail.find("404"), std::string::npos) << failed->detail;
    EXPECT_TRUE(failed->detail.ends_with('\n')) << failed->detail;
    EXPECT_EQ(releases.error().message(), "curl fehlgeschlagen (Code 22):\n" + failed->detail);
    EXPECT_EQ(progress.lines.size(), 1u);
}

TEST_F(Listing, AHugeListingEndsCurlAsUnexpectedOutput) {
    // A hundred megabytes of line feeds: past the runner's limit curl is ended and nothing
    // of it is split or parsed.
    server_.reply({.body = std::string(std::size_t{100} << 20, '\n')});
    config_.cdn_base = server_.base_url();
    Recorder progress;
    const auto releases = CdnClient{config_}.list_releases(VersionTarget::App, progress.callback());
    ASSERT_FALSE(releases.has_value());
    EXPECT_EQ(releases.error().message(), "Unerwartete Ausgabe von CDN-Listing");
    EXPECT_EQ(progress.lines, (Lines{"CDN-Listing (Anwendung): " + server_.base_url() + "/?ls=t"}));
}

TEST_F(Listing, ABlankBaseOrOneOfSlashesRunsNothing) {
    for (VersionTarget target : {VersionTarget::App, VersionTarget::System}) {
        for (const char* base : {"", "  ", "/", " /// "}) {
            DeployConfig config;
            config.cdn_base = base;
            config.system_cdn_base = base;
            Recorder progress;
            const auto releases = CdnClient{config}.list_releases(target, progress.callback());
            ASSERT_FALSE(releases.has_value()) << base;
            EXPECT_TRUE(std::holds_alternative<DeployError::NotConfigured>(releases.error().variant()));
            EXPECT_TRUE(progress.lines.empty());
        }
    }
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(Listing, CredentialsAreMaskedInTheLogAndStillSent) {
    server_.reply({.body = "d t omek-v1-aarch64.tar.gz\n"});
    config_.cdn_base = "http://anna:s3cret@127.0.0.1:" + std::to_string(server_.port());
    Recorder progress;
    const auto releases = CdnClient{config_}.list_releases(VersionTarget::App, progress.callback());
    ASSERT_TRUE(releases.has_value()) << releases.error();
    EXPECT_EQ(progress.lines[0], "CDN-Listing (Anwendung): http://***@127.0.0.1:" +
                                     std::to_string(server_.port()) + "/?ls=t");
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_NE(server_.requests()[0].headers.find("Authorization: Basic YW5uYTpzM2NyZXQ="),
              std::string::npos);
}

TEST(ListingWithoutCurl, IsASpawnErrorForCurl) {
    const Standins standins(StandinPath::Only);
    DeployConfig config;
    config.cdn_base = "http://127.0.0.1:9";
    const auto releases = CdnClient{config}.list_releases(VersionTarget::App, {});
    ASSERT_FALSE(releases.has_value());
    const auto* spawn = std::get_if<DeployError::Spawn>(&releases.error().variant());
    ASSERT_NE(spawn, nullptr) << releases.error();
    EXPECT_EQ(spawn->program, "curl");
    EXPECT_EQ(releases.error().message(),
              "curl konnte nicht gestartet werden: " + std::system_category().message(ENOENT));
}

TEST(ListingWithoutCurl, ASignalIsCodeMinusOneWithTheWholeErrorOutput) {
    Standins standins(StandinPath::Only);
    standins.install("curl");
    standins.reply("curl", {.standard_error = "  partial\n\n", .signal = SIGKILL});
    DeployConfig config;
    config.cdn_base = "http://127.0.0.1:9/";
    const auto releases = CdnClient{config}.list_releases(VersionTarget::App, {});
    ASSERT_FALSE(releases.has_value());
    const auto* failed = failure(releases.error());
    ASSERT_NE(failed, nullptr) << releases.error();
    EXPECT_EQ(failed->code, "-1");
    EXPECT_EQ(failed->detail, "  partial\n\n");
    const auto calls = standins.calls("curl");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"-fsSL", "--connect-timeout", "20",
                                                       "--max-time", "60", "--",
                                                       "http://127.0.0.1:9/?ls=t"}));
    EXPECT_EQ(calls[0].input, "");
    EXPECT_TRUE(calls[0].input_was_null_device);
}

TEST(ListingWithoutCurl, ABaseShapedLikeAnOptionStaysTheAddress) {
    Standins standins(StandinPath::Only);
    standins.install("curl");
    standins.reply("curl", {.standard_output = "d t omek-v1-aarch64.tar.gz\n"});
    DeployConfig config;
    config.cdn_base = "-o/tmp/listing";
    const auto releases = CdnClient{config}.list_releases(VersionTarget::App, {});
    ASSERT_TRUE(releases.has_value()) << releases.error();
    const auto calls = standins.calls("curl");
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_GE(calls[0].args.size(), 2u);
    EXPECT_EQ(calls[0].args[calls[0].args.size() - 2], "--");
    EXPECT_EQ(calls[0].args.back(), "-o/tmp/listing/?ls=t");
}

const std::string hint =
    "Hinweis: omek braucht NOPASSWD für omek-install / omek-system-install (neues "
    "Appliance-Image). Per SSH: sudo omek-install <tag>";

class Install : public ::testing::Test {
protected:
    Install() { standins_.install("sudo"); }
    Standins standins_{StandinPath::Only};
    DeployConfig config_;
};

TEST_F(Install, TheSecondCandidateMaySucceed) {
    standins_.reply("sudo", {.standard_error = "sudo: a password is required\n", .exit_code = 1});
    standins_.reply("sudo", {});
    Recorder progress;
    const auto installed =
        CdnClient{config_}.install(VersionTarget::App, "v1.2.0", progress.callback());
    ASSERT_TRUE(installed.has_value()) << installed.error();
    EXPECT_EQ(progress.lines,
              (Lines{"Installiere Anwendung v1.2.0 vom CDN …",
                     "$ sudo -n /run/current-system/sw/bin/omek-install v1.2.0",
                     "sudo -n /run/current-system/sw/bin/omek-install v1.2.0: sudo fehlgeschlagen "
                     "(Code 1):\nsudo: a password is required",
                     "$ sudo -n omek-install v1.2.0"}));
    const auto calls = standins_.calls("sudo");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{
                                 "-n", "/run/current-system/sw/bin/omek-install", "v1.2.0"}));
    EXPECT_EQ(calls[1].args, (std::vector<std::string>{"-n", "omek-install", "v1.2.0"}));
}

TEST_F(Install, TheFirstSuccessEndsIt) {
    standins_.reply("sudo", {});
    const auto installed = CdnClient{config_}.install(VersionTarget::App, "latest", {});
    ASSERT_TRUE(installed.has_value()) << installed.error();
    EXPECT_EQ(standins_.calls("sudo").size(), 1u);
}

TEST_F(Install, BothFailingGiveTheHintAndTheLastError) {
    standins_.reply("sudo", {.standard_error = "first\n", .exit_code = 1});
    standins_.reply("sudo", {.standard_error = "second\n", .exit_code = 2});
    Recorder progress;
    const auto installed =
        CdnClient{config_}.install(VersionTarget::System, "v3", progress.callback());
    ASSERT_FALSE(installed.has_value());
    EXPECT_EQ(installed.error().message(), "sudo fehlgeschlagen (Code 2):\nsecond");
    EXPECT_EQ(progress.lines,
              (Lines{"Installiere System v3 vom CDN …",
                     "$ sudo -n /run/current-system/sw/bin/omek-system-install v3",
                     "sudo -n /run/current-system/sw/bin/omek-system-install v3: sudo "
                     "fehlgeschlagen (Code 1):\nfirst",
                     "$ sudo -n omek-system-install v3",
                     "sudo -n omek-system-install v3: sudo fehlgeschlagen (Code 2):\nsecond",
                     hint}));
}

TEST_F(Install, ARevisionThatIsNoReleaseNameRunsNothing) {
    for (const char* revision : {"v1;x", "v/../x", "v1..2", "", "-rf", "latest\n", "v"}) {
        Recorder progress;
        const auto installed =
            CdnClient{config_}.install(VersionTarget::App, revision, progress.callback());
        ASSERT_FALSE(installed.has_value()) << revision;
        EXPECT_EQ(installed.error().message(), "Unerwartete Ausgabe von CDN-Listing");
        EXPECT_TRUE(progress.lines.empty()) << revision;
    }
    EXPECT_TRUE(standins_.calls().empty());
}

}  // namespace
