// The run page in the program's main window: what one tick of a long firing costs the UI
// thread, what the page costs while nothing changes, and the private memory the page holds
// beside the main menu's.
//
// By default the window is offscreen with the software renderer, as on a board without a
// display server. Given a display platform (QT_QPA_PLATFORM=xcb, under xvfb-run) it takes
// the renderer the program takes there, OpenGL. A frame is rendered when the window has
// something new to show, exactly as the event loop would render it.

#include "bench/long_firing.hpp"
#include "omek_core/profile.hpp"
#include "omek_core/runner.hpp"
#include "omek_ui/app.hpp"
#include "omek_ui/app_window.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/bridge/graph.hpp"
#include "omek_ui/globals/app_page.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QObject>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using omek_bench::kTick_s;
using omek_core::RunnerState;
using omek_core::TempPoint;
using omek_ui::AppPage;
using omek_ui::AppWindow;

QGuiApplication& application() {
    // Offscreen with the software renderer unless the caller chose a platform or a
    // renderer; on a display the program's default renderer. An update request is delivered
    // at once rather than after Qt's idle delay of 5 ms, which would otherwise count as part
    // of every frame.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_QUICK_BACKEND", "software", 0);
    }
    setenv("QT_QPA_UPDATE_IDLE_TIME", "0", 0);
    static int argc = 1;
    static char name[] = "omek_ui_bench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down during static destruction is not safe.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

double process_cpu_s() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs the event loop, sleeping while there is nothing to do, for `duration`.
void run_event_loop(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

using Clock = std::chrono::steady_clock;

// The renderer the window draws with, as the benchmarks' label.
const char* renderer_name(QQuickWindow& window) {
    switch (window.rendererInterface()->graphicsApi()) {
        case QSGRendererInterface::Software: return "software";
        case QSGRendererInterface::OpenGL: return "opengl";
        default: return "other";
    }
}

// Processes events until `window` is on the screen, for at most five seconds.
void wait_until_exposed(QQuickWindow& window) {
    QElapsedTimer waited;
    waited.start();
    while (!window.isExposed() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The program's main window at the design size, shown; nullptr when it did not start.
std::shared_ptr<AppWindow> shown_main_window() {
    application();
    auto created = AppWindow::create();
    if (!created) return nullptr;
    std::shared_ptr<AppWindow> window = std::move(*created);
    window->window()->resize(1024, 800);
    window->window()->show();
    return window;
}

// A controller for `window` keeping its files in `root`, installed as the program installs
// it: its 100 ms timer runs.
std::shared_ptr<omek_ui::bridge::UiController> installed_controller(
    AppWindow& window, const omek_bench::ScratchRoot& root) {
    omek_core::AppSettings settings;
    settings.data_root = root.path();
    auto controller = omek_ui::bridge::UiController::create(omek_ui::app::window_handle(window),
                                                            settings, omek_deploy::DeployConfig{});
    controller->install();
    return controller;
}

// The main window on the run page with a controller whose runner is `minutes` into the long
// firing. The controller's timer is not started: the benchmark drives the ticks, and the
// controller's monotonic clock, which paces the status bar, moves one tick interval per
// tick().
class RunPageFixture {
public:
    explicit RunPageFixture(double minutes) {
        application();
        auto created = AppWindow::create();
        if (!created) return;
        window_ = std::move(*created);
        window_->window()->resize(1024, 800);
        window_->window()->show();
        // Swapped on the render thread where the renderer has one.
        QObject::connect(window_->window(), &QQuickWindow::frameSwapped, [this] {
            last_frame_ns_ = Clock::now().time_since_epoch().count();
            ++frames_;
        });
        wait_until_exposed(*window_->window());
        omek_core::AppSettings settings;
        settings.data_root = root_.path();
        omek_ui::bridge::Environment environment = omek_ui::bridge::Environment::system();
        environment.monotonic_now = [this] { return clock_; };
        controller_ = omek_ui::bridge::UiController::create(omek_ui::app::window_handle(*window_),
                                                            settings, omek_deploy::DeployConfig{},
                                                            std::move(environment));
        {
            auto state = controller_->state().borrow_mut();
            ok_ = omek_bench::run_long_firing(state->runner, minutes / 60.0) &&
                  state->runner.state() == RunnerState::Running;
        }
        window_->globals().navigation.set_page(AppPage::Run);
        controller_->update_run_view(window_->port());
        render();
    }

    bool ok() const { return ok_ && window_ != nullptr; }
    const char* renderer() const { return renderer_name(*window_->window()); }

    // Advances the run by one tick's simulated time, as the timer does before it refreshes
    // the page.
    void advance() {
        auto state = controller_->state().borrow_mut();
        state->runner.tick(kTick_s);
    }

    void update_run_view() { controller_->update_run_view(window_->port()); }

    // The controller's own tick, one tick interval after the last one: scale, status bar
    // (once a second), workers, the runner and the run page.
    void tick() {
        clock_ += omek_ui::bridge::kTickInterval;
        controller_->tick();
    }

    // Processes events until the window has rendered the frame that the last change asked
    // for; returns at once when nothing changed on the screen.
    void render() {
        const int before = frames_;
        QCoreApplication::processEvents();
        if (frames_ != before || !window_->window()->isExposed()) return;
        QEventLoop loop;
        const auto swapped = QObject::connect(window_->window(), &QQuickWindow::frameSwapped,
                                              &loop, &QEventLoop::quit, Qt::QueuedConnection);
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(swapped);
    }

    // Runs the event loop until no frame has been swapped for `quiet` after `since` or after
    // the last frame; returns the moment the last frame was swapped, or `since` when none
    // came.
    Clock::time_point render_until_idle(Clock::time_point since, std::chrono::milliseconds quiet) {
        const auto last_activity = [&] {
            return std::max(since, Clock::time_point(Clock::duration(last_frame_ns_.load())));
        };
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (Clock::now() - last_activity() >= quiet) loop.quit();
        });
        poll.start();
        loop.exec();
        return last_activity();
    }

    omek_core::RunnerSnapshot snapshot() const {
        return controller_->state().borrow()->runner.snapshot();
    }
    omek_ui::bridge::WindowPort& port() { return window_->port(); }
    int frames() const { return frames_; }

private:
    omek_bench::ScratchRoot root_;
    Clock::time_point clock_ = Clock::now();
    std::shared_ptr<AppWindow> window_;
    std::shared_ptr<omek_ui::bridge::UiController> controller_;
    std::atomic<int> frames_ = 0;
    std::atomic<Clock::rep> last_frame_ns_ = 0;
    bool ok_ = false;
};

// Private and anonymous memory of the process, from /proc/self/smaps_rollup, in MB. The
// private pages are the written ones: clean private pages are file pages that only this
// process happens to map.
struct PrivateMemory {
    double private_mb = 0.0;    // Private_Dirty
    double anonymous_mb = 0.0;  // Anonymous
};

PrivateMemory private_memory() {
    PrivateMemory memory;
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        std::istringstream fields(line);
        std::string key;
        double kb = 0.0;
        fields >> key >> kb;
        if (key == "Private_Dirty:") memory.private_mb = kb / 1024.0;
        if (key == "Anonymous:") memory.anonymous_mb = kb / 1024.0;
    }
    return memory;
}

// The private memory of the program on the main menu and then on the run page in hour 30
// of the long firing, with the controller's timer running as in the program. The run page
// stays in memory after it is left, so this runs first in its process (the first benchmark
// of this file, or alone with --benchmark_filter=BM_RunPageMemory).
void BM_RunPageMemory(benchmark::State& state) {
    std::shared_ptr<AppWindow> window = shown_main_window();
    if (!window) {
        state.SkipWithError("the window did not start");
        return;
    }
    wait_until_exposed(*window->window());
    omek_bench::ScratchRoot root;
    auto controller = installed_controller(*window, root);
    run_event_loop(std::chrono::seconds(3));
    const PrivateMemory menu = private_memory();
    {
        auto cell = controller->state().borrow_mut();
        if (!omek_bench::run_long_firing(cell->runner, 1785.0 / 60.0) ||
            cell->runner.state() != RunnerState::Running) {
            state.SkipWithError("the firing did not run");
            return;
        }
    }
    window->globals().navigation.set_page(AppPage::Run);
    controller->update_run_view(window->port());
    for (auto _ : state) run_event_loop(std::chrono::seconds(3));
    const PrivateMemory run = private_memory();
    state.counters["menu_private_mb"] = menu.private_mb;
    state.counters["menu_anon_mb"] = menu.anonymous_mb;
    state.counters["run_private_mb"] = run.private_mb;
    state.counters["run_anon_mb"] = run.anonymous_mb;
    state.counters["run_over_menu"] = run.private_mb / menu.private_mb;
    state.SetLabel(renderer_name(*window->window()));
}
BENCHMARK(BM_RunPageMemory)->Iterations(1)->Unit(benchmark::kSecond);

// Runs the benchmark's iterations as ticks of `page`: each advances the run (not timed),
// then `refresh` refreshes the page and the window renders the frame that causes. The
// iteration's time is both; the counters update_ms and frame_ms report each alone.
template <typename Refresh>
void time_ticks(benchmark::State& state, RunPageFixture& page, Refresh refresh) {
    double update_s = 0.0;
    double frame_s = 0.0;
    for (auto _ : state) {
        page.advance();
        const auto start = std::chrono::steady_clock::now();
        refresh();
        const auto updated = std::chrono::steady_clock::now();
        page.render();
        const auto rendered = std::chrono::steady_clock::now();
        update_s += std::chrono::duration<double>(updated - start).count();
        frame_s += std::chrono::duration<double>(rendered - updated).count();
        state.SetIterationTime(std::chrono::duration<double>(rendered - start).count());
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["update_ms"] = update_s / n * 1e3;
    state.counters["frame_ms"] = frame_s / n * 1e3;
}

// One tick in hour 30 of the long firing (it ends 8 s before 30 h; minute 1785 is in its
// last natural cooling, with the measured history thinned to at most 600 points): the page's refresh (snapshot, RunView, GraphData
// with the runner's 600 measured points) and the frame it causes. Advancing the runner is
// not timed. Reports the refresh alone and the frame alone besides the sum.
void BM_RunPageTick(benchmark::State& state) {
    RunPageFixture page(static_cast<double>(state.range(0)));
    if (!page.ok()) {
        state.SkipWithError("the window or the run did not start");
        return;
    }
    const int frames_before = page.frames();
    time_ticks(state, page, [&] { page.update_run_view(); });
    const auto n = static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(page.frames() - frames_before) / n;
    state.counters["ist_points"] = static_cast<double>(page.snapshot().ist.size());
}
BENCHMARK(BM_RunPageTick)
    ->ArgName("minute")
    ->Arg(1785)
    ->Iterations(300)  // the firing ends 900 ticks later
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same tick with a measured curve of about 1,800 points instead of the runner's (at
// most 600): the graph is pushed again from the snapshot's plan with the history filled in
// between its points.
void BM_RunPageTickDenseCurve(benchmark::State& state) {
    RunPageFixture page(static_cast<double>(state.range(0)));
    if (!page.ok()) {
        state.SkipWithError("the window or the run did not start");
        return;
    }
    auto densified = [](const std::vector<TempPoint>& points) {
        std::vector<TempPoint> dense;
        if (points.size() < 2) return points;
        const auto per_gap = static_cast<int>(std::lround(1800.0 / double(points.size() - 1)));
        dense.reserve(points.size() * std::size_t(per_gap));
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const TempPoint& a = points[i];
            const TempPoint& b = points[i + 1];
            for (int k = 0; k < per_gap; ++k) {
                const double f = k / double(per_gap);
                dense.push_back({a.t_s + f * (b.t_s - a.t_s),
                                 a.temp_c + f * (b.temp_c - a.temp_c)});
            }
        }
        dense.push_back(points.back());
        return dense;
    };
    std::size_t measured = 0;
    time_ticks(state, page, [&] {
        page.update_run_view();
        const omek_core::RunnerSnapshot snapshot = page.snapshot();
        const std::vector<TempPoint> dense = densified(snapshot.ist);
        measured = dense.size();
        omek_ui::bridge::graph::push(page.port(), *snapshot.planned, dense, snapshot.elapsed_s);
    });
    state.counters["ist_points"] = static_cast<double>(measured);
}
BENCHMARK(BM_RunPageTickDenseCurve)
    ->ArgName("minute")
    ->Arg(1785)
    ->Iterations(300)  // the firing ends 900 ticks later
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The controller's whole tick in hour 30 of the long firing, as its timer runs it: the
// runner's step, the status bar's refresh (every tenth tick), the run page's refresh, and
// then every frame the window renders until it is idle (no frame for 50 ms; that wait is
// not timed). The iteration's time runs from the tick's start to the last frame swapped;
// tick_ms is the tick alone, frames the frames per tick.
void BM_RunPageRealTick(benchmark::State& state) {
    RunPageFixture page(static_cast<double>(state.range(0)));
    if (!page.ok()) {
        state.SkipWithError("the window or the run did not start");
        return;
    }
    constexpr std::chrono::milliseconds kQuiet{50};
    page.render_until_idle(Clock::now(), kQuiet);
    const int frames_before = page.frames();
    double tick_s = 0.0;
    double total_s = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        page.tick();
        const auto ticked = Clock::now();
        const auto last_frame = page.render_until_idle(ticked, kQuiet);
        tick_s += std::chrono::duration<double>(ticked - start).count();
        const double iteration_s = std::chrono::duration<double>(last_frame - start).count();
        total_s += iteration_s;
        state.SetIterationTime(iteration_s);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["tick_ms"] = tick_s / n * 1e3;
    state.counters["frame_ms"] = (total_s - tick_s) / n * 1e3;
    state.counters["frames"] = static_cast<double>(page.frames() - frames_before) / n;
    state.counters["ist_points"] = static_cast<double>(page.snapshot().ist.size());
    state.SetLabel(page.renderer());
}
BENCHMARK(BM_RunPageRealTick)
    ->ArgName("minute")
    ->Arg(1785)
    ->Iterations(300)  // the firing ends 900 ticks later
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The run page after "Fertig" with the controller's 100 ms timer running, as the program
// runs it: every tick refreshes the page with unchanged values. Runs the event loop for
// five seconds and reports the process's CPU time as a share of the wall time.
void BM_RunPageIdleAfterFinish(benchmark::State& state) {
    std::shared_ptr<AppWindow> window = shown_main_window();
    if (!window) {
        state.SkipWithError("the window did not start");
        return;
    }
    std::atomic<int> frames = 0;  // swapped on the render thread where there is one
    QObject::connect(window->window(), &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    omek_bench::ScratchRoot root;
    auto controller = installed_controller(*window, root);
    {
        // The long firing to its end, its whole history on the page.
        auto cell = controller->state().borrow_mut();
        omek_bench::run_long_firing(cell->runner, 48.0);
        if (cell->runner.state() != RunnerState::Finished) {
            state.SkipWithError("the firing did not finish");
            return;
        }
    }
    window->globals().navigation.set_page(AppPage::Run);
    controller->update_run_view(window->port());
    if (window->globals().run_view.state_text() != QStringLiteral("Fertig")) {
        state.SkipWithError("the page does not show \"Fertig\"");
        return;
    }
    // Let the first frames and the status bar's first refresh pass.
    run_event_loop(std::chrono::seconds(1));

    double cpu_share = 0.0;
    int idle_frames = 0;
    for (auto _ : state) {
        const int frames_before = frames;
        const double cpu_before = process_cpu_s();
        QElapsedTimer wall;
        wall.start();
        run_event_loop(std::chrono::seconds(5));
        const double wall_s = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
        cpu_share = (process_cpu_s() - cpu_before) / wall_s;
        idle_frames = frames - frames_before;
        state.SetIterationTime(wall_s);
    }
    state.counters["cpu_percent"] = cpu_share * 100.0;
    state.counters["frames"] = static_cast<double>(idle_frames);
}
BENCHMARK(BM_RunPageIdleAfterFinish)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
