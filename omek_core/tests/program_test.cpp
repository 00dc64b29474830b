#include "omek_core/program.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using omek_core::HoldStep;
using omek_core::MarkerStep;
using omek_core::Program;
using omek_core::Ramp;
using omek_core::RampStep;
using omek_core::Step;
using omek_core::StepKind;
using omek_core::TimeUnit;

namespace {

constexpr std::size_t kLargest = std::numeric_limits<std::size_t>::max();

// A program with the given kinds, each step its kind's default, and a fixed id and times.
Program program_of(std::vector<StepKind> kinds) {
    Program program{.id = omek_base::Uuid::new_v4(),
                    .name = "Test",
                    .created_at = omek_base::UtcTime{std::chrono::seconds(1'700'000'000)},
                    .updated_at = omek_base::UtcTime{std::chrono::seconds(1'700'000'000)},
                    .steps = {}};
    for (StepKind kind : kinds) program.steps.push_back(Step::default_for(kind));
    return program;
}

std::vector<StepKind> kinds_of(const Program& program) {
    std::vector<StepKind> kinds;
    for (const Step& step : program.steps) kinds.push_back(step.kind());
    return kinds;
}

// A step that no default equals, to find where an insertion put it.
Step marker_hold() { return Step::hold(HoldStep{.duration_min = 7.25}); }

const std::vector<StepKind> kFiveSteps = {StepKind::Start, StepKind::Heat, StepKind::Hold,
                                          StepKind::Cool, StepKind::End};

TEST(StepKind, KeysAndLabels) {
    const struct {
        StepKind kind;
        const char* key;
        const char* label;
    } cases[] = {
        {StepKind::Start, "start", "Start"},   {StepKind::Heat, "heat", "Heizen"},
        {StepKind::Hold, "hold", "Halten"},    {StepKind::Cool, "cool", "Abkühlen"},
        {StepKind::End, "end", "Ende"},
    };
    int index = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.kind), index++);
        EXPECT_EQ(key(c.kind), c.key);
        EXPECT_EQ(label(c.kind), c.label);
        EXPECT_EQ(omek_core::step_kind_from_key(c.key), c.kind);
    }
}

TEST(StepKind, FromKeyIsExactAndCaseSensitive) {
    for (const char* text : {"Heat", "HEAT", " heat", "heat ", "", "Heizen", "cooling"}) {
        EXPECT_EQ(omek_core::step_kind_from_key(text), std::nullopt) << text;
    }
}

TEST(TimeUnit, KeysAndExactLookup) {
    EXPECT_EQ(key(TimeUnit::Seconds), "seconds");
    EXPECT_EQ(key(TimeUnit::Minutes), "minutes");
    EXPECT_EQ(key(TimeUnit::Hours), "hours");
    EXPECT_EQ(static_cast<int>(TimeUnit::Seconds), 0);
    EXPECT_EQ(static_cast<int>(TimeUnit::Hours), 2);
    for (TimeUnit unit : {TimeUnit::Seconds, TimeUnit::Minutes, TimeUnit::Hours}) {
        EXPECT_EQ(omek_core::time_unit_from_key(key(unit)), unit);
    }
    for (const char* text : {"Minutes", "min", "days", ""}) {
        EXPECT_EQ(omek_core::time_unit_from_key(text), std::nullopt) << text;
    }
    EXPECT_EQ(RampStep{}.time_unit, TimeUnit::Minutes);
    EXPECT_EQ(HoldStep{}.time_unit, TimeUnit::Minutes);
}

TEST(Step, DefaultForEachKind) {
    EXPECT_EQ(Step::default_for(StepKind::Start), Step::start(MarkerStep{.notify = false}));
    EXPECT_EQ(Step::default_for(StepKind::Heat),
              Step::heat(RampStep{.target_c = 200.0,
                                  .rate_c_per_min = 5.0,
                                  .duration_min = std::nullopt,
                                  .time_unit = TimeUnit::Minutes,
                                  .notify = false}));
    EXPECT_EQ(Step::default_for(StepKind::Hold),
              Step::hold(HoldStep{.duration_min = 30.0, .time_unit = TimeUnit::Minutes}));
    EXPECT_EQ(Step::default_for(StepKind::Cool),
              Step::cool(RampStep{.target_c = 80.0, .time_unit = TimeUnit::Minutes}));
    EXPECT_EQ(Step::default_for(StepKind::End),
              Step::end(MarkerStep{.notify = true, .note = "Fertig"}));
    for (StepKind kind : kFiveSteps) EXPECT_EQ(Step::default_for(kind).kind(), kind);
}

TEST(Step, KindAndPayloadAgree) {
    const Step heat = Step::heat(RampStep{.target_c = 100.0});
    const Step cool = Step::cool(RampStep{.target_c = 100.0});
    EXPECT_EQ(heat.kind(), StepKind::Heat);
    EXPECT_EQ(cool.kind(), StepKind::Cool);
    EXPECT_NE(heat, cool);  // same payload, different kind
    EXPECT_NE(heat.as_ramp(), nullptr);
    EXPECT_EQ(heat.as_hold(), nullptr);
    EXPECT_EQ(heat.as_marker(), nullptr);
    EXPECT_NE(Step::start(MarkerStep{}), Step::end(MarkerStep{}));
    EXPECT_NE(Step::default_for(StepKind::Hold).as_hold(), nullptr);
    EXPECT_NE(Step::default_for(StepKind::End).as_marker(), nullptr);
}

TEST(Step, DetailsDescribeTheStepInItsOwnUnit) {
    const struct {
        const char* name;
        Step step;
        std::string text;
    } cases[] = {
        {"heating ramp at a rate, minutes",
         Step::heat(RampStep{.target_c = 200.0, .rate_c_per_min = 5.0}), "→ 200 °C @ 5 °C/min"},
        {"the same ramp in hours",
         Step::heat(RampStep{.target_c = 200.0, .rate_c_per_min = 5.0,
                             .time_unit = TimeUnit::Hours}),
         "→ 200 °C @ 300 °C/h"},
        {"cooling ramp by duration in hours",
         Step::cool(RampStep{.target_c = 80.0, .duration_min = 90.0,
                             .time_unit = TimeUnit::Hours}),
         "→ 80 °C in 1.5 h"},
        {"cooling ramp without rate or duration", Step::cool(RampStep{.target_c = 80.0}),
         "→ 80 °C"},
        {"rate wins over duration",
         Step::heat(RampStep{.target_c = 950.0, .rate_c_per_min = 2.5, .duration_min = 60.0}),
         "→ 950 °C @ 2.5 °C/min"},
        {"rate in seconds", Step::heat(RampStep{.target_c = 600.0, .rate_c_per_min = 5.0,
                                                .time_unit = TimeUnit::Seconds}),
         "→ 600 °C @ 0.1 °C/s"},
        {"hold of 30 min", Step::hold(HoldStep{.duration_min = 30.0}), "30 min"},
        {"hold shown in seconds",
         Step::hold(HoldStep{.duration_min = 0.5, .time_unit = TimeUnit::Seconds}), "30 s"},
        {"end step with note", Step::end(MarkerStep{.notify = true, .note = "Fertig"}),
         "· Fertig"},
        {"start step with note", Step::start(MarkerStep{.note = "Ofen beladen"}),
         "· Ofen beladen"},
        {"note of three blanks", Step::end(MarkerStep{.note = "   "}), ""},
        {"note of a no-break space", Step::end(MarkerStep{.note = "\u00A0"}), ""},
        {"empty note", Step::end(MarkerStep{.note = ""}), ""},
        {"no note", Step::start(MarkerStep{}), ""},
        {"note shown untrimmed", Step::end(MarkerStep{.note = " kalt"}), "·  kalt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.step.details(), c.text) << c.name;
    }
}

TEST(RampStep, RampPrefersRateOverDuration) {
    EXPECT_EQ((RampStep{.rate_c_per_min = 5.0, .duration_min = 60.0}.ramp()), Ramp::rate(5.0));
    EXPECT_EQ((RampStep{.duration_min = 60.0}.ramp()), Ramp::duration(60.0));
    EXPECT_EQ(RampStep{}.ramp(), std::nullopt);
    const Ramp rate = Ramp::rate(-3.0);
    EXPECT_EQ(rate.kind(), Ramp::Kind::Rate);
    EXPECT_EQ(rate.value(), -3.0);
    EXPECT_EQ(Ramp::duration(2.0).kind(), Ramp::Kind::Duration);
}

TEST(Ramp, RatePerMinuteIsClampedToItsRange) {
    const struct {
        const char* name;
        Ramp ramp;
        double difference_c;
        double expected;
    } cases[] = {
        {"duration of 0 minutes", Ramp::duration(0.0), 100.0, 6000.0},
        {"negative duration", Ramp::duration(-5.0), 100.0, 6000.0},
        {"negative rate", Ramp::rate(-3.0), 100.0, 3.0},
        {"tiny rate", Ramp::rate(0.001), 100.0, 0.01},
        {"huge rate", Ramp::rate(10000.0), 100.0, 6000.0},
        {"duration over a falling difference", Ramp::duration(60.0), -300.0, 5.0},
        {"duration over a rising difference", Ramp::duration(60.0), 300.0, 5.0},
        {"very short duration", Ramp::duration(1e-9), 100.0, 6000.0},
        {"very long duration", Ramp::duration(1000.0), 1.0, 0.01},
        {"no difference", Ramp::duration(10.0), 0.0, 0.01},
        {"rate at the upper bound", Ramp::rate(6000.0), 1.0, 6000.0},
        {"rate at the lower bound", Ramp::rate(-0.01), 1.0, 0.01},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.ramp.rate_c_per_min(c.difference_c), c.expected) << c.name;
    }
    EXPECT_TRUE(std::isnan(Ramp::rate(std::nan("")).rate_c_per_min(10.0)));
}

TEST(Program, CreateGivesStartAndEndWithConfirmation) {
    const auto before = omek_base::now_utc();
    const Program program = Program::create("Glasur");
    const auto after = omek_base::now_utc();

    EXPECT_EQ(program.name, "Glasur");
    EXPECT_EQ(program.id.to_string()[14], '4');
    EXPECT_NE(program.id, Program::create("Glasur").id);
    EXPECT_EQ(program.created_at, program.updated_at);
    EXPECT_LE(before, program.created_at);
    EXPECT_LE(program.created_at, after);
    ASSERT_EQ(program.steps.size(), 2u);
    EXPECT_EQ(program.steps[0], Step::start(MarkerStep{.notify = true, .note = std::nullopt}));
    EXPECT_EQ(program.steps[1], Step::end(MarkerStep{.notify = true, .note = "Fertig"}));
}

TEST(Program, NewProgramHasNoEditableStep) {
    Program program = Program::create("Glasur");
    const Program original = program;
    for (std::size_t index : {std::size_t{0}, std::size_t{1}}) {
        EXPECT_FALSE(program.is_editable(index));
        EXPECT_EQ(program.duplicate_step(index), std::nullopt);
        EXPECT_FALSE(program.remove_step(index));
        EXPECT_EQ(program.move_step(index, true), std::nullopt);
        EXPECT_EQ(program.move_step(index, false), std::nullopt);
    }
    EXPECT_EQ(program, original);
}

TEST(Program, AppendStepInsertsBeforeTheLastButNeverBeforeTheFirst) {
    const struct {
        std::size_t len;
        std::size_t position;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {7, 6}};
    for (const auto& c : cases) {
        Program program = program_of(std::vector<StepKind>(c.len, StepKind::Heat));
        EXPECT_EQ(program.append_step(marker_hold()), c.position) << "len " << c.len;
        ASSERT_EQ(program.steps.size(), c.len + 1);
        EXPECT_EQ(program.steps[c.position], marker_hold()) << "len " << c.len;
    }
}

TEST(Program, AppendStepOnStartAndEnd) {
    Program program = program_of({StepKind::Start, StepKind::End});
    EXPECT_EQ(program.append_step(Step::default_for(StepKind::Heat)), 1u);
    EXPECT_EQ(kinds_of(program),
              (std::vector<StepKind>{StepKind::Start, StepKind::Heat, StepKind::End}));
    Program four = program_of({StepKind::Start, StepKind::Heat, StepKind::Hold, StepKind::End});
    EXPECT_EQ(four.append_step(Step::default_for(StepKind::Cool)), 3u);
    EXPECT_EQ(four.steps[3].kind(), StepKind::Cool);
    EXPECT_EQ(four.steps[4].kind(), StepKind::End);
}

TEST(Program, InsertAfterIsClampedIntoTheInterior) {
    const struct {
        std::size_t len;
        std::size_t index;
        std::size_t position;
    } cases[] = {
        {0, 0, 0},        {0, 5, 0},        {0, kLargest, 0},  {1, 0, 1},
        {1, 3, 1},        {1, kLargest, 1}, {2, 0, 1},         {2, 1, 1},
        {2, kLargest, 1}, {3, 0, 1},        {3, 1, 2},         {3, 2, 2},
        {4, 7, 3},        {4, 1, 2},        {4, kLargest, 1},  {5, kLargest - 1, 4},
    };
    for (const auto& c : cases) {
        Program program = program_of(std::vector<StepKind>(c.len, StepKind::Heat));
        EXPECT_EQ(program.insert_after(c.index, marker_hold()), c.position)
            << "len " << c.len << " index " << c.index;
        ASSERT_EQ(program.steps.size(), c.len + 1);
        EXPECT_EQ(program.steps[c.position], marker_hold())
            << "len " << c.len << " index " << c.index;
    }
}

TEST(Program, InsertAfterTheEndStepLandsBeforeIt) {
    Program program = program_of({StepKind::Start, StepKind::Heat, StepKind::End});
    EXPECT_EQ(program.insert_after(2, Step::default_for(StepKind::Hold)), 2u);
    EXPECT_EQ(kinds_of(program), (std::vector<StepKind>{StepKind::Start, StepKind::Heat,
                                                        StepKind::Hold, StepKind::End}));
}

TEST(Program, DuplicateStepCopiesAnInteriorStep) {
    Program program = program_of(kFiveSteps);
    program.steps[2] = Step::hold(HoldStep{.duration_min = 12.5, .time_unit = TimeUnit::Hours,
                                           .notify = true});
    EXPECT_EQ(program.duplicate_step(2), 3u);
    ASSERT_EQ(program.steps.size(), 6u);
    EXPECT_EQ(program.steps[3], program.steps[2]);
    EXPECT_EQ(program.steps[4].kind(), StepKind::Cool);

    const Program before = program;
    for (std::size_t index : {std::size_t{0}, std::size_t{5}, std::size_t{6}, kLargest}) {
        EXPECT_EQ(program.duplicate_step(index), std::nullopt) << index;
    }
    EXPECT_EQ(program, before);
}

TEST(Program, RemoveStepOnlyForInteriorPositions) {
    Program program = program_of(kFiveSteps);
    const Program before = program;
    for (std::size_t index : {std::size_t{0}, std::size_t{4}, std::size_t{5}, kLargest}) {
        EXPECT_FALSE(program.remove_step(index)) << index;
    }
    EXPECT_EQ(program, before);
    EXPECT_TRUE(program.remove_step(2));
    EXPECT_EQ(kinds_of(program), (std::vector<StepKind>{StepKind::Start, StepKind::Heat,
                                                        StepKind::Cool, StepKind::End}));
}

TEST(Program, MoveStepSwapsOnlyInteriorNeighbours) {
    const struct {
        const char* name;
        std::size_t index;
        bool down;
        std::optional<std::size_t> result;
    } cases[] = {
        {"second step up onto the start", 1, false, std::nullopt},
        {"last interior step down onto the end", 3, true, std::nullopt},
        {"second step down", 1, true, 2},
        {"middle step up", 2, false, 1},
        {"start up", 0, false, std::nullopt},
        {"start down", 0, true, std::nullopt},
        {"end up", 4, false, std::nullopt},
        {"past the end up", 5, false, std::nullopt},
        {"largest index down", kLargest, true, std::nullopt},
        {"largest index up", kLargest, false, std::nullopt},
    };
    for (const auto& c : cases) {
        Program program = program_of(kFiveSteps);
        const Program before = program;
        EXPECT_EQ(program.move_step(c.index, c.down), c.result) << c.name;
        if (c.result) {
            EXPECT_EQ(program.steps[*c.result], before.steps[c.index]) << c.name;
            EXPECT_EQ(program.steps[c.index], before.steps[*c.result]) << c.name;
        } else {
            EXPECT_EQ(program, before) << c.name;
        }
    }
}

TEST(Program, IsEditableExactlyForInteriorPositions) {
    const struct {
        std::size_t len;
        std::size_t index;
        bool editable;
    } cases[] = {
        {0, 0, false}, {1, 0, false}, {2, 0, false}, {2, 1, false},
        {3, 0, false}, {3, 1, true},  {3, 2, false}, {3, 3, false},
        {5, 3, true},  {5, 4, false}, {3, kLargest, false}, {0, kLargest, false},
    };
    for (const auto& c : cases) {
        const Program program = program_of(std::vector<StepKind>(c.len, StepKind::Hold));
        EXPECT_EQ(program.is_editable(c.index), c.editable) << "len " << c.len << " index "
                                                            << c.index;
    }
}

TEST(Program, TouchChangesOnlyUpdatedAt) {
    Program program = program_of(kFiveSteps);
    const Program before = program;
    const auto now = omek_base::now_utc();
    program.touch();
    EXPECT_GE(program.updated_at, now);
    EXPECT_EQ(program.created_at, before.created_at);
    program.updated_at = before.updated_at;
    EXPECT_EQ(program, before);
}

}  // namespace
