/*
 * Exercises how AppSettings are loaded from and saved to a settings.json inside a data directory,
 * using real files in temporary directories. The directory handed to load_or_default becomes
 * data_root of the result, and save writes back into data_root, so a load, change, save and reload
 * is a closed round trip. Loading has no error channel: unusable text or an unusable file yields
 * the defaults as a whole. Saving returns an expected whose error is either the Json or the Io
 * variant, and the failure tests check that the files already on disk are untouched. Clamping of
 * the speed is tested apart, since it applies to neither loading nor saving.
 */
#include "omek_core/settings.hpp"

#include "omek_base/tests/file_faults.hpp"
#include "omek_base/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

namespace fs = std::filesystem;
using omek_core::AppSettings;
using omek_core::DisplaySettings;
using omek_core::SettingsError;
using omek_test::file_contents;
using omek_test::TempDir;

namespace {

// Compared byte for byte with a saved file, so key order, two-space indentation, the ".0" on a
// whole speed and the absence of a final newline are all part of the expected format.
constexpr const char* kDefaultText =
    "{\n"
    "  \"sim_speed\": 10.0,\n"
    "  \"data_root\": \"data\",\n"
    "  \"display\": {\n"
    "    \"width_px\": 1024,\n"
    "    \"height_px\": 800\n"
    "  }\n"
    "}";

// The expected result of every load that falls back: default speed and display, but data_root is
// the directory that was asked for, not the default "data".
AppSettings defaults_in(const fs::path& directory) {
    AppSettings settings;
    settings.data_root = directory;
    return settings;
}

// Loads settings.json holding `text` from a fresh directory.
AppSettings load_text(const TempDir& dir, const std::string& text) {
    omek_test::write_file(dir / "settings.json", text);
    return AppSettings::load_or_default(dir.path());
}

TEST(AppSettings, DefaultsAreTenTimesSpeedDataAndTheDesignCanvas) {
    const AppSettings settings;
    EXPECT_EQ(settings.sim_speed, 10.0);
    EXPECT_EQ(settings.data_root, fs::path("data"));
    // The parentheses are needed because the preprocessor would otherwise split the macro
    // arguments at the comma inside the braces.
    EXPECT_EQ(settings.display, (DisplaySettings{1024, 800}));
}

TEST(AppSettings, LoadsDefaultsWithTheGivenDirectoryWhenThereIsNoFile) {
    TempDir dir;
    EXPECT_EQ(AppSettings::load_or_default(dir.path()), defaults_in(dir.path()));
    // Here even the directory is absent, which is no error for loading and gives the same
    // fallback.
    EXPECT_EQ(AppSettings::load_or_default(dir / "missing"), defaults_in(dir / "missing"));
}

TEST(AppSettings, ReadsKeysInAnyOrderAndMissingOnesTakeTheirDefaults) {
    // Rules shown by these rows: an absent key falls back on its own, so a lone speed of 25 keeps
    // 1024 by 800. Unknown keys are ignored even when repeated or when their number would overflow
    // a double. Width and height span the full unsigned 32-bit range, with both 0 and 4294967295
    // accepted, and 1.5e1 reads as 15.
    const struct {
        const char* name;
        const char* text;
        double sim_speed;
        DisplaySettings display;
    } cases[] = {
        {"only the speed, as an integer", R"({"sim_speed": 25})", 25.0, {1024, 800}},
        {"only the display",
         R"({"display": {"height_px": 600, "width_px": 1280}})",
         10.0,
         {1280, 600}},
        {"empty object", "{}", 10.0, {1024, 800}},
        {"reordered and unknown keys at both levels",
         R"({"display": {"x": 1, "width_px": 0, "x": 2, "height_px": 4294967295},
            "theme": "dark", "theme": null, "sim_speed": 1.5e1})",
         15.0,
         {0, 4294967295u}},
        {"white space around", " \r\n\t{\"sim_speed\": 2.5}\n\n", 2.5, {1024, 800}},
        {"a number beyond the float range under an unknown key",
         R"({"zoom": 1e400, "sim_speed": 4})", 4.0, {1024, 800}},
    };
    for (const auto& c : cases) {
        // A fresh directory per row keeps one row's file from being read by the next.
        TempDir dir;
        const AppSettings settings = load_text(dir, c.text);
        EXPECT_EQ(settings.sim_speed, c.sim_speed) << c.name;
        EXPECT_EQ(settings.display, c.display) << c.name;
        EXPECT_EQ(settings.data_root, dir.path()) << c.name;
    }
}

// A stored data_root is overridden by the directory given to the load, but it is still
// type-checked: a null or a number there makes the whole text fail, as the next test shows.
TEST(AppSettings, TheStoredDataRootNeverTakesEffect) {
    TempDir dir;
    const AppSettings settings =
        load_text(dir, R"({"sim_speed": 3.0, "data_root": "/somewhere/else"})");
    EXPECT_EQ(settings.data_root, dir.path());
    EXPECT_EQ(settings.sim_speed, 3.0);
}

// Most rows carry a valid speed of 25 beside the faulty part, so a loader that kept the good keys
// would return 25 instead of 10 and fail here. Unlike a missing key, a faulty one discards
// everything.
TEST(AppSettings, AnyFailureOfTheTextGivesTheDefaultsForAllThreeSettings) {
    // Known keys are strict where unknown ones are not: a repeat fails, a display needs both
    // sides, and sizes must be written as integers, so 1024.0 is refused. 4294967296 is one above
    // the largest 32-bit value, and 1e400 lies beyond the largest double, about 1.8e308.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"display without height", R"({"sim_speed": 25, "display": {"width_px": 1280}})"},
        {"display without width", R"({"sim_speed": 25, "display": {"height_px": 600}})"},
        {"negative width", R"({"sim_speed": 25, "display": {"width_px": -1, "height_px": 800}})"},
        {"fractional width",
         R"({"sim_speed": 25, "display": {"width_px": 1024.5, "height_px": 800}})"},
        {"width written as float",
         R"({"sim_speed": 25, "display": {"width_px": 1024.0, "height_px": 800}})"},
        {"width above 32 bits",
         R"({"sim_speed": 25, "display": {"width_px": 4294967296, "height_px": 800}})"},
        {"speed as text", R"({"sim_speed": "25", "display": {"width_px": 1, "height_px": 1}})"},
        {"speed null", R"({"sim_speed": null})"},
        {"speed beyond the float range", R"({"sim_speed": 1e400})"},
        {"data root null", R"({"sim_speed": 25, "data_root": null})"},
        {"data root a number", R"({"sim_speed": 25, "data_root": 5})"},
        {"display null", R"({"sim_speed": 25, "display": null})"},
        {"display a list", R"({"sim_speed": 25, "display": [1024, 800]})"},
        {"speed twice", R"({"sim_speed": 25, "sim_speed": 30})"},
        {"width twice",
         R"({"sim_speed": 25, "display": {"width_px": 1, "width_px": 2, "height_px": 3}})"},
        {"not an object", "[25]"},
        {"broken JSON", R"({"sim_speed": 25,)"},
        {"second document", R"({"sim_speed": 25} {})"},
        {"byte order mark", "\xEF\xBB\xBF{\"sim_speed\": 25}"},
        {"not UTF-8", "{\"sim_speed\": 25, \"data_root\": \"K\xFChl\"}"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        TempDir dir;
        EXPECT_EQ(load_text(dir, c.text), defaults_in(dir.path())) << c.name;
    }
}

TEST(AppSettings, ADirectoryNamedLikeTheFileGivesTheDefaults) {
    TempDir dir;
    fs::create_directory(dir / "settings.json");
    EXPECT_EQ(AppSettings::load_or_default(dir.path()), defaults_in(dir.path()));
}

TEST(AppSettings, OddEntriesAtTheFileGiveTheDefaultsAtOnceAndALinkIsRead) {
    const struct {
        const char* name;
        // Creates the odd entry at the settings path; only the link to a regular file uses the
        // second argument, a valid file in another directory.
        void (*plant)(const fs::path& entry, const fs::path& regular);
        bool read;  // the linked file's settings, else the defaults
    } cases[] = {
        {"FIFO",
         [](const fs::path& entry, const fs::path&) {
             // An ASSERT macro may only stand in a function returning void, and on failure it
             // leaves just this lambda, not the test.
             ASSERT_EQ(::mkfifo(entry.c_str(), 0666), 0);
         },
         false},
        {"symbolic link to /dev/zero",
         [](const fs::path& entry, const fs::path&) { fs::create_symlink("/dev/zero", entry); },
         false},
        {"directory", [](const fs::path& entry, const fs::path&) { fs::create_directory(entry); },
         false},
        {"symbolic link to a regular file",
         [](const fs::path& entry, const fs::path& regular) { fs::create_symlink(regular, entry); },
         true},
        {"empty file",
         [](const fs::path& entry, const fs::path&) { omek_test::write_file(entry, ""); }, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        TempDir elsewhere;
        omek_test::write_file(elsewhere / "settings.json", R"({"sim_speed": 25})");
        const fs::path entry = dir / "settings.json";
        c.plant(entry, elsewhere / "settings.json");
        // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never
        // reaches an end, so a loader that simply opened and read the entry would hang. The
        // watchdog wraps the load for that reason.
        const AppSettings loaded = omek_test::within_watchdog(
            {entry}, [&] { return AppSettings::load_or_default(dir.path()); });
        AppSettings expected = defaults_in(dir.path());
        // Only the speed comes from the linked file. data_root stays the directory holding the
        // link, not the one holding its target.
        if (c.read) expected.sim_speed = 25.0;
        EXPECT_EQ(loaded, expected) << c.name;
    }
}

TEST(AppSettings, ASpeedThatIsNotFiniteIsRefusedAndThePreviousFileStays) {
    for (const double speed :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        TempDir dir;
        AppSettings settings = AppSettings::load_or_default(dir.path());
        // A display other than the default makes the final reload meaningful: falling back to the
        // defaults would not equal these settings.
        settings.display = {1280, 720};
        ASSERT_TRUE(settings.save().has_value());
        const std::string before = file_contents(dir / "settings.json");
        // The bad speed goes into a copy, so the original remains available for comparison with
        // what the file still holds.
        AppSettings changed = settings;
        changed.sim_speed = speed;
        const auto saved = changed.save();
        ASSERT_FALSE(saved.has_value()) << speed;
        EXPECT_TRUE(std::holds_alternative<SettingsError::Json>(saved.error().variant()));
        EXPECT_EQ(saved.error().message(), "JSON-Fehler: sim_speed is not a finite number");
        EXPECT_EQ(file_contents(dir / "settings.json"), before) << speed;
        EXPECT_FALSE(fs::exists(dir / "settings.json.tmp")) << speed;
        EXPECT_EQ(AppSettings::load_or_default(dir.path()), settings) << speed;
    }
}

TEST(AppSettings, SavingTheDefaultsWritesExactlyTheEightLines) {
    TempDir dir;
    AppSettings settings;
    settings.data_root = "data";
    // The relative root "data" resolves against the working directory, which is shared by the
    // whole process. Results are collected first and the old directory restored before the checks,
    // because a failing ASSERT returns early and would leave later tests in the wrong place.
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    const auto saved = settings.save();
    const std::string text = file_contents(dir / "data" / "settings.json");
    const AppSettings loaded = AppSettings::load_or_default("data");
    fs::current_path(previous);

    ASSERT_TRUE(saved.has_value()) << saved.error().message();
    EXPECT_EQ(text, kDefaultText);
    EXPECT_EQ(loaded, settings);
    EXPECT_FALSE(fs::exists(dir / "data" / "settings.json.tmp"));
}

TEST(AppSettings, SavesTheSpeedInTheStoredNumberFormAndDropsUnknownKeys) {
    TempDir dir;
    AppSettings settings = load_text(dir, R"({"theme": "dark", "sim_speed": 12.5})");
    ASSERT_EQ(settings.sim_speed, 12.5);
    settings.display = {1280, 720};
    ASSERT_TRUE(settings.save().has_value());
    // The path is inserted without JSON escaping, so the comparison relies on a temporary path
    // that needs none.
    const std::string expected =
        "{\n"
        "  \"sim_speed\": 12.5,\n"
        "  \"data_root\": \"" +
        dir.path().string() +
        "\",\n"
        "  \"display\": {\n"
        "    \"width_px\": 1280,\n"
        "    \"height_px\": 720\n"
        "  }\n"
        "}";
    EXPECT_EQ(file_contents(dir / "settings.json"), expected);
    EXPECT_EQ(AppSettings::load_or_default(dir.path()), settings);

    // A whole speed is written with a fraction, 25 becoming 25.0.
    settings.sim_speed = 25;
    ASSERT_TRUE(settings.save().has_value());
    EXPECT_NE(file_contents(dir / "settings.json").find("\"sim_speed\": 25.0,"), std::string::npos);
}

TEST(AppSettings, SavingCreatesTheDataRootWithItsParents) {
    TempDir dir;
    AppSettings settings;
    settings.data_root = dir / "a" / "b";
    ASSERT_TRUE(settings.save().has_value());
    EXPECT_EQ(AppSettings::load_or_default(dir / "a" / "b"), settings);
}

TEST(AppSettings, ADataRootThatIsAFileFailsWithIo) {
    TempDir dir;
    omek_test::write_file(dir / "data", "a file");
    AppSettings settings;
    settings.data_root = dir / "data";
    const auto saved = settings.save();
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(std::holds_alternative<SettingsError::Io>(saved.error().variant()));
    // A match of rfind at position 0 means "starts with"; the rest of the message is left open.
    EXPECT_EQ(saved.error().message().rfind("IO-Fehler: ", 0), 0u) << saved.error().message();
    EXPECT_EQ(file_contents(dir / "data"), "a file");
}

TEST(AppSettings, AFailedWriteLeavesThePreviousFile) {
    TempDir dir;
    AppSettings settings = AppSettings::load_or_default(dir.path());
    ASSERT_TRUE(settings.save().has_value());
    const std::string before = file_contents(dir / "settings.json");
    settings.sim_speed = 50.0;
    std::expected<void, SettingsError> saved;
    {
        // The limit of 16 bytes is reached within the sim_speed line, so the write breaks off
        // partway. The inner block confines the limit to the save, and the result is declared
        // outside to outlive it.
        const omek_test::FileSizeLimit limit(16);
        saved = settings.save();
    }
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().message(), "IO-Fehler: File too large");
    EXPECT_EQ(file_contents(dir / "settings.json"), before);
}

TEST(AppSettings, ADataRootThatIsNotUtf8FailsWithJsonAndWritesNothing) {
    TempDir dir;
    AppSettings settings;
    // The hex escape ends at "h", which is no hex digit, leaving a lone byte FC that is invalid in
    // UTF-8. The name is fine for the file system but cannot be stored as a JSON string.
    settings.data_root = dir / "K\xFChl";
    const auto saved = settings.save();
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(std::holds_alternative<SettingsError::Json>(saved.error().variant()));
    EXPECT_EQ(saved.error().message(), "JSON-Fehler: string is not valid UTF-8");
    EXPECT_FALSE(fs::exists(dir / "K\xFChl" / "settings.json"));
    EXPECT_FALSE(fs::exists(dir / "K\xFChl" / "settings.json.tmp"));
}

// Values are clamped to 1 through 100: 0.4 gives 1, 250 gives 100. NaN needs its own care, since
// it compares false with both bounds and would slip through an ordinary clamp; it must give 1.
TEST(AppSettings, TheSpeedInUseLiesWithinTheSlidersRange) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double stored;
        double in_use;
    } cases[] = {
        {"the default", 10.0, 10.0},
        {"the lower end", 1.0, 1.0},
        {"between whole numbers", 37.5, 37.5},
        {"the upper end", 100.0, 100.0},
        {"below one", 0.4, 1.0},
        {"zero", 0.0, 1.0},
        {"negative", -5.0, 1.0},
        {"above the range", 250.0, 100.0},
        {"far above", 1e21, 100.0},
        {"the largest finite number", std::numeric_limits<double>::max(), 100.0},
        {"infinity", kInf, 100.0},
        {"minus infinity", -kInf, 1.0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppSettings::sim_speed_in_use(c.stored), c.in_use) << c.name;
    }
}

// The file keeps a hand-edited speed as it stands; only its use is clamped.
TEST(AppSettings, ASpeedBeyondTheRangeIsLoadedAndSavedUnchanged) {
    TempDir dir;
    omek_test::write_file(dir / "settings.json", "{\"sim_speed\": 1e308}");
    const AppSettings loaded = AppSettings::load_or_default(dir.path());
    // 1e308 is huge but finite, so save accepts it, and the exact comparisons require the number
    // to survive the round trip without loss.
    EXPECT_EQ(loaded.sim_speed, 1e308);
    ASSERT_TRUE(loaded.save().has_value());
    EXPECT_EQ(AppSettings::load_or_default(dir.path()).sim_speed, 1e308);
}

// The debug form wraps the bare text in the variant's name, while message puts the user-facing
// prefix before it.
TEST(SettingsError, DebugFormNamesTheVariant) {
    const SettingsError error = SettingsError::Io{omek_base::IoError("disk gone")};
    EXPECT_EQ(error.debug_string(), "Io(disk gone)");
    EXPECT_EQ(error.message(), "IO-Fehler: disk gone");
}

}  // namespace
