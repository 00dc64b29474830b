/*
 * Runs a program store and a protocol store against real directories under a temporary root and
 * compares the results with what lies on disk. The tests put files in place either through a
 * store's own save or by hand, then list, load, save, delete or sweep and check the returned
 * values, the exact error texts and the files left behind. Both stores keep one file per record,
 * named by its id, and write through a temporary name beside it. Where the expected order depends
 * on the file system, a test reads the directory itself first and derives the expectation from
 * that. Entries that could block a reader, such as a FIFO, are handled under a watchdog.
 */
#include "omek_core/storage.hpp"

#include "omek_base/tests/file_faults.hpp"
#include "omek_base/tests/temp_dir.hpp"
#include "omek_core/program_file.hpp"
#include "omek_core/protocol_file.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using omek_base::UtcTime;
using omek_base::Uuid;
using omek_core::Program;
using omek_core::ProgramStore;
using omek_core::ProtocolEvent;
using omek_core::ProtocolLog;
using omek_core::ProtocolRun;
using omek_core::ProtocolStore;
using omek_core::StorageError;
using omek_test::file_contents;
using omek_test::TempDir;
namespace storage = omek_core::storage;

namespace {

// 10:00 UTC on 5 March 2024, the fixed reference time. Tests that need an order between runs add
// or subtract an hour from it, so no result depends on the clock.
const UtcTime kTen = UtcTime{std::chrono::sys_days{2024y / 3 / 5} + 10h};

// Keeps the order of the input, so comparing the result checks the sorting as well as the set of
// names.
std::vector<std::string> names_of(const std::vector<Program>& programs) {
    std::vector<std::string> names;
    for (const Program& program : programs) names.push_back(program.name);
    return names;
}

// Writes `program` by hand into `dir` as the file `file_name`, as someone copying files
// would.
void put_program(const fs::path& dir, const std::string& file_name, const Program& program) {
    // Does nothing if the directory exists. It is needed because neither the fixture nor the
    // construction of a store makes it.
    fs::create_directories(dir);
    // Bypasses the store, so neither its validation nor its naming by id applies. If the program
    // cannot be serialised, value() throws and the test ends here instead of going on with a
    // missing file.
    omek_test::write_file(dir / file_name, omek_core::program_file::write(program).value());
}

// Gives the path at which a store keeps the record `id`. It serves both stores, since they differ
// only in the directory.
fs::path file_of(const fs::path& dir, const Uuid& id) {
    return dir / (id.to_string() + ".json");
}

// Builds a run with a fresh id, so that each call ends up in a file of its own. The start time
// stands in two places, the field and the Started event, and both are replaced to keep the run
// consistent.
ProtocolRun run_started_at(UtcTime started_at) {
    ProtocolRun run = ProtocolLog::start(Uuid::new_v4(), "Glasur").run;
    run.started_at = started_at;
    run.events = {ProtocolEvent::Started{started_at}};
    return run;
}

// GoogleTest builds a new fixture for each test, so every test begins with its own root, in which
// neither store directory exists yet.
class StoreTest : public testing::Test {
protected:
    // Must stay the first member: members are initialised in declaration order, and the paths and
    // stores below are derived from it.
    TempDir root;
    const fs::path programs = storage::programs_dir(root.path());
    const fs::path protocols = storage::protocols_dir(root.path());
    const ProgramStore program_store{programs};
    const ProtocolStore protocol_store{protocols};
};

TEST(Storage, DirectoriesLieUnderTheDataRoot) {
    EXPECT_EQ(storage::programs_dir("data"), fs::path("data") / "programs");
    EXPECT_EQ(storage::protocols_dir("/var/omek"), fs::path("/var/omek/protocols"));
}

// Pins both renderings of each error kind: message() is the German text, while debug_string()
// names the kind and wraps the inner error's own text.
TEST(StorageError, TextsNameTheInnerError) {
    const Uuid id = *Uuid::parse("6fa459ea-ee8a-4ca4-894e-db77e160355e");
    const struct {
        StorageError error;
        const char* message;
        const char* debug;
    } cases[] = {
        {StorageError::Io{omek_base::IoError(std::error_code(ENOENT, std::system_category()))},
         "IO-Fehler: No such file or directory", "Io(No such file or directory)"},
        {StorageError::Json{omek_base::json::Error("trailing characters", {3, 2})},
         "JSON-Fehler: trailing characters at line 3 column 2",
         "Json(trailing characters at line 3 column 2)"},
        {StorageError::Validation{omek_core::ValidationError::EmptyName{}},
         "Validierung fehlgeschlagen: Programmname darf nicht leer sein", "Validation(EmptyName)"},
        {StorageError::NotFound{id},
         "Programm nicht gefunden: 6fa459ea-ee8a-4ca4-894e-db77e160355e",
         "NotFound(6fa459ea-ee8a-4ca4-894e-db77e160355e)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.message(), c.message);
        EXPECT_EQ(c.error.debug_string(), c.debug);
    }
}

// A missing directory counts as an empty store and not as an error, and listing makes it as a side
// effect.
TEST_F(StoreTest, ListingAMissingDirectoryCreatesItAndGivesNothing) {
    auto listed = program_store.list();
    ASSERT_TRUE(listed.has_value()) << listed.error().message();
    EXPECT_TRUE(listed->empty());
    EXPECT_TRUE(fs::is_directory(programs));
    auto runs = protocol_store.list();
    ASSERT_TRUE(runs.has_value());
    EXPECT_TRUE(runs->runs.empty());
    EXPECT_FALSE(runs->first_unreadable);
    EXPECT_TRUE(fs::is_directory(protocols));
}

TEST_F(StoreTest, ListingFailsWithIoWhenTheDirectoryCannotBeMade) {
    // A regular file occupies the path where each store wants its directory, so the directory can
    // be neither made nor opened.
    omek_test::write_file(root / "programs", "a file");
    omek_test::write_file(root / "protocols", "a file");
    auto listed = program_store.list();
    ASSERT_FALSE(listed.has_value());
    EXPECT_TRUE(std::holds_alternative<StorageError::Io>(listed.error().variant()));
    auto runs = protocol_store.list();
    ASSERT_FALSE(runs.has_value());
    // rfind with start position 0 can match only at the beginning, so 0 means that the text starts
    // with the prefix. The system's wording after it is left open.
    EXPECT_EQ(runs.error().message().rfind("IO-Fehler: ", 0), 0u);
}

TEST_F(StoreTest, SortsProgramsByLowerCaseNameKeepingTheDirectoryOrderOfEqualNames) {
    for (const char* name : {"zeta", "Alpha", "alpha"}) {
        ASSERT_TRUE(program_store.save(Program::create(name)).has_value());
    }
    // The two spellings of alpha keep the order in which the directory yields their files.
    std::vector<std::string> alphas;
    // The iteration order of a directory is unspecified, so the expected order is read from the
    // directory instead of being assumed. This relies on an unchanged directory yielding its
    // entries in the same order again when the store lists it.
    for (const auto& entry : fs::directory_iterator(programs)) {
        const std::string name = omek_core::program_file::read(file_contents(entry.path()))->name;
        if (name != "zeta") alphas.push_back(name);
    }
    // Stops the test before alphas[0] and alphas[1] are read if one of the files was not found.
    ASSERT_EQ(alphas.size(), 2u);
    auto listed = program_store.list();
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(names_of(*listed), (std::vector<std::string>{alphas[0], alphas[1], "zeta"}));
}

TEST_F(StoreTest, ManyProgramsWithEqualLowerCaseNamesKeepTheDirectoryOrder) {
    // Enough programs that an unstable sort would not keep equal names in place by chance.
    for (int i = 0; i < 40; ++i) {
        // Even numbers give "Glasur" and odd ones "Roh", so there are two groups of 20 programs
        // with equal names.
        Program program = Program::create(i % 2 == 0 ? "Glasur" : "Roh");
        // The running number in the note of the first step is what tells programs of the same name
        // apart, as their names and sort keys are identical.
        program.steps[0].as_marker()->note = std::to_string(i);
        ASSERT_TRUE(program_store.save(program).has_value());
    }
    std::vector<std::string> expected;
    // Builds the stable result by hand: one pass over the directory for each name, in sorted order
    // of the names, collecting the notes as the files turn up.
    for (const char* name : {"Glasur", "Roh"}) {
        for (const auto& entry : fs::directory_iterator(programs)) {
            const Program program = *omek_core::program_file::read(file_contents(entry.path()));
            if (program.name == name) expected.push_back(*program.steps[0].as_marker()->note);
        }
    }
    auto listed = program_store.list();
    ASSERT_TRUE(listed.has_value());
    std::vector<std::string> notes;
    for (const Program& program : *listed) notes.push_back(*program.steps[0].as_marker()->note);
    EXPECT_EQ(notes, expected);
}

TEST_F(StoreTest, ComparesFullUnicodeLowerCaseFormsAsUtf8Bytes) {
    for (const char* name :
         {"Ärger", "zeta", "Glasur 2", "Glasur", "1. Brand", "ÉCRU", "ecru", "_x", "Ωmega", "Zz"}) {
        // The names are saved in an order that differs from the expected one, so a listing that
        // did not sort at all would be unlikely to match by chance.
        ASSERT_TRUE(program_store.save(Program::create(name)).has_value());
    }
    auto listed = program_store.list();
    // Two more cases are decided by the comparison below: "Glasur" precedes "Glasur 2" because it
    // is a prefix of it, and "zeta" precedes "Zz" because e (65) is less than z (7A) in the second
    // place.
    ASSERT_TRUE(listed.has_value());
    // Lower-cased, "Glasur" (67) sorts after "_x" (5F), which byte order of the stored
    // name (47) would not; ä (C3 A4) and é (C3 A9) sort after z, ω (CF 89) after them.
    EXPECT_EQ(names_of(*listed),
              (std::vector<std::string>{"1. Brand", "_x", "ecru", "Glasur", "Glasur 2", "zeta",
                                        "Zz", "Ärger", "ÉCRU", "Ωmega"}));
}

// The listing goes by the extension alone, case-sensitively, and does not require the rest of the
// name to be an id. A matching file that cannot be read or parsed is dropped without failing the
// listing.
TEST_F(StoreTest, ListingSkipsFilesThatAreNotReadableProgramsAndReadsAnyJsonName) {
    const Program good = Program::create("Gut");
    ASSERT_TRUE(program_store.save(good).has_value());
    const Program hidden = Program::create("Versteckt");
    put_program(programs, ".hidden.json", hidden);
    const Program odd = Program::create("Kein Id-Name");
    put_program(programs, "not-an-id.json", odd);
    const Program dots = Program::create("Zwei Punkte");
    // The extension of "..json" is ".json" and its stem is a single dot, so it is read, whereas a
    // file named just ".json" below counts as having no extension.
    put_program(programs, "..json", dots);
    const Program other_extensions = Program::create("Nie gelesen");
    for (const char* name :
         {"a.JSON", "b.json.bak", "c.txt", ".json", "d", "e.json.tmp", "f.json.", "json"}) {
        // Each of these files holds a perfectly readable program. If one of the names were
        // accepted, "Nie gelesen" would show up in the listing.
        put_program(programs, name, other_extensions);
    }
    omek_test::write_file(programs / "broken.json", "{\"id\": ");
    // The byte FC is ü in Latin-1 but cannot occur in UTF-8. The hex escape ends before the h,
    // which is not a hex digit.
    omek_test::write_file(programs / "latin1.json", "{\"name\": \"K\xFChl\"}");
    fs::create_directory(programs / "folder.json");
    // Complete and readable, but without steps. It is expected in the result as "Leer".
    omek_test::write_file(programs / "empty-steps.json",
                          "{\"id\": \"" + Uuid::new_v4().to_string() +
                              "\", \"name\": \"Leer\", \"created_at\": \"2024-03-05T10:00:00Z\", "
                              "\"updated_at\": \"2024-03-05T10:00:00Z\", \"steps\": []}");

    auto listed = program_store.list();
    ASSERT_TRUE(listed.has_value()) << listed.error().message();
    // Five names remain: the saved program, the three put there by hand under unusual names, and
    // the one without steps.
    EXPECT_EQ(names_of(*listed),
              (std::vector<std::string>{"Gut", "Kein Id-Name", "Leer", "Versteckt",
                                        "Zwei Punkte"}));
}

TEST_F(StoreTest, ACopiedProgramFileIsListedTwiceAndLoadReadsTheFileNamedByTheId) {
    const Program program = Program::create("Original");
    ASSERT_TRUE(program_store.save(program).has_value());
    // The copy keeps the id and changes only the name, so two files claim the same id while just
    // one of them is named after it.
    Program copy = program;
    copy.name = "Kopie";
    put_program(programs, "copy.json", copy);

    auto listed = program_store.list();
    ASSERT_TRUE(listed.has_value());
    // Records are not merged by id: each file gives one entry. "Kopie" sorts before "Original",
    // but both entries carry the same id, so the checks hold for either order.
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].id, program.id);
    EXPECT_EQ((*listed)[1].id, program.id);
    // Loading builds the file name from the id and does not search the contents, so copy.json is
    // out of its reach.
    EXPECT_EQ(program_store.load(program.id).value().name, "Original");
}

TEST_F(StoreTest, SavesAProgramAsTheFileNamedByItsCanonicalIdAndLoadsItBack) {
    Program program = Program::create("Glasur");
    // Parsing accepts braces and upper case. The file name below is in lower case without braces,
    // so the spelling an id was entered in does not affect where its record is found.
    program.id = *Uuid::parse("{6FA459EA-EE8A-4CA4-894E-DB77E160355E}");
    ASSERT_TRUE(program_store.save(program).has_value());
    const fs::path file = programs / "6fa459ea-ee8a-4ca4-894e-db77e160355e.json";
    // The file holds exactly what the serialiser gives, byte for byte, with nothing added by the
    // store.
    EXPECT_EQ(file_contents(file), omek_core::program_file::write(program).value());
    // The temporary has been renamed to the final name, so a successful save leaves nothing under
    // the old one.
    EXPECT_FALSE(fs::exists(programs / "6fa459ea-ee8a-4ca4-894e-db77e160355e.json.tmp"));
    EXPECT_EQ(program_store.load(program.id).value(), program);
}

TEST_F(StoreTest, SavingAgainReplacesTheFileAndARemovedFileIsMadeAnew) {
    Program program = Program::create("Glasur");
    ASSERT_TRUE(program_store.save(program).has_value());
    program.name = "Glasur neu";
    ASSERT_TRUE(program_store.save(program).has_value());
    EXPECT_EQ(program_store.load(program.id).value().name, "Glasur neu");
    // Saving does not depend on an earlier file: after this removal the next save creates the
    // record again.
    fs::remove(file_of(programs, program.id));
    ASSERT_TRUE(program_store.save(program).has_value());
    EXPECT_EQ(program_store.load(program.id).value(), program);
    EXPECT_EQ(program_store.list().value().size(), 1u);
}

TEST_F(StoreTest, AProgramThatFailsValidationIsNotWritten) {
    // A name made up only of spaces is treated as empty.
    Program program = Program::create("   ");
    auto saved = program_store.save(program);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().message(),
              "Validierung fehlgeschlagen: Programmname darf nicht leer sein");
    EXPECT_FALSE(fs::exists(file_of(programs, program.id)));
    // Validation comes before any work on the file system: a rejected program does not even cause
    // the store's directory to be made.
    EXPECT_FALSE(fs::exists(programs));
}

// Saving checks a program but loading does not, so a record written by other means can still be
// opened as it stands.
TEST_F(StoreTest, LoadingDoesNotValidate) {
    Program program = Program::create("Leer");
    program.steps.clear();
    // Goes round save() and the validation in it, which would otherwise come between the test and
    // the file.
    put_program(programs, program.id.to_string() + ".json", program);
    EXPECT_EQ(program_store.load(program.id).value(), program);
}

// The store directories do not exist at this point, so a missing directory gives NotFound here as
// well, not Io. The text is the same for both stores, including the word "Programm".
TEST_F(StoreTest, LoadingAnIdWithoutAFileIsNotFoundInBothStores) {
    const Uuid id = Uuid::new_v4();
    auto program = program_store.load(id);
    ASSERT_FALSE(program.has_value());
    EXPECT_EQ(program.error().message(), "Programm nicht gefunden: " + id.to_string());
    auto run = protocol_store.load(id);
    ASSERT_FALSE(run.has_value());
    EXPECT_EQ(run.error().message(), "Programm nicht gefunden: " + id.to_string());
    EXPECT_TRUE(std::holds_alternative<StorageError::NotFound>(run.error().variant()));
}

// Reading and parsing fail as different kinds: whatever prevents getting valid UTF-8 text out of
// the file is Io, and whatever is wrong with that text is Json.
TEST_F(StoreTest, LoadingReportsUnreadableFilesAsIoAndBrokenOnesAsJson) {
    const Uuid broken = Uuid::new_v4();
    const Uuid latin1 = Uuid::new_v4();
    const Uuid folder = Uuid::new_v4();
    fs::create_directories(programs);
    // The 1 is the eighth character of the text, after the brace, the four characters of the
    // quoted key, the colon and the space. That gives column 8 in the expected message.
    omek_test::write_file(file_of(programs, broken), "{\"id\": 1}");
    // The quotes would make this a JSON string, but the byte FC is not valid UTF-8. The encoding
    // is checked first, so the error is Io and not Json.
    omek_test::write_file(file_of(programs, latin1), "\"\xFC\"");
    fs::create_directory(file_of(programs, folder));

    EXPECT_EQ(program_store.load(broken).error().message(),
              "JSON-Fehler: invalid type: integer `1`, expected a UUID string at line 1 column 8");
    EXPECT_EQ(program_store.load(latin1).error().message(),
              "IO-Fehler: stream did not contain valid UTF-8");
    EXPECT_EQ(program_store.load(folder).error().message(), "IO-Fehler: Is a directory");
}

TEST_F(StoreTest, DeletingRemovesTheFileAndAMissingOneIsNotFoundEveryTime) {
    const Program program = Program::create("Weg");
    ASSERT_TRUE(program_store.save(program).has_value());
    ASSERT_TRUE(program_store.delete_program(program.id).has_value());
    EXPECT_FALSE(fs::exists(file_of(programs, program.id)));
    // The second attempt shows that a failed deletion leaves nothing behind that would change the
    // answer.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto deleted = program_store.delete_program(program.id);
        ASSERT_FALSE(deleted.has_value());
        EXPECT_EQ(deleted.error().message(), "Programm nicht gefunden: " + program.id.to_string());
    }
}

TEST_F(StoreTest, DeletingADirectoryNamedLikeAProgramFailsWithIo) {
    const Uuid id = Uuid::new_v4();
    // Makes the store directory and, in it, an empty directory with the name of a record file.
    fs::create_directories(file_of(programs, id));
    auto deleted = program_store.delete_program(id);
    ASSERT_FALSE(deleted.has_value());
    EXPECT_EQ(deleted.error().message(), "IO-Fehler: Is a directory");
    // The directory has to survive. A plain std::filesystem::remove would not do for the store
    // here, since it also deletes empty directories.
    EXPECT_TRUE(fs::is_directory(file_of(programs, id)));
}

TEST_F(StoreTest, AFailedProgramSaveLeavesThePreviousFile) {
    Program program = Program::create("Vorher");
    ASSERT_TRUE(program_store.save(program).has_value());
    // Taken before the failing save, so that the comparison afterwards covers the whole content
    // and not just the name.
    const std::string before = file_contents(file_of(programs, program.id));
    program.name = "Nachher";
    // A default-constructed expected<void, ...> means success, so the check below can only pass if
    // the save inside the block really returned an error.
    std::expected<void, StorageError> saved;
    {
        // The limit lives only as long as this inner block, so it covers the one save and not the
        // later steps. 16 is too little for the record, so the write breaks off with "File too
        // large".
        const omek_test::FileSizeLimit limit(16);
        saved = program_store.save(program);
    }
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().message(), "IO-Fehler: File too large");
    // The new text goes to the temporary first, so a write that breaks off never reaches the file
    // that holds the last good version.
    EXPECT_EQ(file_contents(file_of(programs, program.id)), before);
    EXPECT_EQ(program_store.list().value().size(), 1u);
}

// A leftover at the temporary name must be removed and not opened. Writing through a link would
// overwrite the file it points to, opening a FIFO with no reader would block, and a directory
// cannot be written as a file.
TEST_F(StoreTest, SavingReplacesWhateverStandsAtTheTemporaryNameAndWritesOnlyTheRecord) {
    TempDir elsewhere;
    const fs::path precious = elsewhere / "precious";
    omek_test::write_file(precious, "untouched");
    const struct {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. All they need is
        // passed in: the place to occupy and a file outside the store.
        void (*plant)(const fs::path& temporary, const fs::path& outside);
    } cases[] = {
        {"symbolic link to a file outside the store",
         [](const fs::path& temporary, const fs::path& outside) {
             fs::create_symlink(outside, temporary);
         }},
        {"FIFO", [](const fs::path& temporary,
                    const fs::path&) { ASSERT_EQ(::mkfifo(temporary.c_str(), 0666), 0); }},
        {"directory", [](const fs::path& temporary, const fs::path&) {
             fs::create_directory(temporary);
         }},
    };
    for (const auto& c : cases) {
        const Program program = Program::create(c.name);
        const fs::path file = file_of(programs, program.id);
        // The store has not saved anything in the first round, so its directory must be made
        // before something can be planted in it.
        fs::create_directories(programs);
        const fs::path temporary = file.string() + ".tmp";
        c.plant(temporary, precious);
        // Run under the watchdog so that a save that blocks on the FIFO does not hang the whole
        // test run.
        const auto saved =
            omek_test::within_watchdog({temporary}, [&] { return program_store.save(program); });
        ASSERT_TRUE(saved.has_value()) << c.name << ": " << saved.error().message();
        // symlink_status looks at the entry itself. With a call that follows links, a link renamed
        // into place would pass as a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << c.name;
        EXPECT_EQ(program_store.load(program.id).value(), program) << c.name;
        // Asks about the entry and not its target, so a link still standing here would be noticed
        // even if it pointed nowhere.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary))) << c.name;
        EXPECT_EQ(file_contents(precious), "untouched") << c.name;
    }
}

TEST_F(StoreTest, SavingFailsWithIoWhenTheTargetIsADirectoryOrTheStoreIsAFile) {
    const Program program = Program::create("Glasur");
    // The path of the record itself is a directory this time, unlike the previous test, where only
    // the temporary name was taken.
    fs::create_directories(file_of(programs, program.id));
    auto saved = program_store.save(program);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().message(), "IO-Fehler: Is a directory");

    omek_test::write_file(root / "protocols", "a file");
    auto run_saved = protocol_store.save(run_started_at(kTen));
    ASSERT_FALSE(run_saved.has_value());
    EXPECT_TRUE(std::holds_alternative<StorageError::Io>(run_saved.error().variant()));
}

TEST_F(StoreTest, SavesAndLoadsProtocolsAndListsTheNewestFirst) {
    const ProtocolRun ten = run_started_at(kTen);
    const ProtocolRun eleven = run_started_at(kTen + 1h);
    const ProtocolRun nine = run_started_at(kTen - 1h);
    // The saving order 10, 11, 9 o'clock is neither ascending nor descending, so the expected 11,
    // 10, 9 cannot come from the order of creation in either direction.
    for (const ProtocolRun* run : {&ten, &eleven, &nine}) {
        ASSERT_TRUE(protocol_store.save(*run).has_value());
    }
    EXPECT_EQ(file_contents(file_of(protocols, ten.id)),
              omek_core::protocol_file::write(ten).value());
    EXPECT_EQ(protocol_store.load(eleven.id).value(), eleven);
    auto listed = protocol_store.list();
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->runs, (std::vector<ProtocolRun>{eleven, ten, nine}));
    EXPECT_FALSE(listed->first_unreadable);
}

TEST_F(StoreTest, ProtocolsStartedAtTheSameTimeKeepTheDirectoryOrder) {
    // Enough runs that an unstable sort would not keep equal ones in place by chance (small
    // ranges are sorted by insertion, which happens to be stable).
    std::map<Uuid, UtcTime> started;
    for (int i = 0; i < 40; ++i) {
        // Alternates between 10 and 11 o'clock, giving two groups of 20 runs with equal start
        // times.
        const ProtocolRun run = run_started_at(i % 2 == 0 ? kTen : kTen + 1h);
        // Remembers the start time by id, so the expected order can be worked out from file names
        // without reading the files through the code under test.
        started[run.id] = run.started_at;
        ASSERT_TRUE(protocol_store.save(run).has_value());
    }
    std::vector<Uuid> expected;
    // The later time comes first because the listing is newest first. Within one time the ids
    // follow the directory.
    for (const UtcTime time : {kTen + 1h, kTen}) {
        for (const auto& entry : fs::directory_iterator(protocols)) {
            // The stem is the name without ".json", which for a saved run is exactly its id.
            const Uuid id = *Uuid::parse(entry.path().stem().string());
            if (started.at(id) == time) expected.push_back(id);
        }
    }
    const auto runs_listed = protocol_store.list();
    ASSERT_TRUE(runs_listed.has_value());
    std::vector<Uuid> listed;
    for (const ProtocolRun& run : runs_listed->runs) listed.push_back(run.id);
    EXPECT_EQ(listed, expected);
}

// What a desktop editor, a copy cut short or a stray entry leaves in the protocols
// directory: each is left out and left alone, the good protocols are listed newest first,
// and the listing names the unreadable file and why.
TEST_F(StoreTest, AnUnreadableProtocolHidesNoOther) {
    const ProtocolRun ten = run_started_at(kTen);
    const ProtocolRun eleven = run_started_at(kTen + 1h);
    const ProtocolRun nine = run_started_at(kTen - 1h);
    for (const ProtocolRun* run : {&ten, &nine, &eleven}) {
        ASSERT_TRUE(protocol_store.save(*run).has_value());
    }
    const std::string good_text = omek_core::protocol_file::write(ten).value();
    const struct {
        const char* name;
        void (*plant)(const fs::path& entry, const std::string& good_text);
        // The start of the expected error text; some rows give only the prefix because the rest
        // depends on where the text breaks off. Where a column is given, the end of input counts
        // as one past the last character: the seven characters of the broken JSON give column 8.
        std::string error;
    } cases[] = {
        {"truncated file",
         [](const fs::path& entry, const std::string& text) {
             omek_test::write_file(entry, text.substr(0, text.size() / 2));
         },
         "JSON-Fehler: "},
        {"byte-order mark",
         [](const fs::path& entry, const std::string& text) {
             // The three bytes of the mark are valid UTF-8, so the file passes the encoding check
             // and fails only in the parser, as a Json error.
             omek_test::write_file(entry, "\xEF\xBB\xBF" + text);
         },
         "JSON-Fehler: "},
        {"broken JSON",
         [](const fs::path& entry, const std::string&) { omek_test::write_file(entry, "{\"id\": "); },
         "JSON-Fehler: EOF while parsing a value at line 1 column 8"},
        {"not UTF-8",
         [](const fs::path& entry, const std::string&) { omek_test::write_file(entry, "\xFC"); },
         "IO-Fehler: stream did not contain valid UTF-8"},
        {"FIFO",
         [](const fs::path& entry, const std::string&) {
             ASSERT_EQ(::mkfifo(entry.c_str(), 0666), 0);
         },
         "IO-Fehler: not a regular file"},
        {"directory",
         [](const fs::path& entry, const std::string&) { fs::create_directory(entry); },
         "IO-Fehler: Is a directory"},
        {"dangling link",
         [](const fs::path& entry, const std::string&) {
             fs::create_symlink(entry.parent_path() / "gone", entry);
         },
         "IO-Fehler: No such file or directory"},
    };
    for (const auto& c : cases) {
        // The name is not an id, yet the file counts as a protocol because of its extension. The
        // same name is used in every round.
        const fs::path entry = protocols / "fremd.json";
        c.plant(entry, good_text);
        // Taken from the entry itself and not from a link's target, as the dangling link has none.
        const auto status_before = fs::symlink_status(entry).type();
        // Only a regular file is read here. Opening a FIFO for reading would block the test
        // itself.
        const std::string text_before =
            fs::is_regular_file(fs::symlink_status(entry)) ? file_contents(entry) : "";

        const auto listed =
            omek_test::within_watchdog({entry}, [&] { return protocol_store.list(); });
        ASSERT_TRUE(listed.has_value()) << c.name << ": " << listed.error().message();
        EXPECT_EQ(listed->runs, (std::vector<ProtocolRun>{eleven, ten, nine})) << c.name;
        ASSERT_TRUE(listed->first_unreadable) << c.name;
        EXPECT_EQ(listed->first_unreadable->name, fs::path("fremd.json")) << c.name;
        EXPECT_TRUE(listed->first_unreadable->error.message().starts_with(c.error))
            << c.name << ": " << listed->first_unreadable->error.message();

        EXPECT_EQ(fs::symlink_status(entry).type(), status_before) << c.name;
        if (fs::is_regular_file(fs::symlink_status(entry))) {
            EXPECT_EQ(file_contents(entry), text_before) << c.name;
        }
        // Clears the name for the next case. fs::remove takes away a link without touching its
        // target, and an empty directory too.
        fs::remove(entry);
        const auto cleared = protocol_store.list();
        ASSERT_TRUE(cleared.has_value());
        // Each listing reports afresh: once the file is gone, nothing of the earlier error
        // remains.
        EXPECT_FALSE(cleared->first_unreadable) << c.name;
        EXPECT_EQ(cleared->runs.size(), 3u);
    }
}

// Only the first unreadable file in directory order is named; every good one is listed.
TEST_F(StoreTest, SeveralUnreadableProtocolsNameTheFirstInDirectoryOrder) {
    const ProtocolRun run = run_started_at(kTen);
    ASSERT_TRUE(protocol_store.save(run).has_value());
    // Three different faults under three names: an empty file, an unfinished array and a
    // directory. Which of them comes first is up to the file system.
    omek_test::write_file(protocols / "a.json", "");
    omek_test::write_file(protocols / "b.json", "[");
    fs::create_directory(protocols / "c.json");
    // A temporary left by an interrupted save is no record and not unreadable.
    omek_test::write_file(protocols / (Uuid::new_v4().to_string() + ".json.tmp"), "{\"id\"");
    std::string first;
    for (const auto& entry : fs::directory_iterator(protocols)) {
        const std::string name = entry.path().filename().string();
        // The saved run and the temporary may come earlier in the directory, but they are readable
        // or ignored, so the search passes over them.
        if (name == "a.json" || name == "b.json" || name == "c.json") {
            first = name;
            break;
        }
    }
    const auto listed = protocol_store.list();
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->runs, std::vector<ProtocolRun>{run});
    ASSERT_TRUE(listed->first_unreadable);
    EXPECT_EQ(listed->first_unreadable->name, fs::path(first));
}

// Entries that anyone who can write to the data directory can make. Each listing and load
// returns at once: the program list skips what it cannot read, the protocol list leaves it
// out and names it, and a link to a regular file is read like the file.
TEST_F(StoreTest, OddEntriesInTheStoresNeitherBlockNorExhaustMemory) {
    const Program good = Program::create("Gut");
    ASSERT_TRUE(program_store.save(good).has_value());
    const ProtocolRun run = run_started_at(kTen);
    ASSERT_TRUE(protocol_store.save(run).has_value());
    // The targets of the links lie outside both stores, so they can enter a listing only through a
    // planted link.
    TempDir elsewhere;
    const Program linked = Program::create("Verlinkt");
    put_program(elsewhere.path(), "linked.json", linked);
    const ProtocolRun linked_run = run_started_at(kTen + 1h);
    omek_test::write_file(elsewhere / "linked-run.json",
                          omek_core::protocol_file::write(linked_run).value());

    const struct {
        const char* name;
        void (*plant)(const fs::path& entry, const fs::path& regular);
        std::vector<std::string> programs;  // the names listed
        std::string protocols;              // the error of the unreadable file, or ""
        std::size_t protocol_count;
    } cases[] = {
        {"FIFO",
         [](const fs::path& entry, const fs::path&) {
             ASSERT_EQ(::mkfifo(entry.c_str(), 0666), 0);
         },
         {"Gut"}, "IO-Fehler: not a regular file", 1},
        {"symbolic link to /dev/zero",
         [](const fs::path& entry, const fs::path&) { fs::create_symlink("/dev/zero", entry); },
         {"Gut"}, "IO-Fehler: not a regular file", 1},
        {"directory", [](const fs::path& entry, const fs::path&) { fs::create_directory(entry); },
         {"Gut"}, "IO-Fehler: Is a directory", 1},
        {"symbolic link to a regular file",
         [](const fs::path& entry, const fs::path& regular) { fs::create_symlink(regular, entry); },
         {"Gut", "Verlinkt"}, "", 2},
        {"empty file",
         [](const fs::path& entry, const fs::path&) { omek_test::write_file(entry, ""); },
         {"Gut"}, "JSON-Fehler: EOF while parsing a value at line 1 column 1", 1},
    };
    for (const auto& c : cases) {
        // The entries are named by an id so that load() can reach them as well as list().
        const Uuid id = Uuid::new_v4();
        const fs::path program_entry = file_of(programs, id);
        const fs::path protocol_entry = file_of(protocols, id);
        // The same kind of entry goes into both stores. The second argument matters only to the
        // link case, which needs a target that the respective store can parse.
        c.plant(program_entry, elsewhere / "linked.json");
        c.plant(protocol_entry, elsewhere / "linked-run.json");
        const std::vector<fs::path> fifos = {program_entry, protocol_entry};

        const auto listed = omek_test::within_watchdog(fifos, [&] { return program_store.list(); });
        ASSERT_TRUE(listed.has_value()) << c.name << ": " << listed.error().message();
        EXPECT_EQ(names_of(*listed), c.programs) << c.name;
        const auto runs = omek_test::within_watchdog(fifos, [&] { return protocol_store.list(); });
        ASSERT_TRUE(runs.has_value()) << c.name << ": " << runs.error().message();
        // An empty text stands for "no unreadable file", which lets one comparison cover the good
        // and the bad cases.
        EXPECT_EQ(runs->first_unreadable ? runs->first_unreadable->error.message() : "",
                  c.protocols)
            << c.name;
        EXPECT_EQ(runs->runs.size(), c.protocol_count) << c.name;

        const auto loaded =
            omek_test::within_watchdog(fifos, [&] { return program_store.load(id); });
        const auto run_loaded =
            omek_test::within_watchdog(fifos, [&] { return protocol_store.load(id); });
        // Only the link to a regular file has no expected error. Everything else must fail on load
        // with the same text as in the listing.
        if (c.protocols.empty()) {
            // The loaded program has its own id, which differs from the `id` in the entry's name.
            // Loading goes by the file name and does not compare the two.
            EXPECT_EQ(loaded.value(), linked) << c.name;
            EXPECT_EQ(run_loaded.value(), linked_run) << c.name;
        } else {
            EXPECT_EQ(loaded.error().message(), c.protocols) << c.name;
            EXPECT_EQ(run_loaded.error().message(), c.protocols) << c.name;
        }
        // Leaves just the one good record in each store, which the counts of the next case start
        // from.
        fs::remove(program_entry);
        fs::remove(protocol_entry);
    }
}

// Saves killed between writing and renaming leave "<id>.json.tmp" behind. The sweep
// removes those entries of its own store, links without following them, and nothing else.
TEST_F(StoreTest, RemovingStaleTemporariesTouchesNothingElse) {
    TempDir elsewhere;
    const fs::path outside = elsewhere / "outside.json";
    omek_test::write_file(outside, "untouched");
    fs::create_directory(elsewhere / "folder");
    // Has a name the sweep would remove, but lies behind a link to its folder. It survives only if
    // that link is removed without being entered.
    omek_test::write_file(elsewhere / "folder" / "inner.json.tmp", "untouched");

    // To be removed, an entry's name must end in exactly ".json.tmp", in lower case, and the entry
    // must not be a directory. The rows vary one of these conditions at a time, along with the
    // kind of entry.
    const struct {
        const char* name;
        void (*plant)(const fs::path& entry, const fs::path& elsewhere);
        bool removed;
    } cases[] = {
        {"x.json.tmp", [](const fs::path& e, const fs::path&) { omek_test::write_file(e, "{\"id\""); },
         true},
        {".hidden.json.tmp", [](const fs::path& e, const fs::path&) { omek_test::write_file(e, ""); },
         true},
        {"link-to-file.json.tmp",
         [](const fs::path& e, const fs::path& away) { fs::create_symlink(away / "outside.json", e); },
         true},
        {"link-to-folder.json.tmp",
         [](const fs::path& e, const fs::path& away) { fs::create_directory_symlink(away / "folder", e); },
         true},
        {"dangling.json.tmp",
         [](const fs::path& e, const fs::path& away) { fs::create_symlink(away / "gone", e); }, true},
        {"fifo.json.tmp",
         [](const fs::path& e, const fs::path&) { ASSERT_EQ(::mkfifo(e.c_str(), 0666), 0); }, true},
        {"folder.json.tmp", [](const fs::path& e, const fs::path&) { fs::create_directory(e); },
         false},
        {"x.json", [](const fs::path& e, const fs::path&) { omek_test::write_file(e, "{}"); }, false},
        {"x.tmp", [](const fs::path& e, const fs::path&) { omek_test::write_file(e, ""); }, false},
        {"x.json.tmp.bak", [](const fs::path& e, const fs::path&) { omek_test::write_file(e, ""); },
         false},
        {"x.JSON.TMP", [](const fs::path& e, const fs::path&) { omek_test::write_file(e, ""); },
         false},
    };
    // Both stores receive the same set, since each sweeps its own directory.
    for (const fs::path& dir : {programs, protocols}) {
        fs::create_directories(dir);
        for (const auto& c : cases) c.plant(dir / c.name, elsewhere.path());
    }
    // A record saved after its temporary was left behind stays as it was saved.
    const Program program = Program::create("Neuer");
    const ProtocolRun run = run_started_at(kTen);
    // Saving below replaces this temporary and renames it away, so it is gone before the sweep
    // runs.
    omek_test::write_file(file_of(programs, program.id).string() + ".tmp", "{\"id\": ");
    omek_test::write_file(file_of(protocols, run.id).string() + ".tmp", "{\"id\": ");
    ASSERT_TRUE(program_store.save(program).has_value());
    ASSERT_TRUE(protocol_store.save(run).has_value());
    // Planted a second time, because the save used up the first one. Now a finished record and a
    // stale temporary stand side by side, and the sweep may take only the latter.
    omek_test::write_file(file_of(programs, program.id).string() + ".tmp", "{\"id\": ");
    omek_test::write_file(file_of(protocols, run.id).string() + ".tmp", "{\"id\": ");
    const std::string program_text = file_contents(file_of(programs, program.id));
    const std::string run_text = file_contents(file_of(protocols, run.id));

    program_store.remove_stale_temporaries();
    protocol_store.remove_stale_temporaries();

    for (const fs::path& dir : {programs, protocols}) {
        for (const auto& c : cases) {
            // Looks at the entry without following it. Otherwise the dangling link would count as
            // absent even if the sweep had left it.
            EXPECT_EQ(fs::exists(fs::symlink_status(dir / c.name)), !c.removed)
                << dir.filename() << "/" << c.name;
        }
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir / "folder.json.tmp")));
    }
    EXPECT_FALSE(fs::exists(file_of(programs, program.id).string() + ".tmp"));
    EXPECT_FALSE(fs::exists(file_of(protocols, run.id).string() + ".tmp"));
    EXPECT_EQ(file_contents(file_of(programs, program.id)), program_text);
    EXPECT_EQ(file_contents(file_of(protocols, run.id)), run_text);
    EXPECT_EQ(program_store.load(program.id).value(), program);
    EXPECT_EQ(protocol_store.load(run.id).value(), run);
    // The links to this file and to the folder are gone by now, while their targets keep their
    // content.
    EXPECT_EQ(file_contents(outside), "untouched");
    EXPECT_EQ(file_contents(elsewhere / "folder" / "inner.json.tmp"), "untouched");
}

// Unlike listing, the sweep does not make a missing directory.
TEST_F(StoreTest, RemovingStaleTemporariesOfAMissingDirectoryDoesNothing) {
    program_store.remove_stale_temporaries();
    protocol_store.remove_stale_temporaries();
    EXPECT_FALSE(fs::exists(programs));
    EXPECT_FALSE(fs::exists(protocols));
}

// An error during the run is part of the record's content and has nothing to do with the file
// being unreadable.
TEST_F(StoreTest, AProtocolWithAnErrorEventIsListedAndLoadedLikeAnyOther) {
    ProtocolRun run = run_started_at(kTen);
    run.events.push_back(ProtocolEvent::Error{kTen + 1s, "Thermoelement defekt"});
    ASSERT_TRUE(protocol_store.save(run).has_value());
    EXPECT_EQ(protocol_store.list().value().runs, std::vector<ProtocolRun>{run});
    EXPECT_EQ(protocol_store.load(run.id).value(), run);
}

TEST_F(StoreTest, AProtocolWithATemperatureThatIsNotFiniteIsNotWritten) {
    ProtocolRun run = run_started_at(kTen);
    // Saves a valid version first, so there is a file that the refused save could have damaged.
    ASSERT_TRUE(protocol_store.save(run).has_value());
    const std::string before = file_contents(file_of(protocols, run.id));
    // JSON has no notation for NaN, so the run cannot be serialised and the save fails with a Json
    // error.
    run.events.push_back(
        ProtocolEvent::TempSample{kTen + 30s, std::numeric_limits<double>::quiet_NaN(), true});
    auto saved = protocol_store.save(run);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().message(), "JSON-Fehler: temp_c is not a finite number");
    // The earlier version is still there unchanged, and the listing below finds no half-written
    // file either.
    EXPECT_EQ(file_contents(file_of(protocols, run.id)), before);
    EXPECT_FALSE(protocol_store.list().value().first_unreadable);
}

TEST_F(StoreTest, RenamingOrDeletingTheProgramChangesNothingInItsProtocol) {
    Program program = Program::create("Glasur");
    ASSERT_TRUE(program_store.save(program).has_value());
    // The run takes the program's id and its name at this moment, and the protocol is saved before
    // the program is renamed and deleted.
    ProtocolLog log = ProtocolLog::start(program.id, program.name);
    log.finish();
    ASSERT_TRUE(protocol_store.save(log.run).has_value());
    program.name = "Anders";
    ASSERT_TRUE(program_store.save(program).has_value());
    ASSERT_TRUE(program_store.delete_program(program.id).has_value());
    // The protocol still equals the run as it was saved, with the old name: neither saving nor
    // deleting a program reaches into the protocols.
    EXPECT_EQ(protocol_store.load(log.run.id).value(), log.run);
}

}  // namespace
