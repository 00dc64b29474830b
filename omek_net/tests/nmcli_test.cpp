#include "omek_net/nmcli.hpp"

#include "omek_base/process.hpp"

#include "omek_base/tests/standin.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <system_error>
#include <vector>

using omek_net::NetError;
using omek_test::StandinPath;
using omek_test::Standins;

namespace {

using Args = std::vector<std::string>;

// nmcli exists here only as the stand-in, and nothing else on PATH can be reached.
class NmcliRun : public ::testing::Test {
protected:
    // `standins` is declared further down but, as a member, is already built when this body runs.
    NmcliRun() { standins.install("nmcli"); }

    // The error of a run that must fail.
    NetError failure(const Args& args, std::optional<std::string_view> input = std::nullopt) {
        auto result = omek_net::run(args, input);
        EXPECT_FALSE(result.has_value());
        // run itself gives only Spawn or Failed, so EmptySsid cannot be mistaken for a real
        // failure when the run succeeded against expectation.
        return result ? NetError(NetError::EmptySsid{}) : result.error();
    }

    Standins standins{StandinPath::Only};
};

// The result refers into `error`, which must outlive its use; the substitute is static so that its
// reference stays valid too.
const NetError::Failed& failed(const NetError& error) {
    static const NetError::Failed none{"(not Failed)", ""};
    const auto* f = std::get_if<NetError::Failed>(&error.variant());
    return f ? *f : none;
}

TEST_F(NmcliRun, SuccessReturnsTheWholeOutputUntrimmedAndIgnoresStandardError) {
    // The backslash before the colon must still be there afterwards: undoing nmcli's escapes is
    // the work of terse::split_record, not of run.
    standins.reply(
        "nmcli", {.standard_output = "  yes:Net\\:A:70 \r\n\n", .standard_error = "Warning: x\n"});
    auto output = omek_net::run(Args{"-t", "radio", "wifi"});
    ASSERT_TRUE(output.has_value()) << output.error();
    EXPECT_EQ(*output, "  yes:Net\\:A:70 \r\n\n");
    const auto calls = standins.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (Args{"-t", "radio", "wifi"}));
    EXPECT_EQ(calls[0].input, "");
    EXPECT_TRUE(calls[0].input_was_null_device);
}

TEST_F(NmcliRun, OutputIsDecodedWithReplacementCharacters) {
    // 0xFC alone is ill-formed and gives one replacement character. 0xE2 0x82 is the start of a
    // three-byte character cut off by the line feed, and the two bytes together give one as well.
    standins.reply("nmcli", {.standard_output = "K\xFChl:\xE2\x82\n"});
    EXPECT_EQ(omek_net::run(Args{"x"}).value(), "K\uFFFDhl:\uFFFD\n");
}

TEST_F(NmcliRun, ArgumentsArriveUnchangedOneByOne) {
    standins.reply("nmcli", {});
    // A shell would split or trim the name with blanks, expand "$HOME" and "*", and lose the empty
    // argument.
    const Args args{"connection", "up", "id", " Mein Netz ", "$HOME", "*", ""};
    ASSERT_TRUE(omek_net::run(args).has_value());
    EXPECT_EQ(standins.calls()[0].args, args);
}

TEST_F(NmcliRun, InputGoesToStandardInput) {
    standins.reply("nmcli", {});
    ASSERT_TRUE(omek_net::run(Args{"x"}, "line\n").has_value());
    EXPECT_EQ(standins.calls()[0].input, "line\n");
    EXPECT_FALSE(standins.calls()[0].input_was_null_device);
}

TEST_F(NmcliRun, FailureKeepsTheLastFourNonBlankLinesOfStandardError) {
    // Five lines are not blank, so the first kept index is 5 - 4 = 1, which is "e2". Blank lines
    // go before the count; otherwise they would use up places among the four.
    standins.reply("nmcli", {.standard_error = "e1\n\ne2\n  \ne3\ne4\ne5\n", .exit_code = 10});
    const NetError error = failure(Args{"x"});
    EXPECT_EQ(failed(error).code, "10");
    EXPECT_EQ(failed(error).detail, "e2\ne3\ne4\ne5");
    EXPECT_EQ(error.message(), "nmcli fehlgeschlagen (Code 10):\ne2\ne3\ne4\ne5");
}

TEST_F(NmcliRun, FailureDetailLinesAreSplitAndDecodedButOtherwiseUnchanged) {
    const struct {
        const char* name;
        std::string standard_error;
        std::string detail;
    } cases[] = {
        {"blanks kept", "  Error: weg  \n", "  Error: weg  "},
        {"crlf", "a\r\nb\r\n", "a\nb"},
        {"lone carriage return stays", "a\rb", "a\rb"},
        {"last line without line feed", "a\nb", "a\nb"},
        {"fewer than four", "only\n", "only"},
        {"tab-only line dropped", "a\n\t\nb\n", "a\nb"},
        {"ill-formed bytes", "Fehler \xFF\n", "Fehler \uFFFD"},
    };
    // The checks do not end the loop, so every case is tried, and the streamed name tells which
    // one failed.
    for (const auto& c : cases) {
        standins.reply("nmcli", {.standard_error = c.standard_error, .exit_code = 4});
        EXPECT_EQ(failed(failure(Args{"x"})).detail, c.detail) << c.name;
    }
}

TEST_F(NmcliRun, EmptyDetailLeavesTheTextEndingWithTheLineFeed) {
    standins.reply("nmcli", {.standard_error = "\n   \n", .exit_code = 10});
    const NetError error = failure(Args{"x"});
    EXPECT_EQ(failed(error).detail, "");
    // The line feed belongs to the fixed part of the message, so it stays even with nothing after
    // it.
    EXPECT_EQ(error.message(), "nmcli fehlgeschlagen (Code 10):\n");
}

TEST_F(NmcliRun, ASignalIsReportedAsTheWordSignal) {
    standins.reply("nmcli", {.standard_error = "killed\n", .signal = SIGTERM});
    const NetError error = failure(Args{"x"});
    // A tool ended by a signal has no exit code to print, yet its standard error is still kept as
    // the detail.
    EXPECT_EQ(failed(error).code, "Signal");
    EXPECT_EQ(error.message(), "nmcli fehlgeschlagen (Code Signal):\nkilled");
}

TEST_F(NmcliRun, StandardErrorLinesHoldingTheInputAreDropped) {
    // A tool that echoes what it read must not carry the secret into the error text.
    standins.reply("nmcli", {.standard_error = "Passwort: geheim 42\nError: Zeitüberschreitung\n"
                                               "geheim 42\n",
                             .exit_code = 4});
    // The input is split into lines first, so the part searched for is "geheim 42" without its
    // line feed; that is why it is also found in the middle of a line.
    const NetError error = failure(Args{"x"}, "geheim 42\n");
    // EXPECT_EQ would print both texts when they differ.
    EXPECT_TRUE(error.message() == "nmcli fehlgeschlagen (Code 4):\nError: Zeitüberschreitung")
        << "the error text differs (not shown, it may hold the secret)";
}

TEST_F(NmcliRun, LinesHoldingTheInputAreDroppedBeforeTheLastFourAreTaken) {
    standins.reply("nmcli", {.standard_error = "e1\ne2\ne3\ne4\nPasswort: geheim 42\n",
                             .exit_code = 4});
    // Taking the last four first would keep "e2" to "e4" and the password line, and dropping that
    // line would then leave only three.
    const NetError error = failure(Args{"x"}, "geheim 42\n");
    EXPECT_TRUE(failed(error).detail == "e1\ne2\ne3\ne4")
        << "the detail differs (not shown, it may hold the secret)";
}

TEST_F(NmcliRun, WithoutTheToolOnPathTheRunCannotStart) {
    const Standins empty(StandinPath::Only);  // no nmcli installed there
    const NetError error = failure(Args{"x"});
    ASSERT_TRUE(std::holds_alternative<NetError::Spawn>(error.variant())) << error;
    EXPECT_EQ(std::get<NetError::Spawn>(error.variant()).error.code(),
              std::error_code(ENOENT, std::system_category()));
    // The system's wording differs between platforms, so it is asked for instead of being spelled
    // out.
    EXPECT_EQ(error.message(),
              "nmcli ist nicht verfügbar: " + std::system_category().message(ENOENT));
}

TEST_F(NmcliRun, AnOutputPastTheLimitEndsTheToolAsASignal) {
    // One byte over the limit. The reply sets no signal, so the code "Signal" comes from the limit
    // alone.
    standins.reply("nmcli", {.standard_output = std::string(omek_base::kStandardOutputLimit + 1, 'x'),
                             .standard_error = "last words\n"});
    const NetError error = failure(Args{"-t", "-f", "NAME", "connection", "show"});
    EXPECT_EQ(failed(error).code, "Signal");
}

// run never gives these two kinds, so they are built by hand.
TEST(NetErrorText, RefusedNames) {
    EXPECT_EQ(NetError(NetError::InvalidSsid{}).message(), "Ungültiger Netzwerkname");
    EXPECT_EQ(NetError(NetError::EmptySsid{}).message(), "Kein Netzwerk ausgewählt");
}

TEST(LastLines, GivesTheNonBlankLinesInOrderUnchanged) {
    using Lines = std::vector<std::string_view>;
    EXPECT_EQ(omek_net::last_lines(""), Lines{});
    EXPECT_EQ(omek_net::last_lines("\n \n\t\n"), Lines{});
    // Only the carriage return before the line feed is removed from the last line; the blanks
    // around "e3" stay.
    EXPECT_EQ(omek_net::last_lines("e1\n\ne2\n  \n e3 \r\n"), (Lines{"e1", "e2", " e3 "}));
    EXPECT_EQ(omek_net::last_lines("a\nb"), (Lines{"a", "b"}));
}

TEST(Wipe, OverwritesTheBytesAndEmptiesTheText) {
    // In the common standard libraries the short text lies inside the string object and the long
    // one on the heap, so both kinds of storage are covered.
    for (std::string secret : {std::string("geheim"), std::string(100, 'g')}) {
        // Length and address are taken before the wipe, since the size is 0 afterwards.
        const std::size_t length = secret.size();
        const char* bytes = secret.data();
        omek_net::wipe(secret);
        EXPECT_TRUE(secret.empty());
        EXPECT_EQ(secret.data(), bytes);  // the same buffer, so its bytes can be looked at
        EXPECT_EQ(std::string_view(bytes, length), std::string(length, '\0'));
    }
}

}  // namespace
