#pragma once

#include "omek_base/channel.hpp"
#include "omek_deploy/config.hpp"
#include "omek_deploy/git.hpp"
#include "omek_deploy/nix.hpp"
#include "omek_deploy/versions.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// The versions page's state on the UI thread and the messages a version worker sends back.
namespace omek_ui::bridge {

// A message from a version worker: any number of Log lines, then exactly one of the others.
class VersionEvent {
public:
    // One progress line; only appended to the log.
    struct Log {
        std::string line;
    };
    // The branches of a git-served target.
    struct Branches {
        std::vector<omek_deploy::Branch> branches;
    };
    // A release-listed target: the pseudo-branch "releases" and the releases as commits.
    struct Releases {
        std::vector<omek_deploy::Branch> branches;
        std::vector<omek_deploy::Commit> commits;
    };
    // The commits of one branch.
    struct Commits {
        std::string branch;
        std::vector<omek_deploy::Commit> commits;
    };
    // The switch succeeded: the record of the new version.
    struct Switched {
        omek_deploy::InstalledVersion version;
    };
    // The operation failed: the error's display text.
    struct Failed {
        std::string message;
    };

    using Variant = std::variant<Log, Branches, Releases, Commits, Switched, Failed>;

    template <typename Payload>
        requires std::is_constructible_v<Variant, Payload>
    VersionEvent(Payload payload) : variant_(std::move(payload)) {}  // NOLINT: implicit by design

    const Variant& variant() const { return variant_; }
    Variant& variant() { return variant_; }

private:
    Variant variant_;
};

// The most log lines the versions page keeps.
inline constexpr std::size_t kVersionLogLines = 40;

struct VersionsState {
    // Reads the installed-version records of `data_dir` (and the tag files beside it);
    // everything else starts empty, for the application, not busy.
    VersionsState(omek_deploy::DeployConfig config, std::filesystem::path data_dir);

    // Each worker sends through its own copy of `tx`; the tick drains `rx`. The state keeps
    // `tx`, so the channel never loses its last sender.
    omek_base::Sender<VersionEvent> tx;
    omek_base::Receiver<VersionEvent> rx;
    // The deployment configuration as loaded at start-up; every worker gets a copy.
    omek_deploy::DeployConfig config;
    // The data root, where "versions.json" lies.
    std::filesystem::path data_dir;
    // Branches of the current target, or the pseudo-branch "releases".
    std::vector<omek_deploy::Branch> branches;
    // Commits of the selected branch, or the releases.
    std::vector<omek_deploy::Commit> commits;
    // Progress or result of the last operation.
    std::string status_text;
    // The last progress and error lines, oldest first, at most kVersionLogLines.
    std::vector<std::string> log;
    std::optional<std::string> selected_branch;
    // A copy of the chosen commit or release, so a switch installs exactly what was chosen.
    std::optional<omek_deploy::Commit> selected_commit;
    // The installed versions as last read from the records.
    omek_deploy::InstalledVersions installed;
    omek_deploy::VersionTarget target = omek_deploy::VersionTarget::App;
    // A version worker runs; refresh, target and branch choice are dropped meanwhile.
    bool busy = false;

    // The page's banner text, the first that applies: a missing-configuration text when no
    // source at all is set; the status text when there is one; "omek-Releases von <base>"
    // (or "System-Releases von <base>") for a release-listed target, credentials in the base
    // masked; "" when a repository is set; else what to put into deploy.json.
    std::string hint() const;
    // Appends `line`, dropping the oldest lines beyond kVersionLogLines.
    void push_log(std::string line);
    // Applies a worker's event; every event but Log ends busy.
    void apply(VersionEvent event);
    // Reads the installed versions again from the records.
    void reread_installed();

private:
    VersionsState(std::pair<omek_base::Sender<VersionEvent>, omek_base::Receiver<VersionEvent>> ends,
                  omek_deploy::DeployConfig config, std::filesystem::path data_dir);
};

// What a version worker runs: given the worker's own manager and the progress callback
// (which sends Log events), it gives the final event. It owns copies of its inputs only.
using VersionOperation = std::function<VersionEvent(const omek_deploy::VersionManager& manager,
                                                    const omek_deploy::Progress& progress)>;

namespace versions {

// The refresh: the target's branches, and for a release-listed target then its releases
// (Releases); the error of whichever call failed.
VersionOperation refresh_operation(omek_deploy::VersionTarget target);
// The commits of `branch`.
VersionOperation commits_operation(omek_deploy::VersionTarget target, std::string branch);
// The switch to the request's commit.
VersionOperation switch_operation(omek_deploy::SwitchRequest request);

}  // namespace versions

}  // namespace omek_ui::bridge
