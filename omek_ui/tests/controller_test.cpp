/*
 * Tests the controller against a fake window and a fake world that supplies the clock, the local
 * time and the network, together with the free functions for scale, tick step, parent page and key
 * codes. A test makes a controller, calls it directly or raises a callback of the window's
 * globals, and reads the outcome from those globals or from the controller's state. The fake clock
 * moves only when a test moves it, so intervals are checked to the millisecond; one test waits for
 * the real timer. The state sits in a cell that ends the process on conflicting borrows, so a
 * write borrow has to be gone before the next access.
 */
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/bridge/keys.hpp"

#include "omek_core/format.hpp"
#include "omek_core/program.hpp"
#include "omek_core/tests/step_builders.hpp"
#include "omek_ui/tests/controller_fixture.hpp"
#include "omek_ui/tests/fake_window.hpp"
#include "omek_ui/tests/window_harness.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using omek_ui::AppPage;
using omek_ui::bridge::AppState;
using omek_ui::bridge::Environment;
using omek_ui::bridge::UiController;
using omek_ui::bridge::WindowPort;
using omek_ui::status::NetworkKind;
using omek_ui::status::NetworkStatus;

using omek_ui::testing::FakeWindow;

// A controller on a fake window with a data directory of its own.
class ControllerTest : public omek_ui::testing::ControllerFixture {};

// --- scale fitting -------------------------------------------------------------------

TEST(FittedScale, FitsTheDesignCanvasIntoTheWindow) {
    using omek_ui::bridge::fitted_scale;
    // current is the scale in force before the call. An empty expected means that the scale is to
    // be left as it is.
    struct Case {
        const char* name;
        float design_width, design_height, scale_factor;
        QSize physical;
        float current;
        std::optional<float> expected;
    };
    // Each axis gives physical size / scale factor / design size, and the smaller one wins: for
    // full HD 1920 / 1024 = 1.875 and 1080 / 800 = 1.35, so 1.35. At double density 2048 / 2 /
    // 1024 = 1.0, which is written when the current scale is 0.5 and left alone when it is already
    // 1.0.
    const Case cases[] = {
        {"same size", 1024, 800, 1, {1024, 800}, 1.0f, std::nullopt},
        {"double density", 1024, 800, 2, {2048, 1600}, 1.0f, std::nullopt},
        {"double density from another scale", 1024, 800, 2, {2048, 1600}, 0.5f, 1.0f},
        {"full HD", 1024, 800, 1, {1920, 1080}, 1.0f, 1.35f},
        {"too small clamps to 0.4", 1000, 1000, 1, {100, 100}, 1.0f, 0.4f},
        {"too large clamps to 4.0", 100, 100, 1, {1000, 1000}, 1.0f, 4.0f},
        {"change of 0.0005 is ignored", 1000, 1000, 1, {1000, 1000}, 1.0005f, std::nullopt},
        {"change of 0.002 is written", 1000, 1000, 1, {1000, 1000}, 1.002f, 1.0f},
        {"design width 0", 0, 800, 1, {1920, 1080}, 1.0f, std::nullopt},
        {"design height 0", 1024, 0, 1, {1920, 1080}, 1.0f, std::nullopt},
        {"scale factor 0", 1024, 800, 0, {1920, 1080}, 1.0f, std::nullopt},
        {"negative scale factor", 1024, 800, -1, {1920, 1080}, 1.0f, std::nullopt},
        {"design width not a number", NAN, 800, 1, {1920, 1080}, 1.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto scale =
            fitted_scale(c.design_width, c.design_height, c.scale_factor, c.physical, c.current);
        // Stops at a mismatch, since the comparison below reads c.expected whenever a scale came
        // back.
        ASSERT_EQ(scale.has_value(), c.expected.has_value()) << c.name;
        if (scale) {
            EXPECT_FLOAT_EQ(*scale, *c.expected) << c.name;
        }
    }
}

TEST(FittedScale, UsesTheOtherAxisWhenOneIsNotANumber) {
    // An infinite design height makes sy 0 / inf = 0 and sx a number; a zero-area window
    // at an infinite scale factor gives 0 / inf twice. Only an axis that is not a number
    // is passed over: inf / inf.
    using omek_ui::bridge::fitted_scale;
    // The infinite scale factor turns both window sides into 0, so both axes come out as 0. That
    // is still a number, and it is raised to the lower limit of 0.4 instead of giving no result.
    const auto scale = fitted_scale(1024.0f, INFINITY, INFINITY, QSize(1024, 800), 1.0f);
    ASSERT_TRUE(scale.has_value());
    EXPECT_FLOAT_EQ(*scale, 0.4f);
}

TEST_F(ControllerTest, TickFitsTheScaleToTheWindow) {
    // Not installed, so no timer runs and only the ticks called here count.
    auto controller = make_controller();
    window_->physical_size_ = QSize(1920, 1080);
    controller->tick();
    EXPECT_FLOAT_EQ(globals().metrics.scale(), 1.35f);

    // 2048 x 1600 physical pixels at factor 2 are 1024 x 800 logical ones, which fits the design
    // exactly and brings the scale back from 1.35 to 1.0.
    window_->scale_factor_ = 2.0f;
    window_->physical_size_ = QSize(2048, 1600);
    controller->tick();
    EXPECT_FLOAT_EQ(globals().metrics.scale(), 1.0f);
}

// --- simulated time ------------------------------------------------------------------

TEST(TickStep, IsAtLeastOneTenthAndAtMostTenSeconds) {
    using omek_ui::bridge::tick_step_s;
    // A tick stands for 0.1 s times the speed: speed 10 gives 1 s and speed 100 the longest step
    // of 10 s.
    EXPECT_DOUBLE_EQ(tick_step_s(10.0), 1.0);
    EXPECT_DOUBLE_EQ(tick_step_s(100.0), 10.0);
    EXPECT_DOUBLE_EQ(tick_step_s(1.0), 0.1);
    EXPECT_DOUBLE_EQ(tick_step_s(0.5), 0.1);
    EXPECT_DOUBLE_EQ(tick_step_s(-3.0), 0.1);
    // Needs care in the function, because comparisons with NaN are false and a plain std::clamp
    // would hand the NaN on.
    EXPECT_DOUBLE_EQ(tick_step_s(NAN), 0.1);
    EXPECT_DOUBLE_EQ(tick_step_s(100.5), 10.0);
    EXPECT_DOUBLE_EQ(tick_step_s(5000.0), 10.0);
    EXPECT_DOUBLE_EQ(tick_step_s(1e308), 10.0);
    EXPECT_DOUBLE_EQ(tick_step_s(INFINITY), 10.0);
}

// A program that waits for a confirmation at its start and then heats for a while.
omek_core::Program slow_heating() {
    // At 60 °C/min the kiln gains 1 °C per simulated second, so the way from 20 to 1000 °C takes
    // 980 s. No test here ticks that long, which keeps the run in its heating step.
    omek_core::Program program = omek_core::Program::create("Langsam");
    program.steps = {
        omek_core::Step::start(omek_core::MarkerStep{.notify = true, .note = std::nullopt}),
        omek_core::Step::heat(omek_core::RampStep{.target_c = 1000.0,
                                                  .rate_c_per_min = 60.0,
                                                  .duration_min = std::nullopt,
                                                  .time_unit = omek_core::TimeUnit::Minutes,
                                                  .notify = false}),
        omek_core::Step::end(omek_core::MarkerStep{.notify = false, .note = std::nullopt}),
    };
    return program;
}

double elapsed_s(UiController& controller) {
    // The read borrow is a temporary that ends with this statement, so callers can tick right
    // after it.
    return controller.state().borrow()->runner.snapshot().elapsed_s;
}

TEST_F(ControllerTest, TickAdvancesARunningProgramBySimulatedTime) {
    struct Case {
        double sim_speed;
        double step_s;
    };
    for (const Case c : {Case{10.0, 1.0}, Case{0.5, 0.1}, Case{5000.0, 10.0}, Case{1e308, 10.0}}) {
        settings_.sim_speed = c.sim_speed;
        // The settings are handed over when the controller is made, so each speed needs a new one.
        auto controller = make_controller();
        {
            // The block ends the write borrow; still held, it would clash with the read borrow
            // below and end the process.
            auto state = controller->state().borrow_mut();
            ASSERT_TRUE(state->runner.start(slow_heating()).has_value());
        }
        // The start step asks for a confirmation: the run stands still while it waits.
        ASSERT_EQ(controller->state().borrow()->runner.state(),
                  omek_core::RunnerState::WaitingAck);
        // Measured before two ticks, which must not move the run's time while the confirmation is
        // outstanding.
        const double waiting_since = elapsed_s(*controller);
        controller->tick();
        controller->tick();
        EXPECT_DOUBLE_EQ(elapsed_s(*controller), waiting_since) << c.sim_speed;

        ASSERT_TRUE(controller->state().borrow_mut()->runner.confirm_ack().has_value());
        const double started = elapsed_s(*controller);
        controller->tick();
        // Speed 10 adds 1 s on the first tick and stands at 2 s after the second; speeds 5000 and
        // 1e308 add 10 s each time.
        EXPECT_NEAR(elapsed_s(*controller) - started, c.step_s, 1e-9) << c.sim_speed;
        controller->tick();
        EXPECT_NEAR(elapsed_s(*controller) - started, 2 * c.step_s, 1e-9) << c.sim_speed;
    }
}

// A hand-edited speed far beyond the slider's range runs as 100: a 200 °C ramp at
// 60 °C/min overshoots by at most one tick's 10 °C and the run keeps finite values.
TEST_F(ControllerTest, ASpeedBeyondTheRangeRunsAtOneHundred) {
    for (const double stored : {5000.0, 1e308}) {
        settings_.sim_speed = stored;
        auto controller = make_controller();
        omek_core::Program program = omek_core::Program::create("Schnell");
        program.steps = {omek_test::start(), omek_test::heat_at(200.0, 60.0), omek_test::hold(60.0),
                         omek_test::end()};
        ASSERT_TRUE(controller->state().borrow_mut()->runner.start(program).has_value());
        double hottest_c = 0.0;
        // Step 0 is the start, 1 the heating and 2 the hold, so the loop ends once the heating is
        // over. A rise of 180 °C at 10 °C per tick takes about 18 ticks; the limit of 100 only
        // stops a run that never gets there.
        for (int i = 0; i < 100 && controller->state().borrow()->runner.step_index() < 2; ++i) {
            const double before = elapsed_s(*controller);
            controller->tick();
            EXPECT_NEAR(elapsed_s(*controller) - before, 10.0, 1e-9) << stored;
            // The highest value is kept along the way, so an overshoot counts even if a later tick
            // brings the temperature down again.
            hottest_c = std::max(hottest_c, controller->state().borrow()->runner.temperature_c());
        }
        EXPECT_GE(hottest_c, 200.0) << stored;
        EXPECT_LE(hottest_c, 210.0) << stored;
        // The limit applies when a step is worked out; the stored setting keeps the value it was
        // loaded with.
        EXPECT_EQ(controller->state().borrow()->settings.sim_speed, stored);
    }
}

TEST_F(ControllerTest, TickLeavesAnIdleRunnerAlone) {
    auto controller = make_controller();
    controller->tick();
    // The read borrow lasts to the end of the test, which is fine because nothing after it ticks
    // or writes.
    const auto state = controller->state().borrow();
    EXPECT_EQ(state->runner.state(), omek_core::RunnerState::Idle);
    EXPECT_DOUBLE_EQ(state->runner.snapshot().elapsed_s, 0.0);
}

// --- status bar ----------------------------------------------------------------------

TEST_F(ControllerTest, StatusBarShowsClockKilnTemperatureAndNetwork) {
    struct Case {
        NetworkStatus network;
        const char* label;
        bool connected;
    };
    // An undetermined network shows a dash, apart from the text for no network. Both count as not
    // connected.
    const Case cases[] = {
        {{NetworkKind::Undetermined, 0}, "—", false},
        {{NetworkKind::NoNetwork, 0}, "kein Netz", false},
        {{NetworkKind::Wireless, 2}, "WLAN", true},
        {{NetworkKind::Wired, 3}, "LAN", true},
    };
    for (const Case& c : cases) {
        // Set before the update, because that is when the new controller reads the network for the
        // first time.
        world_.network = c.network;
        auto controller = make_controller();
        controller->update_status_bar(*window_);
        const auto& status = globals().system_status;
        EXPECT_EQ(status.time(), QStringLiteral("09:41"));
        EXPECT_EQ(status.temperature(), QStringLiteral("20 °C"));  // the idle kiln
        EXPECT_EQ(status.network(), QString::fromUtf8(c.label));
        EXPECT_EQ(status.connected(), c.connected) << c.label;
        EXPECT_EQ(status.bars(), c.network.bars) << c.label;
        // Longer than both the 1 s interval of the bar and the 5 s interval of the network, so
        // neither can hold back the next case.
        world_.now += 10s;
    }
}

// Follows two intervals on one clock: the bar is refreshed after one whole second, the network is
// read after five. In between, the bar shows the last network reading from the state.
TEST_F(ControllerTest, StatusBarRefreshIsThrottled) {
    auto controller = make_controller();
    auto& status = globals().system_status;

    controller->tick();  // the first refresh reads at once
    EXPECT_EQ(world_.network_reads, 1);
    EXPECT_EQ(status.time(), QStringLiteral("09:41"));
    EXPECT_EQ(status.network(), QStringLiteral("LAN"));

    // Time and network change together, so the displayed time reveals a refresh of the bar and the
    // displayed network a new reading.
    world_.local_time = "09:42";
    world_.network = {NetworkKind::NoNetwork, 0};
    world_.now += 100ms;
    controller->tick();
    EXPECT_EQ(status.time(), QStringLiteral("09:41"));  // less than one whole second
    EXPECT_EQ(world_.network_reads, 1);

    world_.now += 899ms;  // 0.999 s since the refresh
    controller->tick();
    EXPECT_EQ(status.time(), QStringLiteral("09:41"));

    world_.now += 1ms;  // one whole second: the clock is refreshed from the cache
    controller->tick();
    EXPECT_EQ(status.time(), QStringLiteral("09:42"));
    EXPECT_EQ(status.network(), QStringLiteral("LAN"));
    EXPECT_EQ(world_.network_reads, 1);

    // The bar is due here, 3.999 s after its last refresh, but the network is not: 4.999 s count
    // as four whole seconds.
    world_.now += 3999ms;  // 4.999 s since the network was read
    controller->tick();
    EXPECT_EQ(world_.network_reads, 1);
    EXPECT_EQ(status.network(), QStringLiteral("LAN"));

    world_.now += 1s;  // 5.999 s: read again
    controller->tick();
    EXPECT_EQ(world_.network_reads, 2);
    EXPECT_EQ(status.network(), QStringLiteral("kein Netz"));
    EXPECT_FALSE(status.connected());
    // The state keeps the reading and the times of both refreshes. The two times are equal here
    // because this tick did both.
    const auto state = controller->state().borrow();
    EXPECT_EQ(state->network_kind, NetworkKind::NoNetwork);
    EXPECT_EQ(state->network_signal, 0);
    EXPECT_EQ(state->last_network_check, world_.now);
    EXPECT_EQ(state->last_status_update, world_.now);
}

// The limit itself counts: a reading exactly 5 s old is renewed, while one of 4 s is still used.
TEST_F(ControllerTest, NetworkIsReadAgainAtFiveWholeSeconds) {
    auto controller = make_controller();
    controller->tick();
    ASSERT_EQ(world_.network_reads, 1);
    // Another kind and another strength, so both the label and the bars have to come from the
    // second reading.
    world_.network = {NetworkKind::Wireless, 1};

    world_.now += 4s;  // the bar is due, the network not yet
    controller->tick();
    EXPECT_EQ(world_.network_reads, 1);
    EXPECT_EQ(globals().system_status.network(), QStringLiteral("LAN"));

    world_.now += 1s;  // exactly 5 s since the reading
    controller->tick();
    EXPECT_EQ(world_.network_reads, 2);
    EXPECT_EQ(globals().system_status.network(), QStringLiteral("WLAN"));
    EXPECT_EQ(globals().system_status.bars(), 1);
}

TEST_F(ControllerTest, StatusBarShowsTheKilnTemperatureOfTheRun) {
    auto controller = make_controller();
    {
        // Both calls share one write borrow, and the block ends it before the first tick needs the
        // state.
        auto state = controller->state().borrow_mut();
        ASSERT_TRUE(state->runner.start(slow_heating()).has_value());
        ASSERT_TRUE(state->runner.confirm_ack().has_value());
    }
    // A tick advances the run by at least 0.1 s at any speed, so 30 ticks heat for 3 s or more. At
    // 1 °C per second that is about 23 °C, clearly above the 20.5 checked below.
    for (int i = 0; i < 30; ++i) {
        controller->tick();
        world_.now += 100ms;
    }
    // Puts more than a whole second between the last tick and the update, so the bar is due.
    world_.now += 1s;
    controller->update_status_bar(*window_);
    const double kiln_c = controller->state().borrow()->runner.temperature_c();
    EXPECT_GT(kiln_c, 20.5);
    // The expected text goes through the same formatter, so the test does not depend on how it
    // rounds.
    EXPECT_EQ(globals().system_status.temperature(),
              QString::fromStdString(omek_core::format::temperature(kiln_c)));
}

// --- navigation and status line ------------------------------------------------------

TEST(ParentPage, FollowsTheBackTable) {
    using omek_ui::bridge::parent_page;
    // Menu is its own parent, so going back there stays there. The editor, the protocol detail,
    // the versions and the Wi-Fi page lead to a page other than the menu.
    const std::pair<AppPage, AppPage> table[] = {
        {AppPage::Menu, AppPage::Menu},
        {AppPage::RunSelect, AppPage::Menu},
        {AppPage::Run, AppPage::Menu},
        {AppPage::Programs, AppPage::Menu},
        {AppPage::ProgramEdit, AppPage::Programs},
        {AppPage::Protocols, AppPage::Menu},
        {AppPage::ProtocolDetail, AppPage::Protocols},
        {AppPage::Settings, AppPage::Menu},
        {AppPage::Versions, AppPage::Settings},
        {AppPage::Wifi, AppPage::Settings},
    };
    for (const auto& [page, parent] : table) {
        EXPECT_EQ(parent_page(page), parent) << static_cast<int>(page);
    }
    // A value that matches no page falls back to the menu.
    EXPECT_EQ(parent_page(static_cast<AppPage>(10)), AppPage::Menu);
}

TEST_F(ControllerTest, NavigateClearsTheStatusLineAndSetsThePage) {
    auto controller = make_controller();
    controller->set_status("Speichern: IO-Fehler: voll");
    EXPECT_EQ(globals().navigation.status_message(),
              QStringLiteral("Speichern: IO-Fehler: voll"));
    controller->navigate(AppPage::Settings);
    EXPECT_EQ(globals().navigation.page(), AppPage::Settings);
    EXPECT_EQ(globals().navigation.status_message(), QString());

    // The status line takes several string types. The umlaut shows that a std::string is read as
    // UTF-8.
    controller->set_status(std::string("Programm gelöscht"));
    EXPECT_EQ(globals().navigation.status_message(), QStringLiteral("Programm gelöscht"));
    controller->set_status(QStringLiteral("Gespeichert"));
    EXPECT_EQ(globals().navigation.status_message(), QStringLiteral("Gespeichert"));
    // Navigating to the page already shown changes no page but still clears the line.
    controller->navigate(AppPage::Settings);  // the same page again
    EXPECT_EQ(globals().navigation.page(), AppPage::Settings);
    EXPECT_EQ(globals().navigation.status_message(), QString());
}

TEST_F(ControllerTest, NavigateIgnoresAPageOutsideTheTable) {
    auto controller = make_controller();
    // Set straight in the globals, so that the starting page does not depend on navigate, the
    // function under test.
    globals().navigation.set_page(AppPage::Settings);
    controller->set_status("bleibt");
    // A value outside the pages is dropped as a whole: the page stays, and so does the status line
    // that a valid navigation would clear.
    for (const int value : {-1, 10, 255}) {
        controller->navigate(static_cast<AppPage>(value));
        EXPECT_EQ(globals().navigation.page(), AppPage::Settings) << value;
        EXPECT_EQ(globals().navigation.status_message(), QStringLiteral("bleibt")) << value;
    }
    controller->navigate(AppPage::Wifi);
    EXPECT_EQ(globals().navigation.page(), AppPage::Wifi);
}

// Unlike navigate, enter_page leaves the status line alone, so a message set just before a page
// change stays readable on the new page.
TEST_F(ControllerTest, EnterPageKeepsTheStatusLine) {
    auto controller = make_controller();
    controller->set_status(std::string_view("Gespeichert"));
    controller->enter_page(*window_, AppPage::Protocols);
    EXPECT_EQ(globals().navigation.page(), AppPage::Protocols);
    EXPECT_EQ(globals().navigation.status_message(), QStringLiteral("Gespeichert"));
}

TEST_F(ControllerTest, BackGoesToTheParentPage) {
    auto controller = make_controller();
    const std::pair<AppPage, AppPage> steps[] = {
        {AppPage::Versions, AppPage::Settings},
        {AppPage::ProtocolDetail, AppPage::Protocols},
        {AppPage::ProgramEdit, AppPage::Programs},
        {AppPage::Run, AppPage::Menu},
    };
    for (const auto& [from, to] : steps) {
        // The starting page is written directly, which leaves the status line to be set
        // afterwards; only navigate_back can have cleared it.
        globals().navigation.set_page(from);
        controller->set_status(std::string_view("alt"));
        controller->navigate_back();
        EXPECT_EQ(globals().navigation.page(), to) << static_cast<int>(from);
        EXPECT_EQ(globals().navigation.status_message(), QString());
    }
}

// Leaving the run page changes only what is shown. The run still waits for its confirmation, as it
// did before.
TEST_F(ControllerTest, BackFromTheRunPageLeavesTheRunGoing) {
    auto controller = make_controller();
    ASSERT_TRUE(controller->state().borrow_mut()->runner.start(slow_heating()).has_value());
    globals().navigation.set_page(AppPage::Run);
    controller->navigate_back();
    EXPECT_EQ(globals().navigation.page(), AppPage::Menu);
    EXPECT_EQ(controller->state().borrow()->runner.state(), omek_core::RunnerState::WaitingAck);
}

// --- the window handle ---------------------------------------------------------------

TEST_F(ControllerTest, CallsFromAnotherThreadChangeNothing) {
    auto controller = make_controller();
    controller->set_status(std::string_view("bleibt"));
    // A tick that got through would set the scale to 1.35, so the 1.0 checked below shows that it
    // did nothing.
    window_->physical_size_ = QSize(1920, 1080);
    std::thread other([&] {
        controller->navigate(AppPage::Settings);
        controller->navigate_back();
        controller->set_status(std::string_view("anders"));
        controller->tick();
    });
    // The checks come after the join, so they see the outcome of all four calls and do not race
    // with the thread.
    other.join();
    EXPECT_EQ(globals().navigation.page(), AppPage::Menu);
    EXPECT_EQ(globals().navigation.status_message(), QStringLiteral("bleibt"));
    EXPECT_FLOAT_EQ(globals().metrics.scale(), 1.0f);
    EXPECT_EQ(world_.network_reads, 0);
}

TEST_F(ControllerTest, CallsAfterTheWindowIsGoneDoNothing) {
    auto controller = make_controller();
    // The controller does not keep the window alive, so this destroys it. globals() must not be
    // called from here on, because it goes through window_.
    window_.reset();
    controller->navigate(AppPage::Settings);
    controller->navigate_back();
    controller->set_status(std::string_view("weg"));
    controller->tick();
    // The tick gave up before it read the network, although a first tick otherwise reads at once.
    EXPECT_EQ(world_.network_reads, 0);
}

// --- wiring --------------------------------------------------------------------------

TEST_F(ControllerTest, InstallWiresNavigationAndPushesTheStatusBar) {
    // No tick is called here: the single network reading and the filled status bar come from
    // install itself.
    make_controller()->install();
    EXPECT_EQ(world_.network_reads, 1);
    EXPECT_EQ(globals().system_status.network(), QStringLiteral("LAN"));
    EXPECT_EQ(globals().system_status.time(), QStringLiteral("09:41"));

    globals().navigation.navigate(AppPage::Protocols);  // as QML invokes it
    EXPECT_EQ(globals().navigation.page(), AppPage::Protocols);
    globals().navigation.set_status_message(QStringLiteral("alt"));
    globals().navigation.back();
    EXPECT_EQ(globals().navigation.page(), AppPage::Menu);
    EXPECT_EQ(globals().navigation.status_message(), QString());
}

TEST_F(ControllerTest, TheWindowsGlobalsAreTheControllersLastOwner) {
    // install stores handlers in the window's globals that share ownership of the controller. The
    // controller in turn must not own the window, or the two would keep each other alive after
    // both fixture pointers are reset.
    std::weak_ptr<UiController> weak = make_controller();
    controller_->install();
    controller_.reset();
    ASSERT_FALSE(weak.expired());  // the handlers keep it
    window_.reset();               // the globals go, with their handlers
    EXPECT_TRUE(weak.expired());
}

TEST_F(ControllerTest, NeitherTheKeyboardNorTheTimerKeepsTheController) {
    std::weak_ptr<UiController> weak = make_controller();
    controller_->install();
    controller_.reset();
    // Only the handlers of the screens own the controller; the keyboard's handler holds
    // the window and the timer a weak reference.
    globals().navigation.on_navigate({});
    // An empty function replaces the installed handler and drops the share in the controller that
    // it held. A new handler that owns the controller needs a line in this list, or the weak
    // reference below does not expire.
    globals().navigation.on_back({});
    globals().program_list.on_remove({});
    globals().program_list.on_start({});
    globals().program_list.on_create({});
    globals().program_list.on_open({});
    auto& editor = globals().program_editor;
    editor.on_select_step({});
    editor.on_add_step({});
    editor.on_duplicate_step({});
    editor.on_move_step_up({});
    editor.on_move_step_down({});
    editor.on_remove_step({});
    editor.on_set_step_kind({});
    editor.on_set_ramp_mode({});
    editor.on_set_time_unit({});
    editor.on_set_notify({});
    editor.on_commit_note({});
    editor.on_adjust_value({});
    editor.on_commit_value({});
    editor.on_save({});
    editor.on_unsaved_save({});
    editor.on_unsaved_discard({});
    editor.on_unsaved_continue({});
    globals().run_view.on_abort({});
    globals().run_view.on_skip({});
    globals().run_view.on_confirm_ack({});
    globals().run_view.on_finish({});
    globals().protocol_view.on_open({});
    globals().settings_view.on_save({});
    globals().version_view.on_refresh({});
    globals().version_view.on_select_target({});
    globals().version_view.on_select_branch({});
    globals().version_view.on_select_commit({});
    globals().version_view.on_request_switch({});
    globals().version_view.on_confirm_switch({});
    globals().version_view.on_cancel_switch({});
    globals().wifi_view.on_scan({});
    globals().wifi_view.on_set_radio({});
    globals().wifi_view.on_select({});
    globals().wifi_view.on_connect({});
    globals().wifi_view.on_disconnect({});
    globals().wifi_view.on_forget({});
    // The keyboard's handler is still installed and install has started the timer, so expiry here
    // shows that neither owns the controller.
    EXPECT_TRUE(weak.expired());
    globals().keyboard.pressed(QStringLiteral("a"));  // still reaches the window
    // One key gives two events, press and release.
    EXPECT_EQ(window_->keys.size(), 2u);
}

// The one test of the controller that runs on real time: install has to start a timer that calls
// tick without help from the test.
TEST_F(ControllerTest, InstallStartsTheTick) {
    make_controller()->install();
    // The fake clock moves on by the whole second the bar waits for, so the first tick of the
    // timer shows the new time.
    world_.local_time = "10:00";
    world_.now += 1s;
    // Waits for the timer's first tick; the deadline only bounds a failing run.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (globals().system_status.time() != QStringLiteral("10:00") &&
           std::chrono::steady_clock::now() < deadline) {
        // Waits for events instead of spinning; the running timer supplies them, and control
        // returns to the loop's condition in between.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_EQ(globals().system_status.time(), QStringLiteral("10:00"));
}

// --- the state cell ------------------------------------------------------------------

TEST(StateCell, AllowsReadersTogetherOrOneWriter) {
    omek_ui::bridge::StateCell<int> cell(1);
    {
        // Both read borrows are alive at once. The block ends them before the writer below asks
        // for the cell.
        const auto first = cell.borrow();
        const auto second = cell.borrow();
        EXPECT_EQ(*first + *second, 2);
    }
    {
        // The writer has its own block too, since the read that follows would clash with it.
        auto writer = cell.borrow_mut();
        *writer = 5;
    }
    EXPECT_EQ(*cell.borrow(), 5);
}

// GoogleTest runs suites whose name ends in DeathTest before the others, while fewer threads
// exist.
TEST(StateCellDeathTest, ConflictingBorrowEndsTheProcess) {
    // Starts the test program anew for the child process instead of only forking, which matters
    // once Qt or a test has created threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    omek_ui::bridge::StateCell<int> cell(1);
    // The statement runs in a child process, so the cell of this process is still free for the
    // second check. Here the writer comes while a reader is alive.
    EXPECT_DEATH(
        {
            const auto reader = cell.borrow();
            auto writer = cell.borrow_mut();
        },
        "");
    // The other order: a reader is refused while a writer is alive.
    EXPECT_DEATH(
        {
            auto writer = cell.borrow_mut();
            const auto reader = cell.borrow();
        },
        "");
}

// --- keyboard ------------------------------------------------------------------------

TEST(KeyEventText, MapsTheKeyNames) {
    using omek_ui::bridge::key_event_text;
    // Only the listed names are translated, and case matters: "Left" passes through unchanged, as
    // do "shift" and the empty text.
    const std::pair<QString, QString> table[] = {
        {"left", QString(QChar(0xF702))},
        {"right", QString(QChar(0xF703))},
        {"space", " "},
        {"delete", QString(QChar(0x7F))},
        {"backspace", QString(QChar(0x08))},
        {"a", "a"},
        {"ä", "ä"},
        {"€", "€"},
        {"Left", "Left"},
        {"shift", "shift"},
        {"", ""},
    };
    for (const auto& [key, text] : table) {
        EXPECT_EQ(key_event_text(key), text) << key.toStdString();
    }
}

TEST(QtKeyForText, FollowsQtsKeyCodes) {
    using omek_ui::bridge::qt_key_for_text;
    // Letters give the code of their upper-case form, so "a" and "Z" both land on Qt's letter
    // keys. The emoji takes two UTF-16 units but is one code point and gives that number; two
    // separate characters have no single key.
    const std::pair<QString, int> table[] = {
        {QString(QChar(0xF702)), Qt::Key_Left},
        {QString(QChar(0xF703)), Qt::Key_Right},
        {QString(QChar(0x7F)), Qt::Key_Delete},
        {QString(QChar(0x08)), Qt::Key_Backspace},
        {" ", Qt::Key_Space},
        {"a", Qt::Key_A},
        {"Z", Qt::Key_Z},
        {"ä", Qt::Key_Adiaeresis},
        {"7", Qt::Key_7},
        {"😀", 0x1F600},
        {"ab", Qt::Key_unknown},
    };
    for (const auto& [text, code] : table) {
        EXPECT_EQ(qt_key_for_text(text), code) << text.toStdString();
    }
}

// Follows a key from the on-screen keyboard through both mappings: name to text, then text to Qt
// key code.
TEST_F(ControllerTest, KeyboardSendsPressThenReleaseToTheWindow) {
    make_controller()->install();
    globals().keyboard.pressed(QStringLiteral("ä"));
    globals().keyboard.pressed(QStringLiteral("left"));
    globals().keyboard.pressed(QStringLiteral("backspace"));
    using Key = FakeWindow::Key;
    // Three keys make six events, each release right behind its press. The arrow goes out with
    // empty text, so the private character that stands for it cannot end up in an input; backspace
    // keeps its control character.
    const std::vector<Key> expected = {
        {QEvent::KeyPress, Qt::Key_Adiaeresis, "ä"},
        {QEvent::KeyRelease, Qt::Key_Adiaeresis, "ä"},
        {QEvent::KeyPress, Qt::Key_Left, ""},
        {QEvent::KeyRelease, Qt::Key_Left, ""},
        {QEvent::KeyPress, Qt::Key_Backspace, QString(QChar(0x08))},
        {QEvent::KeyRelease, Qt::Key_Backspace, QString(QChar(0x08))},
    };
    EXPECT_EQ(window_->keys, expected);
}

}  // namespace
