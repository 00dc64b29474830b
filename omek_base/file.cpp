#include "omek_base/file.hpp"

#include "omek_base/utf8.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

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

std::expected<void, IoError> sync_directory(const std::filesystem::path& directory) {
    FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return last_error();
    // Some file systems cannot flush a directory and say so with EINVAL; the rename has
    // happened, and there is nothing more to make durable there.
    if (::fsync(dir.get()) != 0 && errno != EINVAL) return last_error();
    return dir.close();
}

}  // namespace

std::expected<std::string, IoError> read_text_file(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) return last_error();
    std::string contents;
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        if (count == 0) break;
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    if (!is_valid_utf8(contents)) {
        return std::unexpected(IoError("stream did not contain valid UTF-8"));
    }
    return contents;
}

std::expected<void, IoError> create_directory_with_parents(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) return std::unexpected(IoError(error));
    return {};
}

std::expected<void, IoError> write_file_atomically(const std::filesystem::path& path,
                                                   std::string_view contents) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    const auto fail = [&](IoError error) {
        ::unlink(temporary.c_str());
        return std::unexpected(std::move(error));
    };

    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.valid()) return last_error();
    if (auto written = write_all(file.get(), contents); !written) return fail(written.error());
    if (::fsync(file.get()) != 0) return fail(last_error().error());
    if (auto closed = file.close(); !closed) return fail(closed.error());
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(last_error().error());

    std::filesystem::path directory = path.parent_path();
    if (directory.empty()) directory = ".";
    return sync_directory(directory);
}

}  // namespace omek_base
