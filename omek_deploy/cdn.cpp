/*
 * Fetches a web server's file listing with curl, extracts the releases for one target and
 * architecture, and installs a chosen one through sudo. list_releases builds a file name prefix
 * and suffix from the configuration, and parse_listing cuts the version out from between them
 * before the result is sorted. install takes such a version back as its revision and tests it
 * again with is_release_name, the same rule the parser applies. Failures travel as DeployError,
 * while progress lines go to the caller's callback.
 */
#include "omek_deploy/cdn.hpp"

#include "omek_deploy/config.hpp"

#include "omek_base/process.hpp"
#include "omek_base/text.hpp"
#include "omek_base/utf8.hpp"

#include <algorithm>
#include <array>

namespace omek_deploy {

namespace {

// The tokens of `line` separated by Unicode white space, as views into it.
std::vector<std::string_view> white_space_tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    // npos means that no token is open. For "a  b" the first blank closes the token 0..1, the
    // second finds nothing open, and "b" opens a new one at 3.
    std::size_t token_start = std::string_view::npos;
    std::size_t pos = 0;
    while (pos < line.size()) {
        std::size_t length = omek_base::utf8_sequence_length(line, pos);
        if (length == 0) length = 1;  // an ill-formed byte is part of a token
        // Tests the bytes of a whole character, so a multi-byte space such as U+3000 separates
        // tokens too.
        const bool space = omek_base::is_blank(line.substr(pos, length));
        if (space && token_start != std::string_view::npos) {
            tokens.push_back(line.substr(token_start, pos - token_start));
            token_start = std::string_view::npos;
        } else if (!space && token_start == std::string_view::npos) {
            token_start = pos;
        }
        pos += length;
    }
    // A token that reaches the end of the line has no space behind it to close it.
    if (token_start != std::string_view::npos) tokens.push_back(line.substr(token_start));
    return tokens;
}

// The attribute is trimmed because stray blanks would never match a file name. An attribute of "
// panel " gives "nixos-panel-".
std::string release_prefix(const DeployConfig& config, VersionTarget target) {
    if (target == VersionTarget::App) return "omek-";
    return "nixos-" + std::string(omek_base::trim(config.system_attribute)) + "-";
}

// With an architecture of "x86_64" this gives "-x86_64.tar.gz", so an app release is named like
// "omek-v1.4.0-x86_64.tar.gz".
std::string release_suffix(const DeployConfig& config) {
    return "-" + std::string(omek_base::trim(config.cdn_arch)) + ".tar.gz";
}

std::string_view install_program(VersionTarget target) {
    return target == VersionTarget::App ? "omek-install" : "omek-system-install";
}

}  // namespace

// Both hash fields get the version, so code that holds just the Commit still has the string
// install() accepts as a revision.
Commit CdnRelease::as_commit() const {
    return Commit{
        .hash = version,
        .short_hash = version,
        .author = "CDN",
        .date = stamp,
        .subject = file_name,
    };
}

std::expected<std::vector<CdnRelease>, DeployError> CdnClient::list_releases(
    VersionTarget target, const Progress& progress) const {
    const std::optional<std::string_view> base = config.cdn_base_for(target);
    // Leaves before anything is reported or curl is started.
    if (!base || base->empty()) return std::unexpected(DeployError::NotConfigured{});
    const std::string prefix = release_prefix(config, target);
    const std::string suffix = release_suffix(config);
    const std::string address = std::string(*base) + "/?ls=t";
    // The base address may carry a user name and password, so the line is masked before it is
    // shown.
    report(progress, command::mask_credentials("CDN-Listing (" + std::string(label(target)) +
                                               "): " + address));

    // "--" keeps a base shaped like an option (such as "-o/some/file") an address.
    const std::vector<std::string> args = {"-fsSL", "--connect-timeout", "20",
                                           "--max-time", "60", "--", address};
    // With -f curl fails on HTTP errors of 400 and above, so an error page ends up in the failure
    // branch and not in the parser. -S keeps the error text that -s would suppress, which becomes
    // the failure's detail.
    auto finished = omek_base::run_process("curl", args, std::nullopt);
    if (!finished) return std::unexpected(DeployError::Spawn{"curl", finished.error()});
    // A listing past the runner's limit is no listing of releases; curl has been ended.
    if (finished->output_too_large) {
        return std::unexpected(DeployError::UnexpectedOutput{"CDN-Listing"});
    }
    if (!finished->succeeded()) {
        const std::string code = finished->exit_code ? std::to_string(*finished->exit_code) : "-1";
        return std::unexpected(DeployError::Failed{
            "curl", code, omek_base::decode_utf8_lossy(finished->standard_error)});
    }

    // The decoded text is a temporary that lives until the end of this statement; that suffices
    // because the releases own copies of their strings.
    std::vector<CdnRelease> releases =
        cdn::parse_listing(omek_base::decode_utf8_lossy(finished->standard_output), prefix, suffix);
    cdn::sort_releases_newest_first(releases);
    report(progress, std::to_string(releases.size()) + " Release(s) für " +
                         std::string(omek_base::trim(config.cdn_arch)) + " (" + prefix + "*)");
    return releases;
}

std::expected<void, DeployError> CdnClient::install(VersionTarget target,
                                                    std::string_view revision,
                                                    const Progress& progress) const {
    // The install programs run as root: only a plain release name may become their argument.
    if (!cdn::is_release_name(revision)) {
        return std::unexpected(DeployError::UnexpectedOutput{"CDN-Listing"});
    }
    report(progress, "Installiere " + std::string(label(target)) + " " + std::string(revision) +
                         " vom CDN …");
    const std::string program(install_program(target));
    // Tried in this order, for the app "/run/current-system/sw/bin/omek-install" and then
    // "omek-install".
    const std::array<std::string, 2> candidates = {"/run/current-system/sw/bin/" + program,
                                                   program};
    std::optional<DeployError> last_error;
    for (const std::string& candidate : candidates) {
        // -n makes sudo fail instead of waiting for a password that nobody could type here.
        auto installed = command::run("sudo", {"-n", candidate, std::string(revision)}, progress);
        if (installed) return {};
        // Reported per attempt, because the caller gets the last error alone. It must also precede
        // the move below, which empties the error.
        report(progress, "sudo -n " + candidate + " " + std::string(revision) + ": " +
                             installed.error().message());
        last_error = std::move(installed.error());
    }
    report(progress,
           "Hinweis: omek braucht NOPASSWD für omek-install / omek-system-install (neues "
           "Appliance-Image). Per SSH: sudo omek-install <tag>");
    // The optional is filled here: the loop runs twice, and an attempt that does not return stores
    // its error.
    return std::unexpected(std::move(*last_error));
}

}  // namespace omek_deploy

namespace omek_deploy::cdn {

bool is_release_name(std::string_view version) {
    if (version == "latest") return true;
    // The length test protects the access to version[1] below and refuses a bare "v".
    if (version.size() < 2 || version.front() != 'v') return false;
    const auto alphanumeric = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    // The second character is held to a stricter rule than the rest: "v1-2" passes, "v-1" does
    // not.
    if (!alphanumeric(version[1])) return false;
    for (const char c : version.substr(2)) {
        if (!alphanumeric(c) && c != '.' && c != '_' && c != '+' && c != '-') return false;
    }
    // Single dots are allowed above, so a pair has to be looked for separately: "v1.2" passes,
    // "v1..2" does not.
    return version.find("..") == std::string_view::npos;
}

std::vector<CdnRelease> parse_listing(std::string_view text, std::string_view prefix,
                                      std::string_view suffix) {
    std::vector<CdnRelease> releases;
    for (std::string_view raw_line : omek_base::split_lines(text)) {
        const std::string_view line = omek_base::trim(raw_line);
        // An empty line yields no tokens, and back() and front() below need at least one.
        if (line.empty() || line.front() == '#') continue;
        const std::vector<std::string_view> tokens = white_space_tokens(line);
        const std::string_view file_name = tokens.back();
        // The length test keeps prefix and suffix from sharing characters. With "omek-" and
        // "-x.tar.gz", the 13 characters of "omek-x.tar.gz" match both, but 14 are needed; without
        // the test the length computed below would wrap around.
        if (file_name.size() < prefix.size() + suffix.size() || !file_name.starts_with(prefix) ||
            !file_name.ends_with(suffix)) {
            continue;
        }
        // For "omek-v1.4.0-x86_64.tar.gz" this takes 25 - 5 - 14 = 6 characters from position 5:
        // "v1.4.0".
        const std::string_view version =
            file_name.substr(prefix.size(), file_name.size() - prefix.size() - suffix.size());
        const bool listed = version == "latest" ||
                            (version.starts_with('v') && version != "v0.0.0" &&
                             !version.starts_with("v0.0.0-"));
        if (!listed || !is_release_name(version)) continue;
        std::string stamp(tokens.front());
        if (tokens.size() > 1) {
            stamp += ' ';
            stamp += tokens[1];
        }
        releases.push_back(CdnRelease{
            .version = std::string(version),
            .file_name = std::string(file_name),
            .stamp = std::move(stamp),
        });
    }
    return releases;
}

void sort_releases_newest_first(std::vector<CdnRelease>& releases) {
    std::stable_sort(releases.begin(), releases.end(),
                     [](const CdnRelease& a, const CdnRelease& b) {
                         const bool a_latest = a.version == "latest";
                         const bool b_latest = b.version == "latest";
                         // Yields false when both are "latest", as a sort comparison must for
                         // equal elements; stable_sort then keeps their listing order.
                         if (a_latest || b_latest) return a_latest && !b_latest;
                         return a.version > b.version;
                     });
}

}  // namespace omek_deploy::cdn
