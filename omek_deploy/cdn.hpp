#pragma once

#include "omek_deploy/command.hpp"
#include "omek_deploy/git.hpp"
#include "omek_deploy/nix.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

// Releases offered by a web server's plain-text file listing, and their installation
// through the device's privileged install programs.
namespace omek_deploy {

struct DeployConfig;

// One release archive of the listing.
struct CdnRelease {
    // The part of the file name between the target's prefix and suffix: "latest", "v1.4.0".
    std::string version;
    // The whole file name, the last token of its listing line.
    std::string file_name;
    // The first two tokens of the listing line joined by one blank (date and time); the
    // file name alone when the line has one token.
    std::string stamp;

    // The release as a Commit of the pseudo-branch "releases": hash and short hash the
    // version, author "CDN", date the stamp, subject the file name.
    Commit as_commit() const;

    friend bool operator==(const CdnRelease&, const CdnRelease&) = default;
};

// The release listing of the configured base addresses. Borrows the configuration for
// one operation and keeps no state.
struct CdnClient {
    const DeployConfig& config;

    // The releases of the target's listing "<base>/?ls=t" fetched with curl (20 s to
    // connect, 60 s in all; the address after "--", so no base is read as an option),
    // newest first; an empty list is no error. NotConfigured when
    // the base is blank or only slashes. curl failing to start is Spawn, failing is Failed
    // with its exit code ("-1" for a signal) and its standard error (the runner keeps its
    // last omek_base::kStandardErrorLimit bytes). A listing longer than
    // omek_base::kStandardOutputLimit ends curl and is UnexpectedOutput of "CDN-Listing".
    std::expected<std::vector<CdnRelease>, DeployError> list_releases(
        VersionTarget target, const Progress& progress) const;

    // Runs the target's install program ("omek-install", "omek-system-install") with the
    // release version `revision` through "sudo -n", first from the system profile, then by
    // its bare name; the first success ends it. After two failures the last one is the
    // result. A revision that is not a release name (cdn::is_release_name) is refused as
    // UnexpectedOutput of "CDN-Listing" before anything is reported or run.
    std::expected<void, DeployError> install(VersionTarget target, std::string_view revision,
                                             const Progress& progress) const;
};

}  // namespace omek_deploy

namespace omek_deploy::cdn {

// True for the versions that may reach the root-run install program as its argument:
// "latest", or "v" followed by a letter or digit and then letters, digits, ".", "_", "+"
// and "-", never holding "..". A forged listing must not choose an argument such as
// "v1;x" or "v/../x".
bool is_release_name(std::string_view version);

// The releases of a listing text: per line (CRLF ends a line too), trimmed, skipping
// blank lines and those beginning with "#", the last white-space separated token is the
// file name; kept when it begins with `prefix`, ends with `suffix`, both without overlap,
// and the version between them is "latest", or begins with "v" without being "v0.0.0" or
// beginning with "v0.0.0-", and is a release name. In listing order.
std::vector<CdnRelease> parse_listing(std::string_view text, std::string_view prefix,
                                      std::string_view suffix);

// Orders releases newest first, stably: "latest" before all others, the rest by their
// versions as bytes, descending (so v1.9.0 before v1.10.0).
void sort_releases_newest_first(std::vector<CdnRelease>& releases);

}  // namespace omek_deploy::cdn
