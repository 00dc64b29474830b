// The protocol and settings pages with the real controller and a real data directory,
// tried as a new user would: through touches, the wheel and the bottom bar only.

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QQuickItem>
#include <QTest>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "omek_core/protocol.hpp"
#include "omek_core/settings.hpp"
#include "omek_core/storage.hpp"
#include "omek_ui/app.hpp"
#include "omek_ui/tests/started_app.hpp"
#include "omek_ui/tests/window_harness.hpp"

namespace {

namespace fs = std::filesystem;
using omek_ui::AppPage;
using namespace omek_ui::testing;

// A stored run of `program` that started `hours_ago` hours ago, with `samples` temperature
// samples, finished or aborted.
omek_core::ProtocolRun stored_run(const std::string& program, int hours_ago, int samples,
                                  bool finished) {
    using namespace omek_core;
    // Runs are dated back from the present moment, so the run with the smaller `hours_ago` is the
    // newer one. The order of rows in the protocol list test rests on that.
    const auto start = omek_base::now_utc() - std::chrono::hours(hours_ago);
    ProtocolRun run{.id = omek_base::Uuid::new_v4(),
                    .program_id = omek_base::Uuid::new_v4(),
                    .program_name = program,
                    .started_at = start,
                    .finished_at = std::nullopt,
                    .status = ProtocolStatus::Running,
                    .events = {ProtocolEvent::Started{.at = start}}};
    // Sample i lies 30 * (i + 1) seconds after the start and reads 20 + i degrees: 60 samples run
    // from 30 s at 20.0 to 30 min at 79.0. The closing event comes at 60 min, so the events stay
    // in time order for up to 119 samples.
    for (int i = 0; i < samples; ++i) {
        run.events.push_back(ProtocolEvent::TempSample{
            .at = start + std::chrono::seconds(30 * (i + 1)), .temp_c = 20.0 + i, .heater_on = true});
    }
    const auto end = start + std::chrono::minutes(60);
    run.finished_at = end;
    // Status and closing event must agree, so each branch sets both. Either way a run holds
    // samples + 2 events, the start and the end included.
    if (finished) {
        run.status = ProtocolStatus::Finished;
        run.events.push_back(ProtocolEvent::Finished{.at = end});
    } else {
        run.status = ProtocolStatus::Aborted;
        run.events.push_back(ProtocolEvent::Aborted{.at = end, .reason = "Abbruch"});
    }
    return run;
}

// Start-up up to the event loop, as the program does it, in a data directory of its own.
class StartedApp : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in the string it is given, so the template must be a
        // writable std::string and `root_` may be taken from it only after the call. `data_` is
        // only named here, not created; a test that wants files in it before start-up makes it
        // itself.
        std::string pattern = (fs::temp_directory_path() / "omek-pages-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        data_ = root_ / "data";
    }
    // The controller goes before the window, the order that start_app() asks of its caller. The
    // directory is removed last, when neither of them can still be using files in it.
    void TearDown() override {
        controller_.reset();
        app_.reset();
        fs::remove_all(root_);
    }

    // Kept out of SetUp() so that a test can first put protocols or a settings file into `data_`.
    // A fatal failure inside start_app() returns only from that function, which is why each test
    // checks `app_` right after this call.
    void start() { start_app(data_, app_, controller_); }

    QQuickWindow* window_() const { return app_->window(); }
    // The item is searched for again on each call instead of being remembered, because the tests
    // keep changing pages and an item found on one visit need not be there on the next.
    QQuickItem* item(QStringView name) const { return find_item(window_(), name); }
    AppPage page() const { return app_->globals().navigation.page(); }

    // Taps the item named `name`; fails the test when there is none.
    void touch(QStringView name) {
        // The assertion leaves only this helper, not the test that called it. The tests therefore
        // follow most touches with a check of the page or of a text, so that they don't run on
        // from the wrong place.
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toString().toStdString();
        tap(window_(), centre(target));
    }

    // Taps the speed slider at `fraction` of its handle's travel.
    void touch_slider(double fraction) {
        QQuickItem* slider = item(u"speedSlider");
        ASSERT_NE(slider, nullptr);
        // The handle's centre can't reach the ends of the slider: it starts half a handle width
        // after the left padding and travels the available width less one handle. With 200 px
        // available and a 20 px handle, fraction 0.5 lands 10 + 0.5 * 180 = 100 px after the
        // padding, which is the middle.
        auto* handle = slider->property("handle").value<QQuickItem*>();
        const double left = scene_rect(slider).left() +
                            slider->property("leftPadding").toDouble() + handle->width() / 2;
        const double extent = slider->property("availableWidth").toDouble() - handle->width();
        tap(window_(), QPointF(left + fraction * extent, centre(slider).y()));
    }

    // The named item must exist on the page being shown, so the callers check the page first.
    QString text_of(QStringView name) const { return item(name)->property("text").toString(); }

    fs::path root_;
    fs::path data_;
    std::shared_ptr<omek_ui::AppWindow> app_;
    std::shared_ptr<omek_ui::bridge::UiController> controller_;
};

TEST_F(StartedApp, OpenAProtocolReadItToTheEndAndGoBack) {
    // Both runs are written before start(), so they are already on disk when the application comes
    // up.
    const omek_core::ProtocolStore store{omek_core::storage::protocols_dir(data_)};
    ASSERT_TRUE(store.save(stored_run("Glasur", 5, 60, true)).has_value());
    ASSERT_TRUE(store.save(stored_run("Schrühbrand", 1, 2, false)).has_value());
    // The log is made before start(), so that messages from start-up count in the final check as
    // well.
    MessageLog log;
    start();
    ASSERT_NE(app_, nullptr);

    touch(u"protocolsButton");
    ASSERT_EQ(page(), AppPage::Protocols);
    EXPECT_EQ(app_->page_title(), "Protokolle");
    QQuickItem* list = item(u"protocolList");
    ASSERT_NE(list, nullptr);
    // `itemAtIndex` is called by name through the meta-object, and it gives null for a row that
    // has no delegate at the moment. The lambda captures `list` by reference, so once `list` is
    // looked up again further down, row() reads from the new list.
    auto row = [&](int index) {
        QQuickItem* found = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, found),
                                  Q_ARG(int, index));
        return found;
    };
    // Newest first.
    ASSERT_NE(row(1), nullptr);
    EXPECT_EQ(find_item(row(0), u"title")->property("text").toString(),
              "Schrühbrand — abgebrochen");
    EXPECT_EQ(find_item(row(1), u"title")->property("text").toString(), "Glasur — fertig");
    // 62 is the start event, 60 samples and the end event.
    EXPECT_TRUE(find_item(row(1), u"details")->property("text").toString().endsWith(
        " · 62 Ereignisse"));

    tap(window_(), centre(row(1)));
    ASSERT_EQ(page(), AppPage::ProtocolDetail);
    EXPECT_EQ(app_->page_title(), "Protokoll");
    QQuickItem* text = item(u"protocolText");
    QQuickItem* card = item(u"textCard");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text_of(u"protocolText").startsWith("Programm: Glasur\nStart: "));
    EXPECT_TRUE(item(u"verticalScrollBar")->isVisible());
    EXPECT_FALSE(item(u"horizontalScrollBar")->isVisible());
    for (int i = 0; i < 200; ++i) wheel(window_(), centre(card), QPoint(0, -120));
    EXPECT_NEAR(scene_rect(text).bottom(), scene_rect(card).bottom() - 14, 1e-3);

    touch(u"backButton");
    ASSERT_EQ(page(), AppPage::Protocols);
    // The list is fetched anew after the page change, and row() follows because it refers to this
    // variable.
    list = item(u"protocolList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->property("contentY").toDouble(), 0);
    tap(window_(), centre(row(0)));
    ASSERT_EQ(page(), AppPage::ProtocolDetail);
    EXPECT_TRUE(text_of(u"protocolText").startsWith("Programm: Schrühbrand\n"));
    // The short run has four events and fits into the card. Its text must start at the top
    // although the text read before it was left scrolled to its end.
    EXPECT_EQ(item(u"scrollArea")->property("contentY").toDouble(), 0);
    EXPECT_FALSE(item(u"verticalScrollBar")->isVisible());

    touch(u"backButton");
    touch(u"backButton");
    EXPECT_EQ(page(), AppPage::Menu);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST_F(StartedApp, SaveASpeedLeaveAndComeBack) {
    MessageLog log;
    start();
    ASSERT_NE(app_, nullptr);
    touch(u"settingsButton");
    ASSERT_EQ(page(), AppPage::Settings);
    // No settings file was written beforehand, so this is the default speed.
    EXPECT_EQ(text_of(u"speedLabel"), "Geschwindigkeit: 10×");
    EXPECT_EQ(find_item(item(u"resolutionRow"), u"value")->property("text").toString(),
              "1024 × 800 px");
    EXPECT_EQ(find_item(item(u"dataDirRow"), u"value")->property("text").toString(),
              QString::fromStdString(data_.string()));

    // The fraction is chosen to land between two whole speeds. The check below makes sure of it,
    // since with a whole speed the test couldn't tell storing the moved value from storing the
    // rounded one in the label.
    touch_slider(0.373);
    const float moved = app_->globals().settings_view.sim_speed();
    EXPECT_GT(std::abs(moved - std::round(moved)), 0.05f) << moved;
    const QString moved_label = "Geschwindigkeit: " + QString::number(std::lround(moved)) + "×";
    EXPECT_EQ(text_of(u"speedLabel"), moved_label);

    touch(u"settingsSaveButton");
    EXPECT_EQ(app_->globals().navigation.status_message(), "Einstellungen gespeichert");
    ASSERT_NE(item(u"banner"), nullptr);
    // Stored as moved, not as shown.
    EXPECT_EQ(omek_core::AppSettings::load_or_default(data_).sim_speed, double(moved));

    touch(u"backButton");
    ASSERT_EQ(page(), AppPage::Menu);
    touch(u"settingsButton");
    ASSERT_EQ(page(), AppPage::Settings);
    EXPECT_EQ(text_of(u"speedLabel"), moved_label);
    EXPECT_NEAR(item(u"speedSlider")->property("value").toDouble(), moved, 1e-6);

    // A speed moved but not saved is gone after a visit to the Wi-Fi page.
    touch_slider(0.9);
    EXPECT_NE(text_of(u"speedLabel"), moved_label);
    // A leftover message is planted so that the empty status on the Wi-Fi page proves that
    // changing the page clears it.
    app_->globals().navigation.set_status_message("alt");
    touch(u"wifiButton");
    ASSERT_EQ(page(), AppPage::Wifi);
    EXPECT_EQ(app_->globals().navigation.status_message(), "");
    touch(u"backButton");
    ASSERT_EQ(page(), AppPage::Settings);
    EXPECT_EQ(text_of(u"speedLabel"), moved_label);
    EXPECT_EQ(app_->globals().settings_view.sim_speed(), moved);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// `file_speed` is text because it goes into the JSON as it stands, which keeps spellings such as
// 1e21. `label` is the number without the × sign, and `saved` is what must be read back after
// saving.
struct StoredSpeedCase {
    const char* name;
    const char* file_speed;
    QString label;
    double saved;
};

class StoredSpeed : public StartedApp, public testing::WithParamInterface<StoredSpeedCase> {};

// A speed outside the slider's range, written into the file by hand, is shown as the speed
// the simulation runs with, as a whole number, and saved so when the slider was not touched.
TEST_P(StoredSpeed, IsShownAndSavedAsTheSpeedInUse) {
    const StoredSpeedCase& c = GetParam();
    // SetUp() only names the directory, so it must be made before the file can be opened. The
    // stream is a temporary that is closed at the end of its statement, so the file is complete
    // before start() reads it.
    fs::create_directories(data_);
    std::ofstream(data_ / "settings.json", std::ios::binary)
        << "{\"sim_speed\": " << c.file_speed << "}";
    MessageLog log;
    start();
    ASSERT_NE(app_, nullptr);
    touch(u"settingsButton");
    ASSERT_EQ(page(), AppPage::Settings);
    EXPECT_EQ(text_of(u"speedLabel"), "Geschwindigkeit: " + c.label + "×");
    touch(u"settingsSaveButton");
    EXPECT_EQ(app_->globals().navigation.status_message(), "Einstellungen gespeichert");
    EXPECT_EQ(omek_core::AppSettings::load_or_default(data_).sim_speed, c.saved);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// 1e21 is too large for a 64-bit integer, and 1e308 is a finite double but too large for a float,
// so both would go wrong if the speed were converted before being limited. The names become part
// of the test names and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Speeds, StoredSpeed,
                         testing::Values(StoredSpeedCase{"Above", "250", "100", 100.0},
                                         StoredSpeedCase{"FarAbove", "1e21", "100", 100.0},
                                         StoredSpeedCase{"Largest", "1e308", "100", 100.0},
                                         StoredSpeedCase{"Below", "0.4", "1", 1.0},
                                         StoredSpeedCase{"Negative", "-7", "1", 1.0}),
                         [](const testing::TestParamInfo<StoredSpeedCase>& param_info) {
                             return std::string(param_info.param.name);
                         });

}  // namespace
