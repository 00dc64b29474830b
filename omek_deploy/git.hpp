#pragma once

#include "omek_deploy/command.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

// The bare git mirror of the software's repository, and the records in which every version
// listing is expressed (a release of the web server is offered as a Commit too).
namespace omek_deploy {

struct DeployConfig;

// One commit, or one release, offered for switching.
struct Commit {
    // The full commit hash; a release's version.
    std::string hash;
    // The abbreviated hash as git prints it; a release's version.
    std::string short_hash;
    // The author's name; "CDN" for a release.
    std::string author;
    // The author date as git formats "%d.%m.%Y %H:%M"; a release's listing stamp.
    std::string date;
    // The first line of the commit message; a release's file name.
    std::string subject;

    friend bool operator==(const Commit&, const Commit&) = default;
};

// A branch of the mirror, or the pseudo-branch "releases" of a release listing.
struct Branch {
    std::string name;

    friend bool operator==(const Branch&, const Branch&) = default;
};

// The mirror at `config.mirror_path`. Borrows the configuration for one operation; the
// mirror on disk is its only state. Every git run is reported as a progress line.
struct GitMirror {
    const DeployConfig& config;

    // git with "--git-dir", the mirror path and `args`; the trimmed output.
    std::expected<std::string, DeployError> git(const std::vector<std::string>& args,
                                                const Progress& progress) const;

    // Brings the mirror up to date with every branch of the repository, deleted ones
    // pruned; clones it first when the mirror has no "HEAD" file (its parent directory
    // created as needed). NotConfigured when no source at all is set.
    std::expected<void, DeployError> fetch(const Progress& progress) const;

    // The branches of the mirror, the one with the newest commit first.
    std::expected<std::vector<Branch>, DeployError> branches(const Progress& progress) const;

    // The newest commits of `branch`, at most commit_limit (at least 1) of them, newest
    // first. An empty name, one beginning with "-" or one holding a NUL byte is
    // InvalidBranch before git runs; the name is passed on untrimmed and always read as a
    // revision.
    std::expected<std::vector<Commit>, DeployError> commits(std::string_view branch,
                                                            const Progress& progress) const;
};

}  // namespace omek_deploy

namespace omek_deploy::git {

// The separator of the fields of a commit line: U+001F.
inline constexpr char field_separator = '\x1f';

// One line of "%H␟%h␟%an␟%ad␟%s" (␟ being U+001F) as a Commit, each field as it stands
// (untrimmed, maybe empty). Another number of fields than five is UnexpectedOutput of
// "git log".
std::expected<Commit, DeployError> parse_commit(std::string_view line);

// Every line of git log's output as a Commit, in order; the first faulty line fails the
// whole list. An empty output gives no commits.
std::expected<std::vector<Commit>, DeployError> parse_commits(std::string_view output);

// Every line of for-each-ref's output that is not blank, trimmed, as a Branch, in order.
std::vector<Branch> parse_branches(std::string_view output);

}  // namespace omek_deploy::git
