/*
 * Exercises reading, directory creation and atomic replacement against a real file system,
 * checking both the resulting files and the exact errors. Faults are provoked rather than
 * simulated: FileSizeLimit makes a write fail part-way, and within_watchdog turns a call that
 * blocks on a FIFO into a failed test. The tests of the atomic write expect its temporary at the
 * target's name plus ".tmp". If that name changes, the planted entries no longer stand in its way
 * and the checks for leftovers look in the wrong place.
 */
#include "omek_base/file.hpp"

#include "omek_base/tests/file_faults.hpp"
#include "omek_base/tests/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using omek_base::create_directory_with_parents;
using omek_base::read_text_file;
using omek_base::write_file_atomically;
using omek_test::file_contents;
using omek_test::TempDir;

namespace {

// Error codes compare by category as well as by value, so an expected errno has to carry the
// system category to equal the one in an IoError.
std::error_code errno_code(int value) {
    return std::error_code(value, std::system_category());
}

TEST(ReadTextFile, ReadsTheWholeContent) {
    TempDir dir;
    // The length of 24 counts "ü" as two bytes and keeps the NUL; without it the string would end
    // after 21 bytes. The 200000 further bytes make the text too long for a reader that stops
    // after one small block.
    const std::string text =
        std::string("{\n  \"name\": \"Glühen\"\0\n}", 24) + std::string(200000, 'x');
    omek_test::write_file(dir / "a.json", text);
    auto read = read_text_file(dir / "a.json");
    ASSERT_TRUE(read.has_value()) << read.error().message();
    EXPECT_EQ(*read, text);
}

TEST(ReadTextFile, ReadsBeyondTheSizeTheFileHadWhenOpened) {
    // The files of /proc are regular files of size 0 whose text is made while reading.
    auto read = read_text_file("/proc/self/status");
    ASSERT_TRUE(read.has_value()) << read.error().message();
    // The leading newline ties the match to the start of a line, so that "PPid:" or "TracerPid:"
    // cannot satisfy it.
    EXPECT_NE(read->find("\nPid:"), std::string::npos) << *read;
}

TEST(ReadTextFile, FailsOnMissingFilesDirectoriesAndTextThatIsNotUtf8) {
    TempDir dir;
    fs::create_directory(dir / "d.json");
    // The byte FC is "ü" in Latin-1 but occurs nowhere in valid UTF-8. The escape ends before "h",
    // which is no hexadecimal digit.
    omek_test::write_file(dir / "latin1.json", "\"K\xFChl\"");

    auto missing = read_text_file(dir / "missing.json");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code(), errno_code(ENOENT));
    EXPECT_EQ(missing.error().message(), "No such file or directory");

    auto directory = read_text_file(dir / "d.json");
    ASSERT_FALSE(directory.has_value());
    EXPECT_EQ(directory.error().code(), errno_code(EISDIR));

    auto latin1 = read_text_file(dir / "latin1.json");
    ASSERT_FALSE(latin1.has_value());
    EXPECT_EQ(latin1.error().message(), "stream did not contain valid UTF-8");
}

TEST(ReadTextFile, ReadsOnlyRegularFilesAndRefusesOtherEntriesAtOnce) {
    TempDir dir;
    omek_test::write_file(dir / "regular", "{}");
    fs::create_symlink(dir / "regular", dir / "link-to-regular.json");
    omek_test::write_file(dir / "empty.json", "");
    // Nobody opens this FIFO for writing, so a plain blocking open for reading would wait for
    // good.
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0666), 0);
    fs::create_symlink(dir / "fifo.json", dir / "link-to-fifo.json");
    // A device that never reports an end of file: a reader that did not check the type would go on
    // without end.
    fs::create_symlink("/dev/zero", dir / "zero.json");
    const struct {
        const char* name;
        bool read;
        std::string result;  // the content, or the error's text
    } cases[] = {
        {"link-to-regular.json", true, "{}"},
        {"empty.json", true, ""},
        {"fifo.json", false, "not a regular file"},
        {"link-to-fifo.json", false, "not a regular file"},
        {"zero.json", false, "not a regular file"},
    };
    for (const auto& c : cases) {
        // The FIFO is passed in every case, but the watchdog touches it only once a call has
        // overrun its time.
        const auto read = omek_test::within_watchdog(
            {dir / "fifo.json"}, [&] { return read_text_file(dir / c.name); });
        ASSERT_EQ(read.has_value(), c.read) << c.name;
        EXPECT_EQ(read ? *read : read.error().message(), c.result) << c.name;
    }
}

TEST(ReadTextFile, AFileLargerThanTheMemoryIsAnErrorNotACrash) {
    // With the kernel set to grant any allocation, the read would go on through terabytes.
    if (file_contents("/proc/sys/vm/overcommit_memory").starts_with("1")) {
        GTEST_SKIP() << "this kernel grants allocations of any size";
    }
    TempDir dir;
    const fs::path sparse = dir / "sparse.json";
    omek_test::write_file(sparse, "");
    // 15 TiB cost nothing on disk but fit no memory.
    if (::truncate(sparse.c_str(), off_t{15} << 40) != 0) {
        GTEST_SKIP() << "the file system holds no file this large";
    }
    const auto read = read_text_file(sparse);
    ASSERT_FALSE(read.has_value());
    // Compares the text alone, so the test does not depend on which error category the failure
    // carries.
    EXPECT_EQ(read.error().message(), errno_code(ENOMEM).message());
}

TEST(CreateDirectoryWithParents, CreatesMissingParentsAndAcceptsAnExistingDirectory) {
    TempDir dir;
    ASSERT_TRUE(create_directory_with_parents(dir / "a" / "b" / "c").has_value());
    EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
    EXPECT_TRUE(create_directory_with_parents(dir / "a" / "b").has_value());
    omek_test::write_file(dir / "file", "x");
    // A regular file stands where a parent directory is needed, so nothing can be created below
    // it.
    EXPECT_FALSE(create_directory_with_parents(dir / "file" / "sub").has_value());
}

TEST(WriteFileAtomically, CreatesAndReplacesTheWholeFileWithoutLeavingATemporary) {
    TempDir dir;
    const fs::path target = dir / "p.json";
    ASSERT_TRUE(write_file_atomically(target, "a much longer first content").has_value());
    EXPECT_EQ(file_contents(target), "a much longer first content");
    // Each content is shorter than the one before: overwriting in place without truncation would
    // leave the tail of the longer text behind "short".
    ASSERT_TRUE(write_file_atomically(target, "short").has_value());
    EXPECT_EQ(file_contents(target), "short");
    ASSERT_TRUE(write_file_atomically(target, "").has_value());
    EXPECT_EQ(file_contents(target), "");
    EXPECT_FALSE(fs::exists(dir / "p.json.tmp"));
    // Counts every entry, so a temporary left under some other name would be noticed too.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(WriteFileAtomically, ReplacesATemporaryLeftByAnEarlierCrash) {
    TempDir dir;
    omek_test::write_file(dir / "p.json.tmp", "torn half of an old wri");
    ASSERT_TRUE(write_file_atomically(dir / "p.json", "{}").has_value());
    EXPECT_EQ(file_contents(dir / "p.json"), "{}");
    EXPECT_FALSE(fs::exists(dir / "p.json.tmp"));
}

TEST(WriteFileAtomically, AFailedWriteLeavesThePreviousFileUntouched) {
    TempDir dir;
    const fs::path target = dir / "p.json";
    omek_test::write_file(target, "previous");
    // Declared outside the block so that the result outlives the limit. The limit has to be lifted
    // before the checks, since it would also stop the process from writing a report to a file.
    std::expected<void, omek_base::IoError> written;
    {
        // The new content has 11 bytes, so the file can take the first 4 before a further write
        // fails.
        const omek_test::FileSizeLimit limit(4);
        written = write_file_atomically(target, "new content");
    }
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code(), errno_code(EFBIG));
    EXPECT_EQ(file_contents(target), "previous");
    // symlink_status does not follow links, so even a dangling link left at this name would count
    // as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "p.json.tmp")));
}

TEST(WriteFileAtomically, WhateverStandsAtTheTemporaryNameNeitherRedirectsNorBlocksTheWrite) {
    const struct {
        const char* name;
        void (*plant)(const fs::path& temporary, const fs::path& outside);
    } cases[] = {
        {"symbolic link to a file outside",
         [](const fs::path& temporary, const fs::path& outside) {
             // Opening the temporary through this link would truncate or overwrite the file
             // outside.
             fs::create_symlink(outside, temporary);
         }},
        {"dangling symbolic link",
         [](const fs::path& temporary, const fs::path& outside) {
             // Creating a file through this link would make "nowhere" in the other directory,
             // which the last check of the loop looks for.
             fs::create_symlink(outside.parent_path() / "nowhere", temporary);
         }},
        {"FIFO", [](const fs::path& temporary,
                    const fs::path&) { ASSERT_EQ(::mkfifo(temporary.c_str(), 0666), 0); }},
        {"directory with a file in it",
         [](const fs::path& temporary, const fs::path&) {
             // With a file inside, the directory can be removed neither by unlink nor by a plain
             // rmdir; its contents have to go first.
             fs::create_directory(temporary);
             omek_test::write_file(temporary / "inside", "x");
         }},
    };
    for (const auto& c : cases) {
        // Fresh directories for each case, so nothing planted earlier can affect the next one.
        TempDir store;
        TempDir elsewhere;
        const fs::path outside = elsewhere / "precious";
        omek_test::write_file(outside, "untouched");
        const fs::path target = store / "p.json";
        const fs::path temporary = store / "p.json.tmp";
        c.plant(temporary, outside);
        // Opening a FIFO for writing blocks until a reader appears, so a write that went into the
        // planted one would hang here.
        const auto written = omek_test::within_watchdog(
            {temporary}, [&] { return write_file_atomically(target, "{\"new\": 1}"); });
        ASSERT_TRUE(written.has_value()) << c.name << ": " << written.error().message();
        // Looks at the entry itself: had a planted link been renamed onto the target, following it
        // would still report a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << c.name;
        EXPECT_EQ(file_contents(target), "{\"new\": 1}") << c.name;
        EXPECT_EQ(file_contents(outside), "untouched") << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary))) << c.name;
        EXPECT_FALSE(fs::exists(elsewhere / "nowhere")) << c.name;
    }
}

TEST(WriteFileAtomically, AFailedRenameLeavesTheTargetAndNoTemporary) {
    TempDir dir;
    const fs::path target = dir / "p.json";
    // A directory at the target lets the temporary be written normally and makes the final step
    // fail, as rename does not replace a directory with a file.
    fs::create_directory(target);
    omek_test::write_file(target / "inside", "kept");
    auto written = write_file_atomically(target, "{}");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code(), errno_code(EISDIR));
    EXPECT_EQ(file_contents(target / "inside"), "kept");
    EXPECT_FALSE(fs::exists(dir / "p.json.tmp"));
}

TEST(WriteFileAtomically, FailsWhenTheDirectoryIsAFile) {
    TempDir dir;
    omek_test::write_file(dir / "programs", "not a directory");
    // The parent "programs" is a regular file, so resolving any path below it ends in ENOTDIR, not
    // in ENOENT as for a missing directory.
    auto written = write_file_atomically(dir / "programs" / "p.json", "{}");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error().code(), errno_code(ENOTDIR));
    EXPECT_EQ(file_contents(dir / "programs"), "not a directory");
}

}  // namespace
