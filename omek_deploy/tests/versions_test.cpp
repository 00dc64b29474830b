#include "omek_deploy/versions.hpp"

#include "omek_deploy/cdn.hpp"

#include "omek_deploy/tests/git_fixture.hpp"
#include "omek_deploy/tests/http_server.hpp"
#include "omek_base/tests/standin.hpp"
#include "omek_base/tests/temp_dir.hpp"
#include "omek_deploy/tests/progress_recorder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using omek_deploy::Branch;
using omek_deploy::Commit;
using omek_deploy::DeployConfig;
using omek_deploy::DeployError;
using omek_deploy::InstalledVersion;
using omek_deploy::InstalledVersions;
using omek_deploy::SwitchRequest;
using omek_deploy::VersionManager;
using omek_deploy::VersionTarget;
using omek_test::StandinPath;
using omek_test::Standins;
using Lines = std::vector<std::string>;

using Recorder = omek_test::ProgressRecorder;

// The parse result is dereferenced unchecked, so the text must be a valid RFC 3339 time; a typo in
// a literal is undefined behaviour, not a test failure.
omek_base::UtcTime at(std::string_view text) { return *omek_base::parse_rfc3339(text); }

// The subject mixes a multi-byte UTF-8 character, double quotes and a backslash. The writer has to
// escape the last two and pass the UTF-8 bytes through unchanged.
InstalledVersion sample_app() {
    return InstalledVersion{
        .branch = "main",
        .revision = "0123456789abcdef0123456789abcdef01234567",
        .short_revision = "0123456",
        .subject = "Glasur \xE2\x9C\x93 \"neu\"\\",
        .applied_at = at("2026-02-01T09:00:00Z"),
    };
}

// The time carries a fraction so that the text form has to keep milliseconds, while the whole
// second in the app sample has to be written without any fraction.
InstalledVersion sample_system() {
    return InstalledVersion{
        .branch = "releases",
        .revision = "v1.2.0",
        .short_revision = "v1.2.0",
        .subject = "nixos-rpi-v1.2.0-aarch64.tar.gz",
        .applied_at = at("2026-02-02T10:30:00.250Z"),
    };
}

// Key order, the two-space indent and the absence of a final newline are all part of the
// expectation, because the writer's output is compared with this string as a whole.
const std::string both_records_text =
    "{\n"
    "  \"app\": {\n"
    "    \"branch\": \"main\",\n"
    "    \"revision\": \"0123456789abcdef0123456789abcdef01234567\",\n"
    "    \"short_revision\": \"0123456\",\n"
    "    \"subject\": \"Glasur \xE2\x9C\x93 \\\"neu\\\"\\\\\",\n"
    "    \"applied_at\": \"2026-02-01T09:00:00Z\"\n"
    "  },\n"
    "  \"system\": {\n"
    "    \"branch\": \"releases\",\n"
    "    \"revision\": \"v1.2.0\",\n"
    "    \"short_revision\": \"v1.2.0\",\n"
    "    \"subject\": \"nixos-rpi-v1.2.0-aarch64.tar.gz\",\n"
    "    \"applied_at\": \"2026-02-02T10:30:00.250Z\"\n"
    "  }\n"
    "}";

// The text starts with its opening brace and nothing before it. Tests rely on that:
// record_text.substr(1) drops the brace, so another key can be put in front of the first one.
const std::string record_text =
    R"({"branch": "b", "revision": "r", "short_revision": "s", "subject": "t", )"
    R"("applied_at": "2026-02-01T09:00:00Z"})";

TEST(VersionsFile, IsWrittenByteForByte) {
    const auto both = omek_deploy::versions::write({sample_app(), sample_system()});
    ASSERT_TRUE(both.has_value());
    EXPECT_EQ(*both, both_records_text);
    // An empty slot is written as an explicit null, so both keys are present even when nothing is
    // installed.
    const auto none = omek_deploy::versions::write({});
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(*none, "{\n  \"app\": null,\n  \"system\": null\n}");
}

// Parses the fixed text rather than fresh output of write(), so a mistake made alike in writing
// and reading can't hide itself. Together with the byte comparison above this proves the round
// trip.
TEST(VersionsFile, ReadsBackWhatItWrites) {
    const auto parsed = omek_deploy::versions::parse(both_records_text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
    EXPECT_EQ(*parsed, (InstalledVersions{sample_app(), sample_system()}));
}

// At the top level, missing slots, nulls and unknown keys are accepted, and unknown keys may even
// repeat. Inside a record, unknown keys are still ignored, but the known fields tested here must
// be present once and have the right type.
TEST(VersionsFile, IsLenientOutsideARecordAndStrictInside) {
    const InstalledVersion record{"b", "r", "s", "t", at("2026-02-01T09:00:00Z")};
    struct Case {
        const char* name;
        std::string text;
        // No value means that parsing must fail. That differs from an InstalledVersions with two
        // empty slots, which means that parsing succeeds and finds nothing installed.
        std::optional<InstalledVersions> versions;
    };
    // Some rows need a second look. 11:00 at +02:00 equals 09:00 UTC, so it matches the shared
    // record. A repeated "app" is refused although its first value is null. The first 80 bytes of
    // the sample end inside the app's revision string, so the last row leaves a string and two
    // objects open.
    const Case cases[] = {
        {"empty object", "{}", InstalledVersions{}},
        {"nulls", R"({"app": null, "system": null})", InstalledVersions{}},
        {"app only", R"({"app": )" + record_text + "}", InstalledVersions{record, std::nullopt}},
        {"system only", R"({"system": )" + record_text + "}", InstalledVersions{std::nullopt, record}},
        {"unknown keys, repeated", R"({"x": 1, "x": [{}], "app": )" + record_text + "}",
         InstalledVersions{record, std::nullopt}},
        {"unknown key in a record",
         R"({"app": {"extra": {}, )" + record_text.substr(1) + "}",
         InstalledVersions{record, std::nullopt}},
        {"an offset becomes UTC",
         R"({"app": {"branch": "b", "revision": "r", "short_revision": "s", "subject": "t", )"
         R"("applied_at": "2026-02-01T11:00:00+02:00"}})",
         InstalledVersions{record, std::nullopt}},
        {"app twice", R"({"app": null, "app": )" + record_text + "}", std::nullopt},
        {"a record key twice",
         R"({"app": {"branch": "x", )" + record_text.substr(1) + "}", std::nullopt},
        {"no applied_at",
         R"({"app": {"branch": "b", "revision": "r", "short_revision": "s", "subject": "t"}})",
         std::nullopt},
        {"applied_at not a time",
         R"({"app": {"branch": "b", "revision": "r", "short_revision": "s", "subject": "t", )"
         R"("applied_at": "gestern"}})",
         std::nullopt},
        {"a number for a text",
         R"({"app": {"branch": "b", "revision": 7, "short_revision": "s", "subject": "t", )"
         R"("applied_at": "2026-02-01T09:00:00Z"}})",
         std::nullopt},
        {"a null inside a record",
         R"({"app": {"branch": null, "revision": "r", "short_revision": "s", "subject": "t", )"
         R"("applied_at": "2026-02-01T09:00:00Z"}})",
         std::nullopt},
        {"a record that is a string", R"({"system": "v1"})", std::nullopt},
        {"text after the object", "{} {}", std::nullopt},
        {"an array", "[]", std::nullopt},
        {"empty text", "", std::nullopt},
        {"cut short", both_records_text.substr(0, 80), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = omek_deploy::versions::parse(c.text);
        if (c.versions) {
            // ASSERT stops the whole test here, since the next line dereferences the result; the
            // remaining rows are then not run.
            ASSERT_TRUE(parsed.has_value()) << c.name << ": " << parsed.error().message();
            EXPECT_EQ(*parsed, *c.versions) << c.name;
        } else {
            EXPECT_FALSE(parsed.has_value()) << c.name;
        }
    }
}

// A summary shrinks to the short revision if the branch is exactly "releases" or the subject
// contains ".tar.gz", not only at its end. The branch comparison is case-sensitive: "Releases"
// gets the long form, and an empty subject still leaves the last separator in place.
TEST(InstalledVersionSummary, ShortForReleasesAndArchives) {
    struct Case {
        std::string branch;
        std::string subject;
        std::string summary;
    };
    const Case cases[] = {
        {"main", "Glasur", "main · abc1234 · Glasur"},
        {"releases", "Glasur", "abc1234"},
        {"main", "omek-v1-aarch64.tar.gz", "abc1234"},
        {"feature/x", "mit .tar.gz darin", "abc1234"},
        {"Releases", "", "Releases · abc1234 · "},
    };
    for (const Case& c : cases) {
        // The full revision is longer than the short one, so a summary built from the wrong field
        // would be noticed.
        const InstalledVersion record{c.branch, "abc1234567", "abc1234", c.subject, {}};
        EXPECT_EQ(record.summary(), c.summary) << c.branch << " / " << c.subject;
    }
}

// A tag holds nothing but a name, so it fills the revision, the short revision and the subject
// alike. The time is checked between two clock readings, with equality allowed because the clock
// may not advance between them.
TEST(InstalledVersionFromTag, IsAReleaseRecordAppliedNow) {
    const auto before = omek_base::now_utc();
    const InstalledVersion record = InstalledVersion::from_tag("v2.0");
    EXPECT_EQ(record.branch, "releases");
    EXPECT_EQ(record.revision, "v2.0");
    EXPECT_EQ(record.short_revision, "v2.0");
    EXPECT_EQ(record.subject, "v2.0");
    EXPECT_GE(record.applied_at, before);
    EXPECT_LE(record.applied_at, omek_base::now_utc());
}

TEST(ReadVersionTag, TrimsTheWholeFile) {
    const omek_test::TempDir dir;
    struct Case {
        const char* name;
        std::string contents;
        std::optional<std::string> revision;
    };
    // Whitespace is cut at both ends of the whole contents, not per line: "a\nb\n" loses its last
    // newline and keeps the inner one. Contents that are blank or not valid UTF-8 count as no tag.
    const Case cases[] = {
        {"line", "abc123\n", "abc123"},
        {"blanks", " \t v1.0 \r\n\n", "v1.0"},
        {"several lines", "a\nb\n", "a\nb"},
        {"blank", " \n\t", std::nullopt},
        {"empty", "", std::nullopt},
        {"not UTF-8", "ab\xFF\n", std::nullopt},
    };
    for (const Case& c : cases) {
        omek_test::write_file(dir / "tag", c.contents);
        EXPECT_EQ(omek_deploy::read_version_tag(dir / "tag"), c.revision) << c.name;
    }
    // A missing file and a directory in the file's place both read as no tag, so callers don't
    // have to tell absence from a read failure.
    EXPECT_EQ(omek_deploy::read_version_tag(dir / "missing"), std::nullopt);
    EXPECT_EQ(omek_deploy::read_version_tag(dir.path()), std::nullopt);
}

// A data directory of "data" has an empty parent, which gives tag paths relative to the working
// directory. The empty path and "/" have no usable parent and fall back to the fixed directory
// instead, so an empty parent alone must not trigger the fallback.
TEST(VersionManagerPaths, TagFilesLieInTheParentOfTheDataDirectory) {
    struct Case {
        fs::path data_dir;
        fs::path tag_dir;
    };
    const Case cases[] = {
        {"data", ""},
        {"a/b", "a"},
        {"/var/lib/omek/data", "/var/lib/omek"},
        {"/srv", "/"},
        {"", "/var/lib/omek"},
        {"/", "/var/lib/omek"},
    };
    for (const Case& c : cases) {
        const VersionManager manager(DeployConfig{}, c.data_dir);
        // The fallback applies to the tags only; the record file stays directly under the given
        // directory, even if that is empty or the root.
        EXPECT_EQ(manager.versions_path, c.data_dir / "versions.json");
        EXPECT_EQ(manager.app_version_path(), c.tag_dir / "installed-app-version") << c.data_dir;
        EXPECT_EQ(manager.system_version_path(), c.tag_dir / "installed-system-version")
            << c.data_dir;
    }
}

// A root directory with "data" in it; the tag files lie in the root.
class Records : public ::testing::Test {
protected:
    // Tests write versions.json directly, which needs its directory to exist. The directory's
    // creation by a switch is tested separately with a nested path.
    Records() { fs::create_directories(data()); }

    fs::path data() const { return root_ / "data"; }
    fs::path versions_file() const { return data() / "versions.json"; }
    fs::path app_tag() const { return root_ / "installed-app-version"; }
    fs::path system_tag() const { return root_ / "installed-system-version"; }
    // Each call builds a new manager from config_ as it stands at that moment, so a test may
    // change the configuration first. What a later call reports can't come from the object that
    // made the switch; it has to be read from the files.
    VersionManager manager() const { return VersionManager(config_, data()); }

    omek_test::TempDir root_;
    DeployConfig config_;
};

TEST_F(Records, NothingStoredGivesNoRecord) {
    EXPECT_EQ(manager().installed(), InstalledVersions{});
}

// Only the slot whose tag file exists is filled; the app stays empty. The record has the same
// shape as one made by from_tag, so its summary is the bare tag.
TEST_F(Records, ASystemTagStandsInForTheMissingFile) {
    omek_test::write_file(system_tag(), "0123abc\n");
    const InstalledVersions versions = manager().installed();
    EXPECT_FALSE(versions.app.has_value());
    ASSERT_TRUE(versions.system.has_value());
    EXPECT_EQ(versions.system->branch, "releases");
    EXPECT_EQ(versions.system->revision, "0123abc");
    EXPECT_EQ(versions.system->short_revision, "0123abc");
    EXPECT_EQ(versions.system->subject, "0123abc");
    EXPECT_EQ(versions.system->summary(), "0123abc");
}

// The fallback works per slot. The app keeps the file's revision "r" although a tag for it exists,
// while the null system slot takes "sys-tag".
TEST_F(Records, AFileRecordWinsAndATagFillsOnlyTheEmptySlot) {
    omek_test::write_file(versions_file(), R"({"app": )" + record_text + R"(, "system": null})");
    omek_test::write_file(app_tag(), "from-tag\n");
    omek_test::write_file(system_tag(), "sys-tag\n");
    const InstalledVersions versions = manager().installed();
    ASSERT_TRUE(versions.app && versions.system);
    EXPECT_EQ(versions.app->revision, "r");
    EXPECT_EQ(versions.system->revision, "sys-tag");
}

// The app record lacks applied_at, which makes the whole file unreadable. The system record beside
// it is valid but is lost too, which is why its revision comes out as "sys-tag" and not as "r".
TEST_F(Records, AFaultyRecordDiscardsBothAndTheTagsAreRead) {
    omek_test::write_file(
        versions_file(),
        R"({"app": {"branch": "b", "revision": "r", "short_revision": "s", "subject": "t"},)"
        R"( "system": )" + record_text + "}");
    omek_test::write_file(app_tag(), "app-tag");
    omek_test::write_file(system_tag(), "sys-tag");
    const InstalledVersions versions = manager().installed();
    ASSERT_TRUE(versions.app && versions.system);
    EXPECT_EQ(versions.app->revision, "app-tag");
    EXPECT_EQ(versions.system->revision, "sys-tag");
}

TEST_F(Records, TheDataDirectoryDataKeepsItsTagsInTheWorkingDirectory) {
    const fs::path previous = fs::current_path();
    fs::current_path(root_.path());
    omek_test::write_file(root_ / "installed-app-version", "abc\n");
    const VersionManager relative(config_, "data");
    const auto versions = relative.installed();
    // The working directory belongs to the whole process, so it is restored before the first
    // assertion. A failing ASSERT returns at once and would leave later tests in a directory that
    // is about to be removed.
    fs::current_path(previous);
    ASSERT_TRUE(versions.app.has_value());
    EXPECT_EQ(versions.app->revision, "abc");
}

// Version work with stand-ins alone on PATH: no real sudo, nix or systemctl is reachable.
class Switching : public Records {
protected:
    Switching() {
        for (const char* program : {"sudo", "nix", "nix-env", "nixos-rebuild", "systemctl"}) {
            standins_.install(program);
        }
        config_.repository_url = "https://git.example/omek.git";
    }

    // The full hash goes into the flake reference and becomes the revision of the record. The
    // author and date have no field in InstalledVersion and are dropped.
    SwitchRequest git_request() const {
        return SwitchRequest{
            .branch = "main",
            .commit = Commit{"abcdef0123456789", "abcdef0", "Anna", "01.02.2026 10:00", "Glasur"},
            .target = VersionTarget::App,
        };
    }

    // Scripts the two steps that install the app: the build prints a store path, and the profile
    // is then set to it. The printed newline must be stripped before the path becomes an argument.
    // The systemctl reply is left to each test, because whether and how the restart happens is
    // what differs.
    void script_app_activation() {
        standins_.reply("nix", {.standard_output = "/nix/store/xyz-omek\n"});
        standins_.reply("nix-env", {});
    }

    // Program names in the order of their calls, so one comparison checks both which steps ran and
    // their sequence.
    std::vector<std::string> programs() const {
        std::vector<std::string> names;
        for (const auto& call : standins_.calls()) names.push_back(call.program);
        return names;
    }

    Standins standins_{StandinPath::Only};
};

TEST_F(Switching, AGitSwitchOfTheAppRecordsThenRestarts) {
    script_app_activation();
    standins_.reply("systemctl", {});
    std::optional<InstalledVersions> seen_at_restart;
    std::optional<std::string> tag_at_restart;
    Lines lines;
    // The callback doubles as a probe: when the systemctl command is announced, it reads the
    // record and the tag from disk. Looking only after the switch had returned couldn't tell
    // whether they were written before or after the restart.
    const auto progress = [&](std::string_view line) {
        lines.emplace_back(line);
        if (line.starts_with("$ systemctl")) {
            const auto text = omek_test::file_contents(versions_file());
            // If the file can't be parsed at that moment, seen_at_restart stays empty and the
            // assertion on it fails below.
            if (auto parsed = omek_deploy::versions::parse(text)) seen_at_restart = *parsed;
            tag_at_restart = omek_test::file_contents(app_tag());
        }
    };
    const auto before = omek_base::now_utc();
    const auto switched = manager().switch_version(git_request(), progress);
    ASSERT_TRUE(switched.has_value()) << switched.error();
    EXPECT_EQ(switched->branch, "main");
    EXPECT_EQ(switched->revision, "abcdef0123456789");
    EXPECT_EQ(switched->short_revision, "abcdef0");
    EXPECT_EQ(switched->subject, "Glasur");
    EXPECT_GE(switched->applied_at, before);
    EXPECT_EQ(switched->summary(), "main · abcdef0 · Glasur");

    EXPECT_EQ(programs(), (std::vector<std::string>{"nix", "nix-env", "systemctl"}));
    ASSERT_TRUE(seen_at_restart.has_value());
    EXPECT_EQ(seen_at_restart->app, *switched);
    EXPECT_EQ(tag_at_restart, "abcdef0123456789\n");
    // Each step reports a readable line and then the command it runs. With --max-jobs 0, nix
    // builds nothing locally, so the package has to come from a binary cache.
    EXPECT_EQ(lines, (Lines{"Paket wird aus dem Cache geladen …",
                            "$ nix build --no-link --print-out-paths "
                            "git+https://git.example/omek.git?rev=abcdef0123456789#omek "
                            "--max-jobs 0",
                            "Profil wird gesetzt …",
                            "$ nix-env --profile /var/lib/omek/profiles/omek-app --set "
                            "/nix/store/xyz-omek",
                            "Dienst wird neu gestartet …", "$ systemctl restart omek.service"}));
    // The untouched system slot stays empty, and a slot without a record gets no tag file.
    EXPECT_EQ(manager().installed(), (InstalledVersions{*switched, std::nullopt}));
    EXPECT_FALSE(fs::exists(system_tag()));
}

TEST_F(Switching, TheRecordFileIsExactlyTheWrittenText) {
    script_app_activation();
    standins_.reply("systemctl", {});
    const auto switched = manager().switch_version(git_request(), {});
    ASSERT_TRUE(switched.has_value()) << switched.error();
    EXPECT_EQ(omek_test::file_contents(versions_file()),
              *omek_deploy::versions::write({*switched, std::nullopt}));
    // The text is written under a temporary name and renamed over the record, so a finished switch
    // leaves no temporary file behind.
    EXPECT_FALSE(fs::exists(data() / "versions.json.tmp"));
}

// By the time the restart fails, the new profile is already set. The caller gets the error, but
// the record stays, since it describes what is installed. The message also shows that the final
// newline of the error output is trimmed.
TEST_F(Switching, AFailedRestartIsTheResultAfterTheRecord) {
    script_app_activation();
    standins_.reply("systemctl", {.standard_error = "Job failed\n", .exit_code = 1});
    const auto switched = manager().switch_version(git_request(), {});
    ASSERT_FALSE(switched.has_value());
    EXPECT_EQ(switched.error().message(), "systemctl fehlgeschlagen (Code 1):\nJob failed");
    ASSERT_TRUE(manager().installed().app.has_value());
    EXPECT_EQ(manager().installed().app->revision, "abcdef0123456789");
}

TEST_F(Switching, AFailedRecordIsTheResultAndNothingRestarts) {
    script_app_activation();
    // A directory in the record's place makes the rename over it fail (a link at the
    // temporary name would not: the write removes it first).
    fs::create_directory(versions_file());
    const auto switched = manager().switch_version(git_request(), {});
    ASSERT_FALSE(switched.has_value());
    EXPECT_TRUE(std::holds_alternative<DeployError::Io>(switched.error().variant()))
        << switched.error();
    // The text is built from the system's own message for EISDIR, so the expectation doesn't
    // depend on one platform's wording.
    EXPECT_EQ(switched.error().message(),
              "IO-Fehler: " + std::system_category().message(EISDIR));
    // The installation has already run and is not undone. The failed record stops the rest: no
    // restart follows, and the app's tag is not written either.
    EXPECT_EQ(programs(), (std::vector<std::string>{"nix", "nix-env"}));
    EXPECT_TRUE(fs::is_empty(versions_file()));
    EXPECT_FALSE(fs::exists(app_tag()));
}

// The byte 0xFF can't occur in UTF-8, so the subject can't be put into JSON. Serialising fails
// before versions.json is created, and the restart is skipped as after any failed record.
TEST_F(Switching, ATextThatCannotBeWrittenIsAJsonError) {
    script_app_activation();
    SwitchRequest request = git_request();
    request.commit.subject = "kaputt \xFF";
    const auto switched = manager().switch_version(request, {});
    ASSERT_FALSE(switched.has_value());
    EXPECT_TRUE(switched.error().message().starts_with("JSON-Fehler: ")) << switched.error();
    EXPECT_FALSE(fs::exists(versions_file()));
    EXPECT_TRUE(standins_.calls("systemctl").empty());
}

// The failing build ends the switch at once: nix-env is not called and the profile stays as it
// was.
TEST_F(Switching, AFailedInstallRecordsNothing) {
    standins_.reply("nix", {.standard_error = "error: no such revision\n", .exit_code = 1});
    const auto switched = manager().switch_version(git_request(), {});
    ASSERT_FALSE(switched.has_value());
    EXPECT_EQ(switched.error().message(), "nix fehlgeschlagen (Code 1):\nerror: no such revision");
    EXPECT_FALSE(fs::exists(versions_file()));
    EXPECT_EQ(programs(), (std::vector<std::string>{"nix"}));
}

// The system is known only from its tag when the switch begins. The switch reads both slots,
// replaces the app and stores the pair, so the tag-based record moves into versions.json. Both
// tags are then rewritten from it, which turns "  sys-rev \n" into "sys-rev\n".
TEST_F(Switching, AnAppSwitchKeepsTheSystemTagRecordAndRewritesBothTags) {
    omek_test::write_file(system_tag(), "  sys-rev \n");
    script_app_activation();
    standins_.reply("systemctl", {});
    const auto before = omek_base::now_utc();
    const auto switched = manager().switch_version(git_request(), {});
    ASSERT_TRUE(switched.has_value()) << switched.error();
    const auto stored = omek_deploy::versions::parse(omek_test::file_contents(versions_file()));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->app, *switched);
    ASSERT_TRUE(stored->system.has_value());
    EXPECT_EQ(stored->system->branch, "releases");
    EXPECT_EQ(stored->system->revision, "sys-rev");
    // The time at which the tag was read, during the switch.
    EXPECT_GE(stored->system->applied_at, before);
    EXPECT_LE(stored->system->applied_at, omek_base::now_utc());
    EXPECT_EQ(omek_test::file_contents(app_tag()), "abcdef0123456789\n");
    EXPECT_EQ(omek_test::file_contents(system_tag()), "sys-rev\n");
}

TEST_F(Switching, AReleaseInstallOfTheSystemRecordsTheReleaseWithoutARestart) {
    config_.system_cdn_base = "http://127.0.0.1:9";
    standins_.reply("sudo", {});
    // As a commit, the release gives its version as both hash and short hash and its file name as
    // subject. That is how the archive name ends up in the record.
    const omek_deploy::CdnRelease release{"v1.2.0", "nixos-rpi-v1.2.0-aarch64.tar.gz",
                                          "2026-02-01 10:00"};
    Recorder progress;
    const auto switched = manager().switch_version(
        SwitchRequest{"releases", release.as_commit(), VersionTarget::System},
        progress.callback());
    ASSERT_TRUE(switched.has_value()) << switched.error();
    EXPECT_EQ(switched->branch, "releases");
    EXPECT_EQ(switched->revision, "v1.2.0");
    EXPECT_EQ(switched->short_revision, "v1.2.0");
    EXPECT_EQ(switched->subject, "nixos-rpi-v1.2.0-aarch64.tar.gz");
    EXPECT_EQ(switched->summary(), "v1.2.0");
    EXPECT_EQ(programs(), (std::vector<std::string>{"sudo"}));
    // The -n keeps sudo from asking for a password, so a missing permission fails instead of
    // waiting for input. The installer is given the version alone, not the archive name or the
    // base.
    EXPECT_EQ(standins_.calls()[0].args,
              (std::vector<std::string>{"-n", "/run/current-system/sw/bin/omek-system-install",
                                        "v1.2.0"}));
    EXPECT_EQ(progress.lines.front(), "Installiere System v1.2.0 vom CDN …");
    EXPECT_EQ(omek_test::file_contents(system_tag()), "v1.2.0\n");
    EXPECT_EQ(manager().installed().system, *switched);
}

// In contrast to the git route, the manager issues no systemctl call after a release install of
// the app; the installer under sudo is the only program run.
TEST_F(Switching, AReleaseInstallOfTheAppDoesNotRestartTheService) {
    config_.cdn_base = "http://127.0.0.1:9";
    standins_.reply("sudo", {});
    const auto switched = manager().switch_version(
        SwitchRequest{"releases", Commit{"latest", "latest", "CDN", "d t", "omek-latest-aarch64.tar.gz"},
                      VersionTarget::App},
        {});
    ASSERT_TRUE(switched.has_value()) << switched.error();
    EXPECT_EQ(programs(), (std::vector<std::string>{"sudo"}));
}

TEST_F(Switching, AGitSwitchOfTheSystemRebuildsOnlyAndKeepsItsTagsInTheWorkingDirectory) {
    standins_.reply("nixos-rebuild", {});
    const fs::path previous = fs::current_path();
    fs::current_path(root_.path());
    SwitchRequest request = git_request();
    request.target = VersionTarget::System;
    const auto switched = VersionManager(config_, "data").switch_version(request, {});
    // Restored before the assertions for the same reason as in the earlier working-directory test.
    fs::current_path(previous);
    ASSERT_TRUE(switched.has_value()) << switched.error();
    EXPECT_EQ(switched->revision, "abcdef0123456789");
    // No service restart for the system: nixos-rebuild is the whole activation.
    EXPECT_EQ(programs(), (std::vector<std::string>{"nixos-rebuild"}));
    EXPECT_EQ(standins_.calls()[0].args,
              (std::vector<std::string>{
                  "switch", "--flake", "git+https://git.example/omek.git?rev=abcdef0123456789#rpi",
                  "--max-jobs", "0"}));
    // This manager uses the absolute data path, yet it finds the record written through the
    // relative "data", since both name the same directory under the root.
    EXPECT_EQ(manager().installed(), (InstalledVersions{std::nullopt, *switched}));
    EXPECT_EQ(omek_test::file_contents(system_tag()), "abcdef0123456789\n");
    EXPECT_FALSE(fs::exists(app_tag()));
}

TEST_F(Switching, TheDataDirectoryIsCreatedAndUnwritableTagsAreIgnored) {
    script_app_activation();
    standins_.reply("systemctl", {});
    // A non-empty directory sits where the app's tag belongs, so neither writing nor renaming a
    // file onto that path can succeed. The data directory beside it doesn't exist yet.
    fs::create_directories(root_ / "nested" / "installed-app-version" / "in-the-way");
    const VersionManager nested(config_, root_ / "nested" / "data");
    const auto switched = nested.switch_version(git_request(), {});
    // The tags are secondary to versions.json: failing to write one doesn't fail the switch,
    // whereas failing to write the record does.
    ASSERT_TRUE(switched.has_value()) << switched.error();
    EXPECT_TRUE(fs::is_regular_file(root_ / "nested" / "data" / "versions.json"));
    EXPECT_TRUE(fs::is_directory(root_ / "nested" / "installed-app-version"));
}

TEST_F(Switching, NoSourceRunsNothing) {
    // A blank address counts as unset. With no release base either, neither target has a source.
    config_.repository_url = " ";
    for (VersionTarget target : {VersionTarget::App, VersionTarget::System}) {
        Recorder progress;
        const auto branches = manager().refresh_branches(target, progress.callback());
        const auto commits = manager().commits(target, "main", progress.callback());
        SwitchRequest request = git_request();
        request.target = target;
        const auto switched = manager().switch_version(request, progress.callback());
        for (const DeployError* error : {&branches.error(), &commits.error(), &switched.error()}) {
            EXPECT_TRUE(std::holds_alternative<DeployError::NotConfigured>(error->variant()))
                << *error;
        }
        // The source is checked before anything is announced, so a caller sees the error without a
        // progress line for work that never began.
        EXPECT_TRUE(progress.lines.empty());
    }
    EXPECT_TRUE(standins_.calls().empty());
    EXPECT_FALSE(fs::exists(versions_file()));
}

// The release listing behind the manager, with real curl.
class ReleaseListed : public Records {
protected:
    // Both sources are set on purpose: for the app, the release base takes precedence over the
    // repository.
    ReleaseListed() {
        config_.cdn_base = server_.base_url();
        config_.repository_url = "https://git.example/omek.git";
    }
    omek_test::HttpServer server_;
};

TEST_F(ReleaseListed, RefreshGivesTheBranchReleasesAndCommitsListTheReleases) {
    const std::string listing =
        "2026-01-01 08:00 1 omek-v1.9.0-aarch64.tar.gz\n"
        "2026-01-09 12:00 1 omek-latest-aarch64.tar.gz\n"
        "2026-01-05 09:00 1 omek-v1.10.0-aarch64.tar.gz\n";
    // Two replies are queued because the refresh and the commit list each fetch the listing
    // themselves; nothing is kept between the calls. The request count at the end confirms it.
    server_.reply({.body = listing});
    server_.reply({.body = listing});
    const auto branches = manager().refresh_branches(VersionTarget::App, {});
    ASSERT_TRUE(branches.has_value()) << branches.error();
    EXPECT_EQ(*branches, (std::vector<Branch>{Branch{"releases"}}));

    const auto commits = manager().commits(VersionTarget::App, "releases", {});
    ASSERT_TRUE(commits.has_value()) << commits.error();
    ASSERT_EQ(commits->size(), 3u);
    // "latest" is moved to the front although it is second in the listing. Of the others, v1.9.0
    // comes before v1.10.0, which is neither numeric order from the newest nor order by date, so a
    // position in the list says nothing about age.
    EXPECT_EQ((*commits)[0], (Commit{"latest", "latest", "CDN", "2026-01-09 12:00",
                                     "omek-latest-aarch64.tar.gz"}));
    EXPECT_EQ((*commits)[1].hash, "v1.9.0");
    EXPECT_EQ((*commits)[2].hash, "v1.10.0");
    EXPECT_EQ(server_.requests().size(), 2u);
}

// Releases form the single branch "releases". Any other name is refused before a request is made,
// so no reply has to be queued here.
TEST_F(ReleaseListed, AnotherBranchNameIsRefusedWithoutAListing) {
    const auto commits = manager().commits(VersionTarget::App, "main", {});
    ASSERT_FALSE(commits.has_value());
    EXPECT_EQ(commits.error().message(), "Ungültiger Branch-Name: main");
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(ReleaseListed, AFailingListingIsTheRefreshsError) {
    server_.reply({.status = 500});
    const auto branches = manager().refresh_branches(VersionTarget::App, {});
    ASSERT_FALSE(branches.has_value());
    // Code 22 is curl's exit code for an HTTP error status when told to fail on one. Just the
    // start is compared, because the rest is curl's own wording.
    EXPECT_TRUE(branches.error().message().starts_with("curl fehlgeschlagen (Code 22):\n"))
        << branches.error();
}

// The setting isn't blank, so the release route is chosen, but nothing is left once spaces and
// slashes are trimmed. The result is an error from both calls; the manager doesn't fall back to
// the configured repository.
TEST_F(ReleaseListed, ABaseOfSlashesIsReleaseListedButNotConfigured) {
    config_.cdn_base = " // ";
    ASSERT_TRUE(config_.uses_cdn_for(VersionTarget::App));
    const auto branches = manager().refresh_branches(VersionTarget::App, {});
    const auto commits = manager().commits(VersionTarget::App, "releases", {});
    ASSERT_FALSE(branches.has_value());
    ASSERT_FALSE(commits.has_value());
    EXPECT_TRUE(std::holds_alternative<DeployError::NotConfigured>(branches.error().variant()));
    EXPECT_TRUE(std::holds_alternative<DeployError::NotConfigured>(commits.error().variant()));
    EXPECT_TRUE(server_.requests().empty());
}

// The git mirror behind the manager, with real git.
class GitServed : public omek_test::GitRepositories {
protected:
    void SetUp() override {
        GitRepositories::SetUp();
        // The origin is a local path, so real git can clone and fetch without a network.
        config_.repository_url = origin().string();
        config_.mirror_path = dir() / "mirror";
        config_.cdn_base = "http://127.0.0.1:9";  // the application's listing; not the system's
    }
    DeployConfig config_;
};

TEST_F(GitServed, RefreshFetchesAndListsBranchesAndCommitsDoNotFetch) {
    const std::string hash = commit("Glasur", "2026-02-01T10:00:00+01:00");
    push_all();
    const VersionManager manager(config_, dir() / "data");
    Recorder refresh;
    const auto branches = manager.refresh_branches(VersionTarget::System, refresh.callback());
    ASSERT_TRUE(branches.has_value()) << branches.error();
    EXPECT_EQ(*branches, (std::vector<Branch>{Branch{"main"}}));
    // The lines are the announcement, the clone and the branch listing. A first refresh has no
    // mirror yet and therefore clones.
    ASSERT_EQ(refresh.lines.size(), 3u);
    EXPECT_EQ(refresh.lines[0], "Spiegel-Klon wird angelegt …");

    // This commit reaches the origin after the mirror was made. Listing commits reads the mirror
    // as it is, so only the first one appears until the next refresh.
    commit("Neuer", "2026-02-02T10:00:00+01:00");
    push_all();
    Recorder listing;
    const auto commits = manager.commits(VersionTarget::System, "main", listing.callback());
    ASSERT_TRUE(commits.has_value()) << commits.error();
    ASSERT_EQ(commits->size(), 1u);
    EXPECT_EQ((*commits)[0].hash, hash);
    ASSERT_EQ(listing.lines.size(), 1u);
    EXPECT_TRUE(listing.lines[0].starts_with("$ git --git-dir " + config_.mirror_path.string() +
                                             " log "));

    // A name with a leading dash would be read by git as an option, so it is refused before git
    // runs.
    const auto refused = manager.commits(VersionTarget::System, "-all", {});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "Ungültiger Branch-Name: -all");
}

// The mirror can't be cloned from a path that doesn't exist. The error names the program that
// failed, and the branches aren't read from a mirror that was never made.
TEST_F(GitServed, AFailingFetchEndsTheRefreshBeforeTheBranches) {
    config_.repository_url = (dir() / "missing.git").string();
    const VersionManager manager(config_, dir() / "data");
    Recorder refresh;
    const auto branches = manager.refresh_branches(VersionTarget::System, refresh.callback());
    ASSERT_FALSE(branches.has_value());
    const auto* failure = std::get_if<DeployError::Failed>(&branches.error().variant());
    ASSERT_NE(failure, nullptr) << branches.error();
    EXPECT_EQ(failure->program, "git");
    // The announcement and the clone; no branch listing follows.
    ASSERT_EQ(refresh.lines.size(), 2u);
    EXPECT_TRUE(refresh.lines[1].starts_with("$ git clone --mirror -- ")) << refresh.lines[1];
}

}  // namespace
