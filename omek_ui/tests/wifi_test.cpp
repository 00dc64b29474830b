/*
 * Drives the Wi-Fi page from its view down to scripted nmcli calls, and checks the state and
 * worker start beneath it. A WifiControl test makes its controller, queues nmcli replies in call
 * order, calls a view handler, and ticks until the worker's event has been applied and pushed back
 * to the view. Expectations then compare the view's German texts with the recorded argument lists,
 * whose indexes run on over the whole test. Replies must therefore be queued before the handler
 * that uses them, and one call more or less shifts later indexes. The WifiState, WifiBars and
 * Worker tests need no fixture and call the state, the signal mapping and spawn_worker directly.
 */
#include "omek_base/tests/standin.hpp"
#include "omek_ui/bridge/wifi.hpp"
#include "omek_ui/bridge/worker.hpp"
#include "omek_ui/tests/controller_fixture.hpp"

#include <QAbstractItemModel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using omek_test::StandinReply;
using omek_ui::AppPage;
using Args = std::vector<std::string>;

// The field list sets the column order of the scripted listings: a line such as
// "yes:Werkstatt:66:WPA2" gives active, SSID, signal and security. The lists are compared whole,
// so a changed flag or order in the nmcli call fails the tests here.
const Args kListNoRescan{"-t", "-f", "ACTIVE,SSID,SIGNAL,SECURITY", "device", "wifi", "list",
                         "--rescan", "no"};
const Args kListRescan{"-t", "-f", "ACTIVE,SSID,SIGNAL,SECURITY", "device", "wifi", "list",
                       "--rescan", "yes"};
const Args kSaved{"-t", "-f", "NAME", "connection", "show"};
const Args kRadio{"-t", "radio", "wifi"};

// The Wi-Fi page's handlers and the tick's intake, with a scripted nmcli alone on PATH.
class WifiControl : public omek_ui::testing::ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        nmcli_.install("nmcli");
    }

    omek_ui::WifiView& view() { return globals().wifi_view; }
    // Reads the state, not the view. The borrow is a temporary that ends with this statement, so
    // it is not held while finish_task() ticks.
    bool busy() { return controller_->state().borrow()->wifi.busy; }

    // The replies of one listing: the scan itself and the saved connections.
    void script_listing(const std::string& listing, const std::string& saved = "") {
        // One listing uses two replies: the networks first, then the saved names. An empty saved
        // text means that no connection is stored.
        nmcli_.reply("nmcli", {.standard_output = listing});
        nmcli_.reply("nmcli", {.standard_output = saved});
    }
    // The replies of a status read: the radio, then a listing.
    void script_status(bool radio_on, const std::string& listing, const std::string& saved = "") {
        // Together with the listing this makes three replies. The listing is queued even for a
        // radio that is off, because the status read still asks for it.
        nmcli_.reply("nmcli", {.standard_output = radio_on ? "enabled\n" : "disabled\n"});
        script_listing(listing, saved);
    }
    // A whole scan task: its listing and the status read after it.
    void script_scan(const std::string& listing, const std::string& saved = "",
                     bool radio_on = true) {
        // Five replies in all, 2 for the listing and 3 for the status, which is why the tests
        // count 5 calls per scan. Both listings carry the same text.
        script_listing(listing, saved);
        script_status(radio_on, listing, saved);
    }

    // Ticks until the running Wi-Fi task's event is taken in; the deadline only guards
    // against a hang.
    void finish_task() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The worker only sends its event; the tick on this thread applies it and clears busy, so
        // waiting without ticking would never end. Returns at once when no task runs. The function
        // returns void because ASSERT_LT leaves the function it stands in with a plain return.
        while (busy()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the Wi-Fi task never ended";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            controller_->tick();
        }
    }

    // Holds the calls since the start of the test, not since the last task. After one scan with
    // its 5 calls, the next task begins at index 5.
    std::vector<Args> nmcli_args() {
        std::vector<Args> args;
        for (const auto& call : nmcli_.calls("nmcli")) args.push_back(call.args);
        return args;
    }

    // With StandinPath::Only no other directory is searched, so a real nmcli on the machine cannot
    // answer. As a member it lasts as long as the fixture object, and the replies and recorded
    // calls belong to one test.
    omek_test::Standins nmcli_{omek_test::StandinPath::Only};
};

// The signals sit on both sides of the bar limits: 66 gives 3 bars, 65 and 33 give 2, and 32 gives
// 1. An empty security field and "--" both stand for an open network.
const std::string kFourNetworks =
    "yes:Werkstatt:66:WPA2\n"
    "no:Nachbar:65:WPA2\n"
    "no:Gast:33:\n"
    "no:Keller:32:--\n";

TEST_F(WifiControl, EnteringThePageReadsWithoutRescanAndTheButtonRescans) {
    make_controller(true);
    script_scan(kFourNetworks);
    // Stays empty if page_changed is never emitted. An empty optional does not equal true, so the
    // check below fails for a missing signal as well as for a read that starts too late.
    std::optional<bool> busy_when_shown;
    QObject::connect(&globals().navigation, &omek_ui::Navigation::page_changed,
                     [&] { busy_when_shown = view().busy(); });

    globals().navigation.navigate(AppPage::Wifi);

    EXPECT_EQ(globals().navigation.page(), AppPage::Wifi);
    EXPECT_EQ(busy_when_shown, true) << "the read starts before the page is shown";
    EXPECT_TRUE(view().busy());
    EXPECT_EQ(view().feedback(), QStringLiteral("Netze werden gelesen …"));
    EXPECT_EQ(view().log(), QStringLiteral("Netze werden gelesen …"));
    finish_task();
    // Entering the page lists with "--rescan no" in both listings, so it takes what is already
    // known instead of asking for a new search.
    EXPECT_EQ(nmcli_args(), (std::vector<Args>{kListNoRescan, kSaved, kRadio, kListNoRescan,
                                              kSaved}));
    EXPECT_FALSE(view().busy());
    EXPECT_EQ(view().feedback(), QStringLiteral("4 Netze gefunden"));
    EXPECT_EQ(view().log(), QStringLiteral("Netze werden gelesen …")) << "results are not logged";

    script_scan(kFourNetworks);
    view().scan();
    EXPECT_EQ(view().feedback(), QStringLiteral("Suche nach Netzen …"));
    finish_task();
    // The first task used indexes 0 to 4. The button's task starts at 5 with the rescanning list,
    // has the saved names at 6 and the radio query at 7.
    EXPECT_EQ(nmcli_args()[5], kListRescan);
    EXPECT_EQ(nmcli_args()[7], kRadio);
    EXPECT_EQ(view().log(), QStringLiteral("Netze werden gelesen …\nSuche nach Netzen …"));
}

TEST_F(WifiControl, AScanFillsTheRowsAndTheConnection) {
    make_controller(true);
    script_scan(kFourNetworks, "Werkstatt\nGast\n");
    view().scan();
    finish_task();

    EXPECT_TRUE(view().available());
    EXPECT_TRUE(view().radio_on());
    EXPECT_EQ(view().connection(), QStringLiteral("verbunden mit Werkstatt"));
    const auto& rows = view().networks();
    ASSERT_EQ(rows.size(), 4u);
    struct Expected {
        const char* ssid;
        const char* details;
        int bars;
    };
    // The details are joined in a fixed order: connected, saved, secured or open, then the
    // percentage. Parts that do not apply are left out, so Nachbar, neither connected nor saved,
    // starts with "gesichert". Rows are compared by index, so their order counts too.
    const Expected expected[] = {
        {"Werkstatt", "verbunden · gespeichert · gesichert · 66 %", 3},
        {"Nachbar", "gesichert · 65 %", 2},
        {"Gast", "gespeichert · offen · 33 %", 2},
        {"Keller", "offen · 32 %", 1},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].ssid, QString::fromUtf8(expected[i].ssid));
        EXPECT_EQ(rows[i].details, QString::fromUtf8(expected[i].details));
        EXPECT_EQ(rows[i].bars, expected[i].bars) << expected[i].ssid;
    }
    EXPECT_TRUE(rows[0].active);
    EXPECT_TRUE(rows[0].saved);
    EXPECT_TRUE(rows[0].secured);
    EXPECT_FALSE(rows[3].secured);
}

TEST_F(WifiControl, RequestsWhileBusyAreDroppedWithoutALogLine) {
    make_controller(true);
    script_scan(kFourNetworks);
    view().scan();
    ASSERT_TRUE(view().busy());

    // Selecting still works while busy, and gives disconnect and forget their target.
    view().select(QStringLiteral("Gast"));
    EXPECT_EQ(view().selected_ssid(), QStringLiteral("Gast"));

    // None of the four requests may wait for later either: after the running scan ends, the call
    // count is still the 5 of that scan.
    view().scan();
    view().set_radio(false);
    view().disconnect();
    view().forget();
    EXPECT_EQ(view().log(), QStringLiteral("Suche nach Netzen …"));
    EXPECT_EQ(view().feedback(), QStringLiteral("Suche nach Netzen …"));
    finish_task();
    EXPECT_EQ(nmcli_args().size(), 5u) << "a dropped request reached nmcli";
}

TEST_F(WifiControl, TheLogKeepsTheLastTwentyLines) {
    make_controller(true);
    // A default reply answers however many calls come, so the loop needs no queue of failures.
    nmcli_.default_reply("nmcli", {.standard_error = "kaputt\n", .exit_code = 8});
    for (int i = 0; i < 11; ++i) {
        view().scan();
        finish_task();
    }
    // 22 log lines were written; each message spans two lines of the text.
    const QStringList lines = view().log().split(u'\n');
    // 11 scans write 22 entries, a start and a failure each. The limit of 20 drops both entries of
    // the first scan, which leaves 10 starts of one line and 10 failures of two lines, 30 lines in
    // all.
    ASSERT_EQ(lines.size(), 10 + 2 * 10);
    EXPECT_EQ(lines.front(), QStringLiteral("Suche nach Netzen …")) << "of the second scan";
    EXPECT_EQ(lines.back(), QStringLiteral("kaputt"));
    EXPECT_EQ(view().feedback(), QStringLiteral("nmcli fehlgeschlagen (Code 8):\nkaputt"));
    // nmcli ran and returned an error code, which is a failed task but not a missing tool, so
    // Wi-Fi stays available.
    EXPECT_TRUE(view().available());
    EXPECT_EQ(controller_->state().borrow()->wifi.log.size(), 20u);
}

TEST_F(WifiControl, ASelectionStaysOnlyWhileTheListHasIt) {
    make_controller(true);
    // The text is typed before the selection so that the selection has something to clear.
    view().set_password(QStringLiteral("halb getippt"));
    view().select(QStringLiteral("Nachbar"));
    EXPECT_EQ(view().selected_ssid(), QStringLiteral("Nachbar"));
    EXPECT_EQ(view().password(), QString()) << "a new selection starts with an empty field";
    // The secured and saved flags come from the listed network with the selected name. While the
    // list is empty there is no such network and they are false, but the selection itself is kept.
    EXPECT_FALSE(view().selected_secured()) << "not listed yet";

    script_scan(kFourNetworks, "Nachbar\n");
    view().scan();
    finish_task();
    EXPECT_EQ(view().selected_ssid(), QStringLiteral("Nachbar"));
    EXPECT_TRUE(view().selected_secured());
    EXPECT_TRUE(view().selected_saved());

    // Letter case counts.
    script_scan("no:nachbar:50:WPA2\n");
    view().scan();
    finish_task();
    EXPECT_EQ(view().selected_ssid(), QString());
    EXPECT_FALSE(view().selected_secured());
    EXPECT_FALSE(view().selected_saved());
}

TEST_F(WifiControl, SwitchingTheRadioOffEmptiesTheList) {
    make_controller(true);
    script_scan(kFourNetworks);
    view().scan();
    finish_task();
    ASSERT_EQ(view().networks().size(), 4u);

    nmcli_.reply("nmcli", {});                         // radio wifi off
    // The queued status reports the radio as off and yet names four networks. The empty list
    // checked below therefore comes from the radio state, not from an empty reply.
    script_status(false, kFourNetworks);              // the status still lists
    view().set_radio(false);
    EXPECT_EQ(view().feedback(), QStringLiteral("WLAN wird ausgeschaltet …"));
    EXPECT_TRUE(view().radio_on()) << "the radio state changes only with the result";
    finish_task();

    const auto args = nmcli_args();
    // The 4 calls are the switch command, the radio query and the status's own listing with its
    // saved names.
    ASSERT_EQ(args.size(), 5u + 4u) << "no listing after the radio went off";
    EXPECT_EQ(args[5], (Args{"radio", "wifi", "off"}));
    EXPECT_EQ(args[6], kRadio);
    EXPECT_FALSE(view().radio_on());
    EXPECT_TRUE(view().networks().empty());
    EXPECT_EQ(view().connection(), QStringLiteral("ausgeschaltet"));
    EXPECT_EQ(view().feedback(), QStringLiteral("0 Netze gefunden"));

    nmcli_.reply("nmcli", {});  // radio wifi on
    script_status(true, kFourNetworks);
    // Switching on needs one listing more than switching off. It follows the status, so the task
    // makes 1 + 3 + 2 calls, at indexes 9 to 14, and ends with the saved names.
    script_listing(kFourNetworks);
    view().set_radio(true);
    EXPECT_EQ(view().feedback(), QStringLiteral("WLAN wird eingeschaltet …"));
    finish_task();
    EXPECT_EQ(nmcli_args()[9], (Args{"radio", "wifi", "on"}));
    EXPECT_EQ(nmcli_args().back(), kSaved);
    EXPECT_EQ(view().networks().size(), 4u);
}

TEST_F(WifiControl, ConnectNeedsASelectedListedNetwork) {
    make_controller(true);
    view().set_password(QStringLiteral("geheim"));
    // First refusal: nothing is selected. Connecting starts no task, and the password is cleared
    // only by a join that starts, so the typed text stays.
    view().connect();
    EXPECT_FALSE(view().busy());
    EXPECT_EQ(view().password(), QStringLiteral("geheim"));

    script_scan(kFourNetworks);
    view().scan();
    finish_task();
    // Second refusal: a name is selected that the four listed networks do not contain. The call
    // count below stays at the 5 of the scan.
    controller_->select_network("Fremd");
    view().set_password(QStringLiteral("geheim"));
    view().connect();
    EXPECT_FALSE(view().busy());
    EXPECT_EQ(view().password(), QStringLiteral("geheim"));
    EXPECT_EQ(nmcli_args().size(), 5u);

    // A listed network, but another task runs: dropped, and the typed text stays.
    view().select(QStringLiteral("Nachbar"));
    script_scan(kFourNetworks);
    view().scan();
    view().set_password(QStringLiteral("geheim"));
    view().connect();
    EXPECT_EQ(view().password(), QStringLiteral("geheim"));
    EXPECT_EQ(view().log(), QStringLiteral("Suche nach Netzen …\nSuche nach Netzen …"));
    finish_task();
    // Two scans of 5 calls each. A join kept back until the scan ended would appear here as an
    // eleventh call.
    EXPECT_EQ(nmcli_args().size(), 10u) << "no join after the scan";
    EXPECT_EQ(view().password(), QStringLiteral("geheim"));
}

TEST_F(WifiControl, ThePasswordReachesOnlyNmclisStandardInput) {
    make_controller(true);
    script_scan(kFourNetworks);
    view().scan();
    finish_task();

    const std::string secret = "Pa55 wort!";
    view().select(QStringLiteral("Nachbar"));
    view().set_password(QString::fromStdString(secret));
    // A successful join is followed by a listing and a status read, so the task takes 1 + 2 + 3 =
    // 6 replies.
    nmcli_.reply("nmcli", {});  // the join
    script_listing(kFourNetworks);
    script_status(true, kFourNetworks);
    view().connect();
    EXPECT_EQ(view().password(), QString()) << "the field is cleared once the task started";
    EXPECT_EQ(view().feedback(), QStringLiteral("Verbinde mit Nachbar …"));
    finish_task();

    const auto calls = nmcli_.calls("nmcli");
    ASSERT_EQ(calls.size(), 5u + 6u);
    EXPECT_EQ(calls[5].args, (Args{"--ask", "device", "wifi", "connect", "Nachbar"}));
    // The password is ended by a newline, as a typed answer to the prompt of "--ask" would be.
    // EXPECT_TRUE on the comparison prints the expression on failure, not the two strings, so the
    // password does not land in the test output.
    EXPECT_TRUE(calls[5].input == secret + "\n") << "the password did not arrive on stdin";
    for (std::size_t i = 0; i < calls.size(); ++i) {
        for (const auto& arg : calls[i].args) {
            EXPECT_EQ(arg.find(secret), std::string::npos) << "the password is an argument";
        }
        // Only the join at index 5 gets input. The other calls read from the null device, so none
        // of them can wait for an answer.
        if (i != 5) {
            EXPECT_TRUE(calls[i].input_was_null_device) << "call " << i;
        }
    }
    EXPECT_EQ(view().feedback(), QStringLiteral("4 Netze gefunden"));
    EXPECT_FALSE(view().log().contains(QString::fromStdString(secret)));
}

TEST_F(WifiControl, AFailedJoinKeepsThePasswordOutOfEveryText) {
    make_controller(true);
    script_scan(kFourNetworks);
    view().scan();
    finish_task();

    const std::string secret = "streng-geheim";
    view().select(QStringLiteral("Nachbar"));
    view().set_password(QString::fromStdString(secret));
    // The first error line repeats the password, the second does not. Only the second may appear
    // in the feedback, the log or the status line.
    nmcli_.reply("nmcli", {.standard_error = "Passwort " + secret + " falsch\nError: abgelehnt\n",
                           .exit_code = 4});
    view().connect();
    finish_task();

    const QString shown = QString::fromStdString(secret);
    EXPECT_EQ(view().feedback(), QStringLiteral("nmcli fehlgeschlagen (Code 4):\nError: abgelehnt"));
    EXPECT_FALSE(view().log().contains(shown));
    EXPECT_FALSE(status_line().contains(shown));
    EXPECT_EQ(view().password(), QString()) << "a started join clears the field";
    EXPECT_EQ(view().networks().size(), 4u) << "a failure keeps the list";
    EXPECT_EQ(view().selected_ssid(), QStringLiteral("Nachbar")) << "and the selection";
    EXPECT_EQ(view().connection(), QStringLiteral("verbunden mit Werkstatt"));
}

TEST_F(WifiControl, ABlankPasswordForASavedNetworkUsesTheSavedConnection) {
    make_controller(true);
    script_scan(kFourNetworks, "Nachbar\n");
    view().scan();
    finish_task();

    view().select(QStringLiteral("Nachbar"));
    // Three spaces count as no password. As Nachbar is in the saved names, its stored connection
    // is brought up by name instead of starting a join with "--ask".
    view().set_password(QStringLiteral("   "));
    nmcli_.reply("nmcli", {});
    script_listing(kFourNetworks, "Nachbar\n");
    script_status(true, kFourNetworks, "Nachbar\n");
    view().connect();
    finish_task();
    EXPECT_EQ(nmcli_args()[5], (Args{"connection", "up", "id", "Nachbar"}));
}

TEST_F(WifiControl, AMissingNmcliMakesWifiUnavailableUntilAScanSucceeds) {
    make_controller(true);
    // The expected text is built from the system's own message for ENOENT, so it does not depend
    // on how the platform words it.
    const QString missing = QString::fromStdString(
        "nmcli ist nicht verfügbar: " + std::system_category().message(ENOENT));
    {
        // PATH is changed only while no worker runs.
        const omek_test::Standins empty_path{omek_test::StandinPath::Only};  // nothing to start
        view().scan();
        finish_task();
    }
    EXPECT_FALSE(view().available());
    EXPECT_EQ(view().connection(), QStringLiteral("nicht verfügbar"));
    EXPECT_EQ(view().feedback(), missing);
    EXPECT_EQ(view().log(), QStringLiteral("Suche nach Netzen …\n") + missing);

    // The tool is back: the next scan makes Wi-Fi available again.
    script_scan(kFourNetworks);
    view().scan();
    finish_task();
    EXPECT_TRUE(view().available());
    EXPECT_EQ(view().connection(), QStringLiteral("verbunden mit Werkstatt"));
    EXPECT_EQ(view().feedback(), QStringLiteral("4 Netze gefunden"));
}

TEST_F(WifiControl, AScanAfterTheToolCameBackMakesItAvailable) {
    make_controller(true);
    {
        // Sets the flag directly, without a failing call before it. The block ends the mutable
        // borrow before the scan needs the state.
        auto state = controller_->state().borrow_mut();
        state->wifi.available = false;
    }
    script_scan(kFourNetworks);
    view().scan();
    finish_task();
    EXPECT_TRUE(view().available());
    EXPECT_EQ(view().connection(), QStringLiteral("verbunden mit Werkstatt"));
}

TEST_F(WifiControl, DisconnectAndForgetTakeTheSelectionElseTheConnectedNetwork) {
    make_controller(true);
    // With no selection and no connected network there is no name to act on, so no task starts and
    // no reply has to be queued.
    view().disconnect();
    view().forget();
    EXPECT_FALSE(view().busy()) << "neither a selection nor a connection";

    script_scan(kFourNetworks);
    view().scan();
    finish_task();

    nmcli_.reply("nmcli", {});
    script_listing(kFourNetworks);
    script_status(true, kFourNetworks);
    // Nothing is selected, so the connected network Werkstatt is the target.
    view().disconnect();
    EXPECT_EQ(view().feedback(), QStringLiteral("Trenne Werkstatt …"));
    finish_task();
    EXPECT_EQ(nmcli_args()[5], (Args{"connection", "down", "id", "Werkstatt"}));

    view().select(QStringLiteral("Gast"));
    nmcli_.reply("nmcli", {});
    script_listing(kFourNetworks);
    script_status(true, kFourNetworks);
    // Gast is selected while Werkstatt is still connected: the selection goes first. The scan took
    // 5 calls and the disconnect 6, so this command stands at index 11.
    view().forget();
    EXPECT_EQ(view().feedback(), QStringLiteral("Entferne Gast …"));
    finish_task();
    EXPECT_EQ(nmcli_args()[11], (Args{"connection", "delete", "id", "Gast"}));
}

TEST_F(WifiControl, OneTickAppliesEveryWaitingEventAndPushesOnce) {
    make_controller(true);
    QSignalSpy feedback(&view(), &omek_ui::WifiView::feedback_changed);
    QSignalSpy log(&view(), &omek_ui::WifiView::log_changed);

    controller_->tick();
    EXPECT_EQ(feedback.count(), 0) << "no event, no push";

    {
        // Copies the sender out of the state. The borrow ends with this statement, so it is gone
        // before the tick applies the events.
        const auto tx = controller_->state().borrow()->wifi.tx;
        tx.send(omek_ui::bridge::WifiFailed{"eins", false});
        // The flag marks a missing tool and makes Wi-Fi unavailable. The next event carries false
        // and makes it available again before the one push, so the view ends with the last event's
        // value.
        tx.send(omek_ui::bridge::WifiFailed{"zwei", true});
        tx.send(omek_ui::bridge::WifiFailed{"drei", false});
    }
    controller_->tick();
    EXPECT_EQ(feedback.count(), 1);
    EXPECT_EQ(log.count(), 1);
    EXPECT_EQ(view().log(), QStringLiteral("eins\nzwei\ndrei"));
    EXPECT_EQ(view().feedback(), QStringLiteral("drei"));
    EXPECT_TRUE(view().available()) << "the last failure was not a missing tool";

    // The channel is empty again, so this tick pushes nothing and the count stays at 1.
    controller_->tick();
    EXPECT_EQ(feedback.count(), 1);
}

TEST_F(WifiControl, APushWritesTheViewInItsOrderNetworksLast) {
    // With false the view still has its first values and nothing has been pushed yet. That is
    // needed here, since a signal shows a write only when the value changes.
    make_controller(false);
    std::vector<std::string> written;
    const auto record = [&](auto signal, const char* name) {
        QObject::connect(&view(), signal, [&written, name] { written.emplace_back(name); });
    };
    using omek_ui::WifiView;
    record(&WifiView::available_changed, "available");
    record(&WifiView::radio_on_changed, "radio_on");
    record(&WifiView::busy_changed, "busy");
    record(&WifiView::feedback_changed, "feedback");
    record(&WifiView::connection_changed, "connection");
    record(&WifiView::log_changed, "log");
    record(&WifiView::selected_ssid_changed, "selected_ssid");
    record(&WifiView::selected_secured_changed, "selected_secured");
    record(&WifiView::selected_saved_changed, "selected_saved");
    record(&WifiView::password_changed, "password");
    QObject::connect(view().networks_model(), &QAbstractItemModel::modelReset,
                     [&written] { written.emplace_back("networks"); });

    // Every member differs from the view's first values, so each write shows.
    {
        auto state = controller_->state().borrow_mut();
        auto& wifi = state->wifi;
        wifi.radio_enabled = true;
        wifi.busy = true;
        wifi.status_text = "Suche nach Netzen …";
        wifi.push_log("Suche nach Netzen …");
        wifi.active_ssid = "Werkstatt";
        wifi.selected = "Werkstatt";
        // The network has the selected name and is secured and saved, so both selection flags turn
        // true and their writes are seen.
        wifi.networks = {omek_net::WifiNetwork{.ssid = "Werkstatt", .signal = 70, .secured = true,
                                               .active = true, .saved = true}};
    }
    view().set_password(QStringLiteral("bleibt"));
    // Typing the password emitted password_changed. Clearing the record here means that a password
    // entry found later could only come from the push.
    written.clear();
    controller_->push_wifi();
    EXPECT_EQ(written, (std::vector<std::string>{"available", "radio_on", "busy", "feedback",
                                                 "connection", "log", "selected_ssid",
                                                 "selected_secured", "selected_saved",
                                                 "networks"}));
    EXPECT_EQ(view().password(), QStringLiteral("bleibt")) << "a push never writes the password";
}

TEST_F(WifiControl, TheTickTakesInTheVersionEventsBeforeTheWifiEvents) {
    make_controller(true);
    std::vector<std::string> pushed;
    QObject::connect(&globals().version_view, &omek_ui::VersionView::log_changed,
                     [&pushed] { pushed.emplace_back("versions"); });
    QObject::connect(&view(), &omek_ui::WifiView::log_changed,
                     [&pushed] { pushed.emplace_back("wifi"); });
    {
        // A shared borrow is enough for sending. The block releases it before the tick, which has
        // to change the state.
        const auto state = controller_->state().borrow();
        // The Wi-Fi event is sent first: the order of the channels decides, not the time.
        state->wifi.tx.send(omek_ui::bridge::WifiFailed{"WLAN kaputt", false});
        state->versions.tx.send(omek_ui::bridge::VersionEvent::Failed{"Git kaputt"});
    }
    controller_->tick();
    EXPECT_EQ(pushed, (std::vector<std::string>{"versions", "wifi"}));
}

TEST_F(WifiControl, TheSettingsPageSeesTheConnectionTextBeforeTheWifiPageWasEntered) {
    make_controller(true);
    // The state starts as available with the radio off. Making the controller already brings this
    // text to the view, without a call to nmcli.
    EXPECT_EQ(view().connection(), QStringLiteral("ausgeschaltet"));
    EXPECT_TRUE(view().available());
}

TEST(WifiState, ConnectionTextFollowsAvailabilityRadioAndConnection) {
    // Each step changes one member and keeps the others, which shows the precedence: availability
    // comes before the radio, and the radio before the connected name. At the end the radio is on
    // and a name is set, yet the text is "nicht verfügbar".
    omek_ui::bridge::WifiState state;
    EXPECT_EQ(state.connection_text(), "ausgeschaltet");
    state.radio_enabled = true;
    EXPECT_EQ(state.connection_text(), "nicht verbunden");
    state.active_ssid = "Werkstatt";
    EXPECT_EQ(state.connection_text(), "verbunden mit Werkstatt");
    state.available = false;
    EXPECT_EQ(state.connection_text(), "nicht verfügbar");
}

TEST(WifiState, AnUpdateTakesTheStatusAsItIsAndAFailureKeepsTheRest) {
    using omek_net::WifiNetwork;
    using omek_ui::bridge::WifiFailed;
    using omek_ui::bridge::WifiUpdated;
    omek_ui::bridge::WifiState state;
    state.busy = true;
    state.selected = "Keller";
    state.apply(WifiUpdated{{WifiNetwork{.ssid = "Keller", .signal = 40}},
                            {.radio_enabled = true, .active_ssid = "Keller"}});
    EXPECT_FALSE(state.busy);
    EXPECT_EQ(state.active_ssid, "Keller");
    EXPECT_EQ(state.selected, "Keller");

    state.busy = true;
    // The failure changes busy, availability, the status text and the log. The list, the
    // selection, the connection and the radio state stay as the last update left them.
    state.apply(WifiFailed{"nmcli fehlt", true});
    EXPECT_FALSE(state.busy);
    EXPECT_FALSE(state.available);
    EXPECT_EQ(state.status_text, "nmcli fehlt");
    EXPECT_EQ(state.log, std::vector<std::string>{"nmcli fehlt"});
    EXPECT_EQ(state.networks.size(), 1u);
    EXPECT_EQ(state.selected, "Keller");
    EXPECT_EQ(state.active_ssid, "Keller");
    EXPECT_TRUE(state.radio_enabled);

    // No connected network in the new status: none is kept from before.
    state.apply(WifiUpdated{{WifiNetwork{.ssid = "Keller", .signal = 40}},
                            {.radio_enabled = true, .active_ssid = std::nullopt}});
    // A successful update makes Wi-Fi available again after the missing tool, without any other
    // reset.
    EXPECT_TRUE(state.available);
    EXPECT_EQ(state.active_ssid, std::nullopt);
    EXPECT_EQ(state.connection_text(), "nicht verbunden");
    EXPECT_EQ(state.status_text, "1 Netze gefunden");
    EXPECT_EQ(state.log.size(), 1u) << "results are not logged";
}

TEST(WifiBars, FollowTheSignalThresholds) {
    struct Case {
        int signal;
        int bars;
    };
    // The steps lie at 33 and 66, each tested with the value just below it. 255 is the largest
    // std::uint8_t and still gives 3 bars, so values above 100 need no clamping first. The first
    // element names the type, from which the type of the whole braced list is deduced.
    for (const Case c : {Case{0, 1}, {32, 1}, {33, 2}, {65, 2}, {66, 3}, {255, 3}}) {
        EXPECT_EQ(omek_ui::bridge::wifi::signal_bars(static_cast<std::uint8_t>(c.signal)), c.bars)
            << c.signal;
    }
}

// The worker start shared by the Wi-Fi and the version work.
struct Outcome {
    std::string text;
};

TEST(Worker, AnExceptionLeavingTheBodyBecomesTheFailureEvent) {
    auto [tx, rx] = omek_base::channel<Outcome>();
    // The second function turns a text into the caller's event type, so the same start serves any
    // channel. The body sends nothing itself: the event can only come from the caught exception,
    // which would otherwise end the process when it left the thread.
    omek_ui::bridge::spawn_worker(
        tx, [](const omek_base::Sender<Outcome>&) { throw std::runtime_error("kaputt"); },
        [](std::string text) { return Outcome{std::move(text)}; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::optional<Outcome> event;
    // The body runs on its own thread, so the event may not be there at the first look.
    while (!(event = rx.try_recv())) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(event->text, "Interner Fehler: kaputt");
}

TEST(Worker, AThreadThatCannotStartReportsIntoTheChannel) {
    auto [tx, rx] = omek_base::channel<Outcome>();
    bool ran = false;
    omek_ui::bridge::spawn_worker(
        tx, [&ran](const omek_base::Sender<Outcome>&) { ran = true; },
        [](std::string text) { return Outcome{std::move(text)}; },
        [](std::function<void()>) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "keine Threads");
        });
    // One look is enough: the starter threw on this thread, so the failure was sent before
    // spawn_worker returned.
    const auto event = rx.try_recv();
    ASSERT_TRUE(event.has_value());
    // std::system_error adds the error code's own message to the given text, and its wording
    // depends on the platform. So only the prefix and the given part are checked.
    EXPECT_TRUE(event->text.starts_with("Hintergrundaufgabe konnte nicht gestartet werden: "))
        << event->text;
    EXPECT_NE(event->text.find("keine Threads"), std::string::npos);
    EXPECT_FALSE(ran);
}

TEST_F(WifiControl, AWorkerThatCannotStartFreesBusyAtTheNextTick) {
    make_controller(true);
    bool started = false;
    // The starter throws inside the call. Busy is already set by then, and the failure event in
    // the channel is what clears it; without that event, later requests would be dropped.
    controller_->scan_wifi(true, [&started](std::function<void()>) {
        started = true;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "keine Threads");
    });
    ASSERT_TRUE(started);
    EXPECT_TRUE(view().busy()) << "the failure waits for the tick like any result";
    controller_->tick();
    EXPECT_FALSE(view().busy());
    EXPECT_TRUE(view().available()) << "a missing thread is not a missing tool";
    EXPECT_TRUE(view().feedback().startsWith(
        QStringLiteral("Hintergrundaufgabe konnte nicht gestartet werden: keine Threads")))
        << view().feedback().toStdString();
    // The start message was logged before the failure, as in any scan, and the failure text
    // appears in full in both the log and the feedback.
    EXPECT_EQ(view().log(), QStringLiteral("Suche nach Netzen …\n") + view().feedback());
    EXPECT_TRUE(nmcli_args().empty());
}

}  // namespace
