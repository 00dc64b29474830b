/*
 * Keeps the versions page's state and runs its slow work, such as listing branches, commits or
 * releases and switching the installed version, as operations handed to a worker. A controller
 * step that starts work marks the state busy under a short borrow, shows that on the page and only
 * then spawns the worker with copies of what it needs. The worker answers through the state's
 * channel, and apply() folds each event into the state, where the final event of an operation ends
 * busy. The page itself is written from one place, which gathers plain values under the borrow and
 * sets the properties after releasing it.
 */
#include "omek_ui/bridge/versions.hpp"

#include "omek_base/text.hpp"
#include "omek_deploy/command.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/bridge/view_text.hpp"
#include "omek_ui/bridge/worker.hpp"

#include <QString>

#include <algorithm>
#include <tuple>
#include <type_traits>
#include <utility>

namespace omek_ui::bridge {
namespace {

using omek_deploy::VersionTarget;

// The target's word in the page's own texts; the program's name, not the target's label.
std::string_view source_word(VersionTarget target) {
    return target == VersionTarget::App ? "omek" : "System";
}

// The pointer leads into `commits`, so it holds only until that vector changes; select_commit
// copies the commit while it still has the state borrowed. The whole hash must match, not the
// short one.
const omek_deploy::Commit* find_commit(const std::vector<omek_deploy::Commit>& commits,
                                       const std::string& hash) {
    const auto found = std::find_if(commits.begin(), commits.end(),
                                    [&](const auto& commit) { return commit.hash == hash; });
    return found == commits.end() ? nullptr : &*found;
}

bool lists_branch(const std::vector<omek_deploy::Branch>& branches, const std::string& name) {
    return std::any_of(branches.begin(), branches.end(),
                       [&](const auto& branch) { return branch.name == name; });
}

std::string summary_or_unknown(const std::optional<omek_deploy::InstalledVersion>& version) {
    return version ? version->summary() : "unbekannt";
}

VersionEvent failed(const omek_deploy::DeployError& error) {
    return VersionEvent::Failed{error.message()};
}

}  // namespace

// Both ends must come from the same channel, so the pair is made once here and handed to the
// private constructor, which splits it into `tx` and `rx`.
VersionsState::VersionsState(omek_deploy::DeployConfig config_, std::filesystem::path data_dir_)
    : VersionsState(omek_base::channel<VersionEvent>(), std::move(config_), std::move(data_dir_)) {}

VersionsState::VersionsState(
    std::pair<omek_base::Sender<VersionEvent>, omek_base::Receiver<VersionEvent>> ends,
    omek_deploy::DeployConfig config_, std::filesystem::path data_dir_)
    : tx(std::move(ends.first)),
      rx(std::move(ends.second)),
      config(std::move(config_)),
      data_dir(std::move(data_dir_)) {
    // Reading the records needs `config` and `data_dir`, so it waits until the members are
    // initialised.
    reread_installed();
}

std::string VersionsState::hint() const {
    if (!config.is_configured()) {
        return "Keine CDN-/Repository-URL konfiguriert. Bitte data/deploy.json ausfüllen "
               "(cdn_base / system_cdn_base).";
    }
    // Any status text hides the source lines below, so those show only while no operation has left
    // a text, for example in the push between select_version_target clearing it and the refresh
    // setting a new one.
    if (!status_text.empty()) return status_text;
    if (const auto base = config.cdn_base_for(target)) {
        // The base is shown on the page: a token in it must not be.
        return std::string(source_word(target)) + "-Releases von " +
               omek_deploy::command::mask_credentials(*base);
    }
    if (!omek_base::is_blank(config.repository_url)) return {};
    return target == VersionTarget::App
               ? "omek: cdn_base in deploy.json setzen."
               : "System: system_cdn_base in deploy.json setzen (Image-Repo).";
}

void VersionsState::push_log(std::string line) {
    push_log_line(log, std::move(line), kVersionLogLines);
}

void VersionsState::reread_installed() {
    installed = omek_deploy::VersionManager(config, data_dir).installed();
}

// Visits the event by mutable reference so that each branch can move the lists and texts out of
// it. A failure leaves the lists and the selection as they were before the event.
void VersionsState::apply(VersionEvent event) {
    std::visit(
        [this](auto& e) {
            using E = std::decay_t<decltype(e)>;
            // A progress line comes while the worker is still at work, so it returns before busy
            // is cleared below.
            if constexpr (std::is_same_v<E, VersionEvent::Log>) {
                push_log(std::move(e.line));
                return;
            } else {
                busy = false;
                if constexpr (std::is_same_v<E, VersionEvent::Branches>) {
                    status_text = std::to_string(e.branches.size()) + " Branches geladen";
                    // Checked before `e.branches` is moved away below. A selected branch that is
                    // still listed stays selected: with "main" chosen and "main" in the new list,
                    // only its commits go.
                    if (selected_branch && !lists_branch(e.branches, *selected_branch)) {
                        selected_branch.reset();
                    }
                    // The commits are dropped even when the branch stays selected, so the branch
                    // has to be chosen again to load them.
                    commits.clear();
                    selected_commit.reset();
                    branches = std::move(e.branches);
                } else if constexpr (std::is_same_v<E, VersionEvent::Releases>) {
                    status_text = std::to_string(e.commits.size()) + " Release(s) vom CDN";
                    branches = std::move(e.branches);
                    // There is no branch to choose for releases, yet a switch needs both a branch
                    // and a commit; setting the branch here lets choosing a release be enough.
                    selected_branch = "releases";
                    commits = std::move(e.commits);
                    selected_commit.reset();
                } else if constexpr (std::is_same_v<E, VersionEvent::Commits>) {
                    // Also for a branch other than the selected one: the operator chose
                    // another meanwhile, and the list is replaced all the same.
                    status_text = std::to_string(e.commits.size()) + " Commits in " + e.branch;
                    commits = std::move(e.commits);
                    selected_commit.reset();
                } else if constexpr (std::is_same_v<E, VersionEvent::Switched>) {
                    status_text = "Aktiv: " + e.version.summary();
                    // Read after the switch has reported success, so the page shows what the
                    // records hold rather than the version carried by the event.
                    reread_installed();
                } else {
                    // A new kind of event without a branch of its own stops the build here instead
                    // of being treated as a failure.
                    static_assert(std::is_same_v<E, VersionEvent::Failed>);
                    // Copied for the status and then moved into the log: the next operation
                    // overwrites the status, while the log still holds the error.
                    status_text = e.message;
                    push_log(std::move(e.message));
                }
            }
        },
        event.variant());
}

namespace versions {

VersionOperation refresh_operation(VersionTarget target) {
    // The target is captured by value because the operation runs after this function has returned.
    return [target](const omek_deploy::VersionManager& manager,
                    const omek_deploy::Progress& progress) -> VersionEvent {
        auto branches = manager.refresh_branches(target, progress);
        if (!branches) return failed(branches.error());
        // A git-served target is done after one reading; its commits are loaded later, once a
        // branch is chosen.
        if (!manager.config.uses_cdn_for(target)) {
            return VersionEvent::Branches{std::move(*branches)};
        }
        // The branch above only proved that the listing can be read; the list itself
        // comes from a second reading.
        auto releases = manager.commits(target, "releases", progress);
        if (!releases) return failed(releases.error());
        return VersionEvent::Releases{std::move(*branches), std::move(*releases)};
    };
}

VersionOperation commits_operation(VersionTarget target, std::string branch) {
    return [target, branch = std::move(branch)](
               const omek_deploy::VersionManager& manager,
               const omek_deploy::Progress& progress) -> VersionEvent {
        auto commits = manager.commits(target, branch, progress);
        if (!commits) return failed(commits.error());
        // The captured name is const inside the lambda and is copied into the event, where apply()
        // uses it to say which branch the commits belong to, as in "12 Commits in main".
        return VersionEvent::Commits{branch, std::move(*commits)};
    };
}

VersionOperation switch_operation(omek_deploy::SwitchRequest request) {
    return [request = std::move(request)](const omek_deploy::VersionManager& manager,
                                          const omek_deploy::Progress& progress) -> VersionEvent {
        auto switched = manager.switch_version(request, progress);
        if (!switched) return failed(switched.error());
        return VersionEvent::Switched{std::move(*switched)};
    };
}

}  // namespace versions

void UiController::refresh_versions() {
    VersionTarget target = VersionTarget::App;
    {
        auto state = state_.borrow_mut();
        VersionsState& versions = state->versions;
        // A refresh during other work is dropped, not queued, so that its result cannot mix with
        // that of the running worker.
        if (versions.busy) return;
        versions.busy = true;
        target = versions.target;
        if (!versions.config.uses_cdn_for(target)) {
            versions.status_text = "Branches werden geladen …";
        } else {
            versions.status_text = std::string(source_word(target)) + "-Releases werden geladen …";
        }
    }
    // Must come after the block: the push borrows the state for writing itself, and a second
    // borrow while the first is held ends the process.
    push_versions();
    spawn_version_work(versions::refresh_operation(target));
}

void UiController::select_version_target(const std::string& key) {
    const auto target = omek_deploy::version_target_from_key(key);
    if (!target) return;
    {
        auto state = state_.borrow_mut();
        VersionsState& versions = state->versions;
        // Choosing the target already shown does nothing, so it neither clears the lists nor loads
        // them again.
        if (versions.busy || versions.target == *target) return;
        versions.target = *target;
        // The lists and the selection belong to the old target. If they stayed, a switch could
        // pair a commit of one target with the other, since the request is built from the
        // selection and the current target.
        versions.branches.clear();
        versions.selected_branch.reset();
        versions.commits.clear();
        versions.selected_commit.reset();
        versions.status_text.clear();
    }
    push_versions();
    // Works only because busy is still false here; the refresh sets it itself and would return at
    // once otherwise.
    refresh_versions();
}

void UiController::select_branch(const std::string& name) {
    VersionTarget target = VersionTarget::App;
    {
        auto state = state_.borrow_mut();
        VersionsState& versions = state->versions;
        if (versions.busy) return;
        // Choosing the selected branch again is allowed and loads its commits anew.
        versions.selected_branch = name;
        versions.commits.clear();
        versions.selected_commit.reset();
        versions.busy = true;
        versions.status_text = "Commits von " + name + " werden geladen …";
        target = versions.target;
    }
    push_versions();
    spawn_version_work(versions::commits_operation(target, name));
}

void UiController::select_commit(const std::string& hash) {
    {
        auto state = state_.borrow_mut();
        VersionsState& versions = state->versions;
        const omek_deploy::Commit* commit = find_commit(versions.commits, hash);
        // An unknown hash clears the selection. Busy is not checked, so a commit can be chosen
        // while a worker runs; a new list arriving afterwards clears the choice again.
        versions.selected_commit =
            commit ? std::optional<omek_deploy::Commit>(*commit) : std::nullopt;
    }
    push_versions();
}

void UiController::request_switch() {
    const auto window = window_.upgrade();
    if (!window) return;
    // Refused while a program is active, judged by the run view's flag as update_run_view last set
    // it.
    if (window->globals().run_view.active()) {
        set_status("Während eines laufenden Programms nicht möglich");
        return;
    }
    std::string question;
    {
        const auto state = state_.borrow();
        const VersionsState& versions = state->versions;
        if (!versions.selected_branch || !versions.selected_commit) return;
        // With branch "main", short hash "1a2b3c4" and subject "Neue Kurve" the text ends in "auf
        // main · 1a2b3c4 · Neue Kurve setzen?".
        question = std::string(omek_deploy::label(versions.target)) + " auf " +
                   *versions.selected_branch + " · " + versions.selected_commit->short_hash +
                   " · " + versions.selected_commit->subject + " setzen?";
    }
    VersionView& view = window->globals().version_view;
    view.set_confirm_text(qt_text(question));
    // The question is set first, so the dialog never opens with the text of an earlier one.
    view.set_show_confirm(true);
}

void UiController::confirm_switch() {
    const auto window = window_.upgrade();
    if (!window) return;
    // The dialog closes in any case, also when the selection has gone since the question was asked
    // and nothing is started.
    window->globals().version_view.set_show_confirm(false);
    std::optional<omek_deploy::SwitchRequest> request;
    std::string text;
    {
        auto state = state_.borrow_mut();
        VersionsState& versions = state->versions;
        if (!versions.selected_branch || !versions.selected_commit) return;
        versions.busy = true;
        text = versions.target == VersionTarget::System
                   ? "System-Update läuft — bitte warten (kann mehrere Minuten dauern). Die App "
                     "bleibt bedienbar."
                   : "Anwendung wird installiert — bitte warten. Die App bleibt bedienbar.";
        versions.status_text = text;
        // The copy made when the commit was chosen: exactly what the operator confirmed.
        request = omek_deploy::SwitchRequest{
            .branch = *versions.selected_branch,
            .commit = *versions.selected_commit,
            .target = versions.target,
        };
    }
    // The same text goes to the window's status line and, through `status_text`, to the page's
    // hint. Both are written after the borrow has ended.
    window->globals().navigation.set_status_message(qt_text(text));
    push_versions_to(*window);
    spawn_version_work(versions::switch_operation(std::move(*request)));
}

void UiController::cancel_switch() {
    if (auto window = window_.upgrade()) window->globals().version_view.set_show_confirm(false);
}

void UiController::spawn_version_work(VersionOperation operation,
                                      const std::function<void(std::function<void()>)>& start) {
    // The tuple holds copies and the borrow ends with this lambda, so the worker never touches the
    // state cell, which is meant for one thread only.
    auto [tx, config, data_dir] = [this] {
        const auto state = state_.borrow();
        return std::tuple(state->versions.tx, state->versions.config, state->versions.data_dir);
    }();
    spawn_worker(
        tx,
        [operation = std::move(operation), config = std::move(config),
         data_dir = std::move(data_dir)](const omek_base::Sender<VersionEvent>& events) {
            const omek_deploy::VersionManager manager(config, data_dir);
            // A failed send means the program is ending: nobody waits for the lines.
            const omek_deploy::Progress progress = [&events](std::string_view line) {
                // The line is only a view, so its text is copied into the event before it leaves
                // the callback.
                events.send(VersionEvent::Log{std::string(line)});
            };
            // The operation's return value is the one event that ends busy; it is sent after the
            // progress lines the operation reported while running.
            events.send(operation(manager, progress));
        },
        [](std::string message) { return VersionEvent{VersionEvent::Failed{std::move(message)}}; },
        start);
}

void UiController::push_versions() {
    if (auto window = window_.upgrade()) push_versions_to(*window);
}

// Everything is collected into locals first, because a property write can re-enter a handler that
// borrows the state again.
void UiController::push_versions_to(WindowPort& window) {
    bool configured = false;
    std::string hint;
    std::string_view target;
    bool busy = false;
    std::string log;
    std::string selected_branch;
    std::string selected_commit;
    bool can_switch = false;
    std::string installed_app;
    std::string installed_system;
    std::vector<BranchListItem> branch_rows;
    std::vector<CommitListItem> commit_rows;
    {
        // A write borrow although this only shows the state, because rereading the records
        // replaces `installed`.
        auto state = state_.borrow_mut();
        VersionsState& versions = state->versions;
        // A switch may have written the records meanwhile, or the next start shows what the
        // last one installed: they are read on every push.
        versions.reread_installed();
        // Asks about the current target alone, while the hint's first check asks about the
        // configuration as a whole, so a page can be unconfigured for one target and still get a
        // more specific hint.
        configured = versions.config.is_configured_for(versions.target);
        hint = versions.hint();
        target = omek_deploy::key(versions.target);
        busy = versions.busy;
        log = join_lines(versions.log);
        // With nothing selected the strings stay empty, which is how the page receives "no
        // selection".
        if (versions.selected_branch) selected_branch = *versions.selected_branch;
        if (versions.selected_commit) selected_commit = versions.selected_commit->hash;
        can_switch = configured && versions.selected_commit.has_value();
        installed_app = summary_or_unknown(versions.installed.app);
        installed_system = summary_or_unknown(versions.installed.system);
        branch_rows.reserve(versions.branches.size());
        for (const auto& branch : versions.branches) {
            branch_rows.push_back(BranchListItem{.details = QString(), .name = qt_text(branch.name)});
        }
        commit_rows.reserve(versions.commits.size());
        for (const auto& commit : versions.commits) {
            commit_rows.push_back(CommitListItem{
                .details = qt_text(commit.short_hash + " · " + commit.date + " · " + commit.author),
                .hash = qt_text(commit.hash),
                .subject = qt_text(commit.subject),
            });
        }
    }
    VersionView& view = window.globals().version_view;
    view.set_configured(configured);
    view.set_hint(qt_text(hint));
    view.set_target(qt_text(target));
    view.set_busy(busy);
    view.set_log(qt_text(log));
    view.set_selected_branch(qt_text(selected_branch));
    view.set_selected_commit(qt_text(selected_commit));
    view.set_can_switch(can_switch);
    view.set_installed_app(qt_text(installed_app));
    view.set_installed_system(qt_text(installed_system));
    view.set_branches(std::move(branch_rows));
    view.set_commits(std::move(commit_rows));
}

}  // namespace omek_ui::bridge
