/*
 * Drives whole runs through the window's globals and checks what the operator sees, what the
 * runner holds in memory and what the protocol store has on disk. A test usually stores a program,
 * makes the controller, starts the program by its id and then confirms, skips, stops, leaves or
 * ticks. Simulated time moves on with tick(), while the fixture's own clock decides when a failed
 * save is tried again. Write faults come from a directory in place of the protocol file or from a
 * limit on file size, and the order of updates is read from change signals.
 */
#include "omek_core/format.hpp"
#include "omek_core/program.hpp"
#include "omek_core/program_file.hpp"
#include "omek_core/runner.hpp"
#include "omek_core/storage.hpp"
#include "omek_core/tests/step_builders.hpp"
#include "omek_ui/app.hpp"
#include "omek_base/tests/file_faults.hpp"
#include "omek_ui/tests/controller_fixture.hpp"

#include <QAbstractItemModel>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using omek_core::ProtocolStatus;
using omek_core::RunnerState;
using omek_ui::AppPage;

// Starts, confirms, skips, stops and leaves runs through the window's callbacks, as the
// run-select and run pages invoke them.
class RunControl : public omek_ui::testing::ControllerFixture {
protected:
    omek_ui::RunView& view() { return globals().run_view; }
    RunnerState runner_state() { return controller_->state().borrow()->runner.state(); }
    // The one protocol in the store, read back from disk and not from the runner. The size check
    // does not end the test, so an empty listing returns a default run instead of calling front()
    // on an empty vector.
    omek_core::ProtocolRun only_protocol() {
        const auto listing = omek_core::ProtocolStore{protocols_dir()}.list();
        EXPECT_TRUE(listing.has_value());
        EXPECT_FALSE(listing->first_unreadable);
        EXPECT_EQ(listing->runs.size(), 1u);
        return listing->runs.empty() ? omek_core::ProtocolRun{} : listing->runs.front();
    }
    // A protocol is stored under its id with the ending .json, so the path can be built from the
    // listed run.
    fs::path only_protocol_file() {
        return protocols_dir() / (only_protocol().id.to_string() + ".json");
    }
};

// Start, a hold of `hold_min` minutes at the kiln's temperature, end; nothing to confirm.
omek_core::Program holding(double hold_min) {
    // Three steps, so three skips take a run from its start to Finished. The steps need no
    // confirmation, which is why a run of this program is in the Running state right after the
    // start.
    omek_core::Program program = omek_core::Program::create("Halten");
    program.steps = {omek_test::start(), omek_test::hold(hold_min), omek_test::end()};
    return program;
}

TEST_F(RunControl, StartingTheExampleShowsItsFirstConfirmation) {
    const QString id = store(omek_ui::app::example_program());
    make_controller(true);
    globals().navigation.set_page(AppPage::RunSelect);
    // A mark on the status line: if the start wrote a message or cleared the line, "alt" would be
    // gone.
    globals().navigation.set_status_message(QStringLiteral("alt"));

    globals().program_list.start(id);

    EXPECT_EQ(globals().navigation.page(), AppPage::Run);
    EXPECT_EQ(status_line(), QStringLiteral("alt"));  // set directly: the line stays
    EXPECT_EQ(view().program_name(), QStringLiteral("Beispiel Glasur"));
    EXPECT_EQ(view().step_text(), QStringLiteral("Schritt 1 von 5: Start"));
    EXPECT_EQ(view().ack_text(), QStringLiteral("Start: Ofen beladen"));
    EXPECT_TRUE(view().show_ack());
    EXPECT_EQ(view().state_text(), QStringLiteral("Warte auf Bestätigung"));
    EXPECT_EQ(view().temperature(), QStringLiteral("20 °C"));
    EXPECT_EQ(view().elapsed(), QStringLiteral("0:00"));
    // The remaining time belongs to a hold; in the start step the text is empty.
    EXPECT_EQ(view().remaining(), QString());
    EXPECT_TRUE(view().active());
    EXPECT_TRUE(view().can_skip());
    EXPECT_FALSE(view().heater_on());
    EXPECT_FALSE(globals().graph_data.planned_path().isEmpty());
    // The cursor stands at 0 as soon as there is a run, even before it is confirmed. Without a run
    // it is -1, as the test of leaving shows.
    EXPECT_EQ(globals().graph_data.cursor(), 0.0f);
    EXPECT_EQ(only_protocol().status, ProtocolStatus::Running);
}

TEST_F(RunControl, ConfirmingAndOneTickAtSpeedTenHeats) {
    settings_.sim_speed = 10.0;
    const QString id = store(omek_ui::app::example_program());
    auto controller = make_controller(true);
    globals().program_list.start(id);

    // The confirmation alone changes the state and clears the prompt. The step moves on to heating
    // only with the tick that follows.
    view().confirm_ack();
    EXPECT_EQ(view().state_text(), QStringLiteral("Läuft"));
    EXPECT_FALSE(view().show_ack());
    EXPECT_EQ(view().ack_text(), QString());
    controller->tick();
    EXPECT_EQ(view().step_text(), QStringLiteral("Schritt 2 von 5: Heizen"));
    // One tick at speed 10 counts as one simulated second, hence 0:01.
    EXPECT_EQ(view().elapsed(), QStringLiteral("0:01"));
    EXPECT_TRUE(view().heater_on());
    EXPECT_EQ(status_line(), QString());
}

TEST_F(RunControl, StartingWhileARunIsActiveIsRefused) {
    const QString first = store(omek_ui::app::example_program());
    const QString second = store(holding(1.0));
    make_controller(true);
    globals().program_list.start(first);
    // The snapshot is compared again at the end: a refused start must leave the active run exactly
    // as it was, besides staying on the selection page.
    const auto before = controller_->state().borrow()->runner.snapshot();
    globals().navigation.set_page(AppPage::RunSelect);

    globals().program_list.start(second);

    EXPECT_EQ(status_line(), QStringLiteral("Start: Runner läuft bereits"));
    EXPECT_EQ(globals().navigation.page(), AppPage::RunSelect);
    EXPECT_EQ(controller_->state().borrow()->runner.snapshot(), before);
}

TEST_F(RunControl, StartingAfterAFinishedRunResetsTheRunnerFirst) {
    const QString first = store(holding(1.0));
    const QString second = store(omek_ui::app::example_program());
    make_controller(true);
    globals().program_list.start(first);
    // One skip for each step: start, hold and end. After the third the runner is Finished but
    // still holds the ended run, so the next start has to clear it.
    view().skip();
    view().skip();
    view().skip();
    ASSERT_EQ(runner_state(), RunnerState::Finished);
    EXPECT_EQ(view().state_text(), QStringLiteral("Fertig"));

    globals().navigation.set_page(AppPage::RunSelect);
    globals().program_list.start(second);
    EXPECT_EQ(globals().navigation.page(), AppPage::Run);
    EXPECT_EQ(view().step_text(), QStringLiteral("Schritt 1 von 5: Start"));
    EXPECT_EQ(view().program_name(), QStringLiteral("Beispiel Glasur"));
    EXPECT_EQ(status_line(), QString());
}

TEST_F(RunControl, StartWithAnIdThatIsNotAUuidOrHasNoFile) {
    make_controller(true);
    globals().navigation.set_page(AppPage::RunSelect);
    // Empty, not a UUID at all, and a UUID whose last group has 11 digits instead of 12. Such ids
    // are dropped without a message, unlike a well-formed id that has no program.
    for (const char* id : {"", "kein-uuid", "6fa459ea-ee8a-4ca4-894e-db77e160355"}) {
        globals().program_list.start(QString::fromUtf8(id));
        EXPECT_EQ(status_line(), QString()) << id;
        EXPECT_EQ(globals().navigation.page(), AppPage::RunSelect) << id;
    }
    // Other text forms of a UUID are read; the program is looked up by its canonical id.
    globals().program_list.start(QStringLiteral("{6FA459EA-EE8A-4CA4-894E-DB77E160355E}"));
    EXPECT_EQ(status_line(),
              QStringLiteral("Start: Programm nicht gefunden: 6fa459ea-ee8a-4ca4-894e-db77e160355e"));
    EXPECT_EQ(globals().navigation.page(), AppPage::RunSelect);
    EXPECT_EQ(runner_state(), RunnerState::Idle);
}

TEST_F(RunControl, StartOfAnInvalidOrUnreadableProgram) {
    make_controller(true);
    globals().navigation.set_page(AppPage::RunSelect);

    // Stored by hand: no store writes a program without its end step.
    omek_core::Program invalid = holding(1.0);
    // Without the end step the file is still readable, so the start gets as far as validation and
    // fails there, not in the parser.
    invalid.steps.pop_back();
    // The stream is a temporary: it is closed at the end of the statement, so the file is complete
    // before start() reads it.
    std::ofstream(programs_dir() / (invalid.id.to_string() + ".json"))
        << *omek_core::program_file::write(invalid);
    globals().program_list.start(QString::fromStdString(invalid.id.to_string()));
    EXPECT_EQ(status_line(), QStringLiteral("Start: Validierung: Letzter Schritt muss vom Typ Ende sein"));
    EXPECT_EQ(globals().navigation.page(), AppPage::RunSelect);

    const omek_core::Program unreadable = holding(1.0);
    // An object that is opened and never closed fails in the JSON parser. Only the beginning of
    // the message is compared, since the rest is the parser's own text.
    std::ofstream(programs_dir() / (unreadable.id.to_string() + ".json")) << "{";
    globals().program_list.start(QString::fromStdString(unreadable.id.to_string()));
    EXPECT_TRUE(status_line().startsWith(QStringLiteral("Start: JSON-Fehler: ")))
        << status_line().toStdString();
    EXPECT_EQ(runner_state(), RunnerState::Idle);
    EXPECT_EQ(globals().navigation.page(), AppPage::RunSelect);
}

TEST_F(RunControl, ConfirmingOrSkippingWithoutARunSaysWhy) {
    // No run has been started, so the runner is idle and both calls are refused, each with its own
    // prefix on the status line.
    make_controller(true);
    view().confirm_ack();
    EXPECT_EQ(status_line(), QStringLiteral("Bestätigung: Runner ist nicht im Zustand WaitingAck"));
    view().skip();
    EXPECT_EQ(status_line(),
              QStringLiteral("Überspringen: Überspringen nur während Running oder WaitingAck möglich"));
}

TEST_F(RunControl, ConfirmingARunningStepSaysWhyAndKeepsTheView) {
    const QString id = store(holding(1.0));
    make_controller(true);
    globals().program_list.start(id);
    // A mark that a redraw would replace by "Läuft". It is still there after the refused
    // confirmation, so a refusal writes the status line and leaves the run view alone.
    view().set_state_text(QStringLiteral("unverändert"));
    view().confirm_ack();
    EXPECT_EQ(status_line(), QStringLiteral("Bestätigung: Runner ist nicht im Zustand WaitingAck"));
    EXPECT_EQ(view().state_text(), QStringLiteral("unverändert"));
}

TEST_F(RunControl, SkippingRefreshesTheViewAndTheProtocolList) {
    const QString id = store(holding(1.0));
    make_controller(true);
    globals().program_list.start(id);
    // The start has already written a protocol file, but the list on the protocols page is not
    // read again until the skip.
    ASSERT_EQ(globals().protocol_view.protocols().size(), 0u);  // listed before the start
    view().skip();
    EXPECT_EQ(view().step_text(), QStringLiteral("Schritt 2 von 3: Halten"));
    ASSERT_EQ(globals().protocol_view.protocols().size(), 1u);
    EXPECT_EQ(globals().protocol_view.protocols()[0].title, QStringLiteral("Halten — läuft"));
}

TEST_F(RunControl, StopOnARunningAndOnAFinishedRun) {
    const QString id = store(holding(1.0));
    make_controller(true);
    globals().program_list.start(id);
    view().abort();
    EXPECT_EQ(view().state_text(), QStringLiteral("Abgebrochen"));
    EXPECT_FALSE(view().active());
    EXPECT_EQ(globals().navigation.page(), AppPage::Run);
    // Kept to compare with the store after the second stop: another event or a changed end time
    // would make the two differ.
    const auto aborted = only_protocol();
    EXPECT_EQ(aborted.status, ProtocolStatus::Aborted);
    ASSERT_FALSE(aborted.events.empty());
    const auto* reason = aborted.events.back().get_if<omek_core::ProtocolEvent::Aborted>();
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->reason, "Vom Benutzer gestoppt");
    EXPECT_EQ(globals().protocol_view.protocols()[0].title, QStringLiteral("Halten — abgebrochen"));

    // Once more on the ended run: attempted, refused silently, nothing rewritten.
    view().abort();
    // Unlike a refused confirmation or skip, a refused stop leaves the status line empty.
    EXPECT_EQ(status_line(), QString());
    EXPECT_EQ(only_protocol(), aborted);

    // Without any run at all.
    controller_->state().borrow_mut()->runner.reset();
    view().abort();
    EXPECT_EQ(status_line(), QString());
}

TEST_F(RunControl, LeavingDuringARunAbortsItAndReturnsToTheMenu) {
    const QString id = store(omek_ui::app::example_program());
    make_controller(true);
    globals().program_list.start(id);
    globals().navigation.set_status_message(QStringLiteral("alt"));

    // Leaving does three things at once: it aborts the active run, resets the runner and shows the
    // menu. The checks below go through the view, the graph, the stored protocol and the list in
    // turn.
    view().finish();

    EXPECT_EQ(globals().navigation.page(), AppPage::Menu);
    EXPECT_EQ(status_line(), QString());
    EXPECT_EQ(runner_state(), RunnerState::Idle);
    EXPECT_EQ(view().state_text(), QStringLiteral("Bereit"));
    // The idle runner has step index 0 and no steps. The text adds 1 to the index, which gives "1
    // von 0" and an empty name.
    EXPECT_EQ(view().step_text(), QStringLiteral("Schritt 1 von 0: "));
    EXPECT_EQ(view().program_name(), QString());
    EXPECT_FALSE(view().active());
    EXPECT_FALSE(view().can_skip());
    EXPECT_EQ(globals().graph_data.time_label(), QStringLiteral("Zeit"));
    EXPECT_EQ(globals().graph_data.cursor(), -1.0f);
    EXPECT_EQ(globals().graph_data.planned_path(), QString());

    const auto run = only_protocol();
    EXPECT_EQ(run.status, ProtocolStatus::Aborted);
    const auto* reason = run.events.back().get_if<omek_core::ProtocolEvent::Aborted>();
    ASSERT_NE(reason, nullptr);
    // The reason tells leaving apart from the stop button, which stores "Vom Benutzer gestoppt".
    EXPECT_EQ(reason->reason, "Beendet über Menü");
    ASSERT_EQ(globals().protocol_view.protocols().size(), 1u);
    EXPECT_EQ(globals().protocol_view.protocols()[0].title,
              QStringLiteral("Beispiel Glasur — abgebrochen"));
}

TEST_F(RunControl, LeavingAfterTheEndKeepsTheStoredProtocol) {
    const QString id = store(holding(1.0));
    make_controller(true);
    globals().program_list.start(id);
    view().skip();
    view().skip();
    view().skip();
    // The run is complete before the page is left. finish() must then add no Aborted event, so the
    // stored protocol has to stay equal as a whole.
    const auto finished = only_protocol();
    ASSERT_EQ(finished.status, ProtocolStatus::Finished);
    view().finish();
    EXPECT_EQ(only_protocol(), finished);
    EXPECT_EQ(globals().navigation.page(), AppPage::Menu);
    EXPECT_EQ(runner_state(), RunnerState::Idle);
}

TEST_F(RunControl, RemainingTimeOfAHold) {
    settings_.sim_speed = 10.0;  // one simulated second per tick
    const QString id = store(holding(1.0));
    auto controller = make_controller(true);
    globals().program_list.start(id);
    // The hold lasts 60 seconds, so the loop ends about 15 ticks into it, when 45 are left. The
    // limit of 200 keeps a run that never gets there from looping forever.
    for (int i = 0; i < 200; ++i) {
        const auto remaining = controller->state().borrow()->runner.hold_remaining_s();
        if (remaining && *remaining <= 45.0) break;
        // Checked before each tick, while view and runner show the same moment: the text is empty
        // exactly when the runner has no remaining hold time.
        EXPECT_EQ(view().remaining().isEmpty(), !remaining.has_value());
        controller->tick();
    }
    EXPECT_EQ(view().step_text(), QStringLiteral("Schritt 2 von 3: Halten"));
    EXPECT_EQ(view().remaining(), QStringLiteral("Restzeit 0:45"));
}

TEST_F(RunControl, TheTickRefreshesTheViewWhileRunningOrWhileTheRunPageIsShown) {
    const QString id = store(omek_ui::app::example_program());
    auto controller = make_controller(true);
    globals().program_list.start(id);  // waits for "Ofen beladen"

    struct Case {
        const char* name;
        AppPage page;
        bool confirm_first;
        const char* shown;
    };
    // The cases share one run and depend on their order: the first two need it waiting, and the
    // third confirms it. A waiting run is redrawn only on the run page, a running one on other
    // pages too. "x" means that the tick did not write the view.
    const Case cases[] = {
        {"waiting, on the menu", AppPage::Menu, false, "x"},
        {"waiting, on the run page", AppPage::Run, false, "Warte auf Bestätigung"},
        {"running, on the protocols", AppPage::Protocols, true, "Läuft"},
    };
    for (const Case& c : cases) {
        if (c.confirm_first) view().confirm_ack();
        globals().navigation.set_page(c.page);
        view().set_state_text(QStringLiteral("x"));
        controller->tick();
        EXPECT_EQ(view().state_text(), QString::fromUtf8(c.shown)) << c.name;
    }

    // An idle runner is drawn only on the run page.
    view().finish();
    view().set_state_text(QStringLiteral("x"));
    controller->tick();
    EXPECT_EQ(view().state_text(), QStringLiteral("x"));
    globals().navigation.set_page(AppPage::Run);
    controller->tick();
    EXPECT_EQ(view().state_text(), QStringLiteral("Bereit"));
}

// Names the writes to the run view, the graph, the lists and the navigation in the order
// they happen.
class WriteLog {
public:
    // Connects to change signals, not to the setters. The expected lists below therefore name what
    // changed: a property that keeps its value does not appear.
    explicit WriteLog(omek_ui::SharedGlobals& globals) {
        omek_ui::RunView& view = globals.run_view;
        record(&view, &omek_ui::RunView::program_name_changed, "program_name");
        record(&view, &omek_ui::RunView::temperature_changed, "temperature");
        record(&view, &omek_ui::RunView::step_text_changed, "step_text");
        record(&view, &omek_ui::RunView::elapsed_changed, "elapsed");
        record(&view, &omek_ui::RunView::remaining_changed, "remaining");
        record(&view, &omek_ui::RunView::heater_on_changed, "heater_on");
        record(&view, &omek_ui::RunView::state_text_changed, "state_text");
        record(&view, &omek_ui::RunView::show_ack_changed, "show_ack");
        record(&view, &omek_ui::RunView::ack_text_changed, "ack_text");
        record(&view, &omek_ui::RunView::can_skip_changed, "can_skip");
        record(&view, &omek_ui::RunView::active_changed, "active");
        // The graph: its planned curve, or its cursor, which moves with every tick of a run.
        record(&globals.graph_data, &omek_ui::GraphData::planned_path_changed, "graph");
        record(&globals.graph_data, &omek_ui::GraphData::cursor_changed, "graph");
        record_model(globals.protocol_view.protocols_model(), "protocols");
        record_model(globals.program_list.programs_model(), "programs");
        record(&globals.navigation, &omek_ui::Navigation::status_message_changed, "status");
        record(&globals.navigation, &omek_ui::Navigation::page_changed, "page");
    }

    // The names written since the last call, each run of one name once.
    std::vector<std::string> take() {
        // Only neighbours are merged: graph, graph becomes one graph, but a name that returns
        // after another one is kept, so the order stays visible. Clearing the record makes the
        // next call start afresh.
        std::vector<std::string> names;
        for (const std::string& name : written_) {
            if (names.empty() || names.back() != name) names.push_back(name);
        }
        written_.clear();
        return names;
    }

private:
    template <typename Object, typename Signal>
    void record(Object* object, Signal signal, const char* name) {
        QObject::connect(object, signal, [this, name] { written_.emplace_back(name); });
    }
    // A replaced list reports a reset when its row count changes and dataChanged when it does not,
    // so both count as a write.
    void record_model(QAbstractItemModel* model, const char* name) {
        record(model, &QAbstractItemModel::modelReset, name);
        record(model, &QAbstractItemModel::dataChanged, name);
    }

    std::vector<std::string> written_;
};

using Names = std::vector<std::string>;

TEST_F(RunControl, TheViewIsWrittenInTheOrderOfItsPropertiesThenTheGraph) {
    settings_.sim_speed = 10.0;
    const QString id = store(omek_ui::app::example_program());
    auto controller = make_controller(true);
    // Made after the controller, so the writes of the setup are not recorded.
    WriteLog log(globals());

    // remaining and heater_on are missing from the expected names because the start step leaves
    // them empty and off. The planned curve and the cursor are both recorded as "graph" and merge
    // into one.
    globals().program_list.start(id);
    // The run page is shown first, then filled.
    EXPECT_EQ(log.take(), (Names{"page", "program_name", "temperature", "step_text", "elapsed",
                                 "state_text", "show_ack", "ack_text", "can_skip", "active",
                                 "graph"}));

    view().confirm_ack();
    // Throws away the names written by the confirmation, so that the next list holds those of the
    // tick alone.
    log.take();
    controller->tick();  // into the heating ramp: the heater goes on
    EXPECT_EQ(log.take(), (Names{"step_text", "elapsed", "heater_on", "graph"}));
    view().abort();  // the heater goes off
    EXPECT_EQ(log.take(), (Names{"heater_on", "state_text", "can_skip", "active", "protocols"}));

    const QString hold = store(holding(1.0));
    // The aborted run must be left first, and its writes, like those of the start and the skip,
    // are dropped by take() below. Inside a hold a tick then changes just the two times and the
    // cursor.
    view().finish();
    globals().program_list.start(hold);
    view().skip();  // into the hold
    log.take();
    controller->tick();
    EXPECT_EQ(log.take(), (Names{"elapsed", "remaining", "graph"}));
}

TEST_F(RunControl, SkipAndStopRefreshTheProtocolsAfterTheView) {
    const QString id = store(holding(1.0));
    make_controller(true);
    globals().program_list.start(id);
    WriteLog log(globals());

    view().skip();
    EXPECT_EQ(log.take(), (Names{"step_text", "remaining", "protocols"}));
    view().abort();
    // The stop ends the hold, so its remaining time is cleared along with the state. The protocols
    // come last, after the view.
    EXPECT_EQ(log.take(), (Names{"remaining", "state_text", "can_skip", "active", "protocols"}));
}

TEST_F(RunControl, LeavingRefreshesTheProtocolsThenTheViewThenShowsTheMenu) {
    const QString id = store(omek_ui::app::example_program());
    make_controller(true);
    globals().program_list.start(id);
    globals().navigation.set_status_message(QStringLiteral("alt"));
    WriteLog log(globals());

    view().finish();
    // The list is read again first and the page changes last, so the menu appears when the rest is
    // already up to date. "status" is there because leaving clears the message "alt" set above.
    EXPECT_EQ(log.take(), (Names{"protocols", "program_name", "step_text", "state_text",
                                 "show_ack", "ack_text", "can_skip", "active", "graph", "status",
                                 "page"}));
}

// The message is written before the list changes, so the operator already reads it when the row
// disappears.
TEST_F(RunControl, DeletingSaysSoBeforeTheListIsRebuilt) {
    const QString id = store(holding(1.0));
    make_controller(true);
    WriteLog log(globals());
    globals().program_list.remove(id);
    EXPECT_EQ(log.take(), (Names{"status", "programs"}));
}

// The file-size limit lets the first, small protocol save through and stops the second,
// which carries the long confirmation text.
TEST_F(RunControl, AStartWhoseSecondProtocolSaveFailsIsShownAsARun) {
    omek_core::Program program = omek_core::Program::create("Lange Notiz");
    program.steps = {
        omek_core::Step::start(
            omek_core::MarkerStep{.notify = true, .note = std::string(20000, 'n')}),
        omek_test::heat_at(200.0, 60.0),
        omek_test::end(),
    };
    const QString id = store(program);
    make_controller(true);
    globals().navigation.set_page(AppPage::RunSelect);
    {
        // The limit holds for this block only, so the start is the one call made under it.
        const omek_test::FileSizeLimit limit(4096);
        globals().program_list.start(id);
    }
    // The failed save does not undo the start: the runner waits for the confirmation, and the
    // operator is taken to the run page with the error on the status line.
    EXPECT_EQ(runner_state(), RunnerState::WaitingAck);
    EXPECT_TRUE(status_line().startsWith(QStringLiteral("Start: Speicher: IO-Fehler: ")))
        << status_line().toStdString();
    EXPECT_EQ(globals().navigation.page(), AppPage::Run);
    EXPECT_EQ(view().state_text(), QStringLiteral("Warte auf Bestätigung"));
    EXPECT_TRUE(view().active());
    // The first save went through: the run's protocol exists, without its first step yet.
    const auto run = only_protocol();
    EXPECT_EQ(run.events.size(), 1u);
}

// A directory planted at the run's protocol file makes its saves fail ("Is a directory")
// until it is removed. The operator is told once, the firing goes on, and once the
// obstacle is gone the tick writes the whole protocol, also after the run has ended and
// after the run page was left.
TEST_F(RunControl, AProtocolThatCannotBeSavedIsToldOnceAndWrittenLater) {
    const QString failed = QStringLiteral("Protokoll speichern: IO-Fehler: Is a directory");
    // The three ways a run can end while its file cannot be written. They differ in what stays in
    // memory: after Finished and Stopped the runner still holds the run, after Left it is idle.
    enum class End { Finished, Stopped, Left };
    const struct {
        const char* name;
        End end;
        ProtocolStatus status;
        const char* last_event;
    } cases[] = {
        {"finished", End::Finished, ProtocolStatus::Finished, "finished"},
        {"stopped", End::Stopped, ProtocolStatus::Aborted, "Vom Benutzer gestoppt"},
        {"left through the menu", End::Left, ProtocolStatus::Aborted, "Beendet über Menü"},
    };
    settings_.sim_speed = 10.0;  // one simulated second per tick
    omek_core::Program program = omek_core::Program::create("Kurz");
    // The short heating step and the hold give several step changes within a few ticks. The end
    // step has notify off, so the run reaches Finished without a confirmation.
    program.steps = {omek_test::start(), omek_test::heat_at(21.0, 600.0), omek_test::hold(1.0),
                     omek_core::Step::end(omek_core::MarkerStep{.notify = false, .note = {}})};
    const QString id = store(program);
    make_controller(true);
    for (const auto& c : cases) {
        // An hour on the fixture's clock between the cases is far more than the one second between
        // two tries, so a case does not inherit the waiting time of the one before.
        world_.now += std::chrono::hours(1);
        globals().program_list.start(id);
        ASSERT_EQ(runner_state(), RunnerState::Running) << c.name;
        // A copy, because the id is needed again after the runner may have been reset.
        const omek_core::ProtocolRun started = controller_->state().borrow()->runner.protocol()->run;
        const fs::path file = protocols_dir() / (started.id.to_string() + ".json");
        // The start has already saved the protocol once. That file has to go first, as a directory
        // cannot be created under a name that a file holds.
        fs::remove(file);
        fs::create_directory(file);

        controller_->tick();  // the start step completes; its save fails
        EXPECT_EQ(status_line(), failed) << c.name;
        globals().navigation.navigate(AppPage::Protocols);  // the run goes on off its page
        // Empties the line, so a second report of the same failure would show up in the check
        // after the 20 ticks.
        globals().navigation.set_status_message(QString());
        for (int i = 0; i < 20; ++i) controller_->tick();  // more step changes, all failing
        EXPECT_EQ(status_line(), QString()) << c.name;  // told once
        EXPECT_EQ(runner_state(), RunnerState::Running) << c.name;
        EXPECT_EQ(controller_->state().borrow()->runner.step_index(), 2u) << c.name;
        globals().navigation.navigate(AppPage::Run);

        omek_core::ProtocolRun before_leaving;
        switch (c.end) {
            case End::Finished:
                // By now the run is in its hold of 60 simulated seconds, so 100 ticks are enough
                // to end it. The status line stays empty: the end of the run does not repeat the
                // message.
                for (int i = 0; i < 100 && runner_state() == RunnerState::Running; ++i) {
                    controller_->tick();
                }
                EXPECT_EQ(runner_state(), RunnerState::Finished) << c.name;
                EXPECT_EQ(status_line(), QString()) << c.name;
                break;
            case End::Stopped:
                view().abort();
                // The failure was told before, but a stop by the operator reports it once more,
                // and so does leaving.
                EXPECT_EQ(status_line(), failed) << c.name;
                EXPECT_EQ(view().state_text(), QStringLiteral("Abgebrochen")) << c.name;
                break;
            case End::Left:
                // Copied before finish(), which resets the runner; afterwards this is the only
                // copy the test can compare with the stored file.
                before_leaving = controller_->state().borrow()->runner.protocol()->run;
                view().finish();
                EXPECT_EQ(globals().navigation.page(), AppPage::Menu) << c.name;
                EXPECT_EQ(status_line(), failed) << c.name;
                EXPECT_EQ(runner_state(), RunnerState::Idle) << c.name;
                break;
        }
        // Empty after leaving, since the runner is idle then. That decides below whether the
        // stored run is compared with the runner's or with the copy taken before.
        const auto in_memory = controller_->state().borrow()->runner.protocol();
        globals().navigation.navigate(AppPage::Menu);
        EXPECT_TRUE(fs::is_directory(file)) << c.name;

        fs::remove(file);  // the obstacle goes
        controller_->tick();  // within a second of the last try: not yet
        EXPECT_FALSE(fs::exists(file)) << c.name;
        // The next try depends on this clock, not on the number of ticks: after one more second a
        // single tick writes the file, even for a run the runner no longer holds.
        world_.now += std::chrono::seconds(1);
        controller_->tick();
        const auto stored = omek_core::ProtocolStore{protocols_dir()}.load(started.id);
        ASSERT_TRUE(stored.has_value()) << c.name << ": " << stored.error().message();
        EXPECT_EQ(stored->status, c.status) << c.name;
        if (in_memory) {
            EXPECT_EQ(*stored, in_memory->run) << c.name;
        } else {
            // Leaving adds one event, the abort, to those copied earlier. If the copy had 4
            // events, the file must have 5, and the first 4 must be the same.
            ASSERT_EQ(stored->events.size(), before_leaving.events.size() + 1) << c.name;
            EXPECT_TRUE(std::equal(before_leaving.events.begin(), before_leaving.events.end(),
                                   stored->events.begin()))
                << c.name;
        }
        const auto& last = stored->events.back();
        // For a finished run the type of the event is what counts. Were an Aborted event stored
        // there, its reason would be compared with "finished" and fail.
        if (const auto* aborted = last.get_if<omek_core::ProtocolEvent::Aborted>()) {
            EXPECT_EQ(aborted->reason, c.last_event) << c.name;
        } else {
            EXPECT_NE(last.get_if<omek_core::ProtocolEvent::Finished>(), nullptr) << c.name;
        }
        EXPECT_EQ(status_line(), QString()) << c.name;  // a successful save says nothing
        // Returns the runner to idle for the next case. The run that was left through the menu is
        // already there.
        if (runner_state() != RunnerState::Idle) view().finish();
    }
}

// The same with a disk that takes no more: a file-size limit stops the save of the grown
// protocol, and the tick writes it whole once the limit is lifted.
TEST_F(RunControl, AFullDiskIsToldAndTheProtocolWrittenOnceThereIsRoom) {
    settings_.sim_speed = 10.0;
    const QString id = store(omek_ui::app::example_program());
    make_controller(true);
    globals().program_list.start(id);
    view().confirm_ack();
    // Measured after the confirmation, so the limit below fits the file as it is now plus 16
    // bytes, and the protocol outgrows it as further events are added.
    const auto size_now = fs::file_size(only_protocol_file());
    {
        const omek_test::FileSizeLimit limit(size_now + 16);
        // Runs until the program waits for its next confirmation; 300 ticks are the upper bound
        // should it never do so.
        for (int i = 0; i < 300 && runner_state() == RunnerState::Running; ++i) {
            controller_->tick();
        }
    }
    EXPECT_TRUE(status_line().startsWith(QStringLiteral("Protokoll speichern: IO-Fehler: ")))
        << status_line().toStdString();
    EXPECT_EQ(runner_state(), RunnerState::WaitingAck);  // the hold's confirmation
    // The file can still be read, so the failed saves left the earlier protocol in place; it
    // merely lags behind the one in memory.
    EXPECT_NE(only_protocol(), controller_->state().borrow()->runner.protocol()->run);
    world_.now += std::chrono::seconds(1);
    controller_->tick();
    EXPECT_EQ(only_protocol(), controller_->state().borrow()->runner.protocol()->run);
}

TEST_F(RunControl, WithoutAWindowNothingHappens) {
    const QString id = store(omek_ui::app::example_program());
    auto controller = make_controller(true);
    // Takes the window away while the controller lives on. Its methods are then called directly,
    // as the callbacks used elsewhere belong to the window.
    window_.reset();
    controller->start_run(id.toStdString());
    controller->confirm_ack();
    controller->abort_run();
    controller->finish_run();
    EXPECT_EQ(runner_state(), RunnerState::Idle);
    // Holds if the directory is missing or empty: without a window the start must not leave a
    // protocol behind.
    EXPECT_FALSE(fs::exists(protocols_dir()) && !fs::is_empty(protocols_dir()));
}

}  // namespace
