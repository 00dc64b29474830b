// The run page in an offscreen window: what one tick of a long firing costs the UI thread,
// and what the page costs while nothing changes.
//
// The window is the program's main window with the software renderer, offscreen, as on a
// board without a display server; a frame is rendered when the window has something new to
// show, exactly as the event loop would render it.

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
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace {

using omek_bench::kTick_s;
using omek_core::RunnerState;
using omek_core::TempPoint;
using omek_ui::AppPage;
using omek_ui::AppWindow;

QGuiApplication& application() {
    // Offscreen with the software renderer unless the caller chose otherwise. An update
    // request is delivered at once rather than after Qt's idle delay of 5 ms, which would
    // otherwise count as part of every frame.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_QUICK_BACKEND", "software", 0);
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

// The main window on the run page with a controller whose runner is `minutes` into the long
// firing. The controller's timer is not started: the benchmark drives the ticks.
class RunPageFixture {
public:
    explicit RunPageFixture(double minutes) {
        application();
        auto created = AppWindow::create();
        if (!created) return;
        window_ = std::move(*created);
        window_->window()->resize(1024, 800);
        window_->window()->show();
        QObject::connect(window_->window(), &QQuickWindow::frameSwapped,
                         [this] { ++frames_; });
        omek_core::AppSettings settings;
        settings.data_root = root_.path();
        controller_ = omek_ui::bridge::UiController::create(omek_ui::app::window_handle(*window_),
                                                            settings, omek_deploy::DeployConfig{});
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

    // Advances the run by one tick's simulated time, as the timer does before it refreshes
    // the page.
    void advance() {
        auto state = controller_->state().borrow_mut();
        state->runner.tick(kTick_s);
    }

    void update_run_view() { controller_->update_run_view(window_->port()); }

    // Processes events until the window has rendered the frame that the last change asked
    // for; returns at once when nothing changed on the screen.
    void render() {
        const int before = frames_;
        QCoreApplication::processEvents();
        if (frames_ != before || !window_->window()->isExposed()) return;
        QEventLoop loop;
        const auto swapped = QObject::connect(window_->window(), &QQuickWindow::frameSwapped,
                                              &loop, &QEventLoop::quit);
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(swapped);
    }

    omek_core::RunnerSnapshot snapshot() const {
        return controller_->state().borrow()->runner.snapshot();
    }
    omek_ui::bridge::WindowPort& port() { return window_->port(); }
    int frames() const { return frames_; }

private:
    omek_bench::ScratchRoot root_;
    std::shared_ptr<AppWindow> window_;
    std::shared_ptr<omek_ui::bridge::UiController> controller_;
    int frames_ = 0;
    bool ok_ = false;
};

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

// The run page after "Fertig" with the controller's 100 ms timer running, as the program
// runs it: every tick refreshes the page with unchanged values. Runs the event loop for
// five seconds and reports the process's CPU time as a share of the wall time.
void BM_RunPageIdleAfterFinish(benchmark::State& state) {
    application();
    auto created = AppWindow::create();
    if (!created) {
        state.SkipWithError("the window did not start");
        return;
    }
    std::shared_ptr<AppWindow> window = std::move(*created);
    window->window()->resize(1024, 800);
    window->window()->show();
    int frames = 0;
    QObject::connect(window->window(), &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    omek_bench::ScratchRoot root;
    omek_core::AppSettings settings;
    settings.data_root = root.path();
    auto controller = omek_ui::bridge::UiController::create(omek_ui::app::window_handle(*window),
                                                            settings, omek_deploy::DeployConfig{});
    controller->install();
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
