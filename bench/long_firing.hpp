#pragma once

// The long firing that the benchmarks run: a program of about 30 simulated hours and the
// helpers that bring a runner to a given hour of it.

#include "omek_base/uuid.hpp"
#include "omek_core/program.hpp"
#include "omek_core/runner.hpp"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace omek_bench {

// One tick of the controller at the default simulation speed (10): 0.1 s × 10.
inline constexpr double kTick_s = 1.0;

// A firing of about 30 simulated hours: slow heating ramps, long holds, a controlled
// cooling slower than nature (the heater keeps switching) and a natural cooling.
inline omek_core::Program long_firing() {
    using omek_core::HoldStep;
    using omek_core::MarkerStep;
    using omek_core::RampStep;
    using omek_core::Step;
    omek_core::Program p = omek_core::Program::create("Steinzeug 30 h");
    p.steps = {
        Step::start(MarkerStep{}),
        Step::heat(RampStep{.target_c = 100.0, .rate_c_per_min = 1.0}),
        Step::hold(HoldStep{.duration_min = 120.0}),
        Step::heat(RampStep{.target_c = 600.0, .rate_c_per_min = 1.5}),
        Step::hold(HoldStep{.duration_min = 180.0}),
        Step::heat(RampStep{.target_c = 1000.0, .duration_min = 400.0}),
        Step::hold(HoldStep{.duration_min = 240.0}),
        Step::cool(RampStep{.target_c = 700.0, .rate_c_per_min = 1.0}),
        Step::hold(HoldStep{.duration_min = 140.0}),
        Step::cool(RampStep{.target_c = 100.0}),
        Step::end(MarkerStep{}),
    };
    return p;
}

// A data root of its own, removed with the object.
class ScratchRoot {
public:
    ScratchRoot()
        : path_(std::filesystem::temp_directory_path() /
                ("omek_bench_" + omek_base::Uuid::new_v4().to_string())) {}
    ~ScratchRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Starts the long firing on `runner` and ticks it for `hours` simulated hours, or until
// it stops running. False when the start is refused.
inline bool run_long_firing(omek_core::ProgramRunner& runner, double hours) {
    if (!runner.start(long_firing())) {
        return false;
    }
    const auto ticks = static_cast<std::int64_t>(hours * 3600.0 / kTick_s);
    for (std::int64_t i = 0; i < ticks && runner.state() == omek_core::RunnerState::Running;
         ++i) {
        runner.tick(kTick_s);
    }
    return true;
}

// A runner that has run the long firing for `hours` simulated hours.
inline omek_core::ProgramRunner runner_after(const std::filesystem::path& root, double hours) {
    omek_core::ProgramRunner runner(root);
    run_long_firing(runner, hours);
    return runner;
}

}  // namespace omek_bench
