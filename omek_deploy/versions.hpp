#pragma once

#include "omek_deploy/command.hpp"
#include "omek_deploy/config.hpp"
#include "omek_deploy/git.hpp"
#include "omek_deploy/nix.hpp"

#include "omek_base/json.hpp"
#include "omek_base/time.hpp"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one entry point of version work for the controller: what can be installed, the
// switch to a chosen version, and the records of what is installed ("versions.json" in the
// data directory and the tag files "installed-app-version" and "installed-system-version").
namespace omek_deploy {

// What the operator chose to switch to.
struct SwitchRequest {
    // The selected branch; "releases" for a target served by its release listing.
    std::string branch;
    // The selected commit, or the release as CdnRelease::as_commit gives it.
    Commit commit;
    VersionTarget target = VersionTarget::App;
};

// One installed version, also its record in "versions.json" (keys in this order).
struct InstalledVersion {
    // The branch it came from; "releases" for a release and for a record from a tag file.
    std::string branch;
    // The full commit hash, or the release version.
    std::string revision;
    // The abbreviated hash, or the release version.
    std::string short_revision;
    // The commit subject, or the release file name.
    std::string subject;
    // When the switch happened.
    omek_base::UtcTime applied_at;

    // The record for a revision found in a tag file: branch "releases", revision, short
    // revision and subject all `revision`, applied now.
    static InstalledVersion from_tag(std::string_view revision);

    // The line of the versions page: the short revision alone for branch "releases" or a
    // subject containing ".tar.gz", else "<branch> · <short revision> · <subject>".
    std::string summary() const;

    friend bool operator==(const InstalledVersion&, const InstalledVersion&) = default;
};

// The content of "versions.json".
struct InstalledVersions {
    std::optional<InstalledVersion> app;
    std::optional<InstalledVersion> system;

    friend bool operator==(const InstalledVersions&, const InstalledVersions&) = default;
};

// The revision in the tag file at `path`: its whole content trimmed of white space at both
// ends (inner line breaks kept). None when the file cannot be read as UTF-8 text or holds
// only white space.
std::optional<std::string> read_version_tag(const std::filesystem::path& path);

}  // namespace omek_deploy

namespace omek_deploy::versions {

// Reads the text of "versions.json": one object whose "app" and "system" are a record or
// null (missing means none, other keys are skipped). A record needs all five keys (others
// skipped) with strings and an RFC 3339 applied_at of any offset, kept in UTC. A known key
// twice, a wrong type or text after the object fails.
std::expected<InstalledVersions, omek_base::json::Error> parse(std::string_view text);

// The text of "versions.json": "app" then "system", each a record or null, two blanks of
// indentation, no final line feed. Fails only on a text that is not UTF-8.
std::expected<std::string, omek_base::json::Error> write(const InstalledVersions& versions);

}  // namespace omek_deploy::versions

namespace omek_deploy {

// Chooses per target and per call between the release listing (when the target has a
// release base), the git mirror with nix activation (when a repository is set) or neither
// (NotConfigured, before anything runs). Cheap to make; belongs to one thread. Every
// operation blocks its caller; progress lines come only from the operations it calls.
struct VersionManager {
    // Its own copy of the configuration.
    DeployConfig config;
    // `data_dir` / "versions.json".
    std::filesystem::path versions_path;

    // Touches no file.
    VersionManager(DeployConfig config, const std::filesystem::path& data_dir);

    // The branches to offer: for a release-listed target the single branch "releases"
    // once the listing could be read; else the mirror's branches after a fetch.
    std::expected<std::vector<Branch>, DeployError> refresh_branches(
        VersionTarget target, const Progress& progress) const;

    // The commits of `branch`: for a release-listed target the releases (only for the
    // branch "releases", any other name is InvalidBranch without a listing); else the
    // mirror's commits of the branch, without a fetch.
    std::expected<std::vector<Commit>, DeployError> commits(VersionTarget target,
                                                            std::string_view branch,
                                                            const Progress& progress) const;

    // Installs the request's commit (release install or nix activation), then records it:
    // "versions.json" with both slots (the other as installed() reads it) and both tag
    // files, each replaced atomically. A git switch of the application restarts its
    // service only after the record is written, so the restarted program shows the new
    // version; a failed restart is the result, and a failed record (Io, Json) is the
    // result without a restart. Faults of the tag files are ignored. Gives the new record.
    std::expected<InstalledVersion, DeployError> switch_version(const SwitchRequest& request,
                                                                const Progress& progress) const;

    // The records of "versions.json"; a missing or faulty file empties both slots, then a
    // tag file fills a slot that is still empty. Never fails, writes nothing.
    InstalledVersions installed() const;

    // The tag files, in the parent of the data directory: versions_path without its last
    // two components, or "/var/lib/omek" when that runs into an empty path or a root.
    std::filesystem::path app_version_path() const;
    std::filesystem::path system_version_path() const;
};

}  // namespace omek_deploy
