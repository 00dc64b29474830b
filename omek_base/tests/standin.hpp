#pragma once

#include "omek_base/tests/temp_dir.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Stand-ins for platform programs in tests: one compiled program (standin.cpp) linked under
// the real program's name ("nmcli", "systemctl", ...) into a temporary directory that goes
// first on PATH, so code that starts programs by name reaches the stand-in. Each call is
// recorded (arguments and the whole standard input) and answered with the reply scripted
// for it.
//
// Use it from a test target linked to the CMake target `omek_test_standin`:
//
//     omek_test::Standins standins;           // PATH and OMEK_STANDIN_DIR set until it goes
//     standins.install("nmcli");
//     standins.reply("nmcli", {.standard_output = "enabled\n"});
//     standins.reply("nmcli", {.standard_error = "Error: nope\n", .exit_code = 10});
//     ... run the code under test ...
//     const auto calls = standins.calls();    // every call of every program, in order
//     EXPECT_EQ(calls[0].args, (std::vector<std::string>{"-t", "radio", "wifi"}));
//
// Directory layout, for anyone scripting it by hand (D is the directory named by
// OMEK_STANDIN_DIR; the stand-in refuses to do anything, exit code 125 and one line on
// standard error, unless D is absolute and holds the marker file D/.omek-standin):
//
//   D/bin/<program>                    symbolic link to the stand-in program
//   D/replies/<program>/<k>/           the reply to the k-th call of <program> (k from 1)
//   D/replies/<program>/default/       the reply to every call of <program> without a <k>/
//       stdout, stderr                 bytes written to standard output, then standard error
//                                      (missing: nothing)
//       status                         "exit N" or "signal N" (missing: exit 0); a signal is
//                                      raised at its default action after both outputs
//       unread                         when present, standard input is not read at all
//   D/calls/<nnnnnn>/                  one per call of any program, numbered from 000001
//       program                        the name the stand-in was started under
//       args                           the arguments after the name, each ended by a NUL
//       stdin                          the whole standard input (absent when not read)
//       stdin-null                     present when standard input was the null device
//       session                        the session id of the stand-in's process, in decimal
//
// A call without a reply fails with exit code 97 and a line on standard error, so a test
// never passes through a call it did not expect.
namespace omek_test {

// What the stand-in does for one call.
struct StandinReply {
    std::string standard_output;
    std::string standard_error;
    int exit_code = 0;
    // When not 0, the signal that ends the stand-in after it has written its outputs
    // (exit_code is then unused).
    int signal = 0;
    // False: the stand-in ends without reading its standard input.
    bool read_input = true;
};

// One recorded call.
struct StandinCall {
    std::string program;
    std::vector<std::string> args;     // after the program name
    std::optional<std::string> input;  // the whole standard input; nullopt when not read
    bool input_was_null_device = false;  // an empty pipe reads as "" too; this tells them apart
    long session = 0;                    // the session id the stand-in ran in
};

// Where the stand-ins' directory goes on PATH.
enum class StandinPath {
    First,  // before the inherited PATH: real programs (sh, git, curl) stay reachable
    Only,   // alone: nothing but the installed stand-ins can be started by name
};

// A stand-in directory for one test: sets OMEK_STANDIN_DIR and PATH when made, puts both
// back when it goes. Not for tests that start programs from several threads while another
// Standins is made or destroyed (the environment is the process's).
class Standins {
public:
    explicit Standins(StandinPath where = StandinPath::First) {
        write_file(dir_ / ".omek-standin", "");
        std::filesystem::create_directories(bin_dir());
        if (const char* path = std::getenv("PATH")) old_path_ = path;
        if (const char* marked = std::getenv("OMEK_STANDIN_DIR")) old_marker_ = marked;
        const std::string bin = bin_dir().string();
        const std::string path =
            where == StandinPath::Only || !old_path_ ? bin : bin + ":" + *old_path_;
        ::setenv("PATH", path.c_str(), 1);
        ::setenv("OMEK_STANDIN_DIR", dir_.path().c_str(), 1);
    }
    ~Standins() {
        restore("PATH", old_path_);
        restore("OMEK_STANDIN_DIR", old_marker_);
    }
    Standins(const Standins&) = delete;
    Standins& operator=(const Standins&) = delete;

    // The directory named by OMEK_STANDIN_DIR, and the one on PATH.
    const std::filesystem::path& dir() const { return dir_.path(); }
    std::filesystem::path bin_dir() const { return dir_ / "bin"; }

    // Makes `program` (a plain name) start the stand-in.
    void install(std::string_view program) const {
        std::filesystem::create_symlink(OMEK_STANDIN_PROGRAM, bin_dir() / program);
    }

    // Scripts the reply to the next not yet scripted call of `program`.
    void reply(std::string_view program, const StandinReply& reply) {
        const int k = ++scripted_[std::string(program)];
        write_reply(dir_ / "replies" / program / std::to_string(k), reply);
    }

    // Scripts the reply to every call of `program` that has no reply of its own.
    void default_reply(std::string_view program, const StandinReply& reply) const {
        write_reply(dir_ / "replies" / program / "default", reply);
    }

    // Every recorded call of every program, in the order they were made.
    std::vector<StandinCall> calls() const {
        std::vector<StandinCall> calls;
        const auto dir = dir_ / "calls";
        if (!std::filesystem::is_directory(dir)) return calls;
        std::vector<std::filesystem::path> records;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (std::filesystem::exists(entry.path() / "program")) records.push_back(entry.path());
        }
        std::sort(records.begin(), records.end());
        for (const auto& record : records) {
            StandinCall call;
            call.program = file_contents(record / "program");
            const std::string args = file_contents(record / "args");
            for (std::size_t start = 0; start < args.size();) {
                const std::size_t end = args.find('\0', start);
                call.args.push_back(args.substr(start, end - start));
                start = end + 1;
            }
            if (std::filesystem::exists(record / "stdin")) {
                call.input = file_contents(record / "stdin");
            }
            call.input_was_null_device = std::filesystem::exists(record / "stdin-null");
            call.session = std::strtol(file_contents(record / "session").c_str(), nullptr, 10);
            calls.push_back(std::move(call));
        }
        return calls;
    }

    // The recorded calls of `program` only, in order.
    std::vector<StandinCall> calls(std::string_view program) const {
        std::vector<StandinCall> all = calls();
        std::erase_if(all, [&](const StandinCall& call) { return call.program != program; });
        return all;
    }

private:
    static void write_reply(const std::filesystem::path& dir, const StandinReply& reply) {
        std::filesystem::create_directories(dir);
        write_file(dir / "stdout", reply.standard_output);
        write_file(dir / "stderr", reply.standard_error);
        write_file(dir / "status", reply.signal != 0 ? "signal " + std::to_string(reply.signal)
                                                     : "exit " + std::to_string(reply.exit_code));
        if (!reply.read_input) write_file(dir / "unread", "");
    }

    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    TempDir dir_;
    std::optional<std::string> old_path_;
    std::optional<std::string> old_marker_;
    std::map<std::string, int, std::less<>> scripted_;
};

}  // namespace omek_test
