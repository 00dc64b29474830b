#include "omek_base/tests/standin.hpp"

#include "omek_base/process.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

using omek_test::StandinCall;
using omek_test::StandinPath;
using omek_test::Standins;

namespace {

using Args = std::vector<std::string>;

omek_base::ProcessResult run(const std::string& program, const Args& args,
                             std::optional<std::string_view> input = std::nullopt) {
    auto result = omek_base::run_process(program, args, input);
    // Fails the test only when the program could not be started; a non-zero exit code or a signal
    // is a normal result that the caller judges.
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
    return result ? std::move(*result) : omek_base::ProcessResult{};
}

TEST(Standin, RecordsArgumentsAndInputAndReplaysTheScriptedReply) {
    Standins standins;
    standins.install("nmcli");
    standins.reply("nmcli",
                   {.standard_output = "out\n", .standard_error = "err\n", .exit_code = 4});
    const auto result = run("nmcli", {"-t", "two words", "", "$HOME"}, "secret\n");
    EXPECT_EQ(result.exit_code, 4);
    EXPECT_EQ(result.standard_output, "out\n");
    EXPECT_EQ(result.standard_error, "err\n");
    const auto calls = standins.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].program, "nmcli");
    // Each argument is recorded with a NUL after it, so the empty one survives as two NULs in a
    // row, and $HOME shows that no shell expanded it.
    EXPECT_EQ(calls[0].args, (Args{"-t", "two words", "", "$HOME"}));
    EXPECT_EQ(calls[0].input, "secret\n");
    EXPECT_FALSE(calls[0].input_was_null_device);
}

TEST(Standin, TellsTheNullDeviceFromAnEmptyInput) {
    Standins standins;
    standins.install("nmcli");
    standins.default_reply("nmcli", {});
    // The two runs differ only in the kind of input: std::nullopt gives the null device, "" gives
    // an input that ends at once. Both read as empty, so only the flag separates them.
    run("nmcli", {}, std::nullopt);
    run("nmcli", {}, "");
    const auto calls = standins.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].input, "");
    EXPECT_TRUE(calls[0].input_was_null_device);
    EXPECT_EQ(calls[1].input, "");
    EXPECT_FALSE(calls[1].input_was_null_device);
}

TEST(Standin, AnswersTheCallsOfEachProgramInOrderAndRecordsAllInOrder) {
    Standins standins;
    standins.install("nix");
    standins.install("systemctl");
    standins.reply("nix", {.standard_output = "first"});
    standins.reply("nix", {.standard_output = "second"});
    standins.reply("systemctl", {.exit_code = 3});
    EXPECT_EQ(run("nix", {"a"}).standard_output, "first");
    EXPECT_EQ(run("systemctl", {"b"}).exit_code, 3);
    // Replies are counted per program and records across all of them: this is record 000003 but
    // the second call of nix, so it gets nix's second reply.
    EXPECT_EQ(run("nix", {"c"}).standard_output, "second");
    const auto calls = standins.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].program, "nix");
    EXPECT_EQ(calls[1].program, "systemctl");
    EXPECT_EQ(calls[2].args, Args{"c"});
    EXPECT_EQ(calls[0].input, "");  // the null device
    ASSERT_EQ(standins.calls("nix").size(), 2u);
    EXPECT_EQ(standins.calls("nix")[1].args, Args{"c"});
}

TEST(Standin, ACallWithoutReplyFailsAndADefaultReplyAnswersTheRest) {
    Standins standins;
    standins.install("git");
    standins.reply("git", {.standard_output = "scripted"});
    EXPECT_EQ(run("git", {}).standard_output, "scripted");
    const auto unscripted = run("git", {});
    EXPECT_EQ(unscripted.exit_code, 97);
    EXPECT_NE(unscripted.standard_error.find("no reply scripted for call 2 of git"),
              std::string::npos);
    standins.default_reply("git", {.standard_output = "default"});
    EXPECT_EQ(run("git", {}).standard_output, "default");
    // The unanswered call counts too, because recording comes before the search for a reply.
    EXPECT_EQ(standins.calls().size(), 3u);
}

TEST(Standin, EndsBySignalAfterWritingItsOutputs) {
    Standins standins;
    standins.install("nmcli");
    // The outputs are written straight to their descriptors before the signal is raised, so even
    // SIGKILL loses none of them.
    standins.reply("nmcli", {.standard_output = "partial", .signal = SIGKILL});
    const auto result = run("nmcli", {});
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_EQ(result.standard_output, "partial");
}

TEST(Standin, CanEndWithoutReadingItsInput) {
    Standins standins;
    standins.install("nmcli");
    standins.reply("nmcli", {.read_input = false});
    const auto result = run("nmcli", {}, std::string(1 << 20, 'x'));
    EXPECT_EQ(result.exit_code, 0);
    const auto calls = standins.calls();
    ASSERT_EQ(calls.size(), 1u);
    // Unread input is nullopt, which keeps it apart from input that was read and found empty.
    EXPECT_FALSE(calls[0].input.has_value());
}

TEST(Standin, OnlyItsProgramsAreReachableWhenAlone) {
    Standins standins(StandinPath::Only);
    standins.install("nmcli");
    // Calls run_process directly, since run would report the expected failed start as a test
    // failure.
    EXPECT_FALSE(omek_base::run_process("sh", Args{"-c", "true"}, std::nullopt).has_value());
    standins.reply("nmcli", {});
    EXPECT_EQ(run("nmcli", {}).exit_code, 0);
}

TEST(Standin, PutsPathAndMarkerBackWhenItGoes) {
    // Copied into a string, because the pointer from getenv need not stay valid once setenv
    // changes the variable.
    const std::string path = std::getenv("PATH");
    {
        Standins standins;
        EXPECT_EQ(std::string(std::getenv("PATH")), standins.bin_dir().string() + ":" + path);
        EXPECT_EQ(std::string(std::getenv("OMEK_STANDIN_DIR")), standins.dir().string());
    }
    EXPECT_EQ(std::string(std::getenv("PATH")), path);
    // Unset again and not left empty. This expects the test process itself to have been started
    // without the variable.
    EXPECT_EQ(std::getenv("OMEK_STANDIN_DIR"), nullptr);
}

TEST(Standin, RefusesToDoAnythingWithoutTheMarker) {
    Standins standins;
    standins.install("nmcli");
    standins.default_reply("nmcli", {.standard_output = "should not appear"});
    const std::string program = (standins.bin_dir() / "nmcli").string();
    const omek_test::TempDir unmarked;
    const struct {
        const char* name;
        std::string script;
    } cases[] = {
        {"unset", "unset OMEK_STANDIN_DIR; exec \"$0\" x"},
        {"empty", "OMEK_STANDIN_DIR= exec \"$0\" x"},
        {"directory without marker",
         "OMEK_STANDIN_DIR='" + unmarked.path().string() + "' exec \"$0\" x"},
        {"relative", "cd / && OMEK_STANDIN_DIR='" + standins.dir().relative_path().string() +
                         "' exec \"$0\" x"},
    };
    // The relative case changes to / first, so its path does lead to the marked directory and only
    // the demand for an absolute path can refuse it.
    for (const auto& c : cases) {
        const auto result = run("sh", {"-c", c.script, program});
        EXPECT_EQ(result.exit_code, 125) << c.name;
        EXPECT_EQ(result.standard_output, "") << c.name;
        EXPECT_NE(result.standard_error.find("refusing to run"), std::string::npos) << c.name;
    }
    // Neither directory may hold a trace of the refused calls: the check comes before anything is
    // recorded.
    EXPECT_TRUE(standins.calls().empty());
    EXPECT_TRUE(std::filesystem::is_empty(unmarked.path()));
}

}  // namespace
