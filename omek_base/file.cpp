#include "omek_base/file.hpp"

#include "omek_base/utf8.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <vector>

namespace omek_base {
namespace {

std::unexpected<IoError> last_error() {
    return std::unexpected(IoError(std::error_code(errno, std::system_category())));
}

// Closes the descriptor when it goes out of scope, unless released.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports the failure of close, which can be the first sign of a
    // failed write on some file systems.
    std::expected<void, IoError> close() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) return last_error();
        return {};
    }

private:
    int fd_;
};

std::expected<void, IoError> write_all(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// One read(2), retried when interrupted; 0 at the end of the file.
std::expected<std::size_t, IoError> read_some(int fd, char* data, std::size_t size) {
    while (true) {
        const ssize_t count = ::read(fd, data, size);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) return last_error();
    }
}

// Reads until `size` bytes are in `data` or the file ends; returns how many were read.
std::expected<std::size_t, IoError> read_up_to(int fd, char* data, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        auto count = read_some(fd, data + filled, size - filled);
        if (!count) return count;
        if (*count == 0) break;
        filled += *count;
    }
    return filled;
}

std::expected<void, IoError> sync_directory(const std::filesystem::path& directory) {
    FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return last_error();
    // Some file systems cannot flush a directory and say so with EINVAL; the rename has
    // happened, and there is nothing more to make durable there.
    if (::fsync(dir.get()) != 0 && errno != EINVAL) return last_error();
    return dir.close();
}

// The directory that holds `path`; "." for a bare file name.
std::filesystem::path parent_or_current(const std::filesystem::path& path) {
    std::filesystem::path parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// Removes whatever stands at `path` without following a symbolic link; a directory goes
// with its contents (nothing else may use the name). Nothing there is success.
std::expected<void, IoError> remove_stale(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
    if (errno != EISDIR && errno != EPERM) return last_error();
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) return std::unexpected(IoError(error));
    return {};
}

}  // namespace

std::expected<std::string, IoError> read_text_file(const std::filesystem::path& path) {
    // Anyone who can write to the data directory can plant a FIFO or a link to a device
    // there. Without O_NONBLOCK, opening a FIFO waits for a writer and freezes the UI
    // thread; a device such as /dev/zero never ends. Only regular files are read.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) return last_error();
    struct stat info;
    if (::fstat(file.get(), &info) != 0) return last_error();
    if (S_ISDIR(info.st_mode)) {
        return std::unexpected(IoError(std::error_code(EISDIR, std::system_category())));
    }
    if (!S_ISREG(info.st_mode)) return std::unexpected(IoError("not a regular file"));

    // Read straight into a string of the file's size, so that the text is held once and
    // not grown by doubling.
    const auto size = static_cast<std::size_t>(info.st_size);
    std::string contents;
    // A file larger than the memory (a sparse file costs nothing on disk) is an unreadable
    // file like any other, not an exception that ends the start-up.
    try {
        std::expected<std::size_t, IoError> filled = 0;
        contents.resize_and_overwrite(size, [&](char* data, std::size_t capacity) {
            filled = read_up_to(file.get(), data, capacity);
            return filled ? *filled : 0;
        });
        if (!filled) return std::unexpected(std::move(filled.error()));
        bool at_end = *filled < size;
        // A file that grew since fstat is still read to its end.
        while (!at_end) {
            char buffer[65536];
            auto count = read_some(file.get(), buffer, sizeof buffer);
            if (!count) return std::unexpected(std::move(count.error()));
            at_end = *count == 0;
            contents.append(buffer, *count);
        }
    } catch (const std::bad_alloc&) {
        return std::unexpected(IoError(std::error_code(ENOMEM, std::system_category())));
    } catch (const std::length_error&) {
        return std::unexpected(IoError(std::error_code(ENOMEM, std::system_category())));
    }
    if (!is_valid_utf8(contents)) {
        return std::unexpected(IoError("stream did not contain valid UTF-8"));
    }
    return contents;
}

std::expected<void, IoError> create_directory_with_parents(const std::filesystem::path& directory) {
    // The directories that do not exist yet, outermost first.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path at = directory; !at.empty(); at = at.parent_path()) {
        std::error_code ignored;
        if (std::filesystem::exists(std::filesystem::symlink_status(at, ignored))) break;
        missing.insert(missing.begin(), at);
        if (at == at.parent_path()) break;
    }
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) return std::unexpected(IoError(error));
    // A new directory is only durable once its parent's entry for it is on disk: without
    // this, the files of the first start could vanish with a power cut although each was
    // flushed.
    for (const std::filesystem::path& created : missing) {
        if (auto synced = sync_directory(created); !synced) return synced;
        if (auto synced = sync_directory(parent_or_current(created)); !synced) return synced;
    }
    return {};
}

std::expected<void, IoError> write_file_atomically(const std::filesystem::path& path,
                                                   std::string_view contents) {
    std::filesystem::path temporary = path;
    temporary += kAtomicTemporarySuffix;
    // Whatever stands at the temporary name goes first, and the file is then created
    // exclusively: a symbolic link planted there would otherwise redirect the write to its
    // target outside the store, a FIFO would block it and a directory fail every save.
    if (auto removed = remove_stale(temporary); !removed) return removed;
    const auto fail = [&](IoError error) {
        ::unlink(temporary.c_str());
        return std::unexpected(std::move(error));
    };

    FileDescriptor file(::open(temporary.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.valid()) return last_error();
    if (auto written = write_all(file.get(), contents); !written) return fail(written.error());
    if (::fsync(file.get()) != 0) return fail(last_error().error());
    if (auto closed = file.close(); !closed) return fail(closed.error());
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(last_error().error());
    return sync_directory(parent_or_current(path));
}

}  // namespace omek_base
