/*
 * Makes the box layout arithmetic callable from QML. Each call converts the JavaScript cells into
 * BoxCell values, runs the matching box_layout function and, for solve, turns the placements back
 * into objects.
 */
#include "omek_ui/box_layout_qml.hpp"

#include <QVariantMap>

#include <limits>
#include <vector>

#include "omek_ui/box_layout.hpp"

namespace omek_ui {

namespace {

// A missing key gives an invalid QVariant, whose conversion reports failure just as non-numeric
// text does; both then yield `absent`. Text that holds a number, such as "12", is converted.
double number(const QVariantMap& cell, const char* key, double absent) {
    const QVariant value = cell.value(QString::fromLatin1(key));
    bool ok = false;
    const double result = value.toDouble(&ok);
    return ok ? result : absent;
}

std::vector<box_layout::BoxCell> to_cells(const QVariantList& list) {
    std::vector<box_layout::BoxCell> cells;
    cells.reserve(static_cast<std::size_t>(list.size()));
    for (const QVariant& entry : list) {
        // An entry that is not an object becomes an empty map and thus a cell of default values.
        // It keeps its place, so the results still match the caller's indices.
        const QVariantMap cell = entry.toMap();
        cells.push_back({
            .minimum = number(cell, "minimum", 0.0),
            .preferred = number(cell, "preferred", 0.0),
            .maximum = number(cell, "maximum", std::numeric_limits<double>::infinity()),
            .stretch = number(cell, "stretch", 0.0),
        });
    }
    return cells;
}

}  // namespace

BoxLayout::BoxLayout(QObject* parent) : QObject(parent) {}

QVariantList BoxLayout::solve(const QVariantList& cells, double length, double padding,
                              double spacing) const {
    QVariantList result;
    for (const box_layout::BoxPlacement& placement :
         box_layout::solve(to_cells(cells), length, padding, spacing)) {
        // The keys are the property names that QML reads from each result.
        result.append(QVariantMap{{QStringLiteral("position"), placement.position},
                                  {QStringLiteral("size"), placement.size}});
    }
    return result;
}

double BoxLayout::minimum_length(const QVariantList& cells, double padding,
                                 double spacing) const {
    return box_layout::minimum_length(to_cells(cells), padding, spacing);
}

double BoxLayout::preferred_length(const QVariantList& cells, double padding,
                                   double spacing) const {
    return box_layout::preferred_length(to_cells(cells), padding, spacing);
}

}  // namespace omek_ui
