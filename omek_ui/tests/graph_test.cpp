/*
 * Checks how a planned temperature profile, measured points and an elapsed time become the axes,
 * ticks, paths, bands and cursor of a graph. The plain tests call Frame::of, nice_ticks and
 * path_commands directly; the frame comes first, since its range feeds both the ticks and the path
 * coordinates. The fixture tests go through push or push_run with a fake window and read the
 * result back from its GraphData. That object keeps its values between pushes within a test, so
 * several tests push twice to see old content replaced, emptied or left alone.
 */
#include "omek_ui/bridge/graph.hpp"

#include "omek_core/profile.hpp"
#include "omek_core/program.hpp"
#include "omek_ui/tests/fake_window.hpp"
#include "omek_ui/tests/window_harness.hpp"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using omek_core::PlannedProfile;
using omek_core::StepBand;
using omek_core::StepKind;
using omek_core::TempPoint;
using omek_ui::GraphData;
using omek_ui::testing::FakeWindow;
namespace graph = omek_ui::bridge::graph;

// A profile from its points alone, with one band per pair of neighbouring points.
PlannedProfile profile_of(std::vector<TempPoint> points, std::vector<StepKind> kinds = {}) {
    // The limits and the length are derived from the points, so a test states its curve once. The
    // points must be in time order, because the last one gives total_s; an empty list gives 0 for
    // all three values.
    PlannedProfile profile;
    profile.points = std::move(points);
    profile.min_c = profile.points.empty() ? 0.0 : profile.points.front().temp_c;
    profile.max_c = profile.min_c;
    for (const TempPoint& point : profile.points) {
        profile.min_c = std::fmin(profile.min_c, point.temp_c);
        profile.max_c = std::fmax(profile.max_c, point.temp_c);
    }
    profile.total_s = profile.points.empty() ? 0.0 : profile.points.back().t_s;
    // Stops at the shorter of the kinds and the pairs of points, so a call without kinds yields no
    // bands at all. Writing i + 1 < size() also keeps the unsigned arithmetic from wrapping when
    // there are no points.
    for (std::size_t i = 0; i < kinds.size() && i + 1 < profile.points.size(); ++i) {
        const TempPoint& from = profile.points[i];
        const TempPoint& to = profile.points[i + 1];
        profile.bands.push_back(StepBand{.label = "",
                                         .step_index = i,
                                         .start_s = from.t_s,
                                         .end_s = to.t_s,
                                         .start_c = from.temp_c,
                                         .end_c = to.temp_c,
                                         .kind = kinds[i]});
    }
    return profile;
}

QStringList labels(const std::vector<omek_ui::GraphTick>& ticks) {
    QStringList out;
    for (const auto& tick : ticks) out << tick.label;
    return out;
}

// googletest builds a new fixture for each test, so every test starts with a fresh window_ and
// sees nothing of the pushes of another one.
class GraphPush : public ::testing::Test {
protected:
    void SetUp() override { omek_ui::testing::application(); }
    GraphData& graph_data() { return window_.globals().graph_data; }
    FakeWindow window_;
};

// --- the frame and the ticks ---------------------------------------------------------

TEST(GraphFrame, FollowsTheExamplesOfTheTemperatureAxis) {
    struct Case {
        const char* name;
        double lo_c, hi_c;
        double y_lo, y_hi;
        std::vector<double> ticks;
    };
    // The range gets a margin of 8 % of its span on both sides: 20 to 200 spans 180, so 14.4 is
    // added and gives 5.6 to 214.4. A flat profile has no span to take a share of and gets 5 °C
    // each way.
    const Case cases[] = {
        {"20 to 200 °C", 20, 200, 5.6, 214.4, {50, 100, 150, 200}},
        {"20 to 1200 °C: three ticks for four", 20, 1200, -74.4, 1294.4, {0, 500, 1000}},
        {"flat at 20 °C", 20, 20, 15, 25, {15, 20, 25}},
    };
    for (const Case& c : cases) {
        const auto frame =
            graph::Frame::of(profile_of({{0, c.lo_c}, {600, c.hi_c}}), {}, std::nullopt);
        EXPECT_NEAR(frame.y_lo, c.y_lo, 1e-9) << c.name;
        EXPECT_NEAR(frame.y_hi, c.y_hi, 1e-9) << c.name;
        // The 4 is a target, not a promise: between −74.4 and 1294.4 a step of 500 leaves just
        // three multiples inside.
        const auto ticks = graph::nice_ticks(4, frame.y_lo, frame.y_hi);
        // Must be an ASSERT, as the loop below indexes both lists by the same i.
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.name;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9) << c.name << " tick " << i;
        }
    }
}

TEST(GraphFrame, MeasuredPointsWidenTheRangeAndARunLongerThanPlannedTheTimeAxis) {
    const auto profile = profile_of({{0, 20}, {3000, 200}});
    // The measured 10 and 300 lie outside the planned 20 to 200, so the margin is taken from the
    // joint span of 290: 23.2 on each side.
    const auto frame = graph::Frame::of(profile, {{0, 10}, {3600, 300}}, 3600.0);
    EXPECT_NEAR(frame.y_lo, 10 - 290 * 0.08, 1e-9);
    EXPECT_NEAR(frame.y_hi, 300 + 290 * 0.08, 1e-9);
    EXPECT_DOUBLE_EQ(frame.total_s, 3600.0);
    // A run still inside its plan keeps the planned length.
    EXPECT_DOUBLE_EQ(graph::Frame::of(profile, {}, 100.0).total_s, 3000.0);
}

TEST(NiceTicks, AlwaysEnds) {
    struct Case {
        const char* name;
        unsigned count;
        double a, b;
        // Upper limit for the number of ticks; 0 demands an empty result.
        std::size_t at_most;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Near 1e17 neighbouring doubles are 16 apart, so 1e17 + 16 is the very next value and a
    // smaller step can be lost in the addition. In the "infinite span" row both bounds are finite,
    // but their difference of 2e308 overflows to infinity.
    const Case cases[] = {
        // First + step equals first: the values stop growing at once.
        {"tiny span at 1e17", 4, 1e17, 1e17, 2},
        {"span of 1 at 1e17", 4, 1e17, 1e17 + 16, 64},
        {"lower bound not a number", 4, nan, 10, 0},
        {"upper bound not a number", 4, 0, nan, 0},
        {"infinite upper bound", 5, 0, inf, 0},
        {"infinite lower bound", 5, -inf, 0, 0},
        {"infinite span", 5, -1e308, 1e308, 0},
        {"no count", 0, 0, 100, 0},
        {"one tick", 1, 0, 100, 0},
    };
    for (const Case& c : cases) {
        const auto ticks = graph::nice_ticks(c.count, c.a, c.b);
        EXPECT_LE(ticks.size(), c.at_most) << c.name;
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            // Strictly rising, so a step lost to rounding may not show up as the same tick twice.
            EXPECT_GT(ticks[i], ticks[i - 1]) << c.name;
        }
    }
    // The table sets only an upper limit, which an empty list would meet too; this pins the result
    // to the bound itself, once.
    EXPECT_EQ(graph::nice_ticks(4, 1e17, 1e17).size(), 1u);
}

TEST(NiceTicks, BoundsInEitherOrderAndNoMultipleInside) {
    // The vectors are compared exactly, without a tolerance, so the ticks must come out as these
    // very doubles. Swapped bounds still give rising ticks.
    EXPECT_EQ(graph::nice_ticks(5, 100, 0), (std::vector<double>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(graph::nice_ticks(2, 0.1, 0.19), (std::vector<double>{0.1}));
    // A point span whose step does not divide it: no multiple fits, the bound alone.
    EXPECT_EQ(graph::nice_ticks(4, 0.3, 0.3), (std::vector<double>{0.3}));
}

// --- paths ---------------------------------------------------------------------------

TEST(PathCommands, WritesTwoDecimalsPerCoordinate) {
    const auto frame = graph::Frame::of(profile_of({{0, 20}, {600, 200}}), {}, std::nullopt);
    EXPECT_EQ(graph::path_commands({}, frame), "");
    EXPECT_EQ(graph::path_commands({{0, 20}}, frame), "M 0.00 358.62");
    // x runs from 0 to 1000 over the length of the plan, and y grows downwards from 16 at the
    // upper limit to 384 at the lower one. For 20 °C that is 384 − 368 × 14.4 / 208.8 = 358.62.
    // The point at 900 s lies past the 600 s of the frame and is held at 1000.
    EXPECT_EQ(graph::path_commands({{0, 20}, {300, 214.4}, {900, 5.6}}, frame),
              "M 0.00 358.62 L 500.00 16.00 L 1000.00 384.00");
    // Outside the frame the coordinates stay on its edges.
    EXPECT_EQ(graph::path_commands({{-5, 1000}, {1e9, -1000}}, frame),
              "M 0.00 16.00 L 1000.00 384.00");
}

// --- push ----------------------------------------------------------------------------

TEST_F(GraphPush, TimeTicksInSecondsAndInMinutes) {
    struct Case {
        const char* name;
        double total_s;
        QStringList labels;
        std::vector<float> positions;
        const char* time_label;
    };
    // Ticks are chosen in seconds and only then labelled in minutes, hence the uneven labels: a
    // step of 500 s reads 8.3, 16.7, 25. Positions are shares of the total length, so 500 s of
    // 2400 s sits at 500 / 2400.
    const Case cases[] = {
        {"2400 s", 2400, {"0", "8.3", "16.7", "25", "33.3"},
         {0.0f, 500.0f / 2400, 1000.0f / 2400, 1500.0f / 2400, 2000.0f / 2400}, "Zeit (min)"},
        {"100 s: six ticks", 100, {"0", "20", "40", "60", "80", "100"},
         {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}, "Zeit (s)"},
        {"120 s: minutes", 120, {"0", "0.3", "0.7", "1", "1.3", "1.7", "2"},
         {0.0f, 1.0f / 6, 2.0f / 6, 0.5f, 4.0f / 6, 5.0f / 6, 1.0f}, "Zeit (min)"},
    };
    for (const Case& c : cases) {
        graph::push(window_, profile_of({{0, 20}, {c.total_s, 100}}), {}, std::nullopt);
        EXPECT_EQ(labels(graph_data().time_ticks()), c.labels) << c.name;
        ASSERT_EQ(graph_data().time_ticks().size(), c.positions.size()) << c.name;
        for (std::size_t i = 0; i < c.positions.size(); ++i) {
            EXPECT_NEAR(graph_data().time_ticks()[i].pos, c.positions[i], 1e-6) << c.name;
        }
        EXPECT_EQ(graph_data().time_label(), QString::fromUtf8(c.time_label)) << c.name;
        // Without an elapsed time the cursor is −1, outside the 0 to 1 of the axis and so distinct
        // from a cursor at the start.
        EXPECT_EQ(graph_data().cursor(), -1.0f) << c.name;
    }
}

TEST_F(GraphPush, TemperatureTicksAreLabelledAndPlaced) {
    graph::push(window_, profile_of({{0, 20}, {600, 1200}}), {}, std::nullopt);
    // The first tick is −0.0 (step × ceil(−74.4 / step)); it shows as "0".
    EXPECT_EQ(labels(graph_data().temp_ticks()), (QStringList{"0", "500", "1000"}));
    const double span = 1294.4 - -74.4;
    // Same mapping as for the paths, divided by the height of 400 to give a share: 0 °C lands at
    // about 0.91 and 1000 °C at about 0.24, as higher temperatures sit nearer the top.
    const auto expected_pos = [&](double v) {
        return static_cast<float>((384 - 368 * ((v + 74.4) / span)) / 400);
    };
    EXPECT_FLOAT_EQ(graph_data().temp_ticks()[0].pos, expected_pos(0));
    EXPECT_FLOAT_EQ(graph_data().temp_ticks()[2].pos, expected_pos(1000));
}

TEST_F(GraphPush, ARunLongerThanPlannedPutsTheCursorAtTheEnd) {
    graph::push(window_, profile_of({{0, 20}, {3000, 200}}), {{0, 20}, {3600, 180}}, 3600.0);
    EXPECT_EQ(graph_data().cursor(), 1.0f);
    // 180 °C on the range 5.6 to 214.4 gives 384 − 368 × 174.4 / 208.8 = 76.63. The last 15
    // characters are exactly the final line command.
    EXPECT_EQ(graph_data().measured_path().right(15), QStringLiteral("L 1000.00 76.63"));
    // The second push goes to the same window, so the empty measured path also shows that the
    // earlier one was replaced.
    graph::push(window_, profile_of({{0, 20}, {3000, 200}}), {}, 750.0);
    EXPECT_EQ(graph_data().cursor(), 0.25f);
    EXPECT_EQ(graph_data().measured_path(), QString());
}

TEST_F(GraphPush, PreviewOfOnlyAStartAndAnEnd) {
    omek_core::Program program = omek_core::Program::create("Leer");
    program.steps = {omek_core::Step::start(omek_core::MarkerStep{}),
                     omek_core::Step::end(omek_core::MarkerStep{})};
    const auto profile = omek_core::profile::planned_profile(program, 20.0);
    ASSERT_EQ(profile.points.size(), 3u);
    graph::push(window_, profile, {}, std::nullopt);
    EXPECT_TRUE(graph_data().bands().empty());
    EXPECT_EQ(labels(graph_data().temp_ticks()), (QStringList{"15", "20", "25"}));
    // All points lie at 0 s, yet the axis spans one second, which avoids a division by zero
    // length.
    EXPECT_EQ(labels(graph_data().time_ticks()), (QStringList{"0", "0.2", "0.4", "0.6", "0.8", "1"}));
    EXPECT_EQ(graph_data().time_label(), QStringLiteral("Zeit (s)"));
    // 20 °C is the middle of 15 to 25, so y is 384 − 368 / 2 = 200.
    EXPECT_EQ(graph_data().planned_path(), QStringLiteral("M 0.00 200.00 L 0.00 200.00 L 0.00 200.00"));
}

TEST_F(GraphPush, BandsOfStepsThatTakeTime) {
    // The Start and End pairs share one time each and have no width, so only Heat (0 to 600 s) and
    // Hold (600 to 900 s) become bands.
    const auto profile = profile_of({{0, 20}, {0, 20}, {600, 200}, {900, 200}, {900, 200}},
                                    {StepKind::Start, StepKind::Heat, StepKind::Hold, StepKind::End});
    graph::push(window_, profile, {}, std::nullopt);
    const auto& bands = graph_data().bands();
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0], (omek_ui::GraphBand{.kind = "heat", .width = 600.0f / 900, .x = 0.0f}));
    EXPECT_EQ(bands[1].kind, QStringLiteral("hold"));
    EXPECT_FLOAT_EQ(bands[1].x, 600.0f / 900);
    EXPECT_FLOAT_EQ(bands[1].width, 1.0f - 600.0f / 900);
}

TEST_F(GraphPush, ASnapshotWithoutAPlanEmptiesTheGraph) {
    graph::push(window_, profile_of({{0, 20}, {600, 200}}, {StepKind::Heat}), {{0, 20}}, 5.0);
    // Makes sure there is something to empty; on a blank graph the checks below would prove
    // nothing.
    ASSERT_FALSE(graph_data().planned_path().isEmpty());
    graph::push_run(window_, omek_core::RunnerSnapshot{});
    EXPECT_EQ(graph_data().planned_path(), QString());
    EXPECT_EQ(graph_data().measured_path(), QString());
    EXPECT_TRUE(graph_data().bands().empty());
    EXPECT_TRUE(graph_data().temp_ticks().empty());
    EXPECT_TRUE(graph_data().time_ticks().empty());
    EXPECT_EQ(graph_data().time_label(), QStringLiteral("Zeit"));
    EXPECT_EQ(graph_data().cursor(), -1.0f);
}

TEST_F(GraphPush, ASnapshotWithAPlanDrawsItWithTheHistoryAndTheCursor) {
    omek_core::RunnerSnapshot snapshot;
    snapshot.planned = profile_of({{0, 20}, {1000, 200}}, {StepKind::Heat});
    snapshot.ist = {{0, 20}, {250, 60}};
    snapshot.elapsed_s = 250;
    graph::push_run(window_, snapshot);
    EXPECT_EQ(graph_data().cursor(), 0.25f);
    EXPECT_TRUE(graph_data().measured_path().startsWith(QStringLiteral("M 0.00 358.62 L 250.00 ")));
    EXPECT_EQ(graph_data().bands().size(), 1u);
}

TEST_F(GraphPush, WritesInItsOrderAndEmptiesInAnotherOne) {
    std::vector<std::string> written;
    // name is captured by value because the parameter is gone once record returns, while written
    // is shared by reference to collect all signals in one sequence.
    const auto record = [&](auto signal, const char* name) {
        QObject::connect(&graph_data(), signal, [&written, name] { written.emplace_back(name); });
    };
    // A model may announce new content by a reset or by changed data; both count under the same
    // name, so a model that did both would appear twice in the list.
    const auto record_model = [&](QAbstractItemModel* model, const char* name) {
        QObject::connect(model, &QAbstractItemModel::modelReset,
                         [&written, name] { written.emplace_back(name); });
        QObject::connect(model, &QAbstractItemModel::dataChanged,
                         [&written, name] { written.emplace_back(name); });
    };
    record_model(graph_data().bands_model(), "bands");
    record_model(graph_data().temp_ticks_model(), "temp_ticks");
    record_model(graph_data().time_ticks_model(), "time_ticks");
    record(&GraphData::planned_path_changed, "planned_path");
    record(&GraphData::measured_path_changed, "measured_path");
    record(&GraphData::time_label_changed, "time_label");
    record(&GraphData::cursor_changed, "cursor");

    omek_core::RunnerSnapshot snapshot;
    snapshot.planned = profile_of({{0, 20}, {1000, 200}}, {StepKind::Heat});
    snapshot.ist = {{0, 20}, {250, 60}};
    snapshot.elapsed_s = 250;
    graph::push_run(window_, snapshot);
    // Filling writes the three models before the paths; emptying, further down, clears both paths
    // before the models. Both lists also demand exactly one signal per property.
    EXPECT_EQ(written, (std::vector<std::string>{"bands", "temp_ticks", "time_ticks",
                                                 "planned_path", "measured_path", "time_label",
                                                 "cursor"}));
    written.clear();
    // The graph must still hold the first snapshot here, so that each of the seven values has
    // something to change from.
    graph::push_run(window_, omek_core::RunnerSnapshot{});
    EXPECT_EQ(written, (std::vector<std::string>{"planned_path", "measured_path", "bands",
                                                 "temp_ticks", "time_ticks", "time_label",
                                                 "cursor"}));
}

TEST_F(GraphPush, AnUnchangedGraphResetsNoModel) {
    const auto profile = profile_of({{0, 20}, {600, 200}, {900, 200}}, {StepKind::Heat, StepKind::Hold});
    graph::push(window_, profile, {{0, 20}}, 10.0);
    // The spies are created after the first push, so its own signals are not counted.
    QSignalSpy resets(graph_data().bands_model(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(graph_data().temp_ticks_model(), &QAbstractItemModel::dataChanged);
    QSignalSpy time_resets(graph_data().time_ticks_model(), &QAbstractItemModel::modelReset);
    // 21 °C stays within the planned 20 to 200 and 11 s within the 900 s, so the frame, the ticks
    // and the bands are the same as before; just the measured path and the cursor have new values.
    graph::push(window_, profile, {{0, 20}, {11, 21}}, 11.0);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(time_resets.count(), 0);
}

}  // namespace
