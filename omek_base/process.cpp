#include "omek_base/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

extern char** environ;

namespace omek_base {
namespace {

IoError system_error(int number) {
    return IoError(std::error_code(number, std::system_category()));
}

// A file descriptor owned by exactly one holder.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor() { close(); }

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    void close() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Descriptor read_end;
    Descriptor write_end;
};

std::expected<Pipe, IoError> make_pipe() {
    int fds[2];
    // Close-on-exec, so that a child started by another thread at the same moment never
    // inherits our ends; the child's own copies are made by dup2, which clears the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(system_error(errno));
    return Pipe{Descriptor(fds[0]), Descriptor(fds[1])};
}

// A write into a pipe whose reader has gone must come back as EPIPE instead of ending
// the whole program.
void ignore_sigpipe_once() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// posix_spawn's attributes and file actions, destroyed with their holder.
class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawnattr_init(&attributes_);
        ::posix_spawn_file_actions_init(&actions_);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t* attributes() { return &attributes_; }
    posix_spawn_file_actions_t* actions() { return &actions_; }

private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

// Reads what is there on `fd` into `out`; closes `fd` at end of file or on an error.
void drain(Descriptor& fd, std::string& out) {
    std::array<char, 65536> buffer;
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n > 0) {
        out.append(buffer.data(), static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        fd.close();
    }
}

// Writes as much of the rest of `input` as the pipe takes; closes `fd` when all is
// written or the reader has gone (EPIPE) or any other error ends the feeding.
void feed(Descriptor& fd, std::string_view input, std::size_t& written) {
    if (written < input.size()) {
        const ssize_t n = ::write(fd.get(), input.data() + written, input.size() - written);
        if (n >= 0) {
            written += static_cast<std::size_t>(n);
        } else if (errno == EINTR || errno == EAGAIN) {
            return;
        } else {
            fd.close();
            return;
        }
    }
    if (written == input.size()) fd.close();
}

}  // namespace

std::expected<ProcessResult, IoError> run_process(std::string_view program,
                                                  std::span<const std::string> args,
                                                  std::optional<std::string_view> input) {
    ignore_sigpipe_once();

    auto out = make_pipe();
    if (!out) return std::unexpected(out.error());
    auto err = make_pipe();
    if (!err) return std::unexpected(err.error());
    std::optional<Pipe> in;
    if (input) {
        auto made = make_pipe();
        if (!made) return std::unexpected(made.error());
        in = std::move(*made);
        // The parent's end must not block: the poll loop feeds it between reads.
        const int flags = ::fcntl(in->write_end.get(), F_GETFL);
        ::fcntl(in->write_end.get(), F_SETFL, flags | O_NONBLOCK);
    }

    SpawnSetup setup;
    sigset_t empty;
    sigemptyset(&empty);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // Each call fails only for lack of memory; the first failure is the run's error.
    int prepared = ::posix_spawnattr_setsigmask(setup.attributes(), &empty);
    if (prepared == 0) prepared = ::posix_spawnattr_setsigdefault(setup.attributes(), &defaults);
    if (prepared == 0) {
        prepared = ::posix_spawnattr_setflags(setup.attributes(),
                                              POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    if (prepared == 0) {
        prepared = in ? ::posix_spawn_file_actions_adddup2(setup.actions(), in->read_end.get(),
                                                           STDIN_FILENO)
                      : ::posix_spawn_file_actions_addopen(setup.actions(), STDIN_FILENO,
                                                           "/dev/null", O_RDONLY, 0);
    }
    if (prepared == 0) {
        prepared = ::posix_spawn_file_actions_adddup2(setup.actions(), out->write_end.get(),
                                                      STDOUT_FILENO);
    }
    if (prepared == 0) {
        prepared = ::posix_spawn_file_actions_adddup2(setup.actions(), err->write_end.get(),
                                                      STDERR_FILENO);
    }
    // Descriptors the program holds without close-on-exec (opened by a library, say) stay
    // out of the child.
    if (prepared == 0) {
        prepared = ::posix_spawn_file_actions_addclosefrom_np(setup.actions(), STDERR_FILENO + 1);
    }
    if (prepared != 0) return std::unexpected(system_error(prepared));

    const std::string name(program);
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(name.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, name.c_str(), setup.actions(), setup.attributes(),
                                       argv.data(), environ);
    if (spawned != 0) return std::unexpected(system_error(spawned));

    // Only the child's copies of these ends may stay open, or no end of file ever comes.
    out->write_end.close();
    err->write_end.close();
    Descriptor feed_end;
    if (in) {
        in->read_end.close();
        feed_end = std::move(in->write_end);
    }

    ProcessResult result;
    std::size_t written = 0;
    if (feed_end.is_open() && input->empty()) feed_end.close();
    while (out->read_end.is_open() || err->read_end.is_open() || feed_end.is_open()) {
        std::array<pollfd, 3> fds{};
        nfds_t count = 0;
        int out_index = -1, err_index = -1, in_index = -1;
        if (out->read_end.is_open()) {
            out_index = static_cast<int>(count);
            fds[count++] = {out->read_end.get(), POLLIN, 0};
        }
        if (err->read_end.is_open()) {
            err_index = static_cast<int>(count);
            fds[count++] = {err->read_end.get(), POLLIN, 0};
        }
        if (feed_end.is_open()) {
            in_index = static_cast<int>(count);
            fds[count++] = {feed_end.get(), POLLOUT, 0};
        }
        if (::poll(fds.data(), count, -1) < 0) {
            if (errno == EINTR) continue;
            // poll fails only for lack of memory; end the loop and let waitpid collect.
            break;
        }
        if (out_index >= 0 && fds[out_index].revents != 0) {
            drain(out->read_end, result.standard_output);
        }
        if (err_index >= 0 && fds[err_index].revents != 0) {
            drain(err->read_end, result.standard_error);
        }
        if (in_index >= 0) {
            const short events = fds[in_index].revents;
            if (events & (POLLERR | POLLHUP | POLLNVAL)) {
                feed_end.close();
            } else if (events & POLLOUT) {
                feed(feed_end, *input, written);
            }
        }
    }
    out->read_end.close();
    err->read_end.close();
    feed_end.close();

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::unexpected(system_error(errno));
    }
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace omek_base
