// The versions page with the real start-up, the real controller and its workers, a local
// git repository as the software's source and a writable mirror, tried as a new user
// would: through touches only. Nothing but git and curl can be started by name, so the
// switch at the end finds no nix.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QQuickItem>
#include <QThread>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "omek_base/process.hpp"
#include "omek_base/tests/standin.hpp"
#include "omek_base/tests/temp_dir.hpp"
#include "omek_ui/app.hpp"
#include "omek_ui/tests/real_git.hpp"
#include "omek_ui/tests/started_app.hpp"
#include "omek_ui/tests/window_harness.hpp"

namespace {

namespace fs = std::filesystem;
using omek_ui::AppPage;
using namespace omek_ui::testing;
using Args = std::vector<std::string>;

class VersionsFlow : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root_.path().empty());
        data_ = root_ / "data";
        fs::create_directories(data_);
        const fs::path git = find_on_path("git");
        const fs::path curl = find_on_path("curl");
        ASSERT_FALSE(git.empty());
        ASSERT_FALSE(curl.empty());
        programs_.emplace(omek_test::StandinPath::Only);
        fs::create_symlink(git, programs_->bin_dir() / "git");
        fs::create_symlink(curl, programs_->bin_dir() / "curl");
        // Git reads nothing of the machine's or the user's configuration.
        omek_test::isolate_git(root_.path());
    }
    void TearDown() override {
        controller_.reset();
        app_.reset();
        programs_.reset();
    }

    std::string commit(const std::string& message, const std::string& date) {
        return omek_ui::testing::commit(work(), message, date);
    }
    // The software's repository: "origin.git" with the branches main and feature/x.
    void make_repository() {
        git({"init", "-q", "--bare", "-b", "main", origin().string()});
        git({"init", "-q", "-b", "main", work().string()});
        commit("Erster Stand", "2026-02-01T10:00:00+01:00");
        main_head_ = commit("Anzeige <b>fett</b> repariert", "2026-02-02T10:00:00+01:00");
        git({"-C", work().string(), "checkout", "-q", "-b", "feature/x"});
        commit("Neu", "2026-02-03T10:00:00+01:00");
        git({"-C", work().string(), "push", "-q", origin().string(),
             "+refs/heads/*:refs/heads/*"});
    }
    fs::path origin() const { return root_ / "origin.git"; }
    fs::path work() const { return root_ / "work"; }

    // Start-up up to the event loop, as the program does it.
    void start() { start_app(data_, app_, controller_); }

    QQuickWindow* window_() const { return app_->window(); }
    QQuickItem* item(QStringView name) const { return find_item(window_(), name); }
    omek_ui::VersionView& view() const { return app_->globals().version_view; }
    QString text_of(QStringView name) const { return item(name)->property("text").toString(); }
    QString caption(QStringView button) const {
        return find_item(item(button), u"caption")->property("text").toString();
    }

    void touch(QStringView name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toString().toStdString();
        tap(window_(), centre(target));
    }
    QQuickItem* row(QStringView list, int index) const {
        QQuickItem* found = nullptr;
        QMetaObject::invokeMethod(item(list), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, found),
                                  Q_ARG(int, index));
        return found;
    }
    QString title(QQuickItem* list_row) const {
        return find_item(list_row, u"title")->property("text").toString();
    }

    // Lets the event loop and the controller's 100 ms tick run until the versions work has
    // ended; the deadline only guards against a hang.
    void wait_for_the_work() {
        QElapsedTimer elapsed;
        elapsed.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
            ASSERT_LT(elapsed.elapsed(), 30000) << "the versions work never ended";
        } while (view().busy());
        settle(window_());
    }

    omek_test::TempDir root_;
    fs::path data_;
    std::string main_head_;
    std::optional<omek_test::Standins> programs_;
    std::shared_ptr<omek_ui::AppWindow> app_;
    std::shared_ptr<omek_ui::bridge::UiController> controller_;
};

TEST_F(VersionsFlow, RefreshPickABranchAndACommitCancelThenASwitchWithoutNixFails) {
    make_repository();
    omek_test::write_file(data_ / "deploy.json",
                          "{\n  \"repository_url\": \"" + origin().string() +
                              "\",\n  \"mirror_path\": \"" + (root_ / "mirror").string() +
                              "\"\n}");
    MessageLog log;
    start();
    ASSERT_NE(app_, nullptr);

    touch(u"settingsButton");
    touch(u"versionsButton");
    ASSERT_EQ(app_->globals().navigation.page(), AppPage::Versions);
    EXPECT_EQ(app_->page_title(), "Version wechseln");
    ASSERT_NE(item(u"versionsPage"), nullptr);
    EXPECT_TRUE(item(u"refreshButton")->isEnabled());
    EXPECT_FALSE(item(u"activateButton")->isEnabled());
    EXPECT_EQ(caption(u"activateButton"), "Ausgewählte Version aktivieren");
    EXPECT_EQ(find_item(item(u"installedAppRow"), u"value")->property("text").toString(),
              "unbekannt");
    EXPECT_EQ(row(u"branchList", 0), nullptr) << "entering the page loads nothing";

    // The branches, newest first, and the mirror that was made for them.
    touch(u"refreshButton");
    wait_for_the_work();
    EXPECT_EQ(text_of(u"hintBanner"), "2 Branches geladen");
    ASSERT_NE(row(u"branchList", 1), nullptr);
    EXPECT_EQ(title(row(u"branchList", 0)), "feature/x");
    EXPECT_EQ(title(row(u"branchList", 1)), "main");
    EXPECT_TRUE(fs::exists(root_ / "mirror"));
    EXPECT_TRUE(text_of(u"logText").contains("$ git clone --mirror ")) << text_of(u"logText").toStdString();

    // The commits of main: the tapped branch is highlighted, its newest commit on top.
    tap(window_(), centre(row(u"branchList", 1)));
    wait_for_the_work();
    EXPECT_EQ(text_of(u"hintBanner"), "2 Commits in main");
    EXPECT_EQ(row(u"branchList", 1)->property("color").value<QColor>(), QColor("#2f4a5e"));
    ASSERT_NE(row(u"commitList", 1), nullptr);
    QQuickItem* newest = row(u"commitList", 0);
    EXPECT_EQ(title(newest), "Anzeige <b>fett</b> repariert");
    const QString details = find_item(newest, u"details")->property("text").toString();
    EXPECT_TRUE(details.startsWith(QString::fromStdString(main_head_.substr(0, 7)) + " · "))
        << details.toStdString();
    EXPECT_TRUE(details.endsWith(QString::fromUtf8(" · Anna Töpfer"))) << details.toStdString();
    EXPECT_FALSE(item(u"activateButton")->isEnabled());

    // Choosing the commit enables the switch; the question comes in the window's dialog.
    tap(window_(), centre(newest));
    EXPECT_EQ(newest->property("color").value<QColor>(), QColor("#2f4a5e"));
    EXPECT_TRUE(item(u"activateButton")->isEnabled());
    touch(u"activateButton");
    QQuickItem* dialog = item(u"confirmDialog");
    ASSERT_NE(dialog, nullptr);
    const QString question =
        QString::fromUtf8("Anwendung auf main · %1 · Anzeige <b>fett</b> repariert setzen?")
            .arg(QString::fromStdString(main_head_.substr(0, 7)));
    EXPECT_EQ(find_item(dialog, u"message")->property("text").toString(), question);
    tap(window_(), centre(find_item(dialog, u"leftButton")));
    EXPECT_EQ(item(u"confirmDialog"), nullptr);
    EXPECT_FALSE(view().busy());
    EXPECT_EQ(text_of(u"hintBanner"), "2 Commits in main");

    // Once more, and this time switch: without nix the switch cannot start, and says so.
    touch(u"activateButton");
    dialog = item(u"confirmDialog");
    ASSERT_NE(dialog, nullptr);
    tap(window_(), centre(find_item(dialog, u"rightButton")));
    EXPECT_EQ(item(u"confirmDialog"), nullptr);
    EXPECT_EQ(app_->globals().navigation.status_message(),
              QString::fromUtf8("Anwendung wird installiert — bitte warten. Die App bleibt bedienbar."));
    wait_for_the_work();
    const QString failure = QString::fromStdString("nix konnte nicht gestartet werden: " +
                                                   std::system_category().message(ENOENT));
    EXPECT_EQ(text_of(u"hintBanner"), failure);
    EXPECT_TRUE(text_of(u"logText").endsWith(failure)) << text_of(u"logText").toStdString();
    EXPECT_EQ(find_item(item(u"installedAppRow"), u"value")->property("text").toString(),
              "unbekannt");
    // The selection stays for another try.
    EXPECT_TRUE(item(u"activateButton")->isEnabled());
    EXPECT_EQ(caption(u"activateButton"), "Ausgewählte Version aktivieren");
    EXPECT_FALSE(fs::exists(data_ / "versions.json"));

    touch(u"backButton");
    EXPECT_EQ(app_->globals().navigation.page(), AppPage::Settings);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

}  // namespace
