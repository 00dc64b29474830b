/*
 * Runs real child processes through run_process and checks what comes back: exit code or signal,
 * both outputs, the output limits, what the child inherits and the errors of a start that fails.
 * Shell scripts mostly go through run_shell, while tests that need the error, other limits or a
 * program without a shell call run_process themselves. The replaced operator new and delete send
 * this binary's heap traffic through allocate and release, which count only while a HeapWatch has
 * set the shared `watching` flag. Those counters are global, so only one HeapWatch can be in use
 * at a time.
 */
#include "omek_base/process.hpp"
#include "omek_base/tests/standin.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <system_error>
#include <vector>

using omek_base::run_process;

namespace {

// This binary's heap, seen through its own operator new and delete: while `watching` is
// set it counts the bytes held at the peak and the freed blocks that still hold
// `watched_bytes`.
std::atomic<bool> watching{false};
// Relative to the start of the watch: a block taken earlier but freed during it is still
// subtracted, so this can fall below zero.
std::atomic<long long> held{0};
std::atomic<long long> peak{0};
std::atomic<int> freed_with_secret{0};
// A view, so the watch itself puts no copy of the secret on the heap. The bytes it points to must
// outlive the watch.
std::string_view watched_bytes;

void* allocate(std::size_t size) {
    // malloc(0) may return null without having failed, which the next line would take for
    // exhausted memory, so at least one byte is asked for.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    if (watching) {
        // The usable size, not the requested one, because release can learn only that from the
        // pointer; both sides must count alike for `held` to balance.
        const auto bytes = static_cast<long long>(malloc_usable_size(block));
        const long long now = held.fetch_add(bytes) + bytes;
        long long seen = peak.load();
        // A failed exchange reloads `seen` with the current peak, so the loop ends once this
        // thread has stored its value or another has stored one at least as high.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    return block;
}

void release(void* block) {
    if (block == nullptr) return;
    if (watching) {
        const std::size_t size = malloc_usable_size(block);
        held.fetch_sub(static_cast<long long>(size));
        // The search covers the whole usable block and must come before free, after which the
        // block may not be read. An empty pattern is skipped because memmem would find it in every
        // block.
        if (!watched_bytes.empty() &&
            ::memmem(block, size, watched_bytes.data(), watched_bytes.size()) != nullptr) {
            ++freed_with_secret;
        }
    }
    std::free(block);
}

// Watches the heap for as long as it lives.
class HeapWatch {
public:
    explicit HeapWatch(std::string_view secret = {}) {
        watched_bytes = secret;
        held = 0;
        peak = 0;
        freed_with_secret = 0;
        // Set last, so that no allocation is counted against values left from an earlier watch.
        watching = true;
    }
    ~HeapWatch() { stop(); }
    void stop() { watching = false; }
    std::size_t peak_bytes() const { return static_cast<std::size_t>(std::max(peak.load(), 0LL)); }
    int freed_blocks_with_secret() const { return freed_with_secret; }
};

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
// The sized forms ignore their size and share release, so a block is counted the same way
// whichever form the compiler picks.
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }

namespace {

using Args = std::vector<std::string>;

omek_base::ProcessResult run_shell(const std::string& script,
                                   std::optional<std::string_view> input = std::nullopt) {
    const Args args{"-c", script};
    auto result = run_process("sh", args, input);
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns one. After a failed start the caller goes on with a default result.
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
    return result ? std::move(*result) : omek_base::ProcessResult{};
}

TEST(RunProcess, ReportsTheExitCode) {
    const auto result = run_shell("echo out; echo err >&2; exit 7");
    EXPECT_EQ(result.exit_code, 7);
    EXPECT_FALSE(result.signal.has_value());
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.standard_output, "out\n");
    EXPECT_EQ(result.standard_error, "err\n");
}

TEST(RunProcess, ExitCodeZeroIsSuccess) {
    const auto result = run_shell("exit 0");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(result.succeeded());
}

TEST(RunProcess, ReportsTheSignalThatEndedTheChild) {
    // $$ is the shell's own process id, so the shell ends itself and the second echo never runs.
    // What it wrote before the signal must still be returned.
    const auto result = run_shell("echo before; kill -TERM $$; echo after");
    EXPECT_FALSE(result.exit_code.has_value());
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.standard_output, "before\n");
}

TEST(RunProcess, DrainsBothOutputsWhileItsInputGoesUnread) {
    // Standard error first: a runner that read standard output to its end before looking
    // at standard error would wait for ever on a child stuck in a full pipe.
    const std::string megabyte_of_input(1 << 20, 'i');
    // Both commands read /dev/zero, so the megabyte of input stays unread. The runner must keep
    // draining the outputs even while it cannot finish writing the input.
    const auto result = run_shell(
        "head -c 1048576 /dev/zero | tr '\\0' e >&2; head -c 1048576 /dev/zero | tr '\\0' o",
        megabyte_of_input);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output, std::string(1 << 20, 'o'));
    EXPECT_EQ(result.standard_error, std::string(1 << 20, 'e'));
}

TEST(RunProcess, InputReachesTheChildByteForByte) {
    std::string input;
    // 1200 rounds of 256 values make 307200 bytes, more than a Linux pipe holds by default. cat
    // therefore stalls unless its output is read while its input is still being written.
    for (int round = 0; round < 1200; ++round) {
        for (int b = 0; b < 256; ++b) input.push_back(static_cast<char>(b));
    }
    auto result = run_process("cat", Args{}, input);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exit_code, 0);
    // Compared inside EXPECT_TRUE so that a mismatch prints the size and not the binary contents.
    EXPECT_TRUE(result->standard_output == input)
        << "output of " << result->standard_output.size() << " bytes differs from the input";
}

TEST(RunProcess, EmptyInputIsAnImmediateEndOfFile) {
    // An empty view is still an input, unlike std::nullopt: cat must see the end of its input at
    // once and not wait.
    auto result = run_process("cat", Args{}, std::string_view{});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exit_code, 0);
    EXPECT_EQ(result->standard_output, "");
}

TEST(RunProcess, WithoutInputStandardInputIsTheNullDevice) {
    // readlink inherits the shell's descriptor 0 and so names the shell's input. cat then adds
    // nothing, and "end" shows that it did not block.
    const auto result = run_shell("readlink /proc/self/fd/0; cat; echo end");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output, "/dev/null\nend\n");
}

TEST(RunProcess, AChildEndingUnreadIsNoFailure) {
    // Four mebibytes do not fit a default pipe, so the runner is still writing when `true` exits.
    // The broken pipe that follows must not become an error.
    const std::string input(4 << 20, 'x');
    auto result = run_process("true", Args{}, input);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exit_code, 0);
}

TEST(RunProcess, ArgumentsArriveLiterally) {
    // printf repeats its format for each remaining argument, so eight arguments give eight lines.
    // The bar before each line end makes the empty argument and the leading blank visible.
    const Args args{"%s|\n", "two words", "it's \"quoted\"", "$HOME", "*", "", " lead",
                    "a;b",   "`id`"};
    auto result = run_process("printf", args, std::nullopt);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exit_code, 0);
    EXPECT_EQ(result->standard_output,
              "two words|\nit's \"quoted\"|\n$HOME|\n*|\n|\n lead|\na;b|\n`id`|\n");
}

TEST(RunProcess, TheChildHasOnlyDescriptorsZeroToTwo) {
    // A descriptor this process holds without close-on-exec must not reach the child.
    const int inheritable = ::open("/dev/null", O_RDONLY);
    // With one of 0 to 2 closed in this process, open would return that number, and the check
    // below could not tell it from a descriptor the child should have.
    ASSERT_GE(inheritable, 3);
    const auto result = run_shell(
        "n=0; while [ $n -lt 64 ]; do [ -e /proc/$$/fd/$n ] && echo $n; n=$((n + 1)); done");
    ::close(inheritable);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output, "0\n1\n2\n");
}

TEST(RunProcess, TheChildHasSigpipeAtItsDefaultAndNoSignalBlocked) {
    // The runner ignores SIGPIPE in this process; ignored signals would be inherited.
    // "exec" makes grep the spawned process itself, whose masks nothing else has touched.
    const auto result = run_shell("exec grep -E '^Sig(Ign|Blk):' /proc/self/status");
    EXPECT_EQ(result.exit_code, 0);
    const auto field = [&](const std::string& name) {
        const auto at = result.standard_output.find(name + ":");
        EXPECT_NE(at, std::string::npos) << name;
        // The mask follows the colon as a tab and hexadecimal digits; strtoull skips the tab. For
        // "SigIgn" the parse starts 7 characters after the match.
        return std::strtoull(result.standard_output.c_str() + at + name.size() + 1, nullptr, 16);
    };
    // The masks in /proc hold signal n at bit n - 1, so SIGPIPE, 13 on common Linux platforms, is
    // 0x1000.
    constexpr unsigned long long sigpipe_bit = 1ull << (SIGPIPE - 1);
    EXPECT_EQ(field("SigIgn") & sigpipe_bit, 0u);
    EXPECT_EQ(field("SigBlk"), 0u);
    // And a child writing into a closed pipe is ended by it, as programs expect.
    const auto pipeline = run_shell("yes | head -n 1; echo done");
    EXPECT_EQ(pipeline.standard_output, "y\ndone\n");
    // Were SIGPIPE ignored, `yes` would see a failed write and complain here.
    EXPECT_EQ(pipeline.standard_error, "");
}

TEST(RunProcess, AMissingProgramIsAnIoError) {
    auto result = run_process("omek-no-such-program", Args{"x"}, std::nullopt);
    ASSERT_FALSE(result.has_value());
    // A failed start is an error and not a result with an exit code, unlike a shell's 127.
    EXPECT_EQ(result.error().code(), std::error_code(ENOENT, std::system_category()));
    EXPECT_EQ(result.error().message(), std::system_category().message(ENOENT));
}

TEST(RunProcess, AProgramThatIsNotExecutableIsAnIoError) {
    // The file exists but has no execute permission, hence EACCES where the missing program gave
    // ENOENT.
    auto result = run_process("/dev/null", Args{}, std::nullopt);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code(), std::error_code(EACCES, std::system_category()));
}

TEST(RunProcess, OutputPastItsLimitEndsTheChild) {
    struct Case {
        const char* script;
        omek_base::ProcessLimits limits;
        std::string kept;
        bool too_large;
    };
    // Ten bytes at a limit of ten are complete; the eleventh byte sets output_too_large, and the
    // first ten are kept. The last case does the same at the default limit.
    const Case cases[] = {
        {"printf 0123456789", {.standard_output = 10}, "0123456789", false},
        {"printf 0123456789X; sleep 600", {.standard_output = 10}, "0123456789", true},
        {"head -c 104857600 /dev/zero; sleep 600", {},
         std::string(omek_base::kStandardOutputLimit, '\0'), true},
    };
    for (const Case& c : cases) {
        // A child that went on would keep the run waiting for its sleep.
        auto result = run_process("sh", Args{"-c", c.script}, std::nullopt, c.limits);
        ASSERT_TRUE(result.has_value()) << c.script;
        EXPECT_EQ(result->output_too_large, c.too_large) << c.script;
        EXPECT_TRUE(result->standard_output == c.kept)
            << c.script << ": " << result->standard_output.size() << " bytes";
        if (c.too_large) {
            EXPECT_EQ(result->signal, SIGKILL) << c.script;
        } else {
            EXPECT_EQ(result->exit_code, 0) << c.script;
        }
    }
}

TEST(RunProcess, AHugeOutputCostsNoMoreMemoryThanItsLimit) {
    // No secret is given, so release skips its search and only the byte counts matter.
    HeapWatch heap;
    auto result = run_process("head", Args{"-c", "104857600", "/dev/zero"}, std::nullopt);
    heap.stop();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->output_too_large);
    // The string's last doubling holds both buffers for a moment.
    EXPECT_LT(heap.peak_bytes(), 2 * omek_base::kStandardOutputLimit + (1 << 20));
}

TEST(RunProcess, OfStandardErrorTheLastPartIsKept) {
    const auto result = run_shell("head -c 3000000 /dev/zero | tr '\\0' a >&2; echo the-end >&2");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(result.output_too_large);
    ASSERT_EQ(result.standard_error.size(), omek_base::kStandardErrorLimit);
    // The closing line is 8 bytes with its newline, so the rest of the kept part is filled with
    // 'a'. Too much standard error drops the oldest bytes and, unlike standard output, does not
    // end the child.
    EXPECT_EQ(result.standard_error,
              std::string(omek_base::kStandardErrorLimit - 8, 'a') + "the-end\n");
}

TEST(RunProcess, TheChildRunsInASessionOfItsOwn) {
    omek_test::Standins standins;
    standins.install("omek-session-probe");
    standins.reply("omek-session-probe", {});
    standins.reply("omek-session-probe", {});
    ASSERT_TRUE(run_process("omek-session-probe", Args{}, std::nullopt).has_value());
    // One run without input and one with, so that both ways of setting up standard input are
    // covered.
    ASSERT_TRUE(run_process("omek-session-probe", Args{}, std::string_view("x")).has_value());
    const auto calls = standins.calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        EXPECT_GT(call.session, 0);
        EXPECT_NE(call.session, ::getsid(0));
    }
    EXPECT_NE(calls[0].session, calls[1].session);
}

TEST(RunProcess, ANulByteInTheProgramOrAnArgumentIsRefusedBeforeTheStart) {
    omek_test::Standins standins;
    standins.install("omek-nul-probe");
    standins.default_reply("omek-nul-probe", {});
    using namespace std::string_literals;
    struct Case {
        std::string program;
        Args args;
        const char* message;
    };
    // The "s" suffix keeps the bytes after the NUL: "Home\0evil"s has 9 characters. Passed on as a
    // C string it would reach the program as "Home", a different argument.
    const Case cases[] = {
        {"omek-nul-probe", {"delete", "Home\0evil"s}, "argument holds a NUL byte"},
        {"omek-nul-probe", {"\0"s}, "argument holds a NUL byte"},
        {"omek-nul-probe\0x"s, {}, "program name holds a NUL byte"},
    };
    for (const Case& c : cases) {
        auto result = run_process(c.program, c.args, std::nullopt);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message(), c.message);
    }
    EXPECT_TRUE(standins.calls().empty());
}

TEST(RunProcess, ASecretRunFreesNoBufferHoldingItsBytes) {
    // The child echoes the secret many times on both outputs, so that both strings grow
    // through many buffers and standard error is cut to its last part.
    const std::string secret = "Geheim-7f3a9c-Passwort";
    const std::string input = secret + "\n";
    HeapWatch heap(secret);
    auto result = run_process(
        "sh", Args{"-c", "read -r p; yes \"$p\" | head -n 40000; yes \"$p\" | head -n 40000 >&2"},
        input);
    // Stopped before the assertions, so that strings they build and free do not count.
    heap.stop();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exit_code, 0);
    // Each echoed line is the 22-byte secret and a newline, 23 bytes, so 40000 lines make 920000.
    EXPECT_EQ(result->standard_output.size(), 40000 * input.size());
    EXPECT_NE(result->standard_error.find(secret), std::string::npos);
    EXPECT_EQ(heap.freed_blocks_with_secret(), 0);
}

}  // namespace
