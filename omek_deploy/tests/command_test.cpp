#include "omek_deploy/command.hpp"
#include "omek_deploy/tests/progress_recorder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace {

using omek_deploy::DeployError;
using Lines = std::vector<std::string>;

// A progress callback that keeps every line.
using Recorder = omek_test::ProgressRecorder;

std::expected<std::string, DeployError> run_shell(const std::string& script, Recorder& progress,
                                                  Lines extra = {}) {
    Lines args = {"-c", script, "sh"};
    args.insert(args.end(), extra.begin(), extra.end());
    return omek_deploy::command::run("sh", args, progress.callback());
}

const DeployError::Failed& failed(const std::expected<std::string, DeployError>& result) {
    static const DeployError::Failed none{"-", "-", "-"};
    if (result) return none;
    const auto* failure = std::get_if<DeployError::Failed>(&result.error().variant());
    return failure != nullptr ? *failure : none;
}

TEST(CommandRun, ReturnsTheTrimmedStandardOutput) {
    Recorder progress;
    const auto result = run_shell("printf '  abc\\n\\n'; echo noise >&2", progress);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, "abc");
}

TEST(CommandRun, ReportsTheCommandLineBeforeItRuns) {
    Recorder progress;
    const auto result = run_shell("exit 0", progress, {"a", "b"});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(progress.lines, (Lines{"$ sh -c exit 0 sh a b"}));
}

TEST(CommandRun, AnArgumentWithBlanksIsShownUnquotedAndArrivesWhole) {
    Recorder progress;
    const auto result =
        run_shell("printf '%s|' \"$@\"", progress, {"--date=format:%d.%m.%Y %H:%M", "x"});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "--date=format:%d.%m.%Y %H:%M|x|");
    EXPECT_EQ(progress.lines,
              (Lines{"$ sh -c printf '%s|' \"$@\" sh --date=format:%d.%m.%Y %H:%M x"}));
}

TEST(CommandRun, KeepsTheLastSixNonBlankErrorLinesUnchanged) {
    Recorder progress;
    const auto result = run_shell(
        "printf 'one\\n\\ntwo\\n   \\n three\\nfour\\r\\n\\n\\tfive\\nsix\\n\\nseven\\n eight  '"
        " >&2; exit 1",
        progress);
    const auto& failure = failed(result);
    EXPECT_EQ(failure.program, "sh");
    EXPECT_EQ(failure.code, "1");
    EXPECT_EQ(failure.detail, " three\nfour\n\tfive\nsix\nseven\n eight  ");
    EXPECT_EQ(result.error().message(),
              "sh fehlgeschlagen (Code 1):\n three\nfour\n\tfive\nsix\nseven\n eight  ");
}

TEST(CommandRun, ExitCodeWithoutErrorOutputGivesAnEmptyDetail) {
    Recorder progress;
    const auto result = run_shell("echo only-output; exit 128", progress);
    const auto& failure = failed(result);
    EXPECT_EQ(failure.code, "128");
    EXPECT_EQ(failure.detail, "");
    EXPECT_EQ(result.error().message(), "sh fehlgeschlagen (Code 128):\n");
}

TEST(CommandRun, ASignalIsReportedByName) {
    Recorder progress;
    const auto result = run_shell("echo dying >&2; kill -KILL $$", progress);
    EXPECT_EQ(failed(result).code, "Signal");
    EXPECT_EQ(failed(result).detail, "dying");
}

TEST(CommandRun, AMissingProgramIsReportedAfterItsLine) {
    Recorder progress;
    const auto result =
        omek_deploy::command::run("omek-no-such-program", {"--x"}, progress.callback());
    EXPECT_EQ(progress.lines, (Lines{"$ omek-no-such-program --x"}));
    ASSERT_FALSE(result.has_value());
    const auto* spawn = std::get_if<DeployError::Spawn>(&result.error().variant());
    ASSERT_NE(spawn, nullptr) << result.error();
    EXPECT_EQ(spawn->program, "omek-no-such-program");
    EXPECT_EQ(result.error().message(),
              "omek-no-such-program konnte nicht gestartet werden: " +
                  std::system_category().message(ENOENT));
}

TEST(CommandRun, AnOutputPastTheLimitIsUnexpectedOutputOfTheProgram) {
    Recorder progress;
    const auto result = run_shell("head -c 104857600 /dev/zero; sleep 600", progress);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "Unerwartete Ausgabe von sh");
}

TEST(CommandRun, AnArgumentHoldingANulByteStartsNothing) {
    using namespace std::string_literals;
    Recorder progress;
    const auto result = run_shell("exit 0", progress, {"a\0b"s});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(),
              "sh konnte nicht gestartet werden: argument holds a NUL byte");
    EXPECT_EQ(progress.lines.size(), 1u);
}

TEST(CommandRun, StandardInputIsTheNullDevice) {
    Recorder progress;
    // An empty pipe would read as nothing too; the link names what descriptor 0 is.
    const auto result = run_shell("readlink /proc/self/fd/0; wc -c", progress);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "/dev/null\n0");
}

TEST(CommandRun, IllFormedOutputIsDecodedWithReplacementCharacters) {
    Recorder progress;
    const auto ok = run_shell("printf 'a\\377b'", progress);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(*ok, "a\xEF\xBF\xBD" "b");
    const auto bad = run_shell("printf 'x\\300y' >&2; exit 2", progress);
    EXPECT_EQ(failed(bad).detail, "x\xEF\xBF\xBDy");
}

TEST(CommandRun, CredentialsInAnAddressAreMaskedInLineAndErrorButReachTheProgram) {
    Recorder progress;
    const std::string address = "https://anna:s3cret@git.example/omek.git";
    const auto result = run_shell("echo \"$1\"; echo \"fatal: no access to '$1'\" >&2; exit 128",
                                  progress, {address});
    EXPECT_EQ(progress.lines,
              (Lines{"$ sh -c echo \"$1\"; echo \"fatal: no access to '$1'\" >&2; exit 128 sh "
                     "https://***@git.example/omek.git"}));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(),
              "sh fehlgeschlagen (Code 128):\nfatal: no access to 'https://***@git.example/omek.git'");

    Recorder echo_progress;
    const auto echoed = run_shell("echo \"$1\"", echo_progress, {address});
    ASSERT_TRUE(echoed.has_value());
    EXPECT_EQ(*echoed, address);
}

TEST(CommandRun, AnEmptyProgressCallbackIsAllowed) {
    const auto result = omek_deploy::command::run("sh", {"-c", "echo hi"}, {});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "hi");
}

TEST(CommandTail, KeepsTheLinesThatAreNotBlank) {
    struct Case {
        const char* name;
        std::string_view text;
        std::vector<std::string_view> lines;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"blank only", " \n\t\r\n\xC2\xA0\n", {}},
        {"crlf and last line", "a\r\n\n b \nc", {"a", " b ", "c"}},
        {"lone carriage return kept", "x\ry\n", {"x\ry"}},
        {"final line feed", "one\n", {"one"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(omek_deploy::command::tail(c.text), c.lines) << c.name;
    }
}

TEST(MaskCredentials, HidesTheUserInformationOfAddresses) {
    struct Case {
        std::string_view text;
        std::string_view masked;
    };
    const Case cases[] = {
        {"", ""},
        {"https://git.example/omek.git", "https://git.example/omek.git"},
        {"https://tok@host/x", "https://***@host/x"},
        {"https://user:pass@host:8443", "https://***@host:8443"},
        {"git+https://u:p@host/r/", "git+https://***@host/r/"},
        {"ssh://git@host:22/repo", "ssh://***@host:22/repo"},
        {"'https://a:b@h/x' and 'http://c@d'", "'https://***@h/x' and 'http://***@d'"},
        // Up to the last "@" before white space: an unencoded "/", "?" or "#" may be part
        // of a password, and a path holding "@" is masked rather than a password shown.
        {"https://user:pa/ss@host/repo", "https://***@host/repo"},
        {"https://u:p?w@host/r", "https://***@host/r"},
        {"https://u:p#w@host/r", "https://***@host/r"},
        {"https://host/path@not-user", "https://***@not-user"},
        {"https://host?q=a@b", "https://***@b"},
        {"https://a:b@s://tok@h/x", "https://***@h/x"},
        {"https://a:b@h/x https://c:d@h/y", "https://***@h/x https://***@h/y"},
        {"git: 'https://u:p@h/r/' nicht gefunden", "git: 'https://***@h/r/' nicht gefunden"},
        {"x://a\tb://c@d\ne://f@g", "x://a\tb://***@d\ne://***@g"},
        {"mail anna@host.example", "mail anna@host.example"},
        {"https://@host", "https://@host"},
        {"://u:p@host", "://u:p@host"},
        {"https://a@b@host/x", "https://***@host/x"},
        {"https://***@host", "https://***@host"},
    };
    for (const Case& c : cases) {
        const std::string masked = omek_deploy::command::mask_credentials(c.text);
        EXPECT_EQ(masked, c.masked) << c.text;
        EXPECT_EQ(omek_deploy::command::mask_credentials(masked), masked) << c.text;
    }
}

TEST(DeployErrorText, EveryVariantHasItsGermanText) {
    const std::error_code missing(ENOENT, std::system_category());
    struct Case {
        DeployError error;
        std::string text;
    };
    const Case cases[] = {
        {DeployError::NotConfigured{}, "Keine CDN- oder Repository-URL konfiguriert (deploy.json)"},
        {DeployError::InvalidBranch{"-x"}, "Ungültiger Branch-Name: -x"},
        {DeployError::Spawn{"git", omek_base::IoError(missing)},
         "git konnte nicht gestartet werden: " + missing.message()},
        {DeployError::Failed{"curl", "22", "curl: (22) 404\n"},
         "curl fehlgeschlagen (Code 22):\ncurl: (22) 404\n"},
        {DeployError::UnexpectedOutput{"nix build"}, "Unerwartete Ausgabe von nix build"},
        {DeployError::Io{omek_base::IoError(missing)}, "IO-Fehler: " + missing.message()},
        {DeployError::Json{omek_base::json::Error("invalid UTF-8")}, "JSON-Fehler: invalid UTF-8"},
        {DeployError::InvalidService{"-x.service"}, "Ungültiger Dienstname: -x.service"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.text) << c.error;
}

}  // namespace
