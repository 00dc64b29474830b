/*
 * Drives ProgramRunner through simulated firings and checks its state, its returned events, the
 * kiln temperature, the recorded history and the protocol both in memory and on disk. The fixture
 * gives each test a runner on a data root of its own; a test builds a short program, calls start()
 * and then moves the run on with confirm_ack(), tick(), skip() or abort(). Simulated time passes
 * only through the span handed to tick(), so hours of firing need no waiting and the expected
 * numbers can be worked out by hand. Snapshots taken before and after a call show that a refused
 * or ignored call changed nothing. The later tests put obstacles in the way of saving and check
 * that the run goes on and that the file catches up.
 */
#include "omek_core/runner.hpp"

#include "omek_core/tests/step_builders.hpp"

#include "omek_base/uuid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace omek_core {

// Readable failure output for event lists.
void PrintTo(const RunnerEvent& event, std::ostream* out) {
    // GoogleTest finds PrintTo by argument-dependent lookup, so it has to live in the namespace of
    // RunnerEvent. Moved into the anonymous namespace below, it would no longer be picked up.
    std::visit(
        [out](const auto& change) {
            using Change = std::decay_t<decltype(change)>;
            // The last branch takes whatever the three tests before it leave over, so a further
            // kind of event would be printed as "RunFinished" until it gets a branch of its own.
            if constexpr (std::is_same_v<Change, RunnerEvent::StateChanged>) {
                *out << "StateChanged(" << static_cast<int>(change.state) << ")";
            } else if constexpr (std::is_same_v<Change, RunnerEvent::StepChanged>) {
                *out << "StepChanged(" << change.label << ", " << change.index << ")";
            } else if constexpr (std::is_same_v<Change, RunnerEvent::AckRequired>) {
                *out << "AckRequired(" << change.message << ")";
            } else {
                *out << "RunFinished";
            }
        },
        event.variant());
}

}  // namespace omek_core

namespace fs = std::filesystem;
using omek_core::CoolRamp;
using omek_core::HoldStep;
using omek_core::MarkerStep;
using omek_core::Program;
using omek_core::ProgramRunner;
using omek_core::ProtocolEvent;
using omek_core::ProtocolRun;
using omek_core::ProtocolStatus;
using omek_core::ProtocolStore;
using omek_core::RampStep;
using omek_core::RunnerError;
using omek_core::RunnerEvent;
using omek_core::RunnerState;
using omek_core::Step;
using omek_core::StepKind;
using omek_core::StepPhase;
using omek_core::TempPoint;

namespace {

using namespace omek_test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- Steps and programs ----------------------------------------------------------------

Step start_step(bool notify, std::optional<std::string> note = std::nullopt) {
    // With notify set the runner stops at this step in WaitingAck until confirm_ack() or skip().
    // Without it the step runs by itself and is over after one tick. The tests choose between the
    // two by this flag.
    return Step::start(MarkerStep{.notify = notify, .note = std::move(note)});
}
Step end_step(bool notify, std::optional<std::string> note = std::nullopt) {
    return Step::end(MarkerStep{.notify = notify, .note = std::move(note)});
}

Program program_of(std::vector<Step> steps, std::string name = "Glasur") {
    // create() gets only the name; the steps are assigned afterwards and replace whatever the new
    // program held. Nothing is validated here, so a test can also build a program that start()
    // must refuse.
    Program p = Program::create(std::move(name));
    p.steps = std::move(steps);
    return p;
}

// The program of the worked example: start with confirmation, heating ramp to 200 °C at
// 5 °C/min, end with confirmation and the note "Fertig".
Program glaze_program() {
    // From 20 °C the ramp covers 180 °C, which at 5 °C/min takes 36 minutes or 2160 ticks of 1 s.
    // The tick counts in the tests follow from this.
    return program_of({start_step(true), heat_at(200.0, 5.0), end_step(true, "Fertig")});
}

// A program that stays in its cooling ramp for ever at 20 °C: the target lies below the
// ambient temperature and the ramp has neither rate nor duration.
Program endless_program() {
    // A new kiln stands at ambient temperature, so it neither warms nor cools in this ramp. Tests
    // use it when they need a run that keeps ticking with constant values; only skip() or abort()
    // gets it out of the ramp.
    return program_of({start_step(false), cool(10.0), end_step(true, "Fertig")});
}

// ---- Protocol events as short texts, so that sequences read like the protocol -----------

std::string describe(const ProtocolEvent& event) {
    // Times are left out of the texts because they come from the real clock and differ from run to
    // run. Tests that care about a time read it from the event itself.
    return std::visit(
        [](const auto& e) -> std::string {
            using Kind = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<Kind, ProtocolEvent::Started>) {
                return "started";
            } else if constexpr (std::is_same_v<Kind, ProtocolEvent::StepStarted>) {
                return "step_started " + std::to_string(e.step_index) + " " + e.step_label;
            } else if constexpr (std::is_same_v<Kind, ProtocolEvent::WaitingAck>) {
                return "waiting_ack " + std::to_string(e.step_index) + " " + e.message;
            } else if constexpr (std::is_same_v<Kind, ProtocolEvent::AckConfirmed>) {
                return "ack_confirmed " + std::to_string(e.step_index);
            } else if constexpr (std::is_same_v<Kind, ProtocolEvent::TempSample>) {
                // The temperature is left out, so that neighbouring samples with the same heater
                // state give identical texts and can be folded into one entry.
                return std::string("temp_sample ") + (e.heater_on ? "on" : "off");
            } else if constexpr (std::is_same_v<Kind, ProtocolEvent::StepFinished>) {
                return "step_finished " + std::to_string(e.step_index);
            } else if constexpr (std::is_same_v<Kind, ProtocolEvent::StepSkipped>) {
                return "step_skipped " + std::to_string(e.step_index);
            } else if constexpr (std::is_same_v<Kind, ProtocolEvent::Finished>) {
                return "finished";
            } else if constexpr (std::is_same_v<Kind, ProtocolEvent::Aborted>) {
                return "aborted " + e.reason;
            } else {
                // Makes the build stop when the variant gains a kind that has no branch above,
                // instead of letting it be described as an error.
                static_assert(std::is_same_v<Kind, ProtocolEvent::Error>);
                return "error " + e.message;
            }
        },
        event.variant());
}

// The events of a protocol as texts, runs of temperature samples with the same heater
// state folded into one entry "temp_sample on ×N".
std::vector<std::string> describe(const ProtocolRun& run) {
    std::vector<std::string> texts;
    std::string last_sample;
    std::size_t run_length = 0;
    // Writes the open run of samples, if there is one, and closes it. On, on, off, finished
    // becomes "temp_sample on ×2", "temp_sample off ×1", "finished".
    const auto flush = [&] {
        if (run_length > 0) {
            texts.push_back(last_sample + " ×" + std::to_string(run_length));
            run_length = 0;
        }
    };
    for (const ProtocolEvent& event : run.events) {
        std::string text = describe(event);
        if (text.starts_with("temp_sample")) {
            // A change of the heater state ends the run of samples even when no other event lies
            // between them.
            if (run_length > 0 && text != last_sample) {
                flush();
            }
            last_sample = text;
            ++run_length;
            continue;
        }
        // Samples collected so far come before this event in the protocol, so they must be written
        // first or the order of the texts would be wrong.
        flush();
        texts.push_back(std::move(text));
    }
    // A protocol may end in samples, as one of a run still in progress does. Without this last
    // call they would be missing from the result.
    flush();
    return texts;
}

std::vector<const ProtocolEvent::TempSample*> samples(const ProtocolRun& run) {
    // The pointers lead into run.events. They hold only as long as the run lives and its list
    // doesn't grow, so they must be fetched anew after a further tick. With a temporary run only
    // the count may be used.
    std::vector<const ProtocolEvent::TempSample*> found;
    for (const ProtocolEvent& event : run.events) {
        if (const auto* sample = event.get_if<ProtocolEvent::TempSample>()) {
            found.push_back(sample);
        }
    }
    return found;
}

// ---- Fixture: a runner on its own data root ---------------------------------------------

fs::path fresh_data_root() {
    // The random id in the name keeps tests that run at the same time, or leftovers of an earlier
    // run, out of each other's files.
    fs::path root =
        fs::temp_directory_path() / ("omek_runner_test_" + omek_base::Uuid::new_v4().to_string());
    fs::create_directories(root);
    return root;
}

// Owns a data root in the temporary directory and a runner that writes into it. The helpers read
// the protocol file independently of the runner's memory, so a test can compare what was recorded
// with what was saved. The directory is removed again when the test ends.
class RunnerTest : public ::testing::Test {
protected:
    ~RunnerTest() override {
        // The overload with an error code doesn't throw on a file system error. An exception
        // leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path protocols_dir() const { return root_ / "protocols"; }

    // The protocol of the current run as it stands on disk.
    ProtocolRun stored_protocol() const {
        // Needs a run: without a protocol there is no id to load by, and value() throws.
        const auto loaded =
            ProtocolStore{protocols_dir()}.load(runner_.protocol().value().run.id);
        if (!loaded) {
            // ADD_FAILURE is used because the fatal macros return without a value and can't stand
            // in a function with a result. The in-memory run is handed back only so that the test
            // can go on; the test counts as failed even if the comparison then holds.
            ADD_FAILURE() << "protocol not readable: " << loaded.error().message();
            return runner_.protocol()->run;
        }
        return *loaded;
    }

    // The protocol file of the current run, byte for byte.
    std::string stored_text() const {
        // Binary mode keeps line ends as they are. If the file can't be opened the result is an
        // empty string, not an error, so callers compare it with a text read earlier.
        std::ifstream in(protocols_dir() / (runner_.protocol()->run.id.to_string() + ".json"),
                         std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Makes every protocol save fail: a plain file stands where the directory should be.
    void break_protocols_dir() {
        // The directory must exist already, so a run has to be started first; otherwise rename
        // throws. It is moved aside rather than deleted, which keeps the saved files for
        // restore_protocols_dir().
        fs::rename(protocols_dir(), root_ / "protocols.away");
        std::ofstream(protocols_dir()) << "not a directory";
    }
    void restore_protocols_dir() {
        // The plain file has to go first, since a directory can't be renamed onto a file.
        // Afterwards the protocols saved before are back under their old paths.
        fs::remove(protocols_dir());
        fs::rename(root_ / "protocols.away", protocols_dir());
    }

    // Ticks of `dt_s` until the runner stands at step `index` (at most `limit` ticks);
    // returns the number of ticks.
    std::size_t tick_until_step(std::size_t index, double dt_s = 1.0,
                                std::size_t limit = 1'000'000) {
        // The limit ends the loop when the step is never reached, for example when the runner
        // waits for a confirmation, where ticks change nothing. A test notices this by the step
        // index or the returned count. Events returned by the ticks are dropped.
        std::size_t ticks = 0;
        while (runner_.step_index() != index && ticks < limit) {
            runner_.tick(dt_s);
            ++ticks;
        }
        return ticks;
    }

    // Must stay declared before runner_: members are initialised in the order of their
    // declaration, and the runner is built from this path.
    const fs::path root_ = fresh_data_root();
    ProgramRunner runner_{root_};
};

// ---- A new runner -----------------------------------------------------------------------

TEST_F(RunnerTest, NewRunnerIsIdleAtTwentyDegrees) {
    EXPECT_EQ(runner_.state(), RunnerState::Idle);
    EXPECT_EQ(runner_.phase(), StepPhase::Entering);
    EXPECT_EQ(runner_.temperature_c(), 20.0);
    EXPECT_EQ(runner_.ambient_c(), 20.0);
    EXPECT_EQ(runner_.heat_rate(), 10.0);
    EXPECT_FALSE(runner_.heater_on());
    EXPECT_EQ(runner_.step_index(), 0u);
    EXPECT_EQ(runner_.protocol_sample_interval_s(), 30.0);
    EXPECT_EQ(runner_.since_protocol_sample_s(), 0.0);
    EXPECT_EQ(runner_.elapsed_s(), 0.0);
    EXPECT_EQ(runner_.ist_interval_s(), 1.0);
    EXPECT_EQ(runner_.since_ist_sample_s(), 0.0);
    EXPECT_TRUE(runner_.ist().empty());
    // Joined with ||, so the one check holds only if each of these optional values is empty. On
    // failure it doesn't say which one was set.
    EXPECT_FALSE(runner_.program() || runner_.protocol() || runner_.pending_ack() ||
                 runner_.planned() || runner_.hold_remaining_s() || runner_.hold_target_c() ||
                 runner_.cool_ramp());
    EXPECT_EQ(runner_.data_root(), root_);
    // The directory comes with the first saved protocol, not with the runner. Other tests rely on
    // this to show that a refused start wrote nothing.
    EXPECT_FALSE(fs::exists(protocols_dir()));
}

TEST_F(RunnerTest, IdleRunnerRefusesConfirmAndSkipAndIgnoresTicks) {
    // The snapshot is taken before the two refused calls and compared at the end, so it covers
    // both of them and the tick.
    const auto before = runner_.snapshot();

    const auto confirmed = runner_.confirm_ack();
    ASSERT_FALSE(confirmed.has_value());
    EXPECT_EQ(confirmed.error().message(), "Runner ist nicht im Zustand WaitingAck");

    const auto skipped = runner_.skip();
    ASSERT_FALSE(skipped.has_value());
    EXPECT_EQ(skipped.error().message(), "Überspringen nur während Running oder WaitingAck möglich");

    EXPECT_TRUE(runner_.tick(1.0).empty());
    EXPECT_EQ(runner_.snapshot(), before);
}

TEST(RunnerErrorTest, MessagesNestTheInnerText) {
    // A wrapped error puts its own prefix in front of the inner text, here "Validierung: ". The
    // runner's own refusals have no prefix.
    EXPECT_EQ(RunnerError(omek_core::ValidationError::EmptyName{}).message(),
              "Validierung: Programmname darf nicht leer sein");
    EXPECT_EQ(RunnerError(RunnerError::NotWaitingAck{}).message(),
              "Runner ist nicht im Zustand WaitingAck");
    EXPECT_EQ(RunnerError(RunnerError::AlreadyRunning{}).message(), "Runner läuft bereits");
    EXPECT_EQ(RunnerError(RunnerError::SkipNotAllowed{}).message(),
              "Überspringen nur während Running oder WaitingAck möglich");
}

// ---- Confirmation texts and heat rates --------------------------------------------------

TEST(AckMessage, MarkerNotesOrTheGenericText) {
    // A start or end step with a note shows the note behind "Start: " or "Ende: ". A missing or
    // empty note falls back to the generic text, while a note of blanks counts as a note. Steps
    // without a marker note get the generic text too.
    const struct {
        const char* name;
        Step step;
        const char* text;
    } cases[] = {
        {"end with note", end_step(true, "Fertig"), "Ende: Fertig"},
        {"default end step", Step::default_for(StepKind::End), "Ende: Fertig"},
        {"start with note", start_step(true, "Ofen beladen"), "Start: Ofen beladen"},
        {"note of blanks is kept untrimmed", start_step(true, "   "), "Start:    "},
        {"start without note", start_step(true), "Schritt „Start“ bestätigen"},
        {"end with empty note", end_step(true, ""), "Schritt „Ende“ bestätigen"},
        {"hold", hold(30.0), "Schritt „Halten“ bestätigen"},
        {"heating ramp", heat_at(200.0, 5.0), "Schritt „Heizen“ bestätigen"},
        {"cooling ramp", cool(80.0), "Schritt „Abkühlen“ bestätigen"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(omek_core::runner::ack_message(c.step), c.text) << c.name;
    }
}

TEST(HeatRate, RateDurationOrTenClampedToTheRange) {
    // A rate is used by its absolute value, else the absolute difference is divided by the
    // duration, else 10 °C/min applies. The first two are kept within 0.01 and 6000: 180 °C in 60
    // min gives 3, 180 °C in 0.001 min would give 180,000 and is cut to 6000. A duration of zero
    // ends at the upper limit as well.
    const struct {
        const char* name;
        RampStep ramp;
        double difference_c;
        double rate;
    } cases[] = {
        {"rate", {.target_c = 200, .rate_c_per_min = 5.0}, 180.0, 5.0},
        {"negative rate", {.target_c = 200, .rate_c_per_min = -3.0}, 180.0, 3.0},
        {"tiny rate", {.target_c = 200, .rate_c_per_min = 0.001}, 180.0, 0.01},
        {"huge rate", {.target_c = 200, .rate_c_per_min = 1e6}, 180.0, 6000.0},
        {"duration", {.target_c = 200, .duration_min = 60.0}, 180.0, 3.0},
        {"duration, negative difference", {.target_c = 200, .duration_min = 60.0}, -300.0, 5.0},
        {"duration of zero", {.target_c = 200, .duration_min = 0.0}, 180.0, 6000.0},
        {"short duration", {.target_c = 200, .duration_min = 0.001}, 180.0, 6000.0},
        {"long duration", {.target_c = 200, .duration_min = 1e9}, 180.0, 0.01},
        {"rate wins", {.target_c = 200, .rate_c_per_min = 7.0, .duration_min = 1.0}, 180.0, 7.0},
        {"neither", {.target_c = 200}, 180.0, 10.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(omek_core::runner::heat_rate_c_per_min(c.ramp, c.difference_c), c.rate)
            << c.name;
    }
    // A rate that is not a number passes through the limits unchanged, so the range can't be
    // relied on for it. It needs its own check because NaN compares unequal to itself.
    EXPECT_TRUE(std::isnan(omek_core::runner::heat_rate_c_per_min(
        {.target_c = 200, .rate_c_per_min = kNaN}, 180.0)));
}

// ---- Starting ---------------------------------------------------------------------------

TEST_F(RunnerTest, BlankNameIsRefusedAndNothingChanges) {
    // A name made only of blanks counts as empty. The refusal comes before anything is stored, so
    // not even the protocols directory appears.
    const auto started = runner_.start(program_of({start_step(true), end_step(true)}, "   "));
    ASSERT_FALSE(started.has_value());
    EXPECT_TRUE(std::holds_alternative<omek_core::ValidationError>(started.error().variant()));
    EXPECT_EQ(started.error().message(), "Validierung: Programmname darf nicht leer sein");
    EXPECT_EQ(runner_.state(), RunnerState::Idle);
    EXPECT_FALSE(runner_.program() || runner_.protocol() || runner_.planned());
    EXPECT_TRUE(runner_.ist().empty());
    EXPECT_FALSE(fs::exists(protocols_dir()));
}

TEST_F(RunnerTest, StartIsRefusedWhileRunningOrWaiting) {
    const struct {
        const char* name;
        Program first;
        RunnerState state;
    } cases[] = {
        {"waiting", glaze_program(), RunnerState::WaitingAck},
        {"running", endless_program(), RunnerState::Running},
    };
    for (const auto& c : cases) {
        // The first case leaves the runner waiting. Without the reset the second case's own start
        // would be refused as well.
        runner_.reset();
        ASSERT_TRUE(runner_.start(c.first).has_value()) << c.name;
        // Does nothing in the waiting case. In the other it completes the start step, so that the
        // second start() meets a run in the middle of its cooling ramp.
        runner_.tick(1.0);
        ASSERT_EQ(runner_.state(), c.state) << c.name;
        const auto before = runner_.snapshot();
        const auto protocol_before = runner_.protocol()->run;

        const auto again = runner_.start(glaze_program());
        ASSERT_FALSE(again.has_value()) << c.name;
        EXPECT_EQ(again.error().message(), "Runner läuft bereits") << c.name;
        EXPECT_EQ(runner_.snapshot(), before) << c.name;
        EXPECT_EQ(runner_.protocol()->run, protocol_before) << c.name;
    }
}

TEST_F(RunnerTest, FailingFirstSaveRefusesTheStartAndChangesNothing) {
    // A plain file under the directory's name is in place before the first start, so the very
    // first save fails. break_protocols_dir() can't be used here, as there is no directory yet to
    // move aside.
    std::ofstream(protocols_dir()) << "not a directory";
    const auto started = runner_.start(glaze_program());
    ASSERT_FALSE(started.has_value());
    EXPECT_TRUE(std::holds_alternative<omek_core::StorageError>(started.error().variant()));
    // Only the beginning is compared, because the rest of the text depends on the error that the
    // system reports.
    EXPECT_TRUE(started.error().message().starts_with("Speicher: IO-Fehler: "))
        << started.error().message();
    // The first save decides whether a run begins at all. Later saves are treated differently:
    // when they fail, the run carries on.
    EXPECT_EQ(runner_.state(), RunnerState::Idle);
    EXPECT_FALSE(runner_.program() || runner_.protocol() || runner_.planned() ||
                 runner_.pending_ack());
    EXPECT_TRUE(runner_.ist().empty());
}

TEST_F(RunnerTest, StartWithoutConfirmationRunsTheFirstStepAtOnce) {
    ASSERT_TRUE(runner_.start(endless_program()).has_value());
    EXPECT_EQ(runner_.state(), RunnerState::Running);
    EXPECT_EQ(runner_.phase(), StepPhase::Executing);
    EXPECT_FALSE(runner_.pending_ack());
    // start() itself has already written the entry into the first step; no tick was needed for
    // that.
    EXPECT_EQ(describe(stored_protocol()),
              (std::vector<std::string>{"started", "step_started 0 Start"}));

    // A start step without confirmation takes exactly one tick.
    const auto events = runner_.tick(1.0);
    EXPECT_EQ(events, (std::vector<RunnerEvent>{RunnerEvent::StepChanged{"Abkühlen", 1}}));
    EXPECT_EQ(runner_.step_index(), 1u);
}

TEST_F(RunnerTest, SnapshotCopiesTheVisibleState) {
    const Program program = glaze_program();
    ASSERT_TRUE(runner_.start(program).has_value());
    const auto snapshot = runner_.snapshot();
    EXPECT_EQ(snapshot.program_name, "Glasur");
    EXPECT_EQ(snapshot.program_id, program.id);
    // The ids are what ties a snapshot to its program and to the protocol file on disk.
    EXPECT_EQ(snapshot.protocol_id, runner_.protocol()->run.id);
    EXPECT_EQ(snapshot.step_label, "Start");
    EXPECT_EQ(snapshot.step_index, 0u);
    EXPECT_EQ(snapshot.step_count, 3u);
    EXPECT_EQ(snapshot.state, RunnerState::WaitingAck);
    EXPECT_EQ(snapshot.pending_ack, "Schritt „Start“ bestätigen");
    // The plan is computed from the kiln temperature at the start, here 20 °C, not from a fixed
    // value. A hotter kiln gives another plan for the same program.
    EXPECT_EQ(snapshot.planned, omek_core::profile::planned_profile(program, 20.0));
    // start() records the first history point at time zero, before the first tick.
    EXPECT_EQ(snapshot.ist, (std::vector<TempPoint>{{0.0, 20.0}}));
    EXPECT_EQ(snapshot.temperature_c, 20.0);
    EXPECT_EQ(snapshot.elapsed_s, 0.0);
    EXPECT_FALSE(snapshot.heater_on);
    EXPECT_FALSE(snapshot.hold_remaining_s);
}

// ---- The worked example: a whole run with confirmations --------------------------------

TEST_F(RunnerTest, FullRunWithConfirmationsAndItsProtocolOnDisk) {
    ASSERT_TRUE(runner_.start(glaze_program()).has_value());
    EXPECT_EQ(runner_.state(), RunnerState::WaitingAck);
    EXPECT_EQ(runner_.phase(), StepPhase::AwaitingAck);
    EXPECT_EQ(runner_.pending_ack(), "Schritt „Start“ bestätigen");
    const std::vector<std::string> waiting_for_start = {
        "started", "step_started 0 Start", "waiting_ack 0 Schritt „Start“ bestätigen"};
    EXPECT_EQ(describe(runner_.protocol()->run), waiting_for_start);
    // Compares the loaded file with memory as a whole, times included, so the protocol must come
    // back from disk without any loss.
    EXPECT_EQ(stored_protocol(), runner_.protocol()->run);

    ASSERT_TRUE(runner_.confirm_ack().has_value());
    EXPECT_EQ(runner_.state(), RunnerState::Running);
    EXPECT_FALSE(runner_.pending_ack());
    EXPECT_EQ(stored_protocol(), runner_.protocol()->run);
    EXPECT_EQ(describe(stored_protocol()).back(), "ack_confirmed 0");

    // One tick completes the start step; the heating ramp runs with the heater on.
    auto events = runner_.tick(1.0);
    // Completing one step and entering the next happen in the same tick. The step's index and
    // label in the event are already those of the new step.
    EXPECT_EQ(events, (std::vector<RunnerEvent>{RunnerEvent::StepChanged{"Heizen", 1}}));
    EXPECT_EQ(runner_.step_index(), 1u);
    EXPECT_TRUE(runner_.heater_on());
    EXPECT_EQ(runner_.heat_rate(), 5.0);
    // The tick belonged to the start step, so nothing was heated yet. The heater came on only as
    // the ramp was entered, and the first degrees follow with the next tick.
    EXPECT_EQ(runner_.temperature_c(), 20.0);
    EXPECT_EQ(stored_protocol(), runner_.protocol()->run);

    // 2160 ticks of 1 s later the ramp is complete at 200 °C, and not a tick earlier.
    for (int i = 1; i < 2160; ++i) {
        ASSERT_TRUE(runner_.tick(1.0).empty()) << "tick " << i;
        // The tick that completed the start step counts too: 1 + 29 ticks make 30 simulated
        // seconds.
        if (i == 29) {
            // The first sample is taken at 30 simulated seconds, with the current values.
            const auto taken = samples(runner_.protocol()->run);
            ASSERT_EQ(taken.size(), 1u);
            EXPECT_EQ(taken[0]->temp_c, runner_.temperature_c());
            EXPECT_TRUE(taken[0]->heater_on);
        }
    }
    EXPECT_EQ(runner_.step_index(), 1u);
    // After 2159 ticks of 1/12 °C each the kiln stands at about 199.92 °C, one tick short of the
    // target.
    EXPECT_LT(runner_.temperature_c(), 200.0);
    // Samples reach the disk only with the next save.
    EXPECT_EQ(samples(stored_protocol()).size(), 0u);
    // 1 + 2159 ticks are 2160 simulated seconds, which at one sample every 30 s gives 72. The file
    // has none of them, since no step changed in the meantime.
    EXPECT_EQ(samples(runner_.protocol()->run).size(), 72u);

    events = runner_.tick(1.0);
    // The order is fixed: first the new step, then the text to confirm, then the change of state.
    // A receiver therefore knows the step and its message by the time it sees WaitingAck.
    EXPECT_EQ(events, (std::vector<RunnerEvent>{
                          RunnerEvent::StepChanged{"Ende", 2},
                          RunnerEvent::AckRequired{"Ende: Fertig"},
                          RunnerEvent::StateChanged{RunnerState::WaitingAck},
                      }));
    // The ramp ends at the first temperature that is not below the target. The value is a sum of
    // 2160 rounded increments, so it may lie a tiny bit above 200 and is not compared for
    // equality.
    EXPECT_GE(runner_.temperature_c(), 200.0);
    EXPECT_NEAR(runner_.temperature_c(), 200.0, 1e-9);
    EXPECT_EQ(runner_.state(), RunnerState::WaitingAck);
    EXPECT_EQ(runner_.pending_ack(), "Ende: Fertig");
    EXPECT_FALSE(runner_.heater_on());
    // One tick for the start step and 2160 for the ramp. The time spent waiting for the first
    // confirmation added nothing.
    EXPECT_EQ(runner_.elapsed_s(), 2161.0);
    EXPECT_EQ(stored_protocol(), runner_.protocol()->run);

    ASSERT_TRUE(runner_.confirm_ack().has_value());
    // Confirming alone doesn't complete the end step. It puts the runner back to Running, and the
    // next tick finishes step and run together.
    events = runner_.tick(1.0);
    EXPECT_EQ(events, (std::vector<RunnerEvent>{
                          RunnerEvent::StateChanged{RunnerState::Finished},
                          RunnerEvent::RunFinished{},
                      }));
    EXPECT_EQ(runner_.state(), RunnerState::Finished);
    EXPECT_EQ(runner_.phase(), StepPhase::Entering);
    // The index stays at the last step instead of moving one past the end, so it still names a
    // valid step of the program.
    EXPECT_EQ(runner_.step_index(), 2u);
    EXPECT_EQ(runner_.ist().back(), (TempPoint{2162.0, runner_.temperature_c()}));

    const ProtocolRun& run = runner_.protocol()->run;
    EXPECT_EQ(run.status, ProtocolStatus::Finished);
    ASSERT_TRUE(run.finished_at.has_value());
    // The closing event and the run's end time are the same value, not two separate readings of
    // the clock.
    EXPECT_EQ(run.events.back().at(), *run.finished_at);
    // The whole record in order. The samples lie inside the ramp, and each marker step with notify
    // set has its waiting and confirmed entries between its start and its finish.
    EXPECT_EQ(describe(run), (std::vector<std::string>{
                                 "started",
                                 "step_started 0 Start",
                                 "waiting_ack 0 Schritt „Start“ bestätigen",
                                 "ack_confirmed 0",
                                 "step_finished 0",
                                 "step_started 1 Heizen",
                                 "temp_sample on ×72",
                                 "step_finished 1",
                                 "step_started 2 Ende",
                                 "waiting_ack 2 Ende: Fertig",
                                 "ack_confirmed 2",
                                 "step_finished 2",
                                 "finished",
                             }));
    EXPECT_EQ(stored_protocol(), run);

    // Once finished, ticks change nothing.
    const auto finished = runner_.snapshot();
    EXPECT_TRUE(runner_.tick(1.0).empty());
    EXPECT_EQ(runner_.snapshot(), finished);
}

TEST_F(RunnerTest, WaitingFreezesTemperatureAndTime) {
    ASSERT_TRUE(runner_.start(glaze_program()).has_value());
    ASSERT_TRUE(runner_.confirm_ack().has_value());
    // The tick that ends the ramp enters the end step, which asks for confirmation, so the runner
    // waits from here on.
    tick_until_step(2);
    ASSERT_EQ(runner_.state(), RunnerState::WaitingAck);
    const auto waiting = runner_.snapshot();
    const auto events_before = runner_.protocol()->run.events.size();
    // The kiln must be far above ambient temperature. At 20 °C a kiln that went on cooling while
    // waiting would look the same as one that is frozen.
    ASSERT_GT(waiting.temperature_c, 199.0);

    // Neither a long nor a short span may cool the kiln or add time, history points or samples
    // while a confirmation is outstanding.
    for (double dt : {1.0, 7.0, 3600.0}) {
        EXPECT_TRUE(runner_.tick(dt).empty());
    }
    EXPECT_EQ(runner_.snapshot(), waiting);
    EXPECT_EQ(runner_.protocol()->run.events.size(), events_before);
}

TEST_F(RunnerTest, SpansThatAreNotFinitePositiveNumbersChangeNothing) {
    ASSERT_TRUE(runner_.start(endless_program()).has_value());
    // Brings the run into its cooling ramp, where a valid tick would count time. Only then does an
    // unchanged snapshot show that the span was refused.
    runner_.tick(1.0);
    const auto before = runner_.snapshot();
    for (double dt : {0.0, -1.0, -0.0, kNaN, kInf, -kInf}) {
        EXPECT_TRUE(runner_.tick(dt).empty()) << dt;
        EXPECT_EQ(runner_.snapshot(), before) << dt;
    }
}

TEST_F(RunnerTest, AFiniteSpanThatWouldHeatBeyondTheFiniteNumbersChangesNothing) {
    // At the fastest heating of 6000 °C per minute, 1e307 s heat by 1e309 °C.
    ASSERT_TRUE(runner_.start(program_of({start_step(false), heat_at(1000.0, 6000.0),
                                          end_step(false, "")}))
                    .has_value());
    runner_.tick(1.0);
    ASSERT_TRUE(runner_.heater_on());
    ASSERT_EQ(runner_.heat_rate(), 6000.0);
    const auto before = runner_.snapshot();
    const auto events_before = runner_.protocol()->run.events.size();
    EXPECT_TRUE(runner_.tick(1e307).empty());
    EXPECT_EQ(runner_.snapshot(), before);
    EXPECT_EQ(runner_.protocol()->run.events.size(), events_before);
    // A long span that stays finite still runs.
    EXPECT_FALSE(runner_.tick(1e300).empty());
    EXPECT_TRUE(std::isfinite(runner_.temperature_c()));
}

// ---- Step kinds -------------------------------------------------------------------------

TEST_F(RunnerTest, HoldStaysInItsBandAndEndsOnTime) {
    // A hold keeps the temperature found on entry, not the ramp's nominal target. It switches the
    // heater in a band below that value and counts its own time down with the ticks.
    ASSERT_TRUE(runner_.start(program_of({start_step(false), heat_at(200.0, 5.0), hold(30.0),
                                          end_step(true, "Fertig")}))
                    .has_value());
    tick_until_step(2);
    const double hold_start_c = runner_.temperature_c();
    EXPECT_EQ(runner_.hold_target_c(), hold_start_c);
    // 30 minutes in seconds. The heater is off at first, because the kiln stands exactly at the
    // value to be kept.
    EXPECT_EQ(runner_.hold_remaining_s(), 1800.0);
    EXPECT_FALSE(runner_.heater_on());
    EXPECT_EQ(runner_.heat_rate(), 10.0);

    double lowest = hold_start_c;
    // Starts below any number and not at the starting temperature: the roughly 200 °C at the
    // beginning lie above the upper bound checked later and would spoil it.
    double highest = -kInf;
    bool heated = false;
    for (int i = 1; i < 1800; ++i) {
        ASSERT_TRUE(runner_.tick(1.0).empty()) << "hold tick " << i;
        lowest = std::min(lowest, runner_.temperature_c());
        highest = std::max(highest, runner_.temperature_c());
        heated = heated || runner_.heater_on();
        EXPECT_EQ(runner_.hold_remaining_s(), 1800.0 - i);
        // One-sided band: the heater is on exactly below the kept value minus 0.5 °C.
        EXPECT_EQ(runner_.heater_on(), runner_.temperature_c() < hold_start_c - 0.5);
    }
    EXPECT_TRUE(heated);
    // Near 200 °C the kiln loses at most 0.2 · 180 / 60 = 0.6 °C per second. From just above the
    // switching point of 199.5 °C it can therefore fall to about 198.9 °C before the heater
    // answers.
    EXPECT_GE(lowest, 198.9);
    // Heating at 10 °C/min adds 1/6 °C per second. From just below 199.5 °C that reaches about
    // 199.67 °C, after which the heater is off again.
    EXPECT_LE(highest, 199.7);
    EXPECT_EQ(runner_.step_index(), 2u);

    // The 1800th tick completes the hold.
    const auto events = runner_.tick(1.0);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), (RunnerEvent{RunnerEvent::StepChanged{"Ende", 3}}));
    // A hold that ran out leaves 0.0 here, while a skipped hold leaves no value at all.
    EXPECT_EQ(runner_.hold_remaining_s(), 0.0);
    EXPECT_FALSE(runner_.heater_on());
    EXPECT_EQ(describe(stored_protocol()).back(), "waiting_ack 3 Ende: Fertig");
}

TEST_F(RunnerTest, HeatingRampAlreadyAtItsTargetHeatsForOneTick) {
    // The target of 10 °C lies below the kiln's 20 °C. Whether a ramp is done is decided after a
    // tick has been carried out, so it still heats once: 6 °C/min for 1 s makes 20.1 °C.
    ASSERT_TRUE(
        runner_.start(program_of({start_step(false), heat_at(10.0, 6.0), end_step(true)}))
            .has_value());
    runner_.tick(1.0);
    ASSERT_EQ(runner_.step_index(), 1u);
    EXPECT_TRUE(runner_.heater_on());

    const auto events = runner_.tick(1.0);
    // Written with the factors in the order the kiln model uses, since the comparison is exact to
    // the last bit.
    EXPECT_EQ(runner_.temperature_c(), 20.0 + 1.0 / 60.0 * 6.0);
    EXPECT_EQ(runner_.step_index(), 2u);
    EXPECT_FALSE(events.empty());
}

TEST_F(RunnerTest, HeatingRampHeatsAtLeastATenthOfADegreePerMinute) {
    // 180 °C spread over 1e9 minutes would be far below any useful rate. heat_rate_c_per_min()
    // alone would give its lower limit of 0.01 here; for a heating ramp the runner raises that to
    // 0.1.
    ASSERT_TRUE(runner_
                    .start(program_of(
                        {start_step(false), heat_in(200.0, 1e9), end_step(true, "Fertig")}))
                    .has_value());
    runner_.tick(1.0);
    ASSERT_EQ(runner_.step_index(), 1u);
    EXPECT_EQ(runner_.heat_rate(), 0.1);
}

TEST_F(RunnerTest, HeatingRampWithDurationUsesTheDifferenceAtItsBeginning) {
    ASSERT_TRUE(runner_
                    .start(program_of(
                        {start_step(false), heat_in(200.0, 60.0), end_step(true, "Fertig")}))
                    .has_value());
    // The start step ends and the ramp is entered at 20 °C, so the rate is (200 - 20) / 60 = 3
    // °C/min. It stays the same during the ramp.
    runner_.tick(1.0);
    EXPECT_EQ(runner_.heat_rate(), 3.0);
    // 180 °C at 3 °C/min take 60 minutes, that is 3600 ticks of 1 s. The planned duration is met
    // exactly when the rate comes from the duration.
    EXPECT_EQ(tick_until_step(2), 3600u);
}

TEST_F(RunnerTest, NaturalCoolingBelowAmbientNeverCompletes) {
    ASSERT_TRUE(runner_.start(endless_program()).has_value());
    tick_until_step(1);
    // Without a rate or a duration there is no falling setpoint to follow: the heater stays off
    // and the kiln cools by itself.
    EXPECT_FALSE(runner_.cool_ramp());
    for (int i = 0; i < 20'000; ++i) {
        ASSERT_TRUE(runner_.tick(1.0).empty());
    }
    EXPECT_EQ(runner_.state(), RunnerState::Running);
    EXPECT_EQ(runner_.step_index(), 1u);
    // Exactly 20: cooling scales the distance to the ambient temperature, and that distance is
    // zero.
    EXPECT_EQ(runner_.temperature_c(), 20.0);
    EXPECT_FALSE(runner_.heater_on());

    // Skipping is the way to leave such a step while keeping the run alive. The end step then asks
    // for its confirmation as usual.
    ASSERT_TRUE(runner_.skip().has_value());
    EXPECT_EQ(runner_.step_index(), 2u);
    EXPECT_EQ(runner_.state(), RunnerState::WaitingAck);
}

TEST_F(RunnerTest, NaturalCoolingFollowsTheModel) {
    // 6000 °C/min are 100 °C per second, so two ticks take the kiln from 20 °C to about 220 °C and
    // the cooling ramp has something to cool.
    ASSERT_TRUE(runner_
                    .start(program_of({start_step(false), heat_at(200.0, 6000.0), cool(80.0),
                                       end_step(false)}))
                    .has_value());
    tick_until_step(2);
    const double from = runner_.temperature_c();
    EXPECT_FALSE(runner_.cool_ramp());
    runner_.tick(7.0);
    // The distance to the ambient 20 °C shrinks by the factor exp(-0.2 · minutes). For 7 s that is
    // about 0.977, so 220 °C falls to about 215.4 °C.
    EXPECT_EQ(runner_.temperature_c(), 20.0 + std::exp(-0.2 * 7.0 / 60.0) * (from - 20.0));
    EXPECT_FALSE(runner_.heater_on());
}

// The temperatures end up in protocol files in shortest round-trip form, so the model
// must give the same last bits everywhere: the formulas are evaluated in their written
// order. The spans are chosen so that another order gives other bits.
TEST_F(RunnerTest, KilnFollowsItsFormulasToTheLastBit) {
    ASSERT_TRUE(runner_.start(program_of({start_step(false), heat_at(200.0, 6000.0),
                                          cool_at(-20.0, 100.0), end_step(false)}))
                    .has_value());
    runner_.tick(0.7);
    ASSERT_EQ(runner_.step_index(), 1u);
    double expected_c = 20.0;
    for (int i = 0; i < 3; ++i) {
        runner_.tick(0.7);
        // 0.7 s at 6000 °C/min add 70 °C, so the three ticks go over 90 and 160 to 230 °C and pass
        // the target of 200.
        expected_c = expected_c + 0.7 / 60.0 * 6000.0;
        ASSERT_EQ(runner_.temperature_c(), expected_c) << "heating tick " << i;
    }
    ASSERT_EQ(runner_.step_index(), 2u);
    // The setpoint starts at the temperature actually reached, about 230 °C, and not at the ramp's
    // target of 200.
    ASSERT_EQ(runner_.cool_ramp(), (CoolRamp{expected_c, 100.0}));

    double setpoint_c = expected_c;
    std::vector<double> spans = {3.1};
    // The 165.1 s in all are more than the 150 s the setpoint needs from 230 to -20 °C at 100
    // °C/min, so both its fall and its stop at the target are covered. The kiln can't get below 20
    // °C, so the step doesn't end during the loop.
    spans.insert(spans.end(), 60, 2.7);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const double dt = spans[i];
        runner_.tick(dt);
        expected_c = 20.0 + std::exp(-0.2 * dt / 60.0) * (expected_c - 20.0);
        // The setpoint falls in a straight line whatever the kiln does, and fmax keeps it from
        // passing the target.
        setpoint_c = std::fmax(setpoint_c - dt * 100.0 / 60.0, -20.0);
        ASSERT_EQ(runner_.temperature_c(), expected_c) << "cooling tick " << i;
        ASSERT_EQ(runner_.cool_ramp()->setpoint_c, setpoint_c) << "cooling tick " << i;
        ASSERT_FALSE(runner_.heater_on());
    }
}

TEST_F(RunnerTest, CoolingFasterThanNatureLeavesTheHeaterOff) {
    // The ramp asks for 100 °C/min, but the kiln loses only about 36 °C/min at 200 °C. The
    // setpoint runs ahead, the kiln stays above it, and heating would only slow things down.
    ASSERT_TRUE(runner_.start(program_of({start_step(false), heat_at(200.0, 5.0),
                                          cool_at(80.0, 100.0), end_step(false)}))
                    .has_value());
    tick_until_step(2);
    const double from = runner_.temperature_c();
    ASSERT_EQ(runner_.cool_ramp(), (CoolRamp{from, 100.0}));
    EXPECT_EQ(runner_.heat_rate(), 10.0);

    std::size_t ticks = 0;
    while (runner_.step_index() == 2 && ticks < 10'000) {
        runner_.tick(1.0);
        ++ticks;
        // From 200 to 80 °C at 100 °C/min takes 1.2 minutes, that is 72 ticks. The sum of rounded
        // steps makes the tolerance necessary.
        if (ticks == 72) {
            EXPECT_NEAR(runner_.cool_ramp()->setpoint_c, 80.0, 1e-9);
        }
        if (ticks == 100) {
            // The setpoint never falls below the target.
            EXPECT_EQ(runner_.cool_ramp()->setpoint_c, 80.0);
            // The setpoint reached the target long ago, yet the step goes on: it is the kiln's
            // temperature that completes it, not the setpoint.
            EXPECT_GT(runner_.temperature_c(), 80.0);
        }
        // The tick that reaches the target changes the step, so the heater is looked at only while
        // the ramp is still active.
        if (runner_.step_index() == 2) {
            EXPECT_FALSE(runner_.heater_on()) << "tick " << ticks;
        }
    }
    // Nature needs about 329.6 s from 200 °C to 80 °C.
    EXPECT_EQ(ticks, 330u);
    EXPECT_LE(runner_.temperature_c(), 80.0);
}

TEST_F(RunnerTest, CoolingSlowerThanNatureKeepsTheKilnAtTheFallingSetpoint) {
    // Only 2 °C/min are asked for while the kiln would lose up to 36 °C/min by itself. The heater
    // has to hold it back, switching 0.5 °C below the setpoint as in a hold.
    ASSERT_TRUE(runner_.start(program_of({start_step(false), heat_at(200.0, 5.0),
                                          cool_at(150.0, 2.0), end_step(false)}))
                    .has_value());
    tick_until_step(2);
    bool heated = false;
    double previous_setpoint = runner_.cool_ramp()->setpoint_c;
    while (runner_.step_index() == 2) {
        runner_.tick(1.0);
        // This tick completed the ramp. The checks below belong to a ramp in progress, so they
        // must not run once the next step has been entered.
        if (runner_.step_index() != 2) {
            break;
        }
        const double setpoint = runner_.cool_ramp()->setpoint_c;
        // Each span lowers the previous setpoint by 1/30 °C. The expected value is built from the
        // runner's last one in the same order of operations, so it can be compared exactly.
        EXPECT_EQ(setpoint, std::fmax(previous_setpoint - 1.0 * 2.0 / 60.0, 150.0));
        previous_setpoint = setpoint;
        const double band = setpoint - 0.5;
        EXPECT_EQ(runner_.heater_on(), runner_.temperature_c() < band);
        // Within one span's change of the band value: at most 0.6 °C of cooling and
        // 1/6 °C of heating per second, while the setpoint falls by 1/30 °C.
        EXPECT_GE(runner_.temperature_c(), band - 0.65);
        EXPECT_LE(runner_.temperature_c(), band + 0.25);
        heated = heated || runner_.heater_on();
    }
    EXPECT_TRUE(heated);
    EXPECT_LE(runner_.temperature_c(), 150.0);
}

TEST_F(RunnerTest, CoolingRampGetsAControlledSetpointOnlyAboveItsTarget) {
    // From 20 °C a cooling ramp to 80 °C is already below its target.
    ASSERT_TRUE(
        runner_.start(program_of({start_step(false), cool_in(80.0, 60.0), end_step(false)}))
            .has_value());
    runner_.tick(1.0);
    ASSERT_EQ(runner_.step_index(), 1u);
    EXPECT_FALSE(runner_.cool_ramp());
    // Values of a hold belong to hold steps alone; a cooling ramp sets none.
    EXPECT_FALSE(runner_.hold_remaining_s() || runner_.hold_target_c());
    runner_.tick(1.0);
    EXPECT_EQ(runner_.step_index(), 2u);

    // Above the target a duration gives the rate for the whole difference.
    runner_.reset();
    ASSERT_TRUE(runner_.start(program_of({start_step(false), heat_at(200.0, 6000.0),
                                          cool_in(80.0, 60.0), end_step(false)}))
                    .has_value());
    tick_until_step(2);
    const double from = runner_.temperature_c();
    ASSERT_TRUE(runner_.cool_ramp());
    EXPECT_EQ(runner_.cool_ramp()->setpoint_c, from);
    // From about 220 °C the rate is (220 - 80) / 60, roughly 2.33 °C/min. It uses the temperature
    // on entry, not the 200 °C the heating ramp was aiming for.
    EXPECT_EQ(runner_.cool_ramp()->rate_c_per_min, (from - 80.0) / 60.0);
}

TEST_F(RunnerTest, MarkerStepsTakeOneTickEachAndOneStepCompletesPerTick) {
    // Even steps with nothing to do take a tick each, so a receiver sees each step change in a
    // result of its own.
    ASSERT_TRUE(runner_.start(program_of({start_step(false), end_step(false)})).has_value());
    EXPECT_EQ(runner_.tick(1.0),
              (std::vector<RunnerEvent>{RunnerEvent::StepChanged{"Ende", 1}}));
    EXPECT_EQ(runner_.state(), RunnerState::Running);
    // The last step reports no StepChanged, as there is no further step. The state comes first and
    // RunFinished closes the list.
    EXPECT_EQ(runner_.tick(1.0), (std::vector<RunnerEvent>{
                                     RunnerEvent::StateChanged{RunnerState::Finished},
                                     RunnerEvent::RunFinished{},
                                 }));
    EXPECT_EQ(runner_.state(), RunnerState::Finished);
    // The point from start() plus one per tick. The tick that finishes the run is recorded too.
    EXPECT_EQ(runner_.ist(), (std::vector<TempPoint>{{0.0, 20.0}, {1.0, 20.0}, {2.0, 20.0}}));
    EXPECT_EQ(describe(stored_protocol()),
              (std::vector<std::string>{"started", "step_started 0 Start", "step_finished 0",
                                        "step_started 1 Ende", "step_finished 1",
                                        "finished"}));
}

// ---- History and samples ----------------------------------------------------------------

TEST_F(RunnerTest, HistoryIsThinnedAtItsSixHundredAndFirstPoint) {
    ASSERT_TRUE(runner_.start(endless_program()).has_value());
    // 599 ticks plus the point at time zero fill the history to exactly 600 points, the most it
    // keeps without thinning.
    for (int i = 1; i < 600; ++i) {
        runner_.tick(1.0);
    }
    ASSERT_EQ(runner_.ist().size(), 600u);
    EXPECT_EQ(runner_.ist_interval_s(), 1.0);

    runner_.tick(1.0);
    // The 600th tick makes 601 points. Keeping each second one, from index 0 to index 600, leaves
    // 301 and preserves both the beginning and the newest point.
    ASSERT_EQ(runner_.ist().size(), 301u);
    // The interval doubles together with the thinning, so new points come at the same spacing as
    // the ones kept.
    EXPECT_EQ(runner_.ist_interval_s(), 2.0);
    for (std::size_t i = 0; i < runner_.ist().size(); ++i) {
        EXPECT_EQ(runner_.ist()[i].t_s, 2.0 * static_cast<double>(i));
    }
    EXPECT_EQ(runner_.ist().front().t_s, 0.0);
    EXPECT_EQ(runner_.ist().back().t_s, 600.0);

    // Between two points the newest one follows the current values.
    runner_.tick(1.0);
    EXPECT_EQ(runner_.ist().size(), 301u);
    EXPECT_EQ(runner_.ist().back().t_s, 601.0);
    runner_.tick(1.0);
    EXPECT_EQ(runner_.ist().size(), 302u);
    // The point first recorded at 600 s moved on to 601 s and stays there once a new one is added
    // behind it. Spacing can therefore be uneven just after a thinning.
    EXPECT_EQ(runner_.ist()[300].t_s, 601.0);
    EXPECT_EQ(runner_.ist().back().t_s, 602.0);
    EXPECT_EQ(runner_.snapshot().ist, runner_.ist());
}

TEST_F(RunnerTest, HistoryPointsWithShortSpansDropTheRemainderAboveTheInterval) {
    // The start point is the newest one at first, so it moves as well: after two ticks the single
    // point stands at 0.8 s, and time zero is gone from the history.
    ASSERT_TRUE(runner_.start(endless_program()).has_value());
    // Spans of 0.4 s reach the 1 s interval at every third tick; what lies above it is not
    // carried over, so the next point comes three ticks later again, not after two and a
    // half. Between two points the newest one follows the current values.
    const struct {
        // Counted from the start of the run, not from the case before. The variable done carries
        // the ticks already made from one case to the next.
        int ticks;
        std::vector<double> times;
    } cases[] = {
        {1, {0.4}},
        {2, {0.8}},
        {3, {0.8, 1.2}},
        {5, {0.8, 2.0}},
        {6, {0.8, 2.0, 2.4}},
        {9, {0.8, 2.0, 3.2, 3.6}},
    };
    int done = 0;
    for (const auto& c : cases) {
        for (; done < c.ticks; ++done) {
            runner_.tick(0.4);
        }
        ASSERT_EQ(runner_.ist().size(), c.times.size()) << "after " << c.ticks << " ticks";
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            EXPECT_NEAR(runner_.ist()[i].t_s, c.times[i], 1e-9)
                << "point " << i << " after " << c.ticks << " ticks";
        }
    }
    EXPECT_EQ(runner_.ist_interval_s(), 1.0);
}

TEST_F(RunnerTest, HistoryNeverHoldsMoreThanSixHundredPointsAndSpansTheRun) {
    ASSERT_TRUE(runner_.start(endless_program()).has_value());
    for (int i = 0; i < 50'000; ++i) {
        runner_.tick(1.0);
        // Checked after each tick, so a history that grew past the limit for a moment between two
        // ticks would be seen.
        ASSERT_LE(runner_.ist().size(), 600u);
    }
    EXPECT_EQ(runner_.ist().front().t_s, 0.0);
    EXPECT_EQ(runner_.ist().back().t_s, 50'000.0);
    // 600 points at 64 s reach only to 38,400 s, while 128 s would reach to 76,800 s. For 50,000 s
    // the interval therefore has to double seven times, from 1 to 128.
    EXPECT_EQ(runner_.ist_interval_s(), 128.0);
}

TEST_F(RunnerTest, SamplesWithUnevenTicksComeAtTheFirstMultipleReachingThirtySeconds) {
    // What exceeds the 30 s is dropped, not carried over. With the 5 s left over from the first
    // sample kept, the second would come after the 9th tick instead of the 10th.
    ASSERT_TRUE(runner_.start(endless_program()).has_value());
    std::vector<std::size_t> counts;
    for (int i = 1; i <= 15; ++i) {
        runner_.tick(7.0);
        counts.push_back(samples(runner_.protocol()->run).size());
    }
    // Every 35 simulated seconds: after the 5th, 10th and 15th tick of 7 s.
    EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3}));
    for (const auto* sample : samples(runner_.protocol()->run)) {
        EXPECT_EQ(sample->temp_c, 20.0);
        EXPECT_FALSE(sample->heater_on);
    }
}

TEST_F(RunnerTest, SampleCarriesTheHeaterStateOfItsSpan) {
    // The ramp completes in the tick that reaches 30 s: the heater was on during that span
    // and is off afterwards.
    ASSERT_TRUE(runner_
                    .start(program_of(
                        {start_step(false), heat_at(22.85, 6.0), end_step(true, "Fertig")}))
                    .has_value());
    for (int i = 1; i < 30; ++i) {
        runner_.tick(1.0);
    }
    ASSERT_EQ(runner_.step_index(), 1u);
    runner_.tick(1.0);
    ASSERT_EQ(runner_.step_index(), 2u);
    EXPECT_FALSE(runner_.heater_on());
    const auto taken = samples(runner_.protocol()->run);
    ASSERT_EQ(taken.size(), 1u);
    // The sample has to be taken with the state that held during the span. Reading the heater
    // after the step change would record it as off.
    EXPECT_TRUE(taken[0]->heater_on);
    // The step change saved the protocol with the sample.
    EXPECT_EQ(stored_protocol(), runner_.protocol()->run);
}

// ---- Skipping ---------------------------------------------------------------------------

TEST_F(RunnerTest, SkippingAWaitingStepEntersTheNextWithoutConfirmation) {
    ASSERT_TRUE(runner_.start(glaze_program()).has_value());
    // skip() takes the place of the confirmation. The step appears in the record as skipped, with
    // neither an ack_confirmed nor a step_finished entry.
    ASSERT_TRUE(runner_.skip().has_value());
    EXPECT_EQ(runner_.state(), RunnerState::Running);
    EXPECT_EQ(runner_.step_index(), 1u);
    EXPECT_TRUE(runner_.heater_on());
    EXPECT_FALSE(runner_.pending_ack());
    EXPECT_EQ(describe(stored_protocol()),
              (std::vector<std::string>{"started", "step_started 0 Start",
                                        "waiting_ack 0 Schritt „Start“ bestätigen",
                                        "step_skipped 0", "step_started 1 Heizen"}));
}

TEST_F(RunnerTest, SkippingAHoldClearsItsValues) {
    // If the remaining time or the kept value outlived the hold, a display of the next step would
    // still show them.
    ASSERT_TRUE(runner_.start(program_of({start_step(false), hold(30.0), end_step(true)}))
                    .has_value());
    runner_.tick(1.0);
    ASSERT_TRUE(runner_.hold_remaining_s());
    ASSERT_TRUE(runner_.skip().has_value());
    EXPECT_FALSE(runner_.hold_remaining_s() || runner_.hold_target_c());
    EXPECT_EQ(runner_.state(), RunnerState::WaitingAck);
    EXPECT_EQ(runner_.pending_ack(), "Schritt „Ende“ bestätigen");
}

TEST_F(RunnerTest, SkippingTheLastStepFinishesTheRun) {
    ASSERT_TRUE(runner_.start(glaze_program()).has_value());
    ASSERT_TRUE(runner_.confirm_ack().has_value());
    // After the ramp the end step is the current one and waits, which makes it the last step that
    // can be skipped.
    tick_until_step(2);
    ASSERT_EQ(runner_.state(), RunnerState::WaitingAck);

    ASSERT_TRUE(runner_.skip().has_value());
    EXPECT_EQ(runner_.state(), RunnerState::Finished);
    EXPECT_EQ(runner_.step_index(), 2u);
    EXPECT_FALSE(runner_.pending_ack());
    // Finishing by skip() happens without a tick, yet the history must still end at the run's last
    // time and temperature.
    EXPECT_EQ(runner_.ist().back(), (TempPoint{runner_.elapsed_s(), runner_.temperature_c()}));

    const ProtocolRun& run = runner_.protocol()->run;
    EXPECT_EQ(run.status, ProtocolStatus::Finished);
    const auto texts = describe(run);
    ASSERT_GE(texts.size(), 2u);
    // The second-last entry shows that the skipped step is recorded before the run is closed.
    EXPECT_EQ(texts[texts.size() - 2], "step_skipped 2");
    EXPECT_EQ(texts.back(), "finished");
    EXPECT_EQ(stored_protocol(), run);

    // Once finished, the run has no step left to skip, so a second call is refused and not treated
    // as a harmless repeat.
    const auto again = runner_.skip();
    ASSERT_FALSE(again.has_value());
    EXPECT_TRUE(std::holds_alternative<RunnerError::SkipNotAllowed>(again.error().variant()));
}

// ---- Aborting ---------------------------------------------------------------------------

TEST_F(RunnerTest, AbortWhileRunningStopsTheRunAndRecordsTheReason) {
    ASSERT_TRUE(runner_.start(glaze_program()).has_value());
    ASSERT_TRUE(runner_.confirm_ack().has_value());
    // 100 ticks put the run in the middle of the ramp with the heater on, so switching it off has
    // something to show.
    for (int i = 0; i < 100; ++i) {
        runner_.tick(1.0);
    }
    ASSERT_TRUE(runner_.heater_on());

    ASSERT_TRUE(runner_.abort("Vom Benutzer gestoppt").has_value());
    EXPECT_EQ(runner_.state(), RunnerState::Aborted);
    EXPECT_FALSE(runner_.heater_on());
    // The abort falls between two ticks; the history still ends exactly at the 100 s simulated so
    // far.
    EXPECT_EQ(runner_.ist().back(), (TempPoint{100.0, runner_.temperature_c()}));

    const ProtocolRun& run = runner_.protocol()->run;
    EXPECT_EQ(run.status, ProtocolStatus::Aborted);
    ASSERT_TRUE(run.finished_at);
    EXPECT_EQ(describe(run).back(), "aborted Vom Benutzer gestoppt");
    EXPECT_EQ(run.events.back().at(), *run.finished_at);
    EXPECT_EQ(stored_protocol(), run);

    const auto stopped = runner_.snapshot();
    EXPECT_TRUE(runner_.tick(1.0).empty());
    EXPECT_EQ(runner_.snapshot(), stopped);
    // An aborted run accepts neither a confirmation nor a skip, even though the program it was
    // running is still unfinished.
    EXPECT_FALSE(runner_.confirm_ack().has_value());
    EXPECT_FALSE(runner_.skip().has_value());
}

TEST_F(RunnerTest, AbortWhileWaitingClearsTheConfirmation) {
    ASSERT_TRUE(runner_.start(glaze_program()).has_value());
    // Aborting needs no confirmation first. The message waiting to be confirmed must go with the
    // run, or it would be asked for after the end.
    ASSERT_TRUE(runner_.abort("Beendet über Menü").has_value());
    EXPECT_EQ(runner_.state(), RunnerState::Aborted);
    EXPECT_FALSE(runner_.pending_ack());
    EXPECT_EQ(describe(stored_protocol()).back(), "aborted Beendet über Menü");
}

TEST_F(RunnerTest, AbortWithAFailingSaveStopsTheRunAllTheSame) {
    ASSERT_TRUE(runner_.start(endless_program()).has_value());
    // The run must be started and saved before the directory is broken, since a failing first save
    // would refuse the start.
    runner_.tick(1.0);
    break_protocols_dir();

    const auto aborted = runner_.abort("Vom Benutzer gestoppt");
    // The result reports the failed save, not a refused abort. A caller must not take the error to
    // mean that the kiln is still heating.
    ASSERT_FALSE(aborted.has_value());
    EXPECT_TRUE(aborted.error().message().starts_with("Speicher: ")) << aborted.error().message();
    EXPECT_EQ(runner_.state(), RunnerState::Aborted);
    EXPECT_EQ(runner_.protocol()->run.status, ProtocolStatus::Aborted);
    EXPECT_EQ(describe(runner_.protocol()->run).back(), "aborted Vom Benutzer gestoppt");
}

TEST_F(RunnerTest, AbortFromIdleHasNoProtocolToSave) {
    // Even without a run, abort() succeeds and leads to Aborted. With no protocol there is nothing
    // to write, so the directory isn't created.
    ASSERT_TRUE(runner_.abort("Vom Benutzer gestoppt").has_value());
    EXPECT_EQ(runner_.state(), RunnerState::Aborted);
    EXPECT_FALSE(runner_.protocol());
    // The closing point is recorded without a run as well, at time zero and the kiln's present
    // temperature.
    EXPECT_EQ(runner_.ist(), (std::vector<TempPoint>{{0.0, 20.0}}));
    EXPECT_FALSE(fs::exists(protocols_dir()));
}

TEST_F(RunnerTest, AbortOfARunThatIsOverChangesNothing) {
    const struct {
        const char* name;
        bool finish;  // finish the run, else abort it first
    } cases[] = {{"finished", true}, {"aborted", false}};
    for (const auto& c : cases) {
        runner_.reset();
        ASSERT_TRUE(runner_.start(program_of({start_step(false), end_step(false)})).has_value());
        if (c.finish) {
            // Two marker steps without confirmation take one tick each, so the run is finished
            // after the second.
            runner_.tick(1.0);
            runner_.tick(1.0);
            ASSERT_EQ(runner_.state(), RunnerState::Finished) << c.name;
        } else {
            ASSERT_TRUE(runner_.abort("Vom Benutzer gestoppt").has_value()) << c.name;
        }
        // Snapshot, protocol and file are kept separately, because each could change without the
        // others.
        const auto before = runner_.snapshot();
        const ProtocolRun run_before = runner_.protocol()->run;
        const std::string text_before = stored_text();
        // A later save would fail: nothing may try to write.
        break_protocols_dir();

        // Succeeds with the directory broken, which shows that no save was attempted. A second
        // reason must not replace the first one in the record.
        EXPECT_TRUE(runner_.abort("Beendet über Menü").has_value()) << c.name;
        EXPECT_EQ(runner_.snapshot(), before) << c.name;
        EXPECT_EQ(runner_.protocol()->run, run_before) << c.name;
        restore_protocols_dir();
        // Byte for byte, so that rewriting the file with a changed end time or one more event
        // would be noticed.
        EXPECT_EQ(stored_text(), text_before) << c.name;
    }
}

// ---- Failing saves ----------------------------------------------------------------------

TEST_F(RunnerTest, ConfirmAndSkipWithFailingSavesTakeEffectAllTheSame) {
    ASSERT_TRUE(runner_.start(glaze_program()).has_value());
    break_protocols_dir();

    // As with abort(), the error tells of the save only. Repeating the call would be wrong: the
    // confirmation has been taken and the runner is no longer waiting.
    const auto confirmed = runner_.confirm_ack();
    ASSERT_FALSE(confirmed.has_value());
    EXPECT_TRUE(std::holds_alternative<omek_core::StorageError>(confirmed.error().variant()));
    EXPECT_TRUE(confirmed.error().message().starts_with("Speicher: "));
    EXPECT_EQ(runner_.state(), RunnerState::Running);
    EXPECT_EQ(runner_.phase(), StepPhase::Executing);

    // The first skip ends the start step and enters the ramp, the second ends the ramp and enters
    // the end step. Both take effect although both saves fail.
    for (std::size_t next : {1u, 2u}) {
        const auto skipped = runner_.skip();
        ASSERT_FALSE(skipped.has_value());
        EXPECT_TRUE(skipped.error().message().starts_with("Speicher: "));
        EXPECT_EQ(runner_.step_index(), next);
    }
    EXPECT_EQ(runner_.state(), RunnerState::WaitingAck);

    // Nothing was lost in memory: the next successful save writes the whole protocol.
    restore_protocols_dir();
    // Each save writes the whole protocol and not just the newest event, so one success brings the
    // file up to date after three failures.
    ASSERT_TRUE(runner_.confirm_ack().has_value());
    EXPECT_EQ(stored_protocol(), runner_.protocol()->run);
    EXPECT_EQ(describe(stored_protocol()),
              (std::vector<std::string>{"started", "step_started 0 Start",
                                        "waiting_ack 0 Schritt „Start“ bestätigen",
                                        "ack_confirmed 0", "step_skipped 0",
                                        "step_started 1 Heizen", "step_skipped 1",
                                        "step_started 2 Ende", "waiting_ack 2 Ende: Fertig",
                                        "ack_confirmed 2"}));
}

TEST_F(RunnerTest, FailedSaveAtAStepChangeIsIgnoredAndMadeGoodByTheNext) {
    // Two ramps of 5 °C each at 5 °C/min give two step changes a minute apart, with time to break
    // the directory for the first and restore it for the second.
    ASSERT_TRUE(runner_.start(program_of({start_step(false), heat_at(25.0, 5.0),
                                          heat_at(30.0, 5.0), end_step(true, "Fertig")}))
                    .has_value());
    runner_.tick(1.0);
    break_protocols_dir();
    tick_until_step(2);  // this step change is not saved
    EXPECT_EQ(runner_.state(), RunnerState::Running);
    // A copy, because the runner's own protocol goes on growing with the ticks that follow.
    const auto unsaved = runner_.protocol()->run;
    restore_protocols_dir();
    EXPECT_NE(stored_protocol(), unsaved);

    tick_until_step(3);  // this one is
    const ProtocolRun stored = stored_protocol();
    EXPECT_EQ(stored, runner_.protocol()->run);
    ASSERT_GT(stored.events.size(), unsaved.events.size());
    // The events from the failed save must form the beginning of the stored list, in the same
    // order and without gaps.
    EXPECT_TRUE(std::equal(unsaved.events.begin(), unsaved.events.end(), stored.events.begin()));
}

// ---- Saving again what failed ----------------------------------------------------------

// A directory planted at the protocol's file name makes every save of that protocol fail
// ("Is a directory") and no other; removing it lets the next save through.
class RunnerRetryTest : public RunnerTest {
protected:
    using Clock = std::chrono::steady_clock;

    // The file name must be the one the store uses for this run. Otherwise the obstacle would
    // stand beside the path and the save would succeed.
    fs::path file_of(const ProtocolRun& run) const {
        return protocols_dir() / (run.id.to_string() + ".json");
    }
    void block(const ProtocolRun& run) const {
        // The saved file has to go before a directory can take its name. on_disk() therefore finds
        // nothing until a later save has written the protocol again.
        fs::remove(file_of(run));
        fs::create_directory(file_of(run));
    }
    // Works for the empty directory as well as for a file, since remove() deletes either.
    void unblock(const ProtocolRun& run) const { fs::remove(file_of(run)); }
    std::optional<ProtocolRun> on_disk(const ProtocolRun& run) const {
        const auto loaded = ProtocolStore{protocols_dir()}.load(run.id);
        // No value for a missing file, for a directory in its place or for one that can't be read;
        // the tests need only the difference between stored and not stored.
        if (!loaded) return std::nullopt;
        return *loaded;
    }

    // Retry times are handed in by the tests and never read from the real clock, so waiting a
    // second costs no time. The hour keeps them away from the clock's zero point.
    const Clock::time_point t0_ = Clock::time_point{} + std::chrono::hours(1);
};

// Start, a heating ramp of one tick, a hold of one minute and the end: three step changes
// and the end within about 64 ticks of 1 s.
Program short_firing() {
    // 600 °C/min are 10 °C per second, so one tick passes the 21 °C. With a tick for the start
    // step, 60 for the hold and one for the end, the run takes 63 ticks.
    return program_of({start_step(false), heat_at(21.0, 600.0), hold(1.0), end_step(false)});
}

TEST_F(RunnerRetryTest, AFailedSaveIsRetriedOnceASecondUntilItSucceeds) {
    // Three ways for a file to fall behind, each with the state the run is in afterwards and the
    // status the file must show once it catches up. In each of them the retry must work without a
    // further tick.
    const struct {
        const char* name;
        // Brings the run to where its file is behind; ends with the state expected.
        RunnerState (*act)(ProgramRunner& runner);
        ProtocolStatus status;
    } cases[] = {
        {"a step change while running",
         [](ProgramRunner& runner) {
             // Stops as soon as the hold is reached, which takes two ticks. Both step changes fail
             // to save, and the run is still going.
             for (int i = 0; i < 3 && runner.step_index() < 2; ++i) runner.tick(1.0);
             return RunnerState::Running;
         },
         ProtocolStatus::Running},
        {"the end of the run",
         [](ProgramRunner& runner) {
             // The bound keeps a run that doesn't end from hanging the test; 200 is well above the
             // 63 ticks needed.
             for (int i = 0; i < 200 && runner.state() == RunnerState::Running; ++i) {
                 runner.tick(1.0);
             }
             return RunnerState::Finished;
         },
         ProtocolStatus::Finished},
        {"a stop",
         [](ProgramRunner& runner) {
             runner.tick(1.0);
             EXPECT_FALSE(runner.abort("Vom Benutzer gestoppt").has_value());
             return RunnerState::Aborted;
         },
         ProtocolStatus::Aborted},
    };
    for (const auto& c : cases) {
        // The monotonic clock goes on from case to case.
        const Clock::time_point t = t0_ + std::chrono::minutes(10) * (&c - &cases[0]);
        runner_.reset();
        ASSERT_TRUE(runner_.start(short_firing()).has_value()) << c.name;
        // Copied for its id, which gives the file name, and not for its events: those are outdated
        // once the run goes on.
        const ProtocolRun started = runner_.protocol()->run;
        // Comes after start(), whose own save must succeed for the run to begin.
        block(started);

        const RunnerState reached = c.act(runner_);
        EXPECT_EQ(runner_.state(), reached) << c.name;
        EXPECT_TRUE(runner_.protocol_behind()) << c.name;
        const auto failure = runner_.take_save_failure();
        ASSERT_TRUE(failure) << c.name;
        // This is the storage error itself, so the prefix "Speicher: " that a RunnerError puts in
        // front is missing. The end of the text is the system's wording for a directory at the
        // place of a file.
        EXPECT_EQ(failure->message(), "IO-Fehler: Is a directory") << c.name;

        // While the obstacle stays, rounds fail quietly: nothing more to tell.
        runner_.retry_protocol_save(t);
        EXPECT_TRUE(runner_.protocol_behind()) << c.name;
        EXPECT_FALSE(runner_.take_save_failure()) << c.name;

        unblock(started);
        // The interval runs from the failed round at t, and 900 ms are not enough. The obstacle is
        // gone already, so it's the time alone that holds this round back.
        runner_.retry_protocol_save(t + std::chrono::milliseconds(900));  // too soon
        EXPECT_FALSE(on_disk(started)) << c.name;
        EXPECT_TRUE(runner_.protocol_behind()) << c.name;

        // Exactly one interval after the last attempt is enough; the limit itself counts as due.
        runner_.retry_protocol_save(t + ProgramRunner::kProtocolRetryInterval);
        EXPECT_FALSE(runner_.protocol_behind()) << c.name;
        EXPECT_FALSE(runner_.take_save_failure()) << c.name;
        const auto stored = on_disk(started);
        ASSERT_TRUE(stored) << c.name;
        // The file gets the protocol as it stands now, not as it was when the save failed.
        EXPECT_EQ(*stored, runner_.protocol()->run) << c.name;
        EXPECT_EQ(stored->status, c.status) << c.name;
        // Nothing is left to retry: a later round writes nothing.
        fs::remove(file_of(started));
        // The file was removed, and the time is long past the interval. If the runner still
        // thought something was open, the file would come back.
        runner_.retry_protocol_save(t + 10 * ProgramRunner::kProtocolRetryInterval);
        EXPECT_FALSE(on_disk(started)) << c.name;
    }
}

TEST_F(RunnerRetryTest, TheFirstFailureAndTheFirstAfterASuccessAreToldOnce) {
    ASSERT_TRUE(runner_.start(short_firing()).has_value());
    EXPECT_FALSE(runner_.take_save_failure());
    const ProtocolRun started = runner_.protocol()->run;
    block(started);
    runner_.tick(1.0);  // the start step completes: a failed save
    // Taking the failure also clears it, so that a caller asking after each tick reports it once.
    EXPECT_TRUE(runner_.take_save_failure());
    runner_.tick(1.0);  // the heating ramp completes: another one, not told again
    ASSERT_EQ(runner_.step_index(), 2u);
    // The file was already behind, so the second failure in a row gives nothing new to tell.
    EXPECT_FALSE(runner_.take_save_failure());
    EXPECT_EQ(runner_.state(), RunnerState::Running);  // the run goes on

    unblock(started);
    runner_.retry_protocol_save(t0_);
    EXPECT_FALSE(runner_.protocol_behind());
    // Blocked again after a successful save. From here both the end of the hold and the end of the
    // run fail to save, but only one failure may be reported.
    block(started);
    while (runner_.state() == RunnerState::Running) runner_.tick(1.0);
    EXPECT_TRUE(runner_.take_save_failure());  // the first failure after a success
    EXPECT_FALSE(runner_.take_save_failure());
}

// reset() forgets the run, but not a protocol whose file is behind; a new start saves it
// once more first, and its failure does not stop the start.
TEST_F(RunnerRetryTest, AProtocolBehindOutlivesResetAndANewStartRetriesIt) {
    // The two passes differ in whether the new start can already save the old protocol or has to
    // leave it for a later retry.
    for (const bool obstacle_gone_before_start : {true, false}) {
        runner_.reset();
        ASSERT_TRUE(runner_.start(endless_program()).has_value());
        const ProtocolRun first = runner_.protocol()->run;
        block(first);
        ASSERT_FALSE(runner_.abort("Beendet über Menü").has_value());
        // Copied before the reset, since reset() drops the run from the runner. It is what the
        // file must hold in the end.
        const ProtocolRun aborted = runner_.protocol()->run;
        runner_.reset();
        EXPECT_FALSE(runner_.protocol());
        // The unsaved protocol is still kept, even though protocol() no longer shows it.
        EXPECT_TRUE(runner_.protocol_behind());

        if (obstacle_gone_before_start) unblock(first);
        ASSERT_TRUE(runner_.start(glaze_program()).has_value());
        EXPECT_NE(runner_.protocol()->run.id, first.id);
        EXPECT_EQ(runner_.state(), RunnerState::WaitingAck);
        // Neither the failed abort() before the reset nor a failed attempt during start() is left
        // to be reported now that a new run has begun.
        EXPECT_FALSE(runner_.take_save_failure());
        if (obstacle_gone_before_start) {
            EXPECT_EQ(on_disk(first), aborted);
            EXPECT_FALSE(runner_.protocol_behind());
            continue;
        }
        // The new run's own file is written, so what is behind here is the protocol of the run
        // before.
        EXPECT_TRUE(runner_.protocol_behind());
        unblock(first);
        runner_.retry_protocol_save(t0_);
        EXPECT_EQ(on_disk(first), aborted);
        EXPECT_FALSE(runner_.protocol_behind());
        // Ends the second run of this pass while its file can be written, so that nothing is left
        // open for the end of the test.
        ASSERT_TRUE(runner_.abort("Vom Benutzer gestoppt").has_value());
    }
}

// A finished run whose end was not saved is replaced by a start without reset(): its
// protocol is kept aside too.
TEST_F(RunnerRetryTest, AStartWithoutResetKeepsTheReplacedProtocolAside) {
    ASSERT_TRUE(runner_.start(program_of({start_step(false), end_step(false)})).has_value());
    const ProtocolRun first = runner_.protocol()->run;
    block(first);
    runner_.tick(1.0);
    runner_.tick(1.0);
    ASSERT_EQ(runner_.state(), RunnerState::Finished);
    const ProtocolRun finished = runner_.protocol()->run;

    // Allowed without reset() because the earlier run is over. The old protocol is still blocked
    // at this moment, so the start can't save it and has to keep it.
    ASSERT_TRUE(runner_.start(glaze_program()).has_value());
    EXPECT_TRUE(runner_.protocol_behind());
    unblock(first);
    runner_.retry_protocol_save(t0_);
    EXPECT_EQ(on_disk(first), finished);
    // The retry of the old protocol must not disturb the new run's file, which stays equal to the
    // protocol in memory.
    EXPECT_EQ(on_disk(runner_.protocol()->run), runner_.protocol()->run);
}

// ---- Reset and a new run ----------------------------------------------------------------

TEST_F(RunnerTest, ResetKeepsTheKilnButForgetsTheRun) {
    ASSERT_TRUE(runner_.start(glaze_program()).has_value());
    ASSERT_TRUE(runner_.confirm_ack().has_value());
    tick_until_step(2);
    const double kiln_c = runner_.temperature_c();
    const fs::path file = protocols_dir() / (runner_.protocol()->run.id.to_string() + ".json");
    // Read before the reset, because afterwards the runner has no protocol from which
    // stored_text() could find the file. The path is kept for the same reason.
    const std::string text_before = stored_text();

    runner_.reset();
    const auto snapshot = runner_.snapshot();
    EXPECT_EQ(snapshot.program_name, "");
    EXPECT_EQ(snapshot.step_label, "");
    EXPECT_EQ(snapshot.step_count, 0u);
    EXPECT_EQ(snapshot.step_index, 0u);
    EXPECT_FALSE(snapshot.planned);
    EXPECT_TRUE(snapshot.ist.empty());
    // The kiln is treated as a real one: it doesn't cool down because a run was forgotten. Time,
    // history and plan do belong to the run and start again.
    EXPECT_EQ(snapshot.temperature_c, kiln_c);
    EXPECT_EQ(snapshot.elapsed_s, 0.0);
    EXPECT_FALSE(snapshot.program_id || snapshot.protocol_id || snapshot.pending_ack ||
                 snapshot.hold_remaining_s);
    EXPECT_FALSE(snapshot.heater_on);
    EXPECT_EQ(snapshot.state, RunnerState::Idle);
    EXPECT_EQ(runner_.phase(), StepPhase::Entering);
    // Still the rate of the last heating ramp, not the 10.0 of a new runner. Like the temperature,
    // it isn't set back.
    EXPECT_EQ(runner_.heat_rate(), 5.0);
    EXPECT_EQ(runner_.ist_interval_s(), 1.0);
    EXPECT_EQ(runner_.since_ist_sample_s(), 0.0);
    EXPECT_EQ(runner_.since_protocol_sample_s(), 0.0);

    // Nothing is saved: the stored protocol still waits for the end confirmation.
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              text_before);
}

TEST_F(RunnerTest, NewRunAfterTheEndStartsFromTheKilnAsItWasLeft) {
    ASSERT_TRUE(
        runner_.start(program_of({start_step(false), heat_at(100.0, 6000.0), end_step(false)}))
            .has_value());
    // The kiln goes from 20 to about 120 °C in a single heating tick, so it ends clearly above the
    // ramp's target.
    while (runner_.state() == RunnerState::Running) {
        runner_.tick(1.0);
    }
    ASSERT_EQ(runner_.state(), RunnerState::Finished);
    const auto first_id = runner_.protocol()->run.id;
    const double kiln_c = runner_.temperature_c();
    ASSERT_GT(kiln_c, 100.0);

    const Program second = glaze_program();
    // No reset() is needed after a finished run; start() replaces it directly.
    ASSERT_TRUE(runner_.start(second).has_value());
    EXPECT_NE(runner_.protocol()->run.id, first_id);
    EXPECT_EQ(runner_.temperature_c(), kiln_c);
    // The clock of the run starts at zero while the temperature carries over, so the first history
    // point is time zero at about 120 °C.
    EXPECT_EQ(runner_.elapsed_s(), 0.0);
    EXPECT_EQ(runner_.ist(), (std::vector<TempPoint>{{0.0, kiln_c}}));
    // The plan begins at the heat that is left. One drawn from 20 °C would part from the measured
    // curve right at the start.
    EXPECT_EQ(runner_.planned(), omek_core::profile::planned_profile(second, kiln_c));
    EXPECT_EQ(runner_.step_index(), 0u);

    // The finished run's record stays on disk as it was.
    const auto first = ProtocolStore{protocols_dir()}.load(first_id);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->status, ProtocolStatus::Finished);
}

}  // namespace
