// The Wi-Fi page with the real controller, tried as a new user would: through touches and
// the on-screen keyboard only, with nmcli missing or replaced by a scripted stand-in.

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QQuickItem>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "omek_base/tests/standin.hpp"
#include "omek_base/tests/temp_dir.hpp"
#include "omek_core/settings.hpp"
#include "omek_deploy/config.hpp"
#include "omek_ui/app.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/tests/fake_window.hpp"
#include "omek_ui/tests/window_harness.hpp"

namespace {

using omek_ui::AppPage;
using namespace omek_ui::testing;
using Args = std::vector<std::string>;

// Holds off the controller's own tick timer (the one parentless QTimer of the tick's
// interval): the tests run the tick themselves, so a worker's result cannot arrive while a
// page is being laid out and the busy state that a check reads has not yet been taken in.
class TickTimerHold : public QObject {
public:
    TickTimerHold() { QCoreApplication::instance()->installEventFilter(this); }
    ~TickTimerHold() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Timer) return false;
        const auto* timer = qobject_cast<QTimer*>(watched);
        return timer != nullptr && timer->parent() == nullptr &&
               std::chrono::milliseconds(timer->interval()) == omek_ui::bridge::kTickInterval;
    }
};

// The main window with the controller installed, and nmcli alone on PATH: installed as a
// stand-in only when the test asks for it.
class WifiFlow : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = open_app_window();
        ASSERT_NE(app_, nullptr);
        tick_hold_.emplace();
        omek_core::AppSettings settings;
        settings.data_root = data_.path();
        controller_ = omek_ui::bridge::UiController::create(
            omek_ui::app::window_handle(*app_), settings, omek_deploy::DeployConfig{},
            world_.environment());
        controller_->install();
        settle(window());
    }
    void TearDown() override {
        controller_.reset();
        tick_hold_.reset();
        app_.reset();
    }

    QQuickWindow* window() const { return app_->window(); }
    omek_ui::WifiView& view() const { return app_->globals().wifi_view; }
    QQuickItem* item(QStringView name) const { return find_item(window(), name); }

    // Taps the item named `name`; fails the test when there is none.
    void touch(QStringView name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toString().toStdString();
        tap(window(), centre(target));
    }

    // Taps the key of the on-screen keyboard that shows `label`.
    void touch_key(const QString& label) {
        QQuickItem* keyboard = item(u"onScreenKeyboard");
        ASSERT_NE(keyboard, nullptr) << "no keyboard for " << label.toStdString();
        std::vector<QQuickItem*> caps = find_items(keyboard, u"keyCap");
        for (QQuickItem* special : find_items(keyboard, u"specialKey")) caps.push_back(special);
        for (QQuickItem* cap : caps) {
            if (cap->property("label").toString() == label) {
                tap(window(), centre(cap));
                return;
            }
        }
        FAIL() << "no key " << label.toStdString();
    }

    // Runs the 100 ms tick, as the timer would, until the Wi-Fi task's result is shown; the
    // deadline only guards against a hang.
    void wait_for_task() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (view().busy()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the Wi-Fi task never ended";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            controller_->tick();
        }
        settle(window());
    }

    // The row of the network list that shows `ssid`, or nullptr.
    QQuickItem* row_of(const QString& ssid) const {
        for (QQuickItem* row : find_items(item(u"networkList"), u"networkRow")) {
            QQuickItem* name = find_item(row, u"name");
            if (name != nullptr && name->property("text").toString() == ssid) return row;
        }
        return nullptr;
    }

    // The nmcli replies of one network listing: the networks, then the saved connections.
    void script_listing(const std::string& listing, const std::string& saved) {
        nmcli_.reply("nmcli", {.standard_output = listing});
        nmcli_.reply("nmcli", {.standard_output = saved});
    }
    // Of a status read: the radio, then a listing.
    void script_status(const std::string& listing, const std::string& saved) {
        nmcli_.reply("nmcli", {.standard_output = "enabled\n"});
        script_listing(listing, saved);
    }

    std::vector<Args> nmcli_args() const {
        std::vector<Args> args;
        for (const auto& call : nmcli_.calls("nmcli")) args.push_back(call.args);
        return args;
    }

    // Made first and gone last: PATH holds nothing but the stand-ins' directory while the
    // controller and its workers exist.
    omek_test::Standins nmcli_{omek_test::StandinPath::Only};
    omek_test::TempDir data_;
    FakeWorld world_;
    std::shared_ptr<omek_ui::AppWindow> app_;
    std::shared_ptr<omek_ui::bridge::UiController> controller_;
    std::optional<TickTimerHold> tick_hold_;
};

TEST_F(WifiFlow, WithoutNmcliThePageSaysSoInAmberAndNothingHangs) {
    MessageLog log;
    // From the settings page's "WLAN einrichten".
    app_->globals().navigation.navigate(AppPage::Wifi);
    settle(window());
    ASSERT_NE(item(u"wifiPage"), nullptr);
    EXPECT_EQ(item(u"pageTitle")->property("text").toString(), "WLAN");
    EXPECT_EQ(item(u"scanButton")->property("text").toString(), u"Bitte warten …"_qs);
    wait_for_task();

    QQuickItem* banner = item(u"feedbackBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->property("text").toString().startsWith(u"nmcli ist nicht verfügbar"_qs))
        << banner->property("text").toString().toStdString();
    EXPECT_EQ(banner->property("color").value<QColor>(), QColor("#f0c674"));
    EXPECT_EQ(item(u"statusRow")->property("value").toString(), u"nicht verfügbar"_qs);
    EXPECT_EQ(item(u"scanButton")->property("text").toString(), "Netze suchen");
    EXPECT_FALSE(item(u"scanButton")->isEnabled());
    EXPECT_TRUE(find_items(item(u"networkList"), u"networkRow").empty());
    EXPECT_TRUE(item(u"logText")->property("text").toString().contains(u"nicht verfügbar"_qs));

    // The scan button is dead; the check box still asks, and the answer is the same.
    touch(u"scanButton");
    EXPECT_FALSE(view().busy());
    touch(u"radioCheckBox");
    EXPECT_TRUE(view().busy());
    wait_for_task();
    EXPECT_EQ(item(u"feedbackBanner")->property("color").value<QColor>(), QColor("#f0c674"));
    EXPECT_FALSE(item(u"scanButton")->isEnabled());

    // "Zurück" leads back to the settings.
    touch(u"backButton");
    EXPECT_EQ(app_->globals().navigation.page(), AppPage::Settings);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

const std::string kNetworks =
    "yes:Werkstatt:70:WPA2\n"
    "no:Nachbar:50:WPA2\n"
    "no:Gast:20:\n";
const std::string kSaved = "Werkstatt\n";
// After joining "Nachbar": connected and saved.
const std::string kJoined =
    "yes:Nachbar:50:WPA2\n"
    "no:Werkstatt:70:WPA2\n"
    "no:Gast:20:\n";
const std::string kSavedJoined = "Werkstatt\nNachbar\n";

TEST_F(WifiFlow, ScanSelectAndConnectWithTheOnScreenKeyboard) {
    MessageLog log;
    nmcli_.install("nmcli");
    // Entering the page reads the networks.
    script_listing(kNetworks, kSaved);
    script_status(kNetworks, kSaved);
    app_->globals().navigation.navigate(AppPage::Wifi);
    settle(window());
    wait_for_task();
    EXPECT_EQ(item(u"feedbackBanner")->property("text").toString(), "3 Netze gefunden");
    EXPECT_EQ(item(u"feedbackBanner")->property("color").value<QColor>(), QColor("#64b5f6"));
    EXPECT_EQ(item(u"statusRow")->property("value").toString(), "verbunden mit Werkstatt");
    EXPECT_TRUE(item(u"radioCheckBox")->property("checked").toBool());

    // "Netze suchen" rescans.
    script_listing(kNetworks, kSaved);
    script_status(kNetworks, kSaved);
    ASSERT_TRUE(item(u"scanButton")->isEnabled());
    touch(u"scanButton");
    EXPECT_EQ(item(u"feedbackBanner")->property("text").toString(), u"Suche nach Netzen …"_qs);
    EXPECT_FALSE(item(u"scanButton")->isEnabled());
    wait_for_task();
    ASSERT_EQ(nmcli_args().size(), 10u);
    EXPECT_EQ(nmcli_args()[5].back(), "yes") << "the button asks for a rescan";
    EXPECT_EQ(find_items(item(u"networkList"), u"networkRow").size(), 3u);

    // Touching "Nachbar" selects it: highlighted, and the panel asks for its password.
    QQuickItem* row = row_of("Nachbar");
    ASSERT_NE(row, nullptr);
    tap(window(), centre(row));
    EXPECT_TRUE(row_of("Nachbar")->property("selected").toBool());
    ASSERT_NE(item(u"passwordPrompt"), nullptr);
    EXPECT_EQ(item(u"passwordPrompt")->property("text").toString(), u"Passwort für Nachbar"_qs);
    EXPECT_FALSE(item(u"forgetButton")->isEnabled());

    // Typing the password on the on-screen keyboard, then "Fertig".
    app_->globals().keyboard.set_numeric(true);
    touch(u"passwordInput");
    ASSERT_NE(item(u"onScreenKeyboard"), nullptr);
    EXPECT_FALSE(app_->globals().keyboard.numeric()) << "the field asks for letters";
    for (const QString& key : {u"g"_qs, u"e"_qs, u"h"_qs, u"e"_qs, u"i"_qs, u"m"_qs}) {
        touch_key(key);
    }
    EXPECT_EQ(view().password(), "geheim");
    EXPECT_EQ(item(u"passwordInput")->property("displayText").toString().size(), 6);
    EXPECT_NE(item(u"passwordInput")->property("displayText").toString(), "geheim");
    touch_key("Fertig");
    EXPECT_EQ(item(u"onScreenKeyboard"), nullptr);

    // "Verbinden": the password goes to nmcli's standard input, the field is cleared.
    nmcli_.reply("nmcli", {});
    script_listing(kJoined, kSavedJoined);
    script_status(kJoined, kSavedJoined);
    touch(u"connectButton");
    EXPECT_EQ(item(u"feedbackBanner")->property("text").toString(), u"Verbinde mit Nachbar …"_qs);
    EXPECT_EQ(view().password(), "");
    EXPECT_EQ(item(u"passwordInput")->property("text").toString(), "");
    EXPECT_FALSE(item(u"connectButton")->isEnabled());
    wait_for_task();

    const auto calls = nmcli_.calls("nmcli");
    ASSERT_EQ(calls.size(), 16u);
    EXPECT_EQ(calls[10].args, (Args{"--ask", "device", "wifi", "connect", "Nachbar"}));
    EXPECT_TRUE(calls[10].input == std::string("geheim\n"));
    EXPECT_EQ(item(u"statusRow")->property("value").toString(), "verbunden mit Nachbar");
    EXPECT_EQ(item(u"feedbackBanner")->property("text").toString(), "3 Netze gefunden");
    // Saved now: no prompt, and "Vergessen" is offered.
    EXPECT_EQ(item(u"passwordPrompt"), nullptr);
    EXPECT_TRUE(item(u"forgetButton")->isEnabled());
    EXPECT_TRUE(row_of("Nachbar")->property("selected").toBool());
    EXPECT_FALSE(item(u"logText")->property("text").toString().contains(u"geheim"_qs));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST_F(WifiFlow, TheSelectionAndTheTypedPasswordSurviveLeavingThePage) {
    MessageLog log;
    nmcli_.install("nmcli");
    script_listing(kNetworks, kSaved);
    script_status(kNetworks, kSaved);
    app_->globals().navigation.navigate(AppPage::Wifi);
    settle(window());
    wait_for_task();

    QQuickItem* row = row_of("Nachbar");
    ASSERT_NE(row, nullptr);
    tap(window(), centre(row));
    touch(u"passwordInput");
    for (const QString& key : {u"a"_qs, u"b"_qs, u"c"_qs}) touch_key(key);
    touch_key("Fertig");
    touch(u"backButton");
    ASSERT_EQ(app_->globals().navigation.page(), AppPage::Settings);
    EXPECT_EQ(item(u"wifiPage"), nullptr);

    // Back again: the panel is there at once, its buttons locked while the page's read runs,
    // and the field shows the kept password.
    script_listing(kNetworks, kSaved);
    script_status(kNetworks, kSaved);
    app_->globals().navigation.navigate(AppPage::Wifi);
    settle(window());
    ASSERT_NE(item(u"selectedNetworkPanel"), nullptr);
    EXPECT_TRUE(view().busy());
    EXPECT_FALSE(item(u"connectButton")->isEnabled());
    EXPECT_FALSE(item(u"disconnectButton")->isEnabled());
    EXPECT_EQ(item(u"passwordInput")->property("text").toString(), "abc");
    EXPECT_TRUE(row_of("Nachbar")->property("selected").toBool());
    wait_for_task();
    // Still listed: the panel stays, now usable.
    ASSERT_NE(item(u"selectedNetworkPanel"), nullptr);
    EXPECT_TRUE(item(u"connectButton")->isEnabled());
    EXPECT_EQ(item(u"passwordInput")->property("text").toString(), "abc");
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

}  // namespace
