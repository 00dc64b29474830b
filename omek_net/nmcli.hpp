#pragma once

#include "omek_base/file.hpp"
#include "omek_base/process.hpp"

#include <expected>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// Running the network manager's command-line tool "nmcli". Every Wi-Fi operation is one or
// more such runs; they block the calling thread (the controller's Wi-Fi worker) until the
// tool has ended, without a time limit.
namespace omek_net {

// The error of every Wi-Fi operation.
class NetError {
public:
    // The tool could not be started (not on PATH, not executable, no resources):
    // "nmcli ist nicht verfügbar: " and the system's text. The controller then marks
    // Wi-Fi as unavailable.
    struct Spawn {
        omek_base::IoError error;
    };
    // The tool exited with another code than 0, or a signal ended it:
    // "nmcli fehlgeschlagen (Code {code}):\n{detail}".
    struct Failed {
        // The exit code in decimal, or "Signal".
        std::string code;
        // The last 4 non-blank lines of the tool's standard error joined by "\n", each
        // unchanged; empty when there is none.
        std::string detail;
    };
    // A network name that begins with "-" or holds a NUL byte: "Ungültiger Netzwerkname".
    struct InvalidSsid {};
    // A network name that is empty or white space only: "Kein Netzwerk ausgewählt".
    struct EmptySsid {};

    using Variant = std::variant<Spawn, Failed, InvalidSsid, EmptySsid>;

    template <typename Reason>
    requires std::is_constructible_v<Variant, Reason> NetError(Reason reason)
        : variant_(std::move(reason)) {}  // NOLINT: implicit by design

    const Variant& variant() const { return variant_; }

    // The German display text, for example "nmcli fehlgeschlagen (Code 10):\nError: x".
    std::string message() const;

    // The variant's name and its payload, for example "Failed(10, Error: x)".
    std::string debug_string() const;
    friend std::ostream& operator<<(std::ostream& out, const NetError& error);

private:
    Variant variant_;
};

// Runs "nmcli" (found through PATH) with exactly `args` after its name, no shell and the
// environment inherited. Standard input is the null device, or, when `input` is given, a
// pipe that receives it and is then closed; `input` is only ever the join secret and so
// never goes into an error: standard error lines that contain one of its non-blank lines
// are dropped from the detail.
//
// Success (exit code 0): the whole standard output, decoded as UTF-8 with U+FFFD for
// ill-formed bytes, neither trimmed nor split; standard error is ignored. Otherwise
// NetError::Failed, or NetError::Spawn when the tool cannot be started (or an argument
// holds a NUL byte). Standard output beyond omek_base::kStandardOutputLimit ends the tool
// and is NetError::Failed with the code "Signal".
std::expected<std::string, NetError> run(std::span<const std::string> args,
                                         std::optional<std::string_view> input = std::nullopt);

// The lines of `text` (split at line feeds, a carriage return before one removed) that are
// not white space only, in order and unchanged (leading and trailing blanks kept).
std::vector<std::string_view> last_lines(std::string_view text);

// The runner's wipe, for the manager's own copies of a password.
using omek_base::wipe;

}  // namespace omek_net
