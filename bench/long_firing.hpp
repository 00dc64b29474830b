#pragma once

// The long firing that the benchmarks drive, and the scratch data roots they write into.

#include "omek_base/uuid.hpp"
#include "omek_core/program.hpp"
#include "omek_core/runner.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace omek_bench {

namespace fs = std::filesystem;
using omek_core::HoldStep;
using omek_core::MarkerStep;
using omek_core::Program;
using omek_core::ProgramRunner;
using omek_core::RampStep;
using omek_core::RunnerState;
using omek_core::Step;

// One tick of the controller at the default simulation speed (10): 0.1 s × 10.
constexpr double kTick_s = 1.0;

// A firing of about 30 simulated hours: slow heating ramps, long holds, a controlled
// cooling slower than nature (the heater keeps switching) and a natural cooling.
inline Program long_firing() {
    Program p = Program::create("Steinzeug 30 h");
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

// A data root of its own in `parent`, removed with the object.
class ScratchRoot {
public:
    explicit ScratchRoot(const fs::path& parent = fs::temp_directory_path())
        : path_(parent / ("omek_bench_" + omek_base::Uuid::new_v4().to_string())) {}
    ~ScratchRoot() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Starts the long firing on `runner` and ticks it for `hours` simulated hours, or until it
// stops running. False when the start is refused.
inline bool run_long_firing(ProgramRunner& runner, double hours) {
    if (!runner.start(long_firing())) {
        return false;
    }
    const auto ticks = static_cast<std::int64_t>(hours * 3600.0 / kTick_s);
    for (std::int64_t i = 0; i < ticks && runner.state() == RunnerState::Running; ++i) {
        runner.tick(kTick_s);
    }
    return true;
}

// A runner that has run the long firing for `hours` simulated hours.
inline ProgramRunner runner_after(const fs::path& root, double hours) {
    ProgramRunner runner(root);
    run_long_firing(runner, hours);
    return runner;
}

}  // namespace omek_bench
