// The controller's side of a run: refreshing the protocol list, redrawing the run view and
// its graph on a tick, and the tick itself, on the tests' fake window.

#include "bench/heap_peak.hpp"
#include "bench/long_firing.hpp"
#include "omek_base/time.hpp"
#include "omek_core/protocol.hpp"
#include "omek_core/settings.hpp"
#include "omek_core/storage.hpp"
#include "omek_deploy/config.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/bridge/graph.hpp"
#include "omek_ui/tests/fake_window.hpp"

#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using omek_bench::ScratchRoot;
using omek_core::ProtocolEvent;
using omek_core::RunnerState;
using omek_ui::bridge::UiController;
using omek_ui::testing::FakeWindow;
using omek_ui::testing::FakeWorld;

// Counts what a list model tells its views: resets (every delegate rebuilt) and row changes.
class ModelSignals {
public:
    void watch(QAbstractItemModel* model) {
        QObject::connect(model, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::dataChanged, [this] { ++row_changes; });
    }
    std::int64_t resets = 0;
    std::int64_t row_changes = 0;
};

// A controller on a fake window with the settings of `root`, its clock standing still.
struct Bench {
    explicit Bench(const fs::path& root) {
        omek_core::AppSettings settings;
        settings.data_root = root;
        window = std::make_shared<FakeWindow>();
        controller = UiController::create(omek_ui::bridge::WindowHandle::of(window), settings,
                                          omek_deploy::DeployConfig{}, world.environment());
    }
    FakeWorld world;
    std::shared_ptr<FakeWindow> window;
    std::shared_ptr<UiController> controller;
};

// A stored protocol of a ten-hour firing: a temperature sample every two minutes (300),
// a step change every hour.
omek_core::ProtocolRun ten_hour_protocol(int number) {
    using std::chrono::seconds;
    omek_core::ProtocolRun run;
    run.id = omek_base::Uuid::new_v4();
    run.program_id = omek_base::Uuid::new_v4();
    run.program_name = "Brand " + std::to_string(number);
    run.started_at = omek_base::now_utc() - std::chrono::hours(24 * number);
    run.events.push_back(ProtocolEvent::Started{.at = run.started_at});
    std::size_t step = 0;
    for (int sample = 0; sample < 300; ++sample) {
        const auto at = run.started_at + seconds(120 * sample) + std::chrono::milliseconds(137);
        if (sample % 30 == 0) {
            if (sample > 0) run.events.push_back(ProtocolEvent::StepFinished{.at = at, .step_index = step++});
            run.events.push_back(ProtocolEvent::StepStarted{.at = at, .step_index = step, .step_label = "Heizen"});
        }
        run.events.push_back(ProtocolEvent::TempSample{
            .at = at, .temp_c = 20.0 + sample * 3.7318502947 + number * 1e-3, .heater_on = sample % 3 != 0});
    }
    run.finished_at = run.started_at + std::chrono::hours(10);
    run.status = omek_core::ProtocolStatus::Finished;
    run.events.push_back(ProtocolEvent::Finished{.at = *run.finished_at});
    return run;
}

// 500 stored protocols of ten-hour firings (about 22 MB), written once per process.
const ScratchRoot& stored_protocols() {
    static const ScratchRoot root;
    static const bool written = [] {
        const omek_core::ProtocolStore store{omek_core::storage::protocols_dir(root.path())};
        for (int i = 0; i < 500; ++i) (void)store.save(ten_hour_protocol(i));
        return true;
    }();
    (void)written;
    return root;
}

std::uintmax_t stored_bytes(const fs::path& dir) {
    std::uintmax_t total = 0;
    for (const auto& entry : fs::directory_iterator(dir)) total += entry.file_size();
    return total;
}

// The protocol list over the 500 stored protocols. The first refresh fills the list before
// timing; every timed one reads all files again and finds the same rows, which must reach
// no view.
void BM_RefreshProtocols(benchmark::State& state) {
    const ScratchRoot& root = stored_protocols();
    Bench bench(root.path());
    bench.controller->refresh_protocols();
    if (bench.window->globals().protocol_view.protocols().size() != 500) {
        state.SkipWithError("the protocols were not listed");
        return;
    }
    ModelSignals model_signals;
    model_signals.watch(bench.window->globals().protocol_view.protocols_model());
    for (auto _ : state) {
        bench.controller->refresh_protocols();
    }
    state.counters["protocols"] = 500;
    state.counters["megabytes"] =
        static_cast<double>(stored_bytes(omek_core::storage::protocols_dir(root.path()))) / 1e6;
    state.counters["model_resets"] = static_cast<double>(model_signals.resets);
    state.counters["row_changes"] = static_cast<double>(model_signals.row_changes);
}
BENCHMARK(BM_RefreshProtocols)->Unit(benchmark::kMillisecond);

// The process's resident size from /proc/self/statm, in MB.
double resident_mb() {
    std::ifstream statm("/proc/self/statm");
    double total_pages = 0.0;
    double resident_pages = 0.0;
    statm >> total_pages >> resident_pages;
    return resident_pages * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The resident size after the protocol page's listing of `protocols` stored ten-hour
// firings (about 44 KB each), once the event loop has run: resident_mb, and before the
// loop ran, with the records read freed but not yet handed back, unreleased_mb. Run each
// size in a process of its own (--benchmark_filter=BM_ProtocolListResident/protocols:50);
// in one process the larger listing's pages stay with the next.
void BM_ProtocolListResident(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "omek_bench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down during static destruction is not safe.
    static QCoreApplication* app = QCoreApplication::instance() != nullptr
                                       ? nullptr
                                       : new QCoreApplication(argc, argv);
    (void)app;
    const auto protocols = static_cast<int>(state.range(0));
    const ScratchRoot root;
    {
        const omek_core::ProtocolStore store{omek_core::storage::protocols_dir(root.path())};
        for (int i = 0; i < protocols; ++i) (void)store.save(ten_hour_protocol(i));
    }
    Bench bench(root.path());
    double unreleased = 0.0;
    double resident = 0.0;
    for (auto _ : state) {
        bench.controller->refresh_protocols();
        unreleased = resident_mb();
        QCoreApplication::processEvents();
        resident = resident_mb();
    }
    if (bench.window->globals().protocol_view.protocols().size() != std::size_t(protocols)) {
        state.SkipWithError("the protocols were not listed");
        return;
    }
    state.counters["unreleased_mb"] = unreleased;
    state.counters["resident_mb"] = resident;
    state.counters["stored_mb"] =
        static_cast<double>(stored_bytes(omek_core::storage::protocols_dir(root.path()))) / 1e6;
}
BENCHMARK(BM_ProtocolListResident)
    ->ArgName("protocols")
    ->Arg(50)
    ->Arg(5000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The store's listing alone, to tell the reader's share of the refresh from the list's.
void BM_ProtocolStoreList(benchmark::State& state) {
    const ScratchRoot& root = stored_protocols();
    const omek_core::ProtocolStore store{omek_core::storage::protocols_dir(root.path())};
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.list());
    }
}
BENCHMARK(BM_ProtocolStoreList)->Unit(benchmark::kMillisecond);

// A bench whose runner has run the long firing for `minutes` and is still running.
std::unique_ptr<Bench> running_bench(const ScratchRoot& root, double minutes) {
    auto bench = std::make_unique<Bench>(root.path());
    bench->controller->state().borrow_mut()->runner =
        omek_bench::runner_after(root.path(), minutes / 60.0);
    bench->window->globals().navigation.set_page(omek_ui::AppPage::Run);
    return bench;
}

// The run page's refresh of one tick at hour 29.5, with the full measured history: the
// snapshot, the eleven RunView properties and the whole graph. Between two refreshes the
// runner advances one tick (not timed), as it does in the program. Bands and ticks of the
// plan stay the same and must reach no view.
void BM_RunViewRefresh(benchmark::State& state) {
    const ScratchRoot root;
    auto bench = running_bench(root, 1770.0);
    auto& controller = *bench->controller;
    auto& window = *bench->window;
    if (controller.state().borrow()->runner.state() != RunnerState::Running) {
        state.SkipWithError("the firing is not running at this hour");
        return;
    }
    controller.update_run_view(window);
    ModelSignals model_signals;
    auto& graph = window.globals().graph_data;
    model_signals.watch(graph.bands_model());
    model_signals.watch(graph.temp_ticks_model());
    model_signals.watch(graph.time_ticks_model());
    for (auto _ : state) {
        state.PauseTiming();
        (void)controller.state().borrow_mut()->runner.tick(omek_bench::kTick_s);
        state.ResumeTiming();
        controller.update_run_view(window);
    }
    const auto runner_state = controller.state().borrow();
    state.counters["ist_points"] = static_cast<double>(runner_state->runner.ist().size());
    state.counters["path_chars"] = static_cast<double>(graph.measured_path().size());
    state.counters["model_resets"] = static_cast<double>(model_signals.resets);
    state.counters["row_changes"] = static_cast<double>(model_signals.row_changes);
}
BENCHMARK(BM_RunViewRefresh)->Unit(benchmark::kMicrosecond);

// The graph of the run page with a full history of 600 measured points (the most the
// runner keeps) on the plan of the long firing, at hour 29.5.
void BM_GraphWithFullHistory(benchmark::State& state) {
    const ScratchRoot root;
    auto bench = running_bench(root, 1770.0);
    omek_core::RunnerSnapshot snapshot = bench->controller->state().borrow()->runner.snapshot();
    if (!snapshot.planned) {
        state.SkipWithError("no plan");
        return;
    }
    snapshot.ist.clear();
    for (int i = 0; i < 600; ++i) {
        const double t_s = snapshot.elapsed_s * i / 599.0;
        snapshot.ist.push_back({.t_s = t_s, .temp_c = 20.0 + 980.0 * (i % 97) / 96.0});
    }
    for (auto _ : state) {
        // A new last point each time, as on every tick.
        snapshot.ist.back().temp_c += 0.001;
        omek_ui::bridge::graph::push_run(*bench->window, snapshot);
    }
    state.counters["ist_points"] = static_cast<double>(snapshot.ist.size());
}
BENCHMARK(BM_GraphWithFullHistory)->Unit(benchmark::kMicrosecond);

// A whole tick during the run at hour 29.5: the runner's step and the run page's refresh.
void BM_TickDuringRun(benchmark::State& state) {
    const ScratchRoot root;
    auto bench = running_bench(root, 1770.0);
    auto& controller = *bench->controller;
    controller.tick();  // the first one refreshes the status bar
    std::int64_t ticks = 0;
    const std::uint64_t before = omek_bench::allocation_count();
    for (auto _ : state) {
        controller.tick();
        ++ticks;
    }
    const std::uint64_t made = omek_bench::allocation_count() - before;
    state.counters["allocations_per_tick"] =
        static_cast<double>(made) / static_cast<double>(std::max<std::int64_t>(ticks, 1));
}
BENCHMARK(BM_TickDuringRun)->Unit(benchmark::kMicrosecond);

// A tick without a run, on the main menu, between two status-bar refreshes: it fits the
// scale and checks the status-bar stamp, and should allocate nothing.
void BM_TickWithoutRun(benchmark::State& state) {
    const ScratchRoot root;
    Bench bench(root.path());
    bench.controller->tick();  // the first one refreshes the status bar
    std::int64_t ticks = 0;
    const std::uint64_t before = omek_bench::allocation_count();
    for (auto _ : state) {
        bench.controller->tick();
        ++ticks;
    }
    const std::uint64_t made = omek_bench::allocation_count() - before;
    state.counters["allocations_per_tick"] =
        static_cast<double>(made) / static_cast<double>(std::max<std::int64_t>(ticks, 1));
}
BENCHMARK(BM_TickWithoutRun);

}  // namespace
