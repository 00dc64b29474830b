#include "omek_core/program.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/bridge/editor.hpp"
#include "omek_ui/tests/fake_window.hpp"

#include <QObject>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <utility>

namespace {

using omek_core::HoldStep;
using omek_core::MarkerStep;
using omek_core::Program;
using omek_core::RampStep;
using omek_core::Step;
using omek_ui::bridge::EditorState;
using omek_ui::bridge::UiController;
using omek_ui::bridge::WindowHandle;

constexpr std::size_t kStepCount = 40;

// A long program of 40 steps: a start, 38 interior steps cycling through slow heating,
// a hold and a cooling ramp in all three units, and an end.
Program forty_steps() {
    Program program = Program::create("Vierzig Schritte");
    program.steps = {Step::start(MarkerStep{.notify = true, .note = "Ofen beladen"})};
    const omek_core::TimeUnit units[] = {omek_core::TimeUnit::Minutes,
                                         omek_core::TimeUnit::Hours,
                                         omek_core::TimeUnit::Seconds};
    double target_c = 100.0;
    for (std::size_t i = 0; program.steps.size() < kStepCount - 1; ++i) {
        const auto unit = units[i % 3];
        switch (i % 3) {
            case 0:
                target_c += 60.0;
                program.steps.push_back(Step::heat(RampStep{
                    .target_c = target_c, .rate_c_per_min = 2.0, .time_unit = unit}));
                break;
            case 1:
                program.steps.push_back(
                    Step::hold(HoldStep{.duration_min = 20.0, .time_unit = unit}));
                break;
            default:
                target_c -= 30.0;
                program.steps.push_back(
                    Step::cool(RampStep{.target_c = target_c, .time_unit = unit}));
                break;
        }
    }
    program.steps.push_back(Step::default_for(omek_core::StepKind::End));
    return program;
}

// A controller on the fake window with the 40-step program open in the editor, and
// counters of what the step list's model told its views.
class OpenEditor {
public:
    OpenEditor()
        : window_(std::make_shared<omek_ui::testing::FakeWindow>()),
          controller_(UiController::create(WindowHandle::of(window_), omek_core::AppSettings{},
                                           omek_deploy::DeployConfig{}, world_.environment())) {
        Program program = forty_steps();
        controller_->state().borrow_mut()->editor =
            EditorState{.program = program, .last_saved = std::move(program)};
        controller_->push_editor();
        auto* steps = window_->globals().program_editor.steps_model();
        QObject::connect(steps, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(steps, &QAbstractItemModel::dataChanged, [this] { ++row_changes; });
    }

    UiController& controller() { return *controller_; }

    void report(benchmark::State& state) const {
        const auto per_push = [](int count) {
            return benchmark::Counter(static_cast<double>(count),
                                      benchmark::Counter::kAvgIterations);
        };
        state.counters["step_list_resets"] = per_push(resets);
        state.counters["step_list_row_changes"] = per_push(row_changes);
    }

    int resets = 0;
    int row_changes = 0;

private:
    omek_ui::testing::FakeWorld world_;
    std::shared_ptr<omek_ui::testing::FakeWindow> window_;
    std::shared_ptr<UiController> controller_;
};

// A touch on a step row: the selection moves, the rows stay as they are.
void BM_PushEditorAfterSelect(benchmark::State& state) {
    OpenEditor editor;
    int index = 1;
    for (auto _ : state) {
        editor.controller().select_step(index);
        index = index % static_cast<int>(kStepCount - 2) + 1;
    }
    editor.report(state);
}
BENCHMARK(BM_PushEditorAfterSelect)->Unit(benchmark::kMicrosecond);

// "+" and "−" on the target of a heating ramp in the middle: one row's text changes.
void BM_PushEditorAfterValueChange(benchmark::State& state) {
    OpenEditor editor;
    editor.controller().select_step(19);
    int delta = 1;
    for (auto _ : state) {
        editor.controller().adjust_value("target", delta);
        delta = -delta;
    }
    editor.report(state);
}
BENCHMARK(BM_PushEditorAfterValueChange)->Unit(benchmark::kMicrosecond);

}  // namespace
