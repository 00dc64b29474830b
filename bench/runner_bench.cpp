#include "bench/long_firing.hpp"
#include "omek_core/program.hpp"
#include "omek_core/runner.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace {

using omek_bench::kTick_s;
using omek_bench::long_firing;
using omek_bench::runner_after;
using omek_bench::ScratchRoot;
using omek_core::ProgramRunner;
using omek_core::RunnerState;

// The whole firing, tick by tick, as the controller drives it. Reports the mean cost of a
// tick over the firing, of an ordinary tick and of a tick in which a step changed (with
// its protocol save, which grows with the temperature samples), and the slowest tick.
// The per-tick clock reads add a few tens of nanoseconds to every tick.
void BM_RunnerFullFiring(benchmark::State& state) {
    ScratchRoot root;
    std::int64_t ticks = 0;
    std::int64_t step_changes = 0;
    double plain_s = 0.0;
    double step_change_s = 0.0;
    double slowest_s = 0.0;
    for (auto _ : state) {
        ProgramRunner runner(root.path());
        if (!runner.start(long_firing())) {
            state.SkipWithError("start failed");
            break;
        }
        ticks = 0;
        step_changes = 0;
        plain_s = 0.0;
        step_change_s = 0.0;
        while (runner.state() == RunnerState::Running) {
            const auto before = std::chrono::steady_clock::now();
            const auto events = runner.tick(kTick_s);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - before;
            benchmark::DoNotOptimize(events);
            slowest_s = std::max(slowest_s, took.count());
            if (events.empty()) {
                plain_s += took.count();
            } else {
                step_change_s += took.count();
                ++step_changes;
            }
            ++ticks;
        }
        benchmark::DoNotOptimize(runner.snapshot());
    }
    state.counters["ticks"] = static_cast<double>(ticks);
    state.counters["per_tick"] = benchmark::Counter(
        static_cast<double>(ticks),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["plain_tick"] = plain_s / static_cast<double>(std::max<std::int64_t>(
                                                 ticks - step_changes, 1));
    state.counters["step_change_tick"] =
        step_change_s / static_cast<double>(std::max<std::int64_t>(step_changes, 1));
    state.counters["step_changes"] = static_cast<double>(step_changes);
    state.counters["slowest_tick"] = slowest_s;
}
BENCHMARK(BM_RunnerFullFiring)->Unit(benchmark::kMillisecond);

// Ordinary ticks in the middle of a step, `minutes` into the firing: nine simulated
// minutes (540 ticks) from a copy of the prepared runner per iteration. By then the history
// has grown and been thinned, and the protocol holds the samples gathered so far. The
// first 30 ticks after copying are not timed: the copy's event list has no spare capacity,
// and its first sample would reallocate it, which a running firing does only rarely.
void BM_RunnerTick(benchmark::State& state) {
    constexpr std::int64_t kWarmUp = 30;
    constexpr std::int64_t kBatch = 540;
    ScratchRoot root;
    const ProgramRunner prepared =
        runner_after(root.path(), static_cast<double>(state.range(0)) / 60.0);
    std::int64_t step_changes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ProgramRunner runner = prepared;
        for (std::int64_t i = 0; i < kWarmUp; ++i) {
            step_changes += runner.tick(kTick_s).empty() ? 0 : 1;
        }
        state.ResumeTiming();
        for (std::int64_t i = 0; i < kBatch; ++i) {
            const auto events = runner.tick(kTick_s);
            step_changes += events.empty() ? 0 : 1;
            benchmark::DoNotOptimize(events);
        }
    }
    state.counters["per_tick"] = benchmark::Counter(
        static_cast<double>(kBatch),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["step_changes"] = static_cast<double>(step_changes);
    state.counters["ist_points"] = static_cast<double>(prepared.ist().size());
    state.counters["protocol_events"] =
        static_cast<double>(prepared.protocol() ? prepared.protocol()->run.events.size() : 0);
}
// Heating, hold, heating, heating, hold, controlled cooling, hold.
BENCHMARK(BM_RunnerTick)
    ->ArgName("minutes")
    ->Arg(30)
    ->Arg(150)
    ->Arg(400)
    ->Arg(900)
    ->Arg(1200)
    ->Arg(1500)
    ->Arg(1700)
    ->Unit(benchmark::kMicrosecond);

// One snapshot for the run page: copies the history and the planned profile.
void BM_RunnerSnapshot(benchmark::State& state) {
    ScratchRoot root;
    const double minutes = static_cast<double>(state.range(0));
    const ProgramRunner runner = runner_after(root.path(), minutes / 60.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(runner.snapshot());
    }
    state.counters["ist_points"] = static_cast<double>(runner.ist().size());
    state.counters["planned_points"] =
        static_cast<double>(runner.planned() ? runner.planned()->points.size() : 0);
}
BENCHMARK(BM_RunnerSnapshot)
    ->ArgName("minutes")
    ->Arg(0)
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->Arg(60)
    ->Arg(600)
    ->Arg(1740);

}  // namespace
