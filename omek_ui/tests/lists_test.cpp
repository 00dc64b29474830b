/*
 * Checks the German texts that program lists, protocol lists and the protocol detail are made of,
 * then the handlers that fill these views from disk. The text tests pass hand-built values
 * straight to the bridge functions. The fixture tests write files into the program and protocol
 * directories, build a controller and act through the same globals a page uses: navigate, start,
 * open, remove, save. Results are read back from the list models, the status line, the shared
 * state and the files. Order matters throughout: what is stored before make_controller shows up at
 * once, while what is stored later needs a page entry or a refresh.
 */
#include "omek_ui/bridge/lists.hpp"

#include "omek_base/time.hpp"
#include "omek_base/uuid.hpp"
#include "omek_core/protocol.hpp"
#include "omek_core/protocol_file.hpp"
#include "omek_core/settings.hpp"
#include "omek_core/storage.hpp"
#include "omek_core/tests/step_builders.hpp"
#include "omek_ui/app.hpp"
#include "omek_ui/tests/controller_fixture.hpp"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using omek_base::UtcTime;
using omek_core::ProtocolEvent;
using omek_core::ProtocolRun;
using omek_core::ProtocolStatus;
using omek_ui::AppPage;

// The text must be valid RFC 3339, because the parse result is dereferenced at once. Fractions
// survive down to the nanosecond, which the event line cases below rely on.
UtcTime utc(const char* text) { return *omek_base::parse_rfc3339(text); }

// A run of "Glasur" that started at 10:00 and was stopped at 10:30:15.250.
ProtocolRun stopped_run() {
    // Each call draws new ids, so two runs built here can lie side by side in one store, as the
    // test with an older and a newer run needs.
    ProtocolRun run;
    run.id = omek_base::Uuid::new_v4();
    run.program_id = omek_base::Uuid::new_v4();
    run.program_name = "Glasur";
    run.started_at = utc("2024-03-05T10:00:00Z");
    run.finished_at = utc("2024-03-05T10:30:15.250Z");
    run.status = ProtocolStatus::Aborted;
    // Other tests depend on these three events: the list item counts them as "3 Ereignisse", and
    // the detail text prints one line for each. The last one repeats finished_at, so the same
    // instant appears once in the header and once among the events.
    run.events = {
        ProtocolEvent::Started{.at = run.started_at},
        ProtocolEvent::StepStarted{.at = run.started_at, .step_index = 0, .step_label = "Start"},
        ProtocolEvent::Aborted{.at = *run.finished_at, .reason = "Vom Benutzer gestoppt"},
    };
    return run;
}

// --- texts ---------------------------------------------------------------------------

TEST(ProgramListItem, TheExampleHasFiveStepsOfNineAndAHalfMinutes) {
    // The duration reads as minutes and seconds: nine and a half minutes are 570 s and print as
    // 9:30.
    const omek_core::Program example = omek_ui::app::example_program();
    const omek_ui::ProgramListItem item = omek_ui::bridge::program_list_item(example);
    EXPECT_EQ(item.details, QStringLiteral("5 Schritte · Dauer 9:30"));
    EXPECT_EQ(item.id, QString::fromStdString(example.id.to_string()));
    EXPECT_EQ(item.name, QStringLiteral("Beispiel Glasur"));
}

// The fraction of a second prints in groups of three digits, as few as hold the value: none for a
// whole second, .25 as .250, one microsecond as .000001, and nine digits for nanoseconds. The case
// before 1970 guards rounding: half a second before the epoch must stay 23:59:59.500 of the day
// before and not slip to 00:00:00. Step indexes print as stored, counted from 0, a temperature
// drops a needless ".0", and markup in a message passes through unchanged.
TEST(ProtocolEventLine, EveryKindWithItsTime) {
    using omek_ui::bridge::format_protocol_event;
    const UtcTime whole = utc("2024-03-05T07:08:09Z");
    const struct {
        ProtocolEvent event;
        const char* line;
    } cases[] = {
        {ProtocolEvent::Started{.at = whole}, "2024-03-05 07:08:09 UTC · gestartet"},
        {ProtocolEvent::StepStarted{.at = utc("2024-03-05T07:08:09.25Z"), .step_index = 1,
                                    .step_label = "Heizen"},
         "2024-03-05 07:08:09.250 UTC · Schritt 1: Heizen"},
        {ProtocolEvent::WaitingAck{.at = utc("2024-03-05T07:08:09.000001Z"), .step_index = 0,
                                   .message = "Start: Ofen beladen"},
         "2024-03-05 07:08:09.000001 UTC · Bestätigung #0: Start: Ofen beladen"},
        {ProtocolEvent::AckConfirmed{.at = utc("2024-03-05T07:08:09.123456789Z"), .step_index = 0},
         "2024-03-05 07:08:09.123456789 UTC · bestätigt #0"},
        {ProtocolEvent::TempSample{.at = whole, .temp_c = 201.5, .heater_on = false},
         "2024-03-05 07:08:09 UTC · 201.5 °C (Heizung aus)"},
        {ProtocolEvent::TempSample{.at = whole, .temp_c = 20.0, .heater_on = true},
         "2024-03-05 07:08:09 UTC · 20 °C (Heizung an)"},
        {ProtocolEvent::StepFinished{.at = whole, .step_index = 2},
         "2024-03-05 07:08:09 UTC · Schritt 2 fertig"},
        {ProtocolEvent::StepSkipped{.at = whole, .step_index = 3},
         "2024-03-05 07:08:09 UTC · Schritt 3 übersprungen"},
        {ProtocolEvent::Finished{.at = whole}, "2024-03-05 07:08:09 UTC · fertig"},
        {ProtocolEvent::Aborted{.at = utc("1969-12-31T23:59:59.5Z"), .reason = "Beendet über Menü"},
         "1969-12-31 23:59:59.500 UTC · abgebrochen: Beendet über Menü"},
        {ProtocolEvent::Error{.at = whole, .message = "<b>x</b>"},
         "2024-03-05 07:08:09 UTC · Fehler: <b>x</b>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_protocol_event(c.event), c.line);
    }
}

TEST(ProtocolDetail, HeaderEmptyLineAndEvents) {
    // The header cuts the end time to whole seconds, 10:30:15.250 to 10:30:15, while the event
    // line of the same instant keeps its milliseconds. The text ends with the last event and has
    // no line break after it.
    EXPECT_EQ(omek_ui::bridge::protocol_detail_text(stopped_run()),
              "Programm: Glasur\n"
              "Start: 05.03.2024 10:00:00\n"
              "Ende: 05.03.2024 10:30:15\n"
              "Status: abgebrochen\n"
              "\n"
              "2024-03-05 10:00:00 UTC · gestartet\n"
              "2024-03-05 10:00:00 UTC · Schritt 0: Start\n"
              "2024-03-05 10:30:15.250 UTC · abgebrochen: Vom Benutzer gestoppt");
}

TEST(ProtocolListItem, TitleAndDetailsCutTheTimeToMinutes) {
    ProtocolRun run = stopped_run();
    // A tenth of a second before 11:00 must still read 10:59; rounding instead of cutting would
    // show 11:00.
    run.started_at = utc("2024-03-05T10:59:59.9Z");
    const auto item = omek_ui::bridge::protocol_list_item(run);
    EXPECT_EQ(item.title, QStringLiteral("Glasur — abgebrochen"));
    EXPECT_EQ(item.details, QStringLiteral("05.03.2024 10:59 · 3 Ereignisse"));
    EXPECT_EQ(item.id, QString::fromStdString(run.id.to_string()));
    // Only the status changes here, so the new title shows that its second half comes from the
    // status and not from the last event, which is still Aborted.
    run.status = ProtocolStatus::Finished;
    EXPECT_EQ(omek_ui::bridge::protocol_list_item(run).title, QStringLiteral("Glasur — fertig"));
}

// --- the handlers --------------------------------------------------------------------

class Lists : public omek_ui::testing::ControllerFixture {
protected:
    // Writes straight into the store's directory, past the controller, so an existing controller
    // shows the run only after its next refresh. ASSERT_TRUE leaves just this helper when saving
    // fails; the calling test goes on and fails later at its own checks.
    void save(const ProtocolRun& run) {
        ASSERT_TRUE(omek_core::ProtocolStore{protocols_dir()}.save(run).has_value());
    }
    // Fetched anew on each call, so a check after a navigation sees the list as it is then.
    const std::vector<omek_ui::ProgramListItem>& programs() {
        return globals().program_list.programs();
    }
    const std::vector<omek_ui::ProtocolListItem>& protocols() {
        return globals().protocol_view.protocols();
    }
};

TEST_F(Lists, InstallShowsTheStoredDataBeforeTheFirstTick) {
    store(omek_ui::app::example_program());
    save(stopped_run());
    // Set before make_controller, like the files, since the test expects the first view to show
    // this size without any page entry.
    settings_.display = {800, 480};
    make_controller(true);
    ASSERT_EQ(programs().size(), 1u);
    EXPECT_EQ(programs()[0].name, QStringLiteral("Beispiel Glasur"));
    ASSERT_EQ(protocols().size(), 1u);
    EXPECT_EQ(protocols()[0].title, QStringLiteral("Glasur — abgebrochen"));
    EXPECT_EQ(globals().settings_view.resolution(), QStringLiteral("800 × 480 px"));
    EXPECT_EQ(globals().settings_view.data_dir(), QString::fromStdString(data_root_.string()));
    EXPECT_EQ(globals().settings_view.sim_speed(), 10.0f);
}

// A data directory whose name is no UTF-8 shows one U+FFFD for each broken sequence.
TEST_F(Lists, TheDataDirectoryTextReplacesEachBrokenSequenceOnce) {
    // F0 9F 98 is a four-byte sequence without its last byte, E2 82 a three-byte one without its
    // last byte, and FF cannot occur in UTF-8. That makes six bad bytes but three broken
    // sequences, so three U+FFFD are expected. The hyphens separate them and also end the hex
    // escapes.
    const std::string name = "Ofen\xF0\x9F\x98-\xE2\x82-\xFF";
    settings_.data_root = data_root_ / name;
    make_controller(true);
    EXPECT_EQ(globals().settings_view.data_dir(),
              QString::fromStdString(data_root_.string()) +
                  QString::fromUtf16(u"/Ofen\uFFFD-\uFFFD-\uFFFD"))
        << globals().settings_view.data_dir().toStdString();
}

TEST_F(Lists, EnteringAPageRefreshesItsData) {
    make_controller(true);
    store(omek_ui::app::example_program());
    save(stopped_run());
    // Nothing watches the directories: the files written after make_controller stay unseen until
    // the page that shows them is entered. RunSelect is enough to load the programs.
    ASSERT_TRUE(programs().empty());
    globals().navigation.navigate(AppPage::RunSelect);
    EXPECT_EQ(programs().size(), 1u);
    ASSERT_TRUE(protocols().empty());
    globals().navigation.navigate(AppPage::Protocols);
    EXPECT_EQ(protocols().size(), 1u);
    // Changes the state behind the view's back, so 42 can reach the settings page only if entering
    // it copies the value anew. The borrow is a temporary and ends with this statement, before the
    // navigation.
    controller_->state().borrow_mut()->settings.sim_speed = 42.0;
    globals().navigation.navigate(AppPage::Settings);
    EXPECT_EQ(globals().settings_view.sim_speed(), 42.0f);
}

// The settings page shows the speed the simulation runs with; the settings keep the value
// the file gave them.
TEST_F(Lists, TheSettingsShowTheSpeedInUse) {
    const struct {
        double stored;
        // The shown speed is held between 1 and 100: 37.5 passes as it is, 250 and 1e21 become
        // 100, 0.4 and -3 become 1.
        float shown;
    } cases[] = {{37.5, 37.5f}, {250.0, 100.0f}, {1e21, 100.0f}, {0.4, 1.0f}, {-3.0, 1.0f}};
    make_controller(true);
    for (const auto& c : cases) {
        controller_->state().borrow_mut()->settings.sim_speed = c.stored;
        globals().navigation.navigate(AppPage::Settings);
        EXPECT_EQ(globals().settings_view.sim_speed(), c.shown) << c.stored;
        EXPECT_EQ(controller_->state().borrow()->settings.sim_speed, c.stored);
        // Goes back to the menu so that each round enters the settings page from another page.
        globals().navigation.navigate(AppPage::Menu);
    }
}

TEST_F(Lists, ARunningProtocolListsAsRunningAndHasNoEnd) {
    const QString id = store(omek_ui::app::example_program());
    make_controller(true);
    // Starting writes the protocol at once: with no tick in between, the run is already listed
    // with three events, the last being the request to confirm step 0.
    globals().program_list.start(id);
    globals().navigation.navigate(AppPage::Protocols);
    ASSERT_EQ(protocols().size(), 1u);
    EXPECT_EQ(protocols()[0].title, QStringLiteral("Beispiel Glasur — läuft"));
    EXPECT_TRUE(protocols()[0].details.endsWith(QStringLiteral(" · 3 Ereignisse")));

    globals().protocol_view.open(protocols()[0].id);
    EXPECT_EQ(globals().navigation.page(), AppPage::ProtocolDetail);
    const QString text = globals().protocol_view.detail_text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Programm: Beispiel Glasur\nStart: ")));
    // While a run has no finish time the header leaves out the whole "Ende" line rather than
    // showing it empty, so "Status" follows directly after "Start".
    EXPECT_FALSE(text.contains(QStringLiteral("Ende: ")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nStatus: läuft\n\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(" UTC · Bestätigung #0: Start: Ofen beladen")));
}

TEST_F(Lists, AStoppedRunsDetailEndsWithTheReason) {
    const QString id = store(omek_ui::app::example_program());
    make_controller(true);
    globals().program_list.start(id);
    globals().run_view.abort();
    // Serves as a marker. Entering the protocols page by navigate() clears an old message, as the
    // test with the unreadable file shows, whereas open() must leave this one standing.
    globals().navigation.set_status_message(QStringLiteral("alt"));
    // The run is already in the list although this test has not navigated to the protocols page
    // itself.
    globals().protocol_view.open(protocols()[0].id);
    const QString text = globals().protocol_view.detail_text();
    EXPECT_TRUE(text.contains(QStringLiteral("\nEnde: ")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nStatus: abgebrochen\n\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral(" UTC · abgebrochen: Vom Benutzer gestoppt")));
    EXPECT_EQ(status_line(), QStringLiteral("alt"));  // the page is set directly
}

TEST_F(Lists, OpeningAProtocolThatIsMissingOrNotAUuid) {
    make_controller(true);
    globals().navigation.set_page(AppPage::Protocols);
    globals().protocol_view.set_detail_text(QStringLiteral("vorher"));
    // Three malformed ids: empty, markup, and a UUID that lacks its last digit. They are dropped
    // without a message, unlike the well-formed but unknown id further down, which is reported.
    for (const char* id : {"", "<b>x</b>", "6fa459ea-ee8a-4ca4-894e-db77e160355"}) {
        globals().protocol_view.open(QString::fromUtf8(id));
        EXPECT_EQ(status_line(), QString()) << id;
    }
    globals().protocol_view.open(QStringLiteral("6fa459ea-ee8a-4ca4-894e-db77e160355e"));
    EXPECT_EQ(status_line(),
              QStringLiteral("Protokoll: Programm nicht gefunden: 6fa459ea-ee8a-4ca4-894e-db77e160355e"));
    EXPECT_EQ(globals().navigation.page(), AppPage::Protocols);
    // A failed open changes neither the page nor the text of the protocol shown before.
    EXPECT_EQ(globals().protocol_view.detail_text(), QStringLiteral("vorher"));
}

// One file the store cannot read hides no protocol: the list shows every readable one,
// newest first, and the status line names the file and why; the file stays as it is.
TEST_F(Lists, AnUnreadableProtocolFileIsNamedAndHidesNoOther) {
    ProtocolRun older = stopped_run();
    ProtocolRun newer = stopped_run();
    // Two hours later than the other run, yet saved second, so "newest first" cannot come from the
    // order of saving.
    newer.started_at = older.started_at + std::chrono::hours(2);
    newer.program_name = "Neuer";
    save(older);
    save(newer);
    // A complete, valid protocol with the three bytes of a UTF-8 byte-order mark in front, so the
    // mark alone makes it unreadable.
    const std::string bom_text =
        "\xEF\xBB\xBF" + omek_core::protocol_file::write(stopped_run()).value();
    const struct {
        const char* name;
        // A plain function pointer takes only lambdas without captures, which is why the prepared
        // text comes in as a parameter.
        void (*plant)(const fs::path& entry, const std::string& bom_text);
        const char* status;  // the status line after the file name and ": "
    } cases[] = {
        {"broken JSON",
         [](const fs::path& entry, const std::string&) { std::ofstream(entry) << "{"; },
         "JSON-Fehler: "},
        {"byte-order mark",
         [](const fs::path& entry, const std::string& text) {
             // Binary mode keeps the bytes as they are, mark included.
             std::ofstream(entry, std::ios::binary) << text;
         },
         "JSON-Fehler: "},
        {"directory", [](const fs::path& entry, const std::string&) { fs::create_directory(entry); },
         "IO-Fehler: Is a directory"},
        {"dangling link",
         [](const fs::path& entry, const std::string&) {
             // The target "weg" does not exist, so the directory lists the entry but opening it
             // fails.
             fs::create_symlink(entry.parent_path() / "weg", entry);
         },
         "IO-Fehler: No such file or directory"},
    };
    make_controller(true);
    for (const auto& c : cases) {
        const fs::path entry = protocols_dir() / "vom Desktop.json";
        c.plant(entry, bom_text);
        globals().navigation.navigate(AppPage::Protocols);
        // Compares only the start of the line, because the JSON parser adds its own details after
        // the prefix.
        EXPECT_TRUE(status_line().startsWith(
            QStringLiteral("Protokolle laden: vom Desktop.json: ") + QString::fromUtf8(c.status)))
            << c.name << ": " << status_line().toStdString();
        EXPECT_EQ(globals().navigation.page(), AppPage::Protocols);
        ASSERT_EQ(protocols().size(), 2u) << c.name;
        EXPECT_EQ(protocols()[0].title, QStringLiteral("Neuer — abgebrochen")) << c.name;
        EXPECT_EQ(protocols()[1].title, QStringLiteral("Glasur — abgebrochen")) << c.name;
        // symlink_status looks at the entry itself. A plain exists() follows the link and would
        // report the dangling one as absent.
        EXPECT_TRUE(fs::exists(fs::symlink_status(entry))) << c.name;  // left alone
        // remove() takes away the link and not its target, and also an empty directory, so one
        // call clears up after all four cases. The next page entry must then drop the message as
        // well.
        fs::remove(entry);
        globals().navigation.navigate(AppPage::Protocols);
        EXPECT_EQ(status_line(), QString()) << c.name;
        EXPECT_EQ(protocols().size(), 2u) << c.name;
    }
}

// The program list keeps skipping what it cannot read, without a word.
TEST_F(Lists, AnUnreadableProgramFileIsSkippedSilently) {
    store(omek_ui::app::example_program());
    // Broken JSON and a directory in place of a file: the protocol list reports both, the program
    // list must not.
    std::ofstream(programs_dir() / "kaputt.json") << "{";
    fs::create_directory(programs_dir() / "ordner.json");
    make_controller(true);
    globals().navigation.navigate(AppPage::Programs);
    EXPECT_EQ(status_line(), QString());
    ASSERT_EQ(programs().size(), 1u);
    EXPECT_EQ(programs()[0].name, QStringLiteral("Beispiel Glasur"));
}

TEST_F(Lists, AProgramListingThatFailsKeepsTheList) {
    store(omek_ui::app::example_program());
    make_controller(true);
    ASSERT_EQ(programs().size(), 1u);
    fs::remove_all(programs_dir());
    // A plain file now stands where the directory was, so the listing as a whole fails and not
    // just one entry. This error is reported, and the list keeps what it held before instead of
    // turning empty.
    std::ofstream(programs_dir()) << "kein Verzeichnis";
    globals().navigation.navigate(AppPage::Programs);
    EXPECT_TRUE(status_line().startsWith(QStringLiteral("Programme laden: IO-Fehler: ")))
        << status_line().toStdString();
    EXPECT_EQ(programs().size(), 1u);
}

TEST_F(Lists, DeletingTwiceAndWithBadIds) {
    const QString id = store(omek_ui::app::example_program());
    make_controller(true);
    ASSERT_EQ(programs().size(), 1u);
    // Besides the empty and the plainly wrong id there is a valid UUID with one hyphen too many:
    // the whole text must parse, not just its beginning. Such ids delete nothing and leave the
    // status line empty.
    for (const char* bad : {"", "kein-uuid", "6fa459ea-ee8a-4ca4-894e-db77e160355e-"}) {
        globals().program_list.remove(QString::fromUtf8(bad));
        EXPECT_EQ(status_line(), QString()) << bad;
    }
    EXPECT_EQ(programs().size(), 1u);

    globals().program_list.remove(id);
    EXPECT_EQ(status_line(), QStringLiteral("Programm gelöscht"));
    EXPECT_TRUE(programs().empty());  // no example is made until the next start
    EXPECT_TRUE(fs::is_empty(programs_dir()));

    // The id is still well formed but its program is gone, so this time the operator gets a
    // message with the id in it.
    globals().program_list.remove(id);
    EXPECT_EQ(status_line(), QStringLiteral("Löschen: Programm nicht gefunden: ") + id);
}

TEST_F(Lists, ProgramsAreListedByName) {
    omek_core::Program b = omek_ui::app::example_program();
    b.name = "beta";
    omek_core::Program a = omek_ui::app::example_program();
    a.name = "Alpha";
    // Stored in reverse, so the expected order cannot come from the order of storing. "Alpha"
    // precedes "beta" with or without regard to case, so the test does not settle how case is
    // treated.
    store(b);
    store(a);
    make_controller(true);
    ASSERT_EQ(programs().size(), 2u);
    EXPECT_EQ(programs()[0].name, QStringLiteral("Alpha"));
    EXPECT_EQ(programs()[1].name, QStringLiteral("beta"));
}

TEST_F(Lists, AnUnchangedListIsNotRebuilt) {
    store(omek_ui::app::example_program());
    save(stopped_run());
    make_controller(true);
    // The spies are attached after make_controller so that the first filling of the lists does not
    // count.
    QSignalSpy program_resets(globals().program_list.programs_model(),
                              &QAbstractItemModel::modelReset);
    QSignalSpy program_changes(globals().program_list.programs_model(),
                               &QAbstractItemModel::dataChanged);
    QSignalSpy protocol_resets(globals().protocol_view.protocols_model(),
                               &QAbstractItemModel::modelReset);
    // Both refreshes read the same files again. Equal content must cause no model signal, because
    // a reset makes attached views rebuild their rows.
    controller_->refresh_programs();
    controller_->refresh_protocols();
    EXPECT_EQ(program_resets.count() + program_changes.count() + protocol_resets.count(), 0);
}

// --- settings ------------------------------------------------------------------------

TEST_F(Lists, SavingClampsTheSpeedAndWidensItAsItIs) {
    make_controller(true);
    // Clamping works as for the display: 0.5 is stored as 1 and 250 as 100. The float is then
    // widened exactly: 37.3f is really 37.29999923706055, and that number must be stored rather
    // than a tidied 37.3.
    const struct {
        float slider;
        double stored;
    } cases[] = {
        {0.5f, 1.0},
        {250.0f, 100.0},
        {12.5f, 12.5},
        {37.3f, 37.29999923706055},
    };
    for (const auto& c : cases) {
        globals().settings_view.set_sim_speed(c.slider);
        globals().settings_view.save();
        EXPECT_EQ(status_line(), QStringLiteral("Einstellungen gespeichert"));
        EXPECT_EQ(controller_->state().borrow()->settings.sim_speed, c.stored) << c.slider;
        // Reads the file back from the data directory, which proves that the value was written and
        // not only kept in the state.
        EXPECT_EQ(omek_core::AppSettings::load_or_default(data_root_).sim_speed, c.stored)
            << c.slider;
        // The slider keeps the value the operator set.
        EXPECT_EQ(globals().settings_view.sim_speed(), c.slider);
    }
}

TEST_F(Lists, AFailedSaveKeepsTheNewSpeedInEffect) {
    make_controller(true);
    // A directory that is not empty occupies the place of the settings file, so writing it must
    // fail.
    fs::create_directories(data_root_ / "settings.json" / "inside");
    globals().settings_view.set_sim_speed(25.0f);
    globals().settings_view.save();
    EXPECT_TRUE(status_line().startsWith(QStringLiteral("Einstellungen: IO-Fehler: ")))
        << status_line().toStdString();
    // The speed counts for the running program even though it could not be stored; the failed
    // write does not roll it back.
    EXPECT_EQ(controller_->state().borrow()->settings.sim_speed, 25.0);
}

}  // namespace
