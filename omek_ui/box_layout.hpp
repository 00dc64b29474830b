#pragma once

#include <limits>
#include <span>
#include <vector>

namespace omek_ui::box_layout {

// One cell of a row or column, sizes along the layout's direction in logical pixels.
struct BoxCell {
    double minimum = 0.0;
    double preferred = 0.0;
    double maximum = std::numeric_limits<double>::infinity();
    // Share of the length beyond the preferred sizes; 0 (or less) takes no share while
    // another cell with a positive stretch can still grow.
    double stretch = 0.0;
};

// Where a cell lies along the layout's direction: start offset from the layout's start
// (padding included) and its length.
struct BoxPlacement {
    double position = 0.0;
    double size = 0.0;

    friend bool operator==(const BoxPlacement&, const BoxPlacement&) = default;
};

// Lays cells out one after the other in `length`, with `padding` before the first and after
// the last cell and `spacing` between neighbours. Returns one placement per cell, in order.
//
// Every cell starts at its preferred size, clamped into [minimum, maximum] (a maximum below
// the minimum counts as the minimum). Then:
// - Length beyond the preferred sizes is shared in proportion to the stretch factors; a cell
//   that reaches its maximum stops there and the rest goes on to the others. When no cell
//   has a positive stretch, or all that have one are at their maximum, the remaining cells
//   share what is left in equal parts. Length that no cell can take stays empty at the end.
// - Missing length is taken in equal amounts from every cell still above its minimum,
//   repeatedly, until the cells fit or all are at their minimum; the cells then run past
//   the end of the layout.
// Sizes are expected to be finite and non-negative except `maximum`, which may be infinite.
std::vector<BoxPlacement> solve(std::span<const BoxCell> cells, double length, double padding,
                                double spacing);

// The length a layout of these cells needs at least: the minimum sizes, the spacings and
// the padding at both ends. 2 × padding for no cells.
double minimum_length(std::span<const BoxCell> cells, double padding, double spacing);

// The length a layout of these cells asks for: the preferred sizes (clamped into
// [minimum, maximum]), the spacings and the padding at both ends.
double preferred_length(std::span<const BoxCell> cells, double padding, double spacing);

}  // namespace omek_ui::box_layout
