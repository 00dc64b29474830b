#include "omek_deploy/git.hpp"

#include "omek_deploy/config.hpp"

#include "omek_base/text.hpp"
#include "omek_base/utf8.hpp"

#include <filesystem>
#include <system_error>

namespace omek_deploy {

namespace {

std::string path_text(const std::filesystem::path& path) {
    return omek_base::decode_utf8_lossy(path.native());
}

// The repository address as git gets it: trimmed, without every leading "git+" (the
// flake form of the address) and every trailing "/".
std::string clone_address(std::string_view repository_url) {
    std::string_view address = omek_base::trim(repository_url);
    while (address.starts_with("git+")) address.remove_prefix(4);
    while (address.ends_with('/')) address.remove_suffix(1);
    return std::string(address);
}

}  // namespace

std::expected<std::string, DeployError> GitMirror::git(const std::vector<std::string>& args,
                                                       const Progress& progress) const {
    std::vector<std::string> full = {"--git-dir", path_text(config.mirror_path)};
    full.insert(full.end(), args.begin(), args.end());
    return command::run("git", full, progress);
}

std::expected<void, DeployError> GitMirror::fetch(const Progress& progress) const {
    if (!config.is_configured()) return std::unexpected(DeployError::NotConfigured{});

    std::error_code ignored;
    if (std::filesystem::is_regular_file(config.mirror_path / "HEAD", ignored)) {
        auto fetched = git({"fetch", "--prune", "origin", "+refs/heads/*:refs/heads/*"}, progress);
        if (!fetched) return std::unexpected(std::move(fetched.error()));
        return {};
    }

    if (config.mirror_path.has_parent_path()) {
        auto created = omek_base::create_directory_with_parents(config.mirror_path.parent_path());
        if (!created) return std::unexpected(DeployError::Io{created.error()});
    }
    report(progress, "Spiegel-Klon wird angelegt …");
    // "--" keeps an address such as "--upload-pack=..." from being read as an option.
    auto cloned = command::run("git",
                               {"clone", "--mirror", "--", clone_address(config.repository_url),
                                path_text(config.mirror_path)},
                               progress);
    if (!cloned) return std::unexpected(std::move(cloned.error()));
    return {};
}

std::expected<std::vector<Branch>, DeployError> GitMirror::branches(
    const Progress& progress) const {
    auto output = git({"for-each-ref", "--sort=-committerdate", "--format=%(refname:short)",
                       "refs/heads"},
                      progress);
    if (!output) return std::unexpected(std::move(output.error()));
    return git::parse_branches(*output);
}

std::expected<std::vector<Commit>, DeployError> GitMirror::commits(
    std::string_view branch, const Progress& progress) const {
    // A NUL byte would cut the name short on its way to git.
    if (branch.empty() || branch.front() == '-' || branch.find('\0') != std::string_view::npos) {
        return std::unexpected(DeployError::InvalidBranch{std::string(branch)});
    }
    const std::uint64_t count = config.commit_limit == 0 ? 1 : config.commit_limit;
    std::string pretty = "--pretty=format:%H";
    for (const char* field : {"%h", "%an", "%ad", "%s"}) {
        pretty += git::field_separator;
        pretty += field;
    }
    auto output = git({"log", "--max-count=" + std::to_string(count),
                       "--date=format:%d.%m.%Y %H:%M", pretty, std::string(branch), "--"},
                      progress);
    if (!output) return std::unexpected(std::move(output.error()));
    return git::parse_commits(*output);
}

}  // namespace omek_deploy

namespace omek_deploy::git {

std::expected<Commit, DeployError> parse_commit(std::string_view line) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t separator = line.find(field_separator, start);
        parts.emplace_back(line.substr(start, separator - start));
        if (separator == std::string_view::npos) break;
        start = separator + 1;
    }
    if (parts.size() != 5) return std::unexpected(DeployError::UnexpectedOutput{"git log"});
    return Commit{
        .hash = std::move(parts[0]),
        .short_hash = std::move(parts[1]),
        .author = std::move(parts[2]),
        .date = std::move(parts[3]),
        .subject = std::move(parts[4]),
    };
}

std::expected<std::vector<Commit>, DeployError> parse_commits(std::string_view output) {
    std::vector<Commit> commits;
    if (output.empty()) return commits;
    for (std::string_view line : omek_base::split_lines(output)) {
        auto commit = parse_commit(line);
        if (!commit) return std::unexpected(std::move(commit.error()));
        commits.push_back(std::move(*commit));
    }
    return commits;
}

std::vector<Branch> parse_branches(std::string_view output) {
    std::vector<Branch> branches;
    for (std::string_view line : omek_base::split_lines(output)) {
        const std::string_view name = omek_base::trim(line);
        if (!name.empty()) branches.push_back(Branch{std::string(name)});
    }
    return branches;
}

}  // namespace omek_deploy::git
