/*
 * Runs external programs for the deploy code and turns their outcome into trimmed output or a
 * DeployError. run() reports the command line, starts the program and sorts the result into start
 * failure, excessive output, success or failure with the last lines of standard error.
 * mask_credentials strips user information from addresses; the reported command line and
 * DeployError::message() both pass through it. Progress goes to an optional callback.
 */
#include "omek_deploy/command.hpp"

#include "omek_base/process.hpp"
#include "omek_base/text.hpp"
#include "omek_base/utf8.hpp"

#include <ostream>

namespace omek_deploy {

// An empty callback is allowed and drops the line, so callers need no check of their own.
void report(const Progress& progress, std::string_view line) {
    if (progress) progress(line);
}

std::string DeployError::message() const {
    // The branches fill one string instead of returning, so that they share the masking at the
    // end.
    std::string text;
    if (std::holds_alternative<NotConfigured>(variant_)) {
        text = "Keine CDN- oder Repository-URL konfiguriert (deploy.json)";
    } else if (const auto* branch = std::get_if<InvalidBranch>(&variant_)) {
        text = "Ungültiger Branch-Name: " + branch->name;
    } else if (const auto* spawn = std::get_if<Spawn>(&variant_)) {
        text = spawn->program + " konnte nicht gestartet werden: " + spawn->error.message();
    } else if (const auto* failed = std::get_if<Failed>(&variant_)) {
        text = failed->program + " fehlgeschlagen (Code " + failed->code + "):\n" + failed->detail;
    } else if (const auto* output = std::get_if<UnexpectedOutput>(&variant_)) {
        text = "Unerwartete Ausgabe von " + output->source;
    } else if (const auto* io = std::get_if<Io>(&variant_)) {
        text = "IO-Fehler: " + io->error.message();
    } else if (const auto* json = std::get_if<Json>(&variant_)) {
        text = "JSON-Fehler: " + json->error.message();
    } else {
        // InvalidService is the one alternative left. A new alternative needs its own branch
        // above, or std::get throws std::bad_variant_access here.
        text = "Ungültiger Dienstname: " + std::get<InvalidService>(variant_).name;
    }
    // A program's standard error may repeat the repository address with its token.
    return command::mask_credentials(text);
}

std::string DeployError::debug_string() const {
    if (std::holds_alternative<NotConfigured>(variant_)) return "NotConfigured";
    if (const auto* branch = std::get_if<InvalidBranch>(&variant_)) {
        return "InvalidBranch(" + branch->name + ")";
    }
    if (const auto* spawn = std::get_if<Spawn>(&variant_)) {
        return "Spawn(" + spawn->program + ", " + spawn->error.message() + ")";
    }
    if (const auto* failed = std::get_if<Failed>(&variant_)) {
        return "Failed(" + failed->program + ", " + failed->code + ", " + failed->detail + ")";
    }
    if (const auto* output = std::get_if<UnexpectedOutput>(&variant_)) {
        return "UnexpectedOutput(" + output->source + ")";
    }
    if (const auto* io = std::get_if<Io>(&variant_)) return "Io(" + io->error.message() + ")";
    if (const auto* json = std::get_if<Json>(&variant_)) {
        return "Json(" + json->error.message() + ")";
    }
    // Relies, like message(), on the other alternatives having been handled above.
    return "InvalidService(" + std::get<InvalidService>(variant_).name + ")";
}

std::ostream& operator<<(std::ostream& out, const DeployError& error) {
    return out << error.debug_string();
}

}  // namespace omek_deploy

namespace omek_deploy::command {

namespace {

// Standard error lines kept in a failure's detail.
constexpr std::size_t detail_lines = 6;

bool is_scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '-' || c == '.';
}

// Where an address ends in running text. A password may hold an unencoded "/", "?", "#"
// or quote, so nothing but white space bounds the user information.
bool ends_address(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// Keeps all non-blank lines in order; the limit to the last few is applied by run(). The views
// point into the text, which must outlive them.
std::vector<std::string_view> tail(std::string_view text) {
    std::vector<std::string_view> kept;
    for (std::string_view line : omek_base::split_lines(text)) {
        if (!omek_base::is_blank(line)) kept.push_back(line);
    }
    return kept;
}

std::string mask_credentials(std::string_view text) {
    std::string masked;
    masked.reserve(text.size());
    // Input before this position is already in the output or replaced; the search position may run
    // ahead of it.
    std::size_t copied = 0;
    std::size_t search = 0;
    while (true) {
        const std::size_t separator = text.find("://", search);
        if (separator == std::string_view::npos) break;
        const std::size_t start = separator + 3;
        search = start;
        // Without a scheme character directly before it, "://" starts no address. The search has
        // already moved past it, so the loop still advances.
        if (separator == 0 || !is_scheme_char(text[separator - 1])) continue;
        std::size_t end = start;
        while (end < text.size() && !ends_address(text[end])) ++end;
        // The last "@" ends the user information: a second "scheme://user@" before it is
        // part of what is masked, and the "***" left behind is masked as itself again.
        const std::size_t at = text.substr(start, end - start).rfind('@');
        // Without an "@", or with nothing before it, there is no user information to hide.
        if (at == std::string_view::npos || at == 0) continue;
        masked.append(text.substr(copied, start - copied));
        masked.append("***");
        copied = start + at;
        // The "@" found was the last one in this address, so the search continues behind it.
        search = end;
    }
    // Copies the rest, which is the entire text when nothing was masked.
    masked.append(text.substr(copied));
    return masked;
}

std::expected<std::string, DeployError> run(std::string_view program,
                                            const std::vector<std::string>& args,
                                            const Progress& progress) {
    // This line is for display alone; the program gets its arguments as the separate strings in
    // args. A call looks like "$ sudo -n omek-install v1.4.0".
    std::string line = "$ ";
    line += program;
    line += ' ';
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) line += ' ';
        line += args[i];
    }
    report(progress, mask_credentials(line));

    auto finished = omek_base::run_process(program, args, std::nullopt);
    if (!finished) return std::unexpected(DeployError::Spawn{std::string(program), finished.error()});
    // No program of the services writes that much; what did is not the output asked for.
    if (finished->output_too_large) {
        return std::unexpected(DeployError::UnexpectedOutput{std::string(program)});
    }

    if (finished->succeeded()) {
        // Needs a name because trim returns a view into it; the return below copies that view.
        const std::string output = omek_base::decode_utf8_lossy(finished->standard_output);
        return std::string(omek_base::trim(output));
    }

    // Has to stay alive while the detail is assembled, since the lines are views into it.
    const std::string errors = omek_base::decode_utf8_lossy(finished->standard_error);
    const std::vector<std::string_view> lines = tail(errors);
    std::string detail;
    // Nine lines give first = 3 and keep 3 to 8. With six or fewer it is 0; subtracting without
    // the comparison would wrap around.
    const std::size_t first = lines.size() > detail_lines ? lines.size() - detail_lines : 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) detail += '\n';
        detail += lines[i];
    }
    // A program without an exit code gets the word "Signal" in its place.
    const std::string code =
        finished->exit_code ? std::to_string(*finished->exit_code) : "Signal";
    return std::unexpected(DeployError::Failed{std::string(program), code, std::move(detail)});
}

}  // namespace omek_deploy::command
