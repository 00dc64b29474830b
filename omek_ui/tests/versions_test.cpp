#include "omek_base/process.hpp"
#include "omek_base/tests/standin.hpp"
#include "omek_base/tests/temp_dir.hpp"
#include "omek_deploy/tests/http_server.hpp"
#include "omek_ui/bridge/versions.hpp"
#include "omek_ui/tests/controller_fixture.hpp"
#include "omek_ui/tests/real_git.hpp"

#include <QAbstractItemModel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

// Texts in failure messages as text rather than as UTF-16 code units.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

namespace fs = std::filesystem;
using omek_deploy::Branch;
using omek_deploy::Commit;
using omek_deploy::VersionTarget;
using omek_test::StandinPath;
using omek_ui::AppPage;
using omek_ui::bridge::VersionEvent;
using omek_ui::testing::find_on_path;
using omek_ui::testing::git;
using Args = std::vector<std::string>;

const char* const kNotConfiguredHint =
    "Keine CDN-/Repository-URL konfiguriert. Bitte data/deploy.json ausfüllen "
    "(cdn_base / system_cdn_base).";

// A listing of the release server with two application and one system release.
const std::string kListing =
    "2026-02-01 10:00 1 omek-v1.2.0-aarch64.tar.gz\n"
    "2026-02-03 09:30 1 omek-latest-aarch64.tar.gz\n"
    "2026-02-02 08:00 1 nixos-rpi-v1.2.0-aarch64.tar.gz\n";

// The versions page's handlers and the tick's intake. The data root lies one level inside
// the test's directory, so the tag files land in that directory. On PATH only stand-ins for
// the install and activation programs, and the real git and curl.
class VersionsControl : public omek_ui::testing::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        settings_.data_root = data_root_ / "data";
        fs::create_directories(settings_.data_root);
        const fs::path git = find_on_path("git");
        const fs::path curl = find_on_path("curl");
        ASSERT_FALSE(git.empty());
        ASSERT_FALSE(curl.empty());
        standins_.emplace(StandinPath::Only);
        for (const char* program : {"nix", "nix-env", "nixos-rebuild", "systemctl", "sudo"}) {
            standins_->install(program);
        }
        fs::create_symlink(git, standins_->bin_dir() / "git");
        fs::create_symlink(curl, standins_->bin_dir() / "curl");

        omek_test::isolate_git(data_root_);
    }
    void TearDown() override {
        ControllerFixture::TearDown();
        standins_.reset();
    }

    omek_ui::VersionView& view() { return globals().version_view; }
    bool busy() { return controller_->state().borrow()->versions.busy; }
    std::string status_text() { return controller_->state().borrow()->versions.status_text; }
    QStringList log_lines() { return view().log().split(u'\n'); }

    // Ticks until the running version work's final event is taken in; the deadline only
    // guards against a hang.
    void finish_work() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (busy()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the version work never ended";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            controller_->tick();
        }
    }

    // Sends `event` as a worker would and takes it in.
    void deliver(VersionEvent event) {
        controller_->state().borrow()->versions.tx.send(std::move(event));
        controller_->tick();
    }

    // Offers `commits` of the selected branch `branch` as a finished commit listing.
    void offer(const std::string& branch, std::vector<Commit> commits) {
        controller_->state().borrow_mut()->versions.selected_branch = branch;
        deliver(VersionEvent::Commits{branch, std::move(commits)});
    }

    // --- a git repository of the software: a bare "origin.git" fed from "work" ---

    void make_repository() {
        git({"init", "-q", "--bare", "-b", "main", origin().string()});
        git({"init", "-q", "-b", "main", work().string()});
        git({"-C", work().string(), "remote", "add", "origin", origin().string()});
        deploy_config_.repository_url = origin().string();
        deploy_config_.mirror_path = data_root_ / "mirror";
    }
    std::string commit(const std::string& message, const std::string& date) {
        return omek_ui::testing::commit(work(), message, date);
    }
    void push_all() {
        git({"-C", work().string(), "push", "-q", "origin", "+refs/heads/*:refs/heads/*"});
    }
    fs::path origin() const { return data_root_ / "origin.git"; }
    fs::path work() const { return data_root_ / "work"; }

    Args program_args(const std::string& program) {
        const auto calls = standins_->calls(program);
        return calls.empty() ? Args{} : calls.back().args;
    }

    std::optional<omek_test::Standins> standins_;
};

const Commit kFix{"1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d", "1a2b3c4", "Anna", "01.02.2026 10:00",
                  "Fix Anzeige"};
const Commit kOther{"99887766554433221100ffeeddccbbaa99887766", "9988776", "Bert",
                    "02.02.2026 11:00", "Anderes"};

TEST_F(VersionsControl, AGitRefreshListsBranchesThenCommitsAndASwitchOfTheAppRecordsIt) {
    make_repository();
    const std::string first = commit("Erster Stand", "2026-02-01T10:00:00+01:00");
    git({"-C", work().string(), "checkout", "-q", "-b", "feature/x"});
    commit("Neu", "2026-02-03T10:00:00+01:00");
    push_all();
    make_controller(true);
    EXPECT_TRUE(view().configured());
    EXPECT_EQ(view().hint(), QString()) << "a repository alone needs no banner";
    EXPECT_EQ(view().target(), QStringLiteral("app"));

    view().refresh();
    EXPECT_TRUE(view().busy());
    EXPECT_EQ(view().hint(), QStringLiteral("Branches werden geladen …"));
    finish_work();
    EXPECT_FALSE(view().busy());
    EXPECT_EQ(view().hint(), QStringLiteral("2 Branches geladen"));
    ASSERT_EQ(view().branches().size(), 2u);
    EXPECT_EQ(view().branches()[0].name, QStringLiteral("feature/x")) << "newest first";
    EXPECT_EQ(view().branches()[1].name, QStringLiteral("main"));
    EXPECT_EQ(view().branches()[1].details, QString());
    const QStringList lines = log_lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Spiegel-Klon wird angelegt …"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("$ git clone --mirror "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral(" for-each-ref "))) << lines[2].toStdString();

    view().select_branch(QStringLiteral("main"));
    EXPECT_EQ(view().selected_branch(), QStringLiteral("main"));
    EXPECT_EQ(view().hint(), QStringLiteral("Commits von main werden geladen …"));
    finish_work();
    EXPECT_EQ(view().hint(), QStringLiteral("1 Commits in main"));
    ASSERT_EQ(view().commits().size(), 1u);
    const QString short_hash = QString::fromStdString(
        git({"-C", work().string(), "rev-parse", "--short", first}));
    EXPECT_EQ(view().commits()[0].hash, QString::fromStdString(first));
    EXPECT_EQ(view().commits()[0].subject, QStringLiteral("Erster Stand"));
    EXPECT_EQ(view().commits()[0].details,
              short_hash + QStringLiteral(" · 01.02.2026 10:00 · Anna Töpfer"));

    // Only the full hash selects, byte for byte.
    view().select_commit(short_hash);
    EXPECT_EQ(view().selected_commit(), QString());
    EXPECT_FALSE(view().can_switch());
    view().select_commit(QString::fromStdString(first));
    EXPECT_EQ(view().selected_commit(), QString::fromStdString(first));
    EXPECT_TRUE(view().can_switch());

    view().request_switch();
    EXPECT_TRUE(view().show_confirm());
    EXPECT_EQ(view().confirm_text(),
              QStringLiteral("Anwendung auf main · ") + short_hash +
                  QStringLiteral(" · Erster Stand setzen?"));

    standins_->reply("nix", {.standard_output = "/nix/store/abc-omek\n"});
    standins_->reply("nix-env", {});
    standins_->reply("systemctl", {});
    view().confirm_switch();
    EXPECT_FALSE(view().show_confirm());
    const QString installing =
        QStringLiteral("Anwendung wird installiert — bitte warten. Die App bleibt bedienbar.");
    EXPECT_EQ(status_line(), installing);
    EXPECT_EQ(view().hint(), installing);
    EXPECT_TRUE(view().busy());
    finish_work();

    const Args build = program_args("nix");
    ASSERT_GE(build.size(), 4u);
    EXPECT_EQ(build[3], "git+" + origin().string() + "?rev=" + first + "#omek");
    EXPECT_EQ(program_args("systemctl"), (Args{"restart", "omek.service"}));
    const QString summary = QStringLiteral("main · ") + short_hash + QStringLiteral(" · Erster Stand");
    EXPECT_EQ(view().hint(), QStringLiteral("Aktiv: ") + summary);
    EXPECT_EQ(view().installed_app(), summary);
    EXPECT_EQ(view().installed_system(), QStringLiteral("unbekannt"));
    EXPECT_TRUE(fs::is_regular_file(settings_.data_root / "versions.json"));
    EXPECT_EQ(omek_test::file_contents(data_root_ / "installed-app-version"), first + "\n");
    EXPECT_EQ(log_lines().back(), QStringLiteral("$ systemctl restart omek.service"));
}

TEST_F(VersionsControl, AReleaseRefreshReadsTheListingTwiceAndOffersTheReleases) {
    omek_test::HttpServer server;
    deploy_config_.cdn_base = server.base_url() + "//";
    server.reply({.body = kListing});
    server.reply({.body = kListing});
    make_controller(true);
    EXPECT_EQ(view().hint(), QString::fromStdString("omek-Releases von " + server.base_url()));

    view().refresh();
    EXPECT_EQ(view().hint(), QStringLiteral("omek-Releases werden geladen …"));
    finish_work();
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(view().hint(), QStringLiteral("2 Release(s) vom CDN"));
    ASSERT_EQ(view().branches().size(), 1u);
    EXPECT_EQ(view().branches()[0].name, QStringLiteral("releases"));
    EXPECT_EQ(view().selected_branch(), QStringLiteral("releases"));
    ASSERT_EQ(view().commits().size(), 2u);
    EXPECT_EQ(view().commits()[0].hash, QStringLiteral("latest"));
    const omek_ui::CommitListItem release = view().commits()[1];
    EXPECT_EQ(release.hash, QStringLiteral("v1.2.0"));
    EXPECT_EQ(release.subject, QStringLiteral("omek-v1.2.0-aarch64.tar.gz"));
    EXPECT_EQ(release.details, QStringLiteral("v1.2.0 · 2026-02-01 10:00 · CDN"));
    EXPECT_EQ(view().selected_commit(), QString());
}

TEST_F(VersionsControl, AFailingSecondListingDropsTheBranchesAlreadyLoaded) {
    omek_test::HttpServer server;
    deploy_config_.cdn_base = server.base_url();
    server.reply({.body = kListing});
    server.reply({.status = 500});
    make_controller(true);
    view().refresh();
    finish_work();
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(view().branches().empty());
    EXPECT_TRUE(view().commits().empty());
    EXPECT_EQ(view().selected_branch(), QString());
    EXPECT_TRUE(view().hint().startsWith(QStringLiteral("curl fehlgeschlagen (Code 22):\n")))
        << view().hint().toStdString();
    EXPECT_TRUE(view().log().endsWith(view().hint())) << "the error is also a log line";
}

TEST_F(VersionsControl, WithoutASourceTheRefreshStillRunsAndTheHintKeepsItsText) {
    make_controller(true);
    EXPECT_FALSE(view().configured());
    EXPECT_EQ(view().hint(), QString::fromUtf8(kNotConfiguredHint));
    view().refresh();
    EXPECT_TRUE(view().busy());
    EXPECT_EQ(status_text(), "Branches werden geladen …");
    EXPECT_EQ(view().hint(), QString::fromUtf8(kNotConfiguredHint));
    finish_work();
    EXPECT_EQ(status_text(), "Keine CDN- oder Repository-URL konfiguriert (deploy.json)");
    EXPECT_EQ(view().log(), QStringLiteral("Keine CDN- oder Repository-URL konfiguriert (deploy.json)"));
    EXPECT_EQ(view().hint(), QString::fromUtf8(kNotConfiguredHint));
}

TEST_F(VersionsControl, ATargetChangeEmptiesTheListsAndRefreshes) {
    omek_test::HttpServer server;
    deploy_config_.repository_url = "/nirgends.git";
    deploy_config_.system_cdn_base = server.base_url();
    make_controller(true);
    offer("main", {kFix});
    view().select_commit(QString::fromStdString(kFix.hash));
    ASSERT_TRUE(view().can_switch());

    for (const char* key : {"app", "App", "system ", ""}) {
        view().select_target(QString::fromUtf8(key));
        EXPECT_EQ(view().target(), QStringLiteral("app")) << key;
        EXPECT_FALSE(view().busy()) << key << ": no refresh";
        EXPECT_EQ(view().commits().size(), 1u) << key;
    }

    server.reply({.body = kListing});
    server.reply({.body = kListing});
    view().select_target(QStringLiteral("system"));
    EXPECT_EQ(view().target(), QStringLiteral("system"));
    EXPECT_TRUE(view().commits().empty());
    EXPECT_TRUE(view().branches().empty());
    EXPECT_EQ(view().selected_branch(), QString());
    EXPECT_EQ(view().selected_commit(), QString());
    EXPECT_FALSE(view().can_switch());
    EXPECT_TRUE(view().busy());
    EXPECT_EQ(view().hint(), QStringLiteral("System-Releases werden geladen …"));

    view().select_target(QStringLiteral("app"));
    EXPECT_EQ(view().target(), QStringLiteral("system")) << "any target while busy is dropped";
    finish_work();
    EXPECT_EQ(view().hint(), QStringLiteral("1 Release(s) vom CDN"));
    ASSERT_EQ(view().commits().size(), 1u);
    EXPECT_EQ(view().commits()[0].subject, QStringLiteral("nixos-rpi-v1.2.0-aarch64.tar.gz"));
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(VersionsControl, WhileBusyRefreshTargetAndBranchAreDroppedButACommitIsChosen) {
    make_controller(true);
    offer("main", {kFix, kOther});
    controller_->state().borrow_mut()->versions.busy = true;
    controller_->state().borrow_mut()->versions.status_text = "läuft";

    view().refresh();
    view().select_target(QStringLiteral("system"));
    view().select_branch(QStringLiteral("dev"));
    EXPECT_EQ(status_text(), "läuft");
    EXPECT_EQ(view().target(), QStringLiteral("app"));
    EXPECT_EQ(view().selected_branch(), QStringLiteral("main"));
    EXPECT_EQ(view().commits().size(), 2u);

    view().select_commit(QString::fromStdString(kOther.hash));
    EXPECT_EQ(view().selected_commit(), QString::fromStdString(kOther.hash));
    view().select_commit(QStringLiteral("fehlt"));
    EXPECT_EQ(view().selected_commit(), QString()) << "an unknown hash clears the selection";

    // Nothing was started: no event arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    controller_->tick();
    EXPECT_TRUE(busy());
}

TEST_F(VersionsControl, BranchesKeepOnlyAListedSelectionAndAnotherBranchsCommitsReplaceTheList) {
    deploy_config_.repository_url = "/nirgends.git";
    make_controller(true);
    offer("main", {kFix});
    view().select_commit(QString::fromStdString(kFix.hash));

    deliver(VersionEvent::Branches{{Branch{"dev"}, Branch{"main"}}});
    EXPECT_EQ(view().hint(), QStringLiteral("2 Branches geladen"));
    EXPECT_EQ(view().selected_branch(), QStringLiteral("main"));
    EXPECT_TRUE(view().commits().empty());
    EXPECT_EQ(view().selected_commit(), QString());
    EXPECT_FALSE(view().can_switch());

    // The operator chose "main"; the commits of "dev" arrive all the same.
    deliver(VersionEvent::Commits{"dev", {kOther}});
    EXPECT_EQ(view().hint(), QStringLiteral("1 Commits in dev"));
    EXPECT_EQ(view().selected_branch(), QStringLiteral("main"));
    ASSERT_EQ(view().commits().size(), 1u);
    EXPECT_EQ(view().commits()[0].hash, QString::fromStdString(kOther.hash));

    deliver(VersionEvent::Branches{{Branch{"Main"}}});
    EXPECT_EQ(view().selected_branch(), QString()) << "names compare exactly";
}

TEST_F(VersionsControl, ARefreshKeepsListsAndSelectionsAndABranchChoiceEmptiesOnlyTheCommits) {
    deploy_config_.repository_url = "/nirgends.git";
    deploy_config_.mirror_path = data_root_ / "mirror";
    make_controller(true);
    deliver(VersionEvent::Branches{{Branch{"dev"}, Branch{"main"}}});
    offer("main", {kFix});
    view().select_commit(QString::fromStdString(kFix.hash));
    ASSERT_TRUE(view().can_switch());

    view().refresh();
    EXPECT_TRUE(view().busy());
    EXPECT_EQ(view().branches().size(), 2u);
    EXPECT_EQ(view().selected_branch(), QStringLiteral("main"));
    EXPECT_EQ(view().commits().size(), 1u);
    EXPECT_EQ(view().selected_commit(), QString::fromStdString(kFix.hash));
    finish_work();
    EXPECT_EQ(view().branches().size(), 2u) << "a failed refresh leaves the lists";
    EXPECT_EQ(view().selected_commit(), QString::fromStdString(kFix.hash));

    view().select_branch(QStringLiteral("dev"));
    EXPECT_TRUE(view().busy());
    EXPECT_EQ(view().hint(), QStringLiteral("Commits von dev werden geladen …"));
    EXPECT_EQ(view().selected_branch(), QStringLiteral("dev"));
    EXPECT_EQ(view().branches().size(), 2u) << "the branch list stays";
    EXPECT_TRUE(view().commits().empty());
    EXPECT_EQ(view().selected_commit(), QString());
    EXPECT_FALSE(view().can_switch());
    finish_work();
    EXPECT_TRUE(view().commits().empty()) << "a failed listing leaves the list empty";
    EXPECT_EQ(view().selected_branch(), QStringLiteral("dev"));
    EXPECT_FALSE(view().hint().isEmpty());
    EXPECT_TRUE(view().log().endsWith(view().hint()));
}

TEST_F(VersionsControl, APushWritesTheViewInItsOrder) {
    deploy_config_.system_cdn_base = "https://cdn.example.org";
    make_controller(true);
    ASSERT_FALSE(view().configured());
    std::vector<std::string> writes;
    const auto note = [&](auto signal, const char* name) {
        QObject::connect(&view(), signal, [&writes, name] { writes.emplace_back(name); });
    };
    note(&omek_ui::VersionView::configured_changed, "configured");
    note(&omek_ui::VersionView::hint_changed, "hint");
    note(&omek_ui::VersionView::target_changed, "target");
    note(&omek_ui::VersionView::busy_changed, "busy");
    note(&omek_ui::VersionView::log_changed, "log");
    note(&omek_ui::VersionView::selected_branch_changed, "selected_branch");
    note(&omek_ui::VersionView::selected_commit_changed, "selected_commit");
    note(&omek_ui::VersionView::can_switch_changed, "can_switch");
    note(&omek_ui::VersionView::installed_app_changed, "installed_app");
    note(&omek_ui::VersionView::installed_system_changed, "installed_system");
    QObject::connect(view().branches_model(), &QAbstractItemModel::modelReset,
                     [&writes] { writes.emplace_back("branches"); });
    QObject::connect(view().commits_model(), &QAbstractItemModel::modelReset,
                     [&writes] { writes.emplace_back("commits"); });

    {
        auto state = controller_->state().borrow_mut();
        auto& versions = state->versions;
        versions.target = VersionTarget::System;
        versions.status_text = "läuft";
        versions.busy = true;
        versions.push_log("eins");
        versions.branches = {Branch{"releases"}};
        versions.selected_branch = "releases";
        versions.commits = {kFix};
        versions.selected_commit = kFix;
    }
    omek_test::write_file(data_root_ / "installed-app-version", "a1\n");
    omek_test::write_file(data_root_ / "installed-system-version", "s1\n");
    controller_->push_versions_to(*window_);
    EXPECT_EQ(writes, (std::vector<std::string>{"configured", "hint", "target", "busy", "log",
                                                "selected_branch", "selected_commit", "can_switch",
                                                "installed_app", "installed_system", "branches",
                                                "commits"}));
    EXPECT_TRUE(view().can_switch());
    EXPECT_EQ(view().installed_system(), QStringLiteral("s1"));
}

TEST_F(VersionsControl, TheLogKeepsTheLastFortyLines) {
    make_controller(true);
    for (int i = 1; i <= 41; ++i) {
        controller_->state().borrow()->versions.tx.send(
            VersionEvent::Log{"Zeile " + std::to_string(i)});
    }
    controller_->tick();
    const QStringList lines = log_lines();
    ASSERT_EQ(lines.size(), 40);
    EXPECT_EQ(lines.front(), QStringLiteral("Zeile 2"));
    EXPECT_EQ(lines.back(), QStringLiteral("Zeile 41"));
    EXPECT_EQ(controller_->state().borrow()->versions.log.size(), 40u);
    EXPECT_FALSE(view().log().endsWith(u'\n'));
}

TEST_F(VersionsControl, ThreeLinesAndTheBranchesOfOneWorkerArriveInOneTickWithOnePush) {
    deploy_config_.repository_url = "/nirgends.git";
    make_controller(true);
    QSignalSpy log_pushes(&view(), &omek_ui::VersionView::log_changed);
    QSignalSpy hint_pushes(&view(), &omek_ui::VersionView::hint_changed);
    // Every push reads the records again: a tag file written now shows only after one.
    omek_test::write_file(data_root_ / "installed-app-version", "abc1234\n");
    controller_->tick();
    EXPECT_EQ(view().installed_app(), QStringLiteral("unbekannt")) << "no event, no push";
    EXPECT_EQ(log_pushes.count(), 0);
    EXPECT_EQ(hint_pushes.count(), 0);

    controller_->state().borrow_mut()->versions.busy = true;
    // The worker runs to its end on this thread, so all its events wait for the tick.
    controller_->spawn_version_work(
        [](const omek_deploy::VersionManager&, const omek_deploy::Progress& progress) {
            progress("eins");
            progress("zwei");
            progress("drei");
            return VersionEvent{VersionEvent::Branches{{Branch{"main"}}}};
        },
        [](std::function<void()> body) { body(); });
    EXPECT_EQ(log_pushes.count(), 0);

    controller_->tick();
    EXPECT_FALSE(busy());
    EXPECT_EQ(view().log(), QStringLiteral("eins\nzwei\ndrei"));
    EXPECT_EQ(view().hint(), QStringLiteral("1 Branches geladen"));
    EXPECT_EQ(log_pushes.count(), 1);
    EXPECT_EQ(hint_pushes.count(), 1);
    EXPECT_EQ(view().installed_app(), QStringLiteral("abc1234"));

    controller_->tick();
    EXPECT_EQ(log_pushes.count(), 1);
}

TEST_F(VersionsControl, TheVersionChannelIsTakenInBeforeTheWifiChannel) {
    deploy_config_.repository_url = "/nirgends.git";
    make_controller(true);
    std::vector<std::string> pushes;
    QObject::connect(&view(), &omek_ui::VersionView::log_changed,
                     [&] { pushes.push_back("versions"); });
    QObject::connect(&globals().wifi_view, &omek_ui::WifiView::log_changed,
                     [&] { pushes.push_back("wifi"); });
    {
        const auto state = controller_->state().borrow();
        state->wifi.tx.send(omek_ui::bridge::WifiFailed{"WLAN kaputt", false});
        state->versions.tx.send(VersionEvent::Failed{"Version kaputt"});
    }
    controller_->tick();
    EXPECT_EQ(pushes, (std::vector<std::string>{"versions", "wifi"}));
}

TEST_F(VersionsControl, ASwitchWithoutNixShowsThatItCouldNotStart) {
    deploy_config_.repository_url = origin().string();
    fs::remove(standins_->bin_dir() / "nix");
    make_controller(true);
    offer("main", {kFix});
    view().select_commit(QString::fromStdString(kFix.hash));
    view().request_switch();
    view().confirm_switch();
    finish_work();
    EXPECT_EQ(view().hint(), QString::fromStdString("nix konnte nicht gestartet werden: " +
                                                    std::system_category().message(ENOENT)));
    EXPECT_EQ(view().installed_app(), QStringLiteral("unbekannt"));
    EXPECT_TRUE(view().can_switch()) << "the selection stays for another try";
    EXPECT_FALSE(fs::exists(settings_.data_root / "versions.json"));
}

TEST_F(VersionsControl, ARequestDuringARunIsRefusedInTheStatusLine) {
    deploy_config_.repository_url = "/nirgends.git";
    make_controller(true);
    offer("main", {kFix});
    view().select_commit(QString::fromStdString(kFix.hash));
    globals().run_view.set_active(true);

    view().request_switch();
    EXPECT_EQ(status_line(), QStringLiteral("Während eines laufenden Programms nicht möglich"));
    EXPECT_FALSE(view().show_confirm());
    EXPECT_EQ(view().confirm_text(), QString());
    EXPECT_EQ(view().selected_commit(), QString::fromStdString(kFix.hash));
}

TEST_F(VersionsControl, TheQuestionNamesTargetBranchShortHashAndSubjectAndCancelOnlyCloses) {
    deploy_config_.repository_url = "/nirgends.git";
    make_controller(true);

    view().request_switch();
    EXPECT_FALSE(view().show_confirm()) << "nothing selected";

    offer("main", {kFix});
    view().request_switch();
    EXPECT_FALSE(view().show_confirm()) << "no commit selected";

    view().select_commit(QString::fromStdString(kFix.hash));
    // The dialog opens on the question already written, never on a stale one.
    QString asked_on_opening;
    QObject::connect(&view(), &omek_ui::VersionView::show_confirm_changed, [&] {
        if (view().show_confirm()) asked_on_opening = view().confirm_text();
    });
    view().request_switch();
    EXPECT_TRUE(view().show_confirm());
    EXPECT_EQ(view().confirm_text(), QStringLiteral("Anwendung auf main · 1a2b3c4 · Fix Anzeige setzen?"));
    EXPECT_EQ(asked_on_opening, view().confirm_text());

    view().cancel_switch();
    EXPECT_FALSE(view().show_confirm());
    EXPECT_FALSE(busy());
    EXPECT_EQ(status_line(), QString());
    EXPECT_EQ(view().selected_commit(), QString::fromStdString(kFix.hash));

    controller_->state().borrow_mut()->versions.target = VersionTarget::System;
    view().request_switch();
    EXPECT_EQ(view().confirm_text(), QStringLiteral("System auf main · 1a2b3c4 · Fix Anzeige setzen?"));
}

TEST_F(VersionsControl, AConfirmationDoesNotLookAtBusy) {
    deploy_config_.repository_url = origin().string();
    make_controller(true);
    offer("main", {kFix});
    view().select_commit(QString::fromStdString(kFix.hash));
    controller_->state().borrow_mut()->versions.busy = true;
    standins_->reply("nix", {.standard_error = "error: kein Cache\n", .exit_code = 1});
    view().confirm_switch();
    EXPECT_EQ(status_text(), "Anwendung wird installiert — bitte warten. Die App bleibt bedienbar.");
    finish_work();
    ASSERT_EQ(standins_->calls("nix").size(), 1u) << "the page, not the controller, prevents it";
    EXPECT_EQ(view().hint(), QStringLiteral("nix fehlgeschlagen (Code 1):\nerror: kein Cache"));
}

TEST_F(VersionsControl, AConfirmationWithoutASelectionOnlyClosesTheDialog) {
    make_controller(true);
    view().set_show_confirm(true);
    view().confirm_switch();
    EXPECT_FALSE(view().show_confirm());
    EXPECT_FALSE(busy());
    EXPECT_EQ(status_line(), QString());
}

// A system release listed by the server and chosen on the page.
class SystemReleaseSwitch : public VersionsControl {
protected:
    void choose_release() {
        deploy_config_.system_cdn_base = server_.base_url();
        server_.reply({.body = kListing});
        server_.reply({.body = kListing});
        make_controller(true);
        view().select_target(QStringLiteral("system"));
        finish_work();
        view().select_commit(QStringLiteral("v1.2.0"));
        view().request_switch();
        ASSERT_EQ(view().confirm_text(),
                  QStringLiteral("System auf releases · v1.2.0 · nixos-rpi-v1.2.0-aarch64.tar.gz "
                                 "setzen?"));
    }

    omek_test::HttpServer server_;
};

const QString kSystemUpdate = QStringLiteral(
    "System-Update läuft — bitte warten (kann mehrere Minuten dauern). Die App bleibt bedienbar.");

TEST_F(SystemReleaseSwitch, InstallsThroughSudoAndShowsTheNewRecord) {
    choose_release();
    standins_->reply("sudo", {});
    view().confirm_switch();
    EXPECT_EQ(status_line(), kSystemUpdate);
    EXPECT_EQ(view().hint(), kSystemUpdate);
    finish_work();

    const auto calls = standins_->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args,
              (Args{"-n", "/run/current-system/sw/bin/omek-system-install", "v1.2.0"}));
    EXPECT_EQ(view().hint(), QStringLiteral("Aktiv: v1.2.0"));
    EXPECT_EQ(view().installed_system(), QStringLiteral("v1.2.0"));
    EXPECT_EQ(view().installed_app(), QStringLiteral("unbekannt"));
    EXPECT_EQ(omek_test::file_contents(data_root_ / "installed-system-version"), "v1.2.0\n");
    EXPECT_TRUE(log_lines().contains(QStringLiteral("Installiere System v1.2.0 vom CDN …")));
    EXPECT_EQ(status_line(), kSystemUpdate) << "the banner stays until the next page change";
}

TEST_F(SystemReleaseSwitch, AFailedInstallShowsItsErrorAndRecordsNothing) {
    choose_release();
    standins_->default_reply("sudo", {.standard_error = "sudo: a password is required\n",
                                      .exit_code = 1});
    view().confirm_switch();
    finish_work();
    EXPECT_EQ(standins_->calls("sudo").size(), 2u);
    EXPECT_EQ(view().hint(),
              QStringLiteral("sudo fehlgeschlagen (Code 1):\nsudo: a password is required"));
    EXPECT_TRUE(view().log().endsWith(view().hint()));
    EXPECT_EQ(view().installed_system(), QStringLiteral("unbekannt"));
    EXPECT_FALSE(fs::exists(settings_.data_root / "versions.json"));
    EXPECT_FALSE(view().busy());
}

TEST_F(VersionsControl, InstalledVersionsAreReadAtTheStartAndOnEveryPush) {
    omek_test::write_file(data_root_ / "installed-app-version", "abc1234\n");
    make_controller();
    ASSERT_TRUE(controller_->state().borrow()->versions.installed.app.has_value())
        << "read when the controller is made";
    controller_->install();
    EXPECT_EQ(view().installed_app(), QStringLiteral("abc1234"));
    EXPECT_EQ(view().installed_system(), QStringLiteral("unbekannt"));

    omek_test::write_file(data_root_ / "installed-system-version", "v2.0\n");
    globals().navigation.navigate(AppPage::Versions);
    EXPECT_EQ(globals().navigation.page(), AppPage::Versions);
    EXPECT_EQ(view().installed_system(), QStringLiteral("v2.0"));
    EXPECT_FALSE(view().busy()) << "entering the page loads nothing";
}

TEST_F(VersionsControl, AWorkerBodyThatThrowsEndsTheWorkAsAFailure) {
    deploy_config_.repository_url = "/nirgends.git";
    make_controller(true);
    controller_->state().borrow_mut()->versions.busy = true;
    controller_->spawn_version_work(
        [](const omek_deploy::VersionManager&, const omek_deploy::Progress& progress) -> VersionEvent {
            progress("vorher");
            throw std::runtime_error("kaputt");
        });
    finish_work();
    EXPECT_EQ(view().hint(), QStringLiteral("Interner Fehler: kaputt"));
    EXPECT_EQ(view().log(), QStringLiteral("vorher\nInterner Fehler: kaputt"));
}

TEST_F(VersionsControl, AWorkerThatCannotStartFreesBusyAtTheNextTick) {
    deploy_config_.repository_url = "/nirgends.git";
    make_controller(true);
    controller_->state().borrow_mut()->versions.busy = true;
    bool ran = false;
    controller_->spawn_version_work(
        [&ran](const omek_deploy::VersionManager&, const omek_deploy::Progress&) {
            ran = true;
            return VersionEvent{VersionEvent::Branches{}};
        },
        [](std::function<void()>) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "keine Threads");
        });
    controller_->tick();
    EXPECT_FALSE(busy());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(view().hint().startsWith(
        QStringLiteral("Hintergrundaufgabe konnte nicht gestartet werden: keine Threads")))
        << view().hint().toStdString();
    EXPECT_EQ(view().log(), view().hint());
}

TEST(VersionsHint, TheFirstRuleThatAppliesGivesTheText) {
    const omek_test::TempDir dir;
    struct Case {
        const char* name;
        std::string repository_url;
        std::string cdn_base;
        std::string system_cdn_base;
        VersionTarget target;
        std::string status;
        std::string hint;
    };
    const Case cases[] = {
        {"no source, even with a status", " ", "", "\t", VersionTarget::App, "läuft",
         kNotConfiguredHint},
        {"a status comes before the base", "", "https://cdn.example.org", "", VersionTarget::App,
         "3 Release(s) vom CDN", "3 Release(s) vom CDN"},
        {"the base without its trailing slashes", "", " https://cdn.example.org/omek// ", "",
         VersionTarget::App, "", "omek-Releases von https://cdn.example.org/omek"},
        {"the credentials of the base masked", "", "https://user:token@cdn.example.org/", "",
         VersionTarget::App, "", "omek-Releases von https://***@cdn.example.org"},
        {"the system's base", "git.example", "https://a.example", "http://b.example/img/",
         VersionTarget::System, "", "System-Releases von http://b.example/img"},
        {"a repository alone", "https://git.example/omek.git", "", "", VersionTarget::App, "",
         ""},
        {"the application's base only, for the system", "", "https://cdn.example.org", "",
         VersionTarget::System, "", "System: system_cdn_base in deploy.json setzen (Image-Repo)."},
        {"the system's base only, for the application", "", "", "https://cdn.example.org",
         VersionTarget::App, "", "omek: cdn_base in deploy.json setzen."},
    };
    for (const Case& c : cases) {
        omek_deploy::DeployConfig config;
        config.repository_url = c.repository_url;
        config.cdn_base = c.cdn_base;
        config.system_cdn_base = c.system_cdn_base;
        omek_ui::bridge::VersionsState state(config, dir / "data");
        state.target = c.target;
        state.status_text = c.status;
        EXPECT_EQ(state.hint(), c.hint) << c.name;
    }
}

TEST(VersionsState, EveryEventButALogLineEndsBusy) {
    const omek_test::TempDir dir;
    omek_ui::bridge::VersionsState state(omek_deploy::DeployConfig{}, dir / "data");
    state.busy = true;
    state.apply(VersionEvent::Log{"eins"});
    EXPECT_TRUE(state.busy);
    const VersionEvent finals[] = {
        VersionEvent::Branches{},
        VersionEvent::Releases{},
        VersionEvent::Commits{},
        VersionEvent::Switched{},
        VersionEvent::Failed{"kaputt"},
    };
    for (const VersionEvent& event : finals) {
        state.busy = true;
        state.apply(event);
        EXPECT_FALSE(state.busy) << event.variant().index();
    }
    EXPECT_EQ(state.log, (std::vector<std::string>{"eins", "kaputt"}));
}

TEST(VersionsState, ListingsClearTheCommitSelectionAndASwitchReadsTheRecordsAgain) {
    const omek_test::TempDir dir;
    omek_ui::bridge::VersionsState state(omek_deploy::DeployConfig{}, dir / "data");

    state.selected_commit = kFix;
    state.apply(VersionEvent::Commits{"main", {kFix}});
    EXPECT_FALSE(state.selected_commit.has_value()) << "commits of a branch";
    EXPECT_EQ(state.commits.size(), 1u);

    state.selected_commit = kFix;
    state.apply(VersionEvent::Releases{{Branch{"releases"}}, {kOther}});
    EXPECT_FALSE(state.selected_commit.has_value()) << "releases";
    EXPECT_EQ(state.selected_branch, "releases");

    ASSERT_FALSE(state.installed.system.has_value());
    omek_test::write_file(dir / "installed-system-version", "v3\n");
    state.apply(VersionEvent::Switched{omek_deploy::InstalledVersion::from_tag("v3")});
    EXPECT_EQ(state.status_text, "Aktiv: v3");
    ASSERT_TRUE(state.installed.system.has_value()) << "the records are read again";
    EXPECT_EQ(state.installed.system->summary(), "v3");
}

}  // namespace
