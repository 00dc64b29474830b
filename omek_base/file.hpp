#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// Whole-file reading and writing for the stored documents. Every stored document is
// replaced atomically: a controller loses power at any moment, and a file torn by a write
// in place would lose a program, reset the settings or make the protocol list unreadable.
namespace omek_base {

// A failure of the file system, with the system's text for it.
class IoError {
public:
    explicit IoError(std::error_code code) : code_(code), text_(code.message()) {}
    // A failure that has no error number (the text is shown as it is).
    explicit IoError(std::string text) : text_(std::move(text)) {}

    // The error number, or an empty code for a failure without one.
    std::error_code code() const { return code_; }

    // The system's text, for example "No such file or directory".
    const std::string& message() const { return text_; }

private:
    std::error_code code_;
    std::string text_;
};

// The whole content of the regular file at `path` (symbolic links followed). Fails when
// the file cannot be opened or read, when it is a directory ("Is a directory") or any
// other kind of file: a FIFO, a device or a socket ("not a regular file", returned at
// once, without waiting for a writer or reading a device), and when the content is not
// well-formed UTF-8 ("stream did not contain valid UTF-8").
std::expected<std::string, IoError> read_text_file(const std::filesystem::path& path);

// Creates `directory` and every missing parent with default permissions and flushes each
// new directory and its parent to disk; an existing directory is success.
std::expected<void, IoError> create_directory_with_parents(const std::filesystem::path& directory);

// What write_file_atomically() appends to the path for the name of its temporary file.
inline constexpr std::string_view kAtomicTemporarySuffix = ".tmp";

// Replaces the file at `path` by one holding exactly `contents`: removes whatever stands
// at "<path>.tmp" in the same directory (a stale file, a symbolic link, which is not
// followed, a FIFO or a directory with its contents), creates that name anew and
// exclusively with default permissions, writes the contents, flushes them to disk, renames
// the file over `path` and flushes the directory. A reader
// sees either the old or the new whole file, also after a power loss. On any failure
// before the rename the previous file stays untouched and the temporary file is removed.
std::expected<void, IoError> write_file_atomically(const std::filesystem::path& path,
                                                   std::string_view contents);

}  // namespace omek_base
