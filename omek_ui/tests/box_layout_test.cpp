/*
 * Checks the arithmetic that places cells along one axis, using plain numbers and no window. A
 * table gives solve the cells, length, padding and spacing and lists the position and size
 * expected for each cell; a second test checks the minimum and preferred lengths of a whole row.
 * Several rows mirror real uses, such as the bottom bar and the information row, so a change to
 * the rules shows up here as a wrong number.
 */
#include "omek_ui/box_layout.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

using omek_ui::box_layout::BoxCell;
using omek_ui::box_layout::BoxPlacement;
using omek_ui::box_layout::minimum_length;
using omek_ui::box_layout::preferred_length;
using omek_ui::box_layout::solve;

namespace {

// Infinity as a maximum means no upper limit, since no finite size ever reaches it.
constexpr double kNone = std::numeric_limits<double>::infinity();

// One call of solve and its result. Positions count from the outer edge of the box, so with
// padding 2 the first cell starts at 2. expected holds one placement per cell, in the order of the
// cells.
struct SolveCase {
    std::string name;
    std::vector<BoxCell> cells;
    double length;
    double padding;
    double spacing;
    std::vector<BoxPlacement> expected;
};

void PrintTo(const SolveCase& c, std::ostream* out) { *out << c.name; }

class BoxLayoutSolve : public testing::TestWithParam<SolveCase> {};

// For NoStretchSharesEqually, 400 less padding 4 and gaps 4 leaves 392. The preferred sizes add up
// to 212, so 180 is spare and each cell gains 60: 140, 122 and 130. For MaximumPassesShareOn, 80
// is spare; the first cell can take only 10 of its 40, and the second gets 70.
TEST_P(BoxLayoutSolve, PlacesCells) {
    const SolveCase& c = GetParam();
    // When space is missing the sizes shrink instead. In InfoRowValueGivesUpWidth, 184 is left
    // after the gaps for 340 preferred; the label is at its minimum and the spacer at 0, so the
    // value gives all 156 and ends at 144.
    const std::vector<BoxPlacement> got = solve(c.cells, c.length, c.padding, c.spacing);
    // Stops the case on a wrong count, because the loop uses the same index for both lists.
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // Shares come from divisions that may round, hence a tolerance instead of equality.
        EXPECT_NEAR(got[i].position, c.expected[i].position, 1e-9) << "cell " << i;
        EXPECT_NEAR(got[i].size, c.expected[i].size, 1e-9) << "cell " << i;
    }
}

// Cells are {minimum, preferred, maximum, stretch}.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxLayoutSolve,
    testing::Values(
        SolveCase{"NoCells", {}, 100, 2, 2, {}},
        SolveCase{"ExactFitKeepsPreferred",
                  {{0, 30, kNone, 1}, {0, 70, kNone, 1}}, 100, 0, 0,
                  {{0, 30}, {30, 70}}},
        // Surplus goes by stretch, not by preferred size: 1:4 of the 50 left over.
        SolveCase{"SurplusInProportionToStretch",
                  {{0, 40, kNone, 1}, {0, 10, kNone, 4}}, 100, 0, 0,
                  {{0, 50}, {50, 50}}},
        SolveCase{"EqualStretchSharesEqually",
                  {{0, 100, kNone, 1}, {0, 200, kNone, 1}}, 508, 0, 8,
                  {{0, 200}, {208, 300}}},
        // Segmented control: all stretches 0, three cells in 400 with padding and gaps 2.
        SolveCase{"NoStretchSharesEqually",
                  {{10, 80, kNone, 0}, {10, 62, kNone, 0}, {10, 70, kNone, 0}}, 400, 2, 2,
                  {{2, 140}, {144, 122}, {268, 130}}},
        SolveCase{"StretchZeroCellKeepsPreferredBesideStretchingOnes",
                  {{0, 50, kNone, 1}, {0, 60, kNone, 0}, {0, 50, kNone, 1}}, 300, 0, 0,
                  {{0, 120}, {120, 60}, {180, 120}}},
        // A cell at its maximum passes the rest of its share on.
        SolveCase{"MaximumPassesShareOn",
                  {{0, 10, 20, 1}, {0, 10, kNone, 1}}, 100, 0, 0,
                  {{0, 20}, {20, 80}}},
        SolveCase{"StretchCellsFullThenOthersShareEqually",
                  {{0, 10, 20, 1}, {0, 10, kNone, 0}, {0, 10, kNone, 0}}, 100, 0, 0,
                  {{0, 20}, {20, 40}, {60, 40}}},
        SolveCase{"NobodyCanGrowLeavesSpaceAtEnd",
                  {{20, 20, 20, 0}, {30, 30, 30, 1}}, 100, 5, 10,
                  {{5, 20}, {35, 30}}},
        // Bottom bar: fixed buttons around a stretching spacer.
        SolveCase{"BottomBarSaveFlushRight",
                  {{220, 220, 220, 0}, {0, 0, kNone, 1}, {260, 260, 260, 0}}, 980, 0, 8,
                  {{0, 220}, {228, 484}, {720, 260}}},
        SolveCase{"FixedButtonsDoNotShrinkAndOverflow",
                  {{220, 220, 220, 0}, {0, 0, kNone, 1}, {320, 320, 320, 0}}, 500, 0, 8,
                  {{0, 220}, {228, 0}, {236, 320}}},
        // Information row: the value gives up the missing width, the label keeps its own.
        SolveCase{"InfoRowValueGivesUpWidth",
                  {{40, 40, kNone, 0}, {0, 0, kNone, 1}, {12, 300, kNone, 0}}, 200, 0, 8,
                  {{0, 40}, {48, 0}, {56, 144}}},
        SolveCase{"InfoRowWideSpacerTakesSpare",
                  {{40, 40, kNone, 0}, {0, 0, kNone, 1}, {12, 50, kNone, 0}}, 300, 0, 8,
                  {{0, 40}, {48, 194}, {250, 50}}},
        // Shortfall in equal amounts; a cell at its minimum stays there and the others
        // give the rest: 60 missing, the first can give 10, the others 25 each.
        SolveCase{"ShortfallEqualAmountsRespectingMinimum",
                  {{40, 50, kNone, 0}, {0, 100, kNone, 0}, {0, 100, kNone, 0}}, 190, 0, 0,
                  {{0, 40}, {40, 75}, {115, 75}}},
        SolveCase{"ShortfallBelowAllMinimumsRunsPastEnd",
                  {{30, 50, kNone, 1}, {30, 50, kNone, 1}}, 40, 0, 4,
                  {{0, 30}, {34, 30}}},
        SolveCase{"PreferredClampedIntoRange",
                  {{58, 21, kNone, 0}, {0, 500, 100, 0}}, 158, 0, 0,
                  {{0, 58}, {58, 100}}},
        SolveCase{"MaximumBelowMinimumCountsAsMinimum",
                  {{50, 10, 20, 1}}, 100, 0, 0,
                  {{0, 50}}}),
    [](const testing::TestParamInfo<SolveCase>& param_info) { return param_info.param.name; });

TEST(BoxLayoutLengths, SumSizesSpacingsAndPadding) {
    // The cells of the information row. Three cells have two gaps, 16 in all; the missing maximums
    // and the stretch of 1 do not enter either length.
    const std::vector<BoxCell> cells = {{40, 40, kNone, 0}, {0, 0, kNone, 1}, {12, 300, kNone, 0}};
    EXPECT_DOUBLE_EQ(minimum_length(cells, 0, 8), 40 + 16 + 12);
    EXPECT_DOUBLE_EQ(preferred_length(cells, 0, 8), 40 + 16 + 300);
    // Padding counts at both ends: 2 * 3 = 6 more.
    EXPECT_DOUBLE_EQ(minimum_length(cells, 3, 8), 40 + 16 + 12 + 6);
    // The preferred 21 lies below the minimum 58 and is raised to it. A single cell has no gap, so
    // the spacing of 8 adds nothing.
    const std::vector<BoxCell> clamped = {{58, 21, kNone, 0}};
    EXPECT_DOUBLE_EQ(preferred_length(clamped, 0, 8), 58);
    // An empty row is only its padding, 2 + 2. Counting gaps as cells minus one would give 4 - 8 =
    // -4 here.
    EXPECT_DOUBLE_EQ(minimum_length({}, 2, 8), 4);
    EXPECT_DOUBLE_EQ(preferred_length({}, 2, 8), 4);
}

}  // namespace
