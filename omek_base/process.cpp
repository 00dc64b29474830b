#include "omek_base/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <mutex>
#include <span>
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

// The bytes of one read from a child's output.
constexpr std::size_t kReadSize = 65536;

// Appends `bytes` to `out`, which never holds more than `limit` bytes: its buffer doubles
// up to the limit and no further. For a secret run the old buffer is wiped before it is
// freed.
void append(std::string& out, std::string_view bytes, std::size_t limit, bool secret) {
    const std::size_t needed = out.size() + bytes.size();
    if (needed > out.capacity()) {
        std::string grown;
        grown.reserve(std::min(std::max(needed, 2 * out.capacity()), limit));
        grown.append(out);
        out.swap(grown);
        if (secret) wipe(grown);
    }
    out.append(bytes);
}

// One output pipe of the child and what the runner keeps of it.
struct Capture {
    Descriptor fd;
    std::string* text = nullptr;
    std::size_t limit = 0;
    // True: past the limit only the last `limit` bytes are kept; false: the first ones,
    // and `overflowed` is set.
    bool keep_last = false;
    bool overflowed = false;
};

// Reads what is there into the capture's text; closes the descriptor at end of file, on
// an error and when the text has overflowed.
void drain(Capture& capture, std::span<char> buffer, bool secret) {
    const ssize_t n = ::read(capture.fd.get(), buffer.data(), buffer.size());
    if (n < 0) {
        if (errno != EINTR && errno != EAGAIN) capture.fd.close();
        return;
    }
    if (n == 0) {
        capture.fd.close();
        return;
    }
    std::string_view bytes(buffer.data(), static_cast<std::size_t>(n));
    std::string& text = *capture.text;
    if (capture.keep_last) {
        if (bytes.size() > capture.limit) bytes.remove_prefix(bytes.size() - capture.limit);
        const std::size_t room = capture.limit - bytes.size();
        if (text.size() > room) {
            const std::size_t before = text.size();
            text.erase(0, before - room);
            if (secret) {
                // The bytes moved down still stand behind the new end.
                const std::size_t kept = text.size();
                text.resize(before);
                ::explicit_bzero(text.data() + kept, before - kept);
                text.resize(kept);
            }
        }
    } else if (text.size() + bytes.size() > capture.limit) {
        bytes = bytes.substr(0, capture.limit - text.size());
        capture.overflowed = true;
    }
    append(text, bytes, capture.limit, secret);
    if (capture.overflowed) capture.fd.close();
}

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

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

void wipe(std::string& secret) {
    secret.resize(secret.capacity());
    ::explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

std::expected<ProcessResult, IoError> run_process(std::string_view program,
                                                  std::span<const std::string> args,
                                                  std::optional<std::string_view> input,
                                                  const ProcessLimits& limits) {
    // The argument vector holds C strings: a NUL byte would end one early, and the child
    // would get another argument than the caller gave ("Home" for "Home\0evil").
    if (holds_nul(program)) return std::unexpected(IoError("program name holds a NUL byte"));
    for (const std::string& arg : args) {
        if (holds_nul(arg)) return std::unexpected(IoError("argument holds a NUL byte"));
    }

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
        // A session of its own: no controlling terminal to prompt at, and a process group
        // that an oversized output ends as a whole.
        prepared = ::posix_spawnattr_setflags(
            setup.attributes(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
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

    // What a program writes after reading a secret may repeat it.
    const bool secret = input.has_value();
    ProcessResult result;
    if (secret) {
        // Past the string's inner buffer from the start: a short text kept inside the
        // string object would be copied, not handed over, by every move of the result.
        result.standard_output.reserve(std::string().capacity() + 1);
        result.standard_error.reserve(std::string().capacity() + 1);
    }
    Capture output{.fd = std::move(out->read_end),
                   .text = &result.standard_output,
                   .limit = limits.standard_output};
    Capture errors{.fd = std::move(err->read_end),
                   .text = &result.standard_error,
                   .limit = limits.standard_error,
                   .keep_last = true};
    const auto buffer = std::make_unique<char[]>(kReadSize);
    const std::span<char> read_buffer(buffer.get(), kReadSize);
    std::size_t written = 0;
    if (feed_end.is_open() && input->empty()) feed_end.close();
    while (output.fd.is_open() || errors.fd.is_open() || feed_end.is_open()) {
        std::array<pollfd, 3> fds{};
        nfds_t count = 0;
        int out_index = -1, err_index = -1, in_index = -1;
        if (output.fd.is_open()) {
            out_index = static_cast<int>(count);
            fds[count++] = {output.fd.get(), POLLIN, 0};
        }
        if (errors.fd.is_open()) {
            err_index = static_cast<int>(count);
            fds[count++] = {errors.fd.get(), POLLIN, 0};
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
        if (out_index >= 0 && fds[out_index].revents != 0) drain(output, read_buffer, secret);
        if (err_index >= 0 && fds[err_index].revents != 0) drain(errors, read_buffer, secret);
        if (in_index >= 0) {
            const short events = fds[in_index].revents;
            if (events & (POLLERR | POLLHUP | POLLNVAL)) {
                feed_end.close();
            } else if (events & POLLOUT) {
                feed(feed_end, *input, written);
            }
        }
        if (output.overflowed) {
            // The child's group is its session (see above): whatever it started goes too.
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            break;
        }
    }
    output.fd.close();
    errors.fd.close();
    feed_end.close();
    if (secret) ::explicit_bzero(buffer.get(), kReadSize);
    result.output_too_large = output.overflowed;

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            if (secret) {
                wipe(result.standard_output);
                wipe(result.standard_error);
            }
            return std::unexpected(system_error(errno));
        }
    }
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    } else {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace omek_base
