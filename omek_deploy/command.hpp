#pragma once

#include "omek_base/file.hpp"
#include "omek_base/json.hpp"

#include <expected>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// What every deployment operation shares: the progress callback, the error type of the
// whole package and the runner of one external program.
namespace omek_deploy {

// Receives one progress line at a time, without a line feed, on the thread of the
// operation. An empty callback receives nothing.
using Progress = std::function<void(std::string_view line)>;

// Gives `line` to `progress` unless the callback is empty.
void report(const Progress& progress, std::string_view line);

// Why a deployment operation failed.
class DeployError {
public:
    // Neither a release listing nor a repository is set for what was asked:
    // "Keine CDN- oder Repository-URL konfiguriert (deploy.json)".
    struct NotConfigured {};
    // A branch name (or a revision holding a NUL byte) that may not reach git or nix:
    // "Ungültiger Branch-Name: " and the name.
    struct InvalidBranch {
        std::string name;
    };
    // The program could not be started: "<program> konnte nicht gestartet werden: " and the
    // system's text.
    struct Spawn {
        std::string program;
        omek_base::IoError error;
    };
    // The program ended without success: "<program> fehlgeschlagen (Code <code>):\n" and
    // the detail. `code` is the exit code in decimal, or "Signal" ("-1" for the release
    // listing) when a signal ended it; `detail` holds lines of its standard error.
    struct Failed {
        std::string program;
        std::string code;
        std::string detail;
    };
    // A program's output could not be understood: "Unerwartete Ausgabe von " and what
    // produced it ("git log", "nix build", "CDN-Listing").
    struct UnexpectedOutput {
        std::string source;
    };
    // The file system refused: "IO-Fehler: " and the system's text.
    struct Io {
        omek_base::IoError error;
    };
    // The installed-version records could not be written: "JSON-Fehler: " and the
    // writer's text.
    struct Json {
        omek_base::json::Error error;
    };
    // A service name that would reach systemctl as an option: "Ungültiger Dienstname: "
    // and the name.
    struct InvalidService {
        std::string name;
    };

    using Variant = std::variant<NotConfigured, InvalidBranch, Spawn, Failed, UnexpectedOutput,
                                 Io, Json, InvalidService>;

    template <typename Reason>
        requires std::is_constructible_v<Variant, Reason>
    DeployError(Reason reason) : variant_(std::move(reason)) {}  // NOLINT: implicit by design

    const Variant& variant() const { return variant_; }

    // The German display text; credentials in addresses are masked (see
    // command::mask_credentials), also inside the standard error of a failed program.
    std::string message() const;

    // The variant's name and its payload, for example "Failed(git, 128, ...)".
    std::string debug_string() const;
    friend std::ostream& operator<<(std::ostream& out, const DeployError& error);

private:
    Variant variant_;
};

}  // namespace omek_deploy

namespace omek_deploy::command {

// Runs `program` (found through PATH) with exactly `args`, one argument vector entry each:
// no shell, environment and working directory inherited, standard input the null device,
// both outputs captured, no time limit. Before the start it reports "$ ", the program, a
// blank and the arguments joined by blanks, unquoted (credentials masked). A normal exit
// with code 0 gives standard output, decoded as UTF-8 with U+FFFD for every ill-formed
// sequence and trimmed of white space; standard error is then dropped. A failed start (an
// argument holding a NUL byte included) is Spawn; standard output beyond the runner's limit
// (omek_base::kStandardOutputLimit) ends the program and is UnexpectedOutput of `program`;
// any other end is Failed with the last 6 non-blank lines of standard error.
std::expected<std::string, DeployError> run(std::string_view program,
                                            const std::vector<std::string>& args,
                                            const Progress& progress);

// The lines of `text` (split at line feeds, a carriage return before one removed, a last
// line without line feed included) that hold more than white space, in order and unchanged.
std::vector<std::string_view> tail(std::string_view text);

// `text` with the user information of every address written "scheme://user[:password]@host"
// replaced by "***" ("https://***@host/repo"): a token in a repository address must not
// show in the versions log or in an error text. The programs still get the address whole.
// The user information reaches from "://" (after a scheme character) to the last "@"
// before the next white space, so a password holding "/", "?", "#" or another "://...@"
// is masked whole; an address without user information stays as it is, and masking a
// masked text changes nothing.
std::string mask_credentials(std::string_view text);

}  // namespace omek_deploy::command
