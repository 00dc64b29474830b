#include "omek_base/process.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

using omek_base::run_process;

namespace {

using Args = std::vector<std::string>;

omek_base::ProcessResult run_shell(const std::string& script,
                                   std::optional<std::string_view> input = std::nullopt) {
    const Args args{"-c", script};
    auto result = run_process("sh", args, input);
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
    const auto result = run_shell(
        "head -c 1048576 /dev/zero | tr '\\0' e >&2; head -c 1048576 /dev/zero | tr '\\0' o",
        megabyte_of_input);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output, std::string(1 << 20, 'o'));
    EXPECT_EQ(result.standard_error, std::string(1 << 20, 'e'));
}

TEST(RunProcess, InputReachesTheChildByteForByte) {
    std::string input;
    for (int round = 0; round < 1200; ++round) {
        for (int b = 0; b < 256; ++b) input.push_back(static_cast<char>(b));
    }
    auto result = run_process("cat", Args{}, input);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exit_code, 0);
    EXPECT_TRUE(result->standard_output == input)
        << "output of " << result->standard_output.size() << " bytes differs from the input";
}

TEST(RunProcess, EmptyInputIsAnImmediateEndOfFile) {
    auto result = run_process("cat", Args{}, std::string_view{});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exit_code, 0);
    EXPECT_EQ(result->standard_output, "");
}

TEST(RunProcess, WithoutInputStandardInputIsTheNullDevice) {
    const auto result = run_shell("readlink /proc/self/fd/0; cat; echo end");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.standard_output, "/dev/null\nend\n");
}

TEST(RunProcess, AChildEndingUnreadIsNoFailure) {
    const std::string input(4 << 20, 'x');
    auto result = run_process("true", Args{}, input);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exit_code, 0);
}

TEST(RunProcess, ArgumentsArriveLiterally) {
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
        return std::strtoull(result.standard_output.c_str() + at + name.size() + 1, nullptr, 16);
    };
    constexpr unsigned long long sigpipe_bit = 1ull << (SIGPIPE - 1);
    EXPECT_EQ(field("SigIgn") & sigpipe_bit, 0u);
    EXPECT_EQ(field("SigBlk"), 0u);
    // And a child writing into a closed pipe is ended by it, as programs expect.
    const auto pipeline = run_shell("yes | head -n 1; echo done");
    EXPECT_EQ(pipeline.standard_output, "y\ndone\n");
    EXPECT_EQ(pipeline.standard_error, "");
}

TEST(RunProcess, AMissingProgramIsAnIoError) {
    auto result = run_process("omek-no-such-program", Args{"x"}, std::nullopt);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code(), std::error_code(ENOENT, std::system_category()));
    EXPECT_EQ(result.error().message(), std::system_category().message(ENOENT));
}

TEST(RunProcess, AProgramThatIsNotExecutableIsAnIoError) {
    auto result = run_process("/dev/null", Args{}, std::nullopt);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code(), std::error_code(EACCES, std::system_category()));
}

}  // namespace
