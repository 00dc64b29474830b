/*
 * Divides a length among the cells of a row or column. solve gives the cells their clamped
 * preferred sizes, compares the sum with the length left after padding and spacings, and lets grow
 * or shrink work off the difference in rounds on the same size vector; positions follow from the
 * final sizes. The two length functions add up the same terms, so a layout given its
 * preferred_length has nothing to share out beyond rounding.
 */
#include "omek_ui/box_layout.hpp"

#include <algorithm>
#include <cstddef>

namespace omek_ui::box_layout {

namespace {

// Differences below this are rounding noise of the sums, not length to share.
constexpr double kTolerance = 1e-9;

double upper_bound(const BoxCell& cell) { return std::max(cell.maximum, cell.minimum); }

// std::clamp requires that the lower bound does not exceed the upper one; upper_bound guarantees
// that even for a maximum below the minimum.
double start_size(const BoxCell& cell) {
    return std::clamp(cell.preferred, cell.minimum, upper_bound(cell));
}

// The test also keeps the unsigned count - 1 from wrapping around for an empty layout.
double spacings(std::size_t count, double spacing) {
    return count > 1 ? static_cast<double>(count - 1) * spacing : 0.0;
}

// Shares `surplus` among the cells whose weight is positive, in proportion to the weights,
// without growing a cell past its maximum. Returns what could not be placed.
double grow(std::span<const BoxCell> cells, std::vector<double>& sizes,
            const std::vector<double>& weights, double surplus) {
    std::vector<bool> open(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        open[i] = weights[i] > 0.0 && sizes[i] < upper_bound(cells[i]);
    }
    while (surplus > kTolerance) {
        double weight_sum = 0.0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (open[i]) weight_sum += weights[i];
        }
        if (weight_sum <= 0.0) break;
        // Cells whose share would overshoot their maximum take only up to it; the others
        // then share the rest in a further round.
        const double round_surplus = surplus;
        bool capped = false;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (!open[i]) continue;
            const double room = upper_bound(cells[i]) - sizes[i];
            // Shares are measured against the surplus at the start of the round, so the order of
            // the cells does not matter. With 90 to share among three equal weights and room for
            // 10 in the first cell, that cell takes 10 and closes; the next round gives the other
            // two 40 each.
            if (round_surplus * weights[i] / weight_sum >= room) {
                sizes[i] += room;
                surplus -= room;
                open[i] = false;
                capped = true;
            }
        }
        // A repeated round has closed at least one cell, so the loop ends.
        if (capped) continue;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (open[i]) sizes[i] += surplus * weights[i] / weight_sum;
        }
        surplus = 0.0;
    }
    return std::max(surplus, 0.0);
}

// Takes `deficit` in equal amounts from the cells above their minimum.
void shrink(std::span<const BoxCell> cells, std::vector<double>& sizes, double deficit) {
    while (deficit > kTolerance) {
        std::size_t count = 0;
        double smallest_give = 0.0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const double give = sizes[i] - cells[i].minimum;
            if (give <= kTolerance) continue;
            smallest_give = count == 0 ? give : std::min(smallest_give, give);
            ++count;
        }
        if (count == 0) return;
        // Limited by the smallest reserve so that no cell falls below its minimum. A deficit of 60
        // with reserves 10, 50 and 50 takes 10 from each, then 15 from each of the last two.
        const double amount = std::min(deficit / static_cast<double>(count), smallest_give);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (sizes[i] - cells[i].minimum > kTolerance) sizes[i] -= amount;
        }
        deficit -= amount * static_cast<double>(count);
    }
}

}  // namespace

std::vector<BoxPlacement> solve(std::span<const BoxCell> cells, double length, double padding,
                                double spacing) {
    std::vector<double> sizes(cells.size());
    double total = 0.0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        sizes[i] = start_size(cells[i]);
        total += sizes[i];
    }
    const double available = length - 2.0 * padding - spacings(cells.size(), spacing);

    // Example: length 300, padding 10, spacing 5 and two cells of 100 leave 275 available, a
    // surplus of 75. Stretches 2 and 1 turn it into sizes 150 and 125 at positions 10 and 165.
    if (available > total) {
        std::vector<double> stretch_weights(cells.size());
        std::vector<double> equal_weights(cells.size());
        bool any_stretch = false;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const bool stretches = cells[i].stretch > 0.0;
            stretch_weights[i] = stretches ? cells[i].stretch : 0.0;
            equal_weights[i] = stretches ? 0.0 : 1.0;
            any_stretch = any_stretch || stretches;
        }
        double surplus = available - total;
        if (any_stretch) surplus = grow(cells, sizes, stretch_weights, surplus);
        // Cells without stretch get only what the stretching cells could not take; what remains
        // after this stays unused.
        grow(cells, sizes, equal_weights, surplus);
    } else if (available < total) {
        shrink(cells, sizes, total - available);
    }

    std::vector<BoxPlacement> placements(cells.size());
    double position = padding;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        placements[i] = {position, sizes[i]};
        position += sizes[i] + spacing;
    }
    return placements;
}

double minimum_length(std::span<const BoxCell> cells, double padding, double spacing) {
    double sum = 2.0 * padding + spacings(cells.size(), spacing);
    for (const BoxCell& cell : cells) sum += cell.minimum;
    return sum;
}

double preferred_length(std::span<const BoxCell> cells, double padding, double spacing) {
    double sum = 2.0 * padding + spacings(cells.size(), spacing);
    // Uses the clamped size that solve starts from, not the raw preferred value.
    for (const BoxCell& cell : cells) sum += start_size(cell);
    return sum;
}

}  // namespace omek_ui::box_layout
