// The stand-in for platform programs that this machine lacks or that tests must never
// reach (nmcli, nix, systemctl, ...). Linked under the real program's name into a test's
// directory; see standin.hpp for the directory layout it reads and writes.
//
// Without the marker it does nothing at all: a stand-in that reached a board by mistake
// must not pretend that a real command succeeded.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr int kRefused = 125;
constexpr int kNoReply = 97;

[[noreturn]] void fail(int code, const std::string& text) {
    const std::string line = "omek stand-in: " + text + "\n";
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    std::_Exit(code);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, std::string_view contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out.flush()) fail(kRefused, "cannot write " + path.string());
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // the reader has gone; what it did not take is lost, as with any program
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string read_all(int fd) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return bytes;
        }
    }
}

std::string call_name(int number) {
    std::string digits = std::to_string(number);
    return std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits;
}

struct Call {
    fs::path record;  // calls/<number>/
    int nth_of_program = 0;
};

// Numbers the call among all calls into the directory and among those of this program,
// under a lock, since a test may start stand-ins from several threads.
Call record_call(const fs::path& dir, const std::string& program, int argc, char** argv) {
    const int lock = ::open((dir / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) fail(kRefused, "cannot lock the directory");
    const fs::path calls = dir / "calls";
    std::error_code error;
    fs::create_directories(calls, error);
    int total = 0;
    Call call;
    for (const auto& entry : fs::directory_iterator(calls, error)) {
        ++total;
        if (read_file(entry.path() / "program") == program) ++call.nth_of_program;
    }
    ++call.nth_of_program;
    call.record = calls / call_name(total + 1);
    fs::create_directory(call.record, error);
    std::string args;
    for (int i = 1; i < argc; ++i) {
        args += argv[i];
        args.push_back('\0');
    }
    write_file(call.record / "args", args);
    write_file(call.record / "session", std::to_string(::getsid(0)));
    // Written last: a call counts once its program file is there.
    write_file(call.record / "program", program);
    ::close(lock);
    return call;
}

}  // namespace

int main(int argc, char** argv) {
    const char* marked = std::getenv("OMEK_STANDIN_DIR");
    if (marked == nullptr || *marked == '\0') {
        fail(kRefused, "OMEK_STANDIN_DIR is not set; refusing to run");
    }
    const fs::path dir(marked);
    std::error_code error;
    if (!dir.is_absolute() || !fs::is_regular_file(dir / ".omek-standin", error)) {
        fail(kRefused, "OMEK_STANDIN_DIR names no stand-in directory; refusing to run");
    }
    if (argc < 1 || argv[0] == nullptr) fail(kRefused, "no program name");
    const std::string program = fs::path(argv[0]).filename().string();

    const Call call = record_call(dir, program, argc, argv);

    fs::path reply = dir / "replies" / program / std::to_string(call.nth_of_program);
    if (!fs::is_directory(reply, error)) reply = dir / "replies" / program / "default";
    if (!fs::is_directory(reply, error)) {
        fail(kNoReply, "no reply scripted for call " + std::to_string(call.nth_of_program) +
                           " of " + program);
    }

    struct stat input {};
    struct stat null_device {};
    if (::fstat(STDIN_FILENO, &input) == 0 && ::stat("/dev/null", &null_device) == 0 &&
        S_ISCHR(input.st_mode) && input.st_rdev == null_device.st_rdev) {
        write_file(call.record / "stdin-null", "");
    }
    if (!fs::exists(reply / "unread", error)) {
        write_file(call.record / "stdin", read_all(STDIN_FILENO));
    }
    write_all(STDOUT_FILENO, read_file(reply / "stdout"));
    write_all(STDERR_FILENO, read_file(reply / "stderr"));

    const std::string status = read_file(reply / "status");
    const std::string_view how = std::string_view(status).substr(0, status.find(' '));
    int number = 0;
    if (const auto space = status.find(' '); space != std::string::npos) {
        std::from_chars(status.data() + space + 1, status.data() + status.size(), number);
    }
    if (how == "signal" && number > 0) {
        ::signal(number, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, number);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(number);
        std::_Exit(128 + number);
    }
    return how == "exit" ? number : 0;
}
