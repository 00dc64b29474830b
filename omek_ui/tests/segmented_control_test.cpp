/*
 * Loads a SegmentedControl in a small QML scene and checks how it divides its width, which cell it
 * highlights and which keys it reports. Tests go through load_control, which returns a Control
 * holding the window and pointers to the cells and labels found in it. Layout is compared with
 * widths derived from the labels themselves, so no text width is fixed in a test. Colours are read
 * from a grabbed image or from the label. The scene stores each reported key without writing it
 * back to the control, so the highlight moves only when a test sets the value.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using namespace omek_ui::testing;

// Expected colours. kFrame is also what shows inside a cell that is not current, kSelected fills a
// current one; the other three are label colours for current, not current and disabled.
constexpr const char* kFrame = "#151a1f";
constexpr const char* kSelected = "#2f4a5e";
constexpr const char* kText = "#f2f5f8";
constexpr const char* kMuted = "#a3aeb7";
constexpr const char* kDisabled = "#6b757e";

// A JavaScript array that load_control pastes into the QML as it stands. The key is what gets
// compared with the value and reported on a tap, the label is what gets shown.
const QByteArray kUnits =
    "[{ key: 'seconds', label: 'Sekunden' }, { key: 'minutes', label: 'Minuten' },"
    " { key: 'hours', label: 'Stunden' }]";

// Owns the window; the item pointers are borrowed from it and are valid only as long as it lives
// and the cells are not replaced.
struct Control {
    std::unique_ptr<ComponentWindow> window;
    QQuickItem* control = nullptr;
    std::vector<QQuickItem*> cells;
    std::vector<QQuickItem*> labels;

    // Reads the list that the scene's root gathers, in the order of the taps.
    QStringList reported() const { return window->root()->property("keys").toStringList(); }
    // Must be called again after the options change, because the old pointers then refer to
    // replaced cells. labels[i] belongs to cells[i].
    void refresh() {
        cells = find_items(control, u"cell");
        labels.clear();
        for (QQuickItem* cell : cells) labels.push_back(find_item(cell, u"label"));
    }
};

// A control at 10, 20 with the given width (already × scale) and its own height, which
// records every reported key.
Control load_control(const QByteArray& options, const QByteArray& value, double width,
                     float scale = 1.0f, const QByteArray& extra = "") {
    Control c;
    // The options and the extra lines go in as QML source, while the value is placed between
    // single quotes and so must not contain one itself. No height is given, which lets the control
    // choose its own.
    c.window = ComponentWindow::load(
        "import QtQuick\nimport Omek\n"
        "Item { width: 1000; height: 300\n"
        "  property var keys: []\n"
        "  SegmentedControl { objectName: 'control'; x: 10; y: 20; width: " +
        QByteArray::number(width) + "\n    options: " + options + "\n    value: '" + value +
        "'\n    " + extra + "\n    onSelected: (key) => parent.keys = parent.keys.concat([key])\n"
        "  } }");
    // The control pointer is still null here, so a caller's single assertion on it covers a failed
    // load as well as a control that was not found.
    if (c.window == nullptr) return c;
    // The scale is set after loading, so the layout has to settle before the cells are collected
    // and measured.
    c.window->globals().metrics.set_scale(scale);
    settle(c.window->window());
    c.control = find_item(c.window->window(), u"control");
    c.refresh();
    return c;
}

// A point inside a cell near its left edge at mid height: clear of the centred label and
// of the rounded corners.
QPointF cell_background_point(QQuickItem* cell) {
    // Three pixels in from the edge at every scale. At mid height the rounding of the corners
    // plays no part.
    const QRectF rect = scene_rect(cell);
    return QPointF(rect.left() + 3, rect.center().y());
}

// The width a cell wants for its label: the text width rounded up to a whole pixel, so 61.3 counts
// as 62.
double natural(QQuickItem* label) { return std::ceil(label->implicitWidth()); }

// The expected sizes are final pixels, already multiplied by the scale. At each scale the cell
// height is the height less an inset above and below: 44 - 2 × 2 = 40 and 88 - 2 × 4 = 80.
struct ScaleCase {
    std::string name;
    float scale;
    double radius;
    double height;
    double cell_height;
    int font_size;
};

// GoogleTest finds this overload by the parameter's type and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class SegmentedControlScale : public testing::TestWithParam<ScaleCase> {};

// Each cell gets its label's natural width plus an equal share of what is left over, so cells with
// longer labels stay wider.
TEST_P(SegmentedControlScale, ThreeCellsShareTheSpareWidthEqually) {
    const ScaleCase& s = GetParam();
    MessageLog log;
    Control c = load_control(kUnits, "minutes", 400 * s.scale, s.scale);
    ASSERT_NE(c.control, nullptr);
    ASSERT_EQ(c.cells.size(), 3u);

    EXPECT_NEAR(c.control->height(), s.height, 1e-3);
    EXPECT_NEAR(c.control->property("radius").toDouble(), s.radius, 1e-6);
    EXPECT_EQ(c.control->property("border").value<QObject*>()->property("width").toDouble(), 0);
    EXPECT_FALSE(c.control->clip());

    // The same 2 × scale serves as the border around the cells and as the gap between them.
    const double inset = 2 * s.scale;
    double sum = 0;
    for (QQuickItem* label : c.labels) sum += natural(label);
    // Three cells need two outer insets and two gaps, 4 × 2 = 8, which leaves 392 of the 400. If
    // the labels took 200 at scale 1, each cell would gain 192 / 3 = 64.
    const double share = (392 * s.scale - sum) / 3;
    // Guards the precondition: without spare width the control would follow the shrinking rule and
    // the expectations below would not apply.
    ASSERT_GT(share, 0);
    const QRectF frame = scene_rect(c.control);
    // Walks along the row: each pass expects its cell where the previous one ended plus one gap.
    double x = frame.left() + inset;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRectF cell = scene_rect(c.cells[i]);
        EXPECT_NEAR(cell.left(), x, 1e-3);
        EXPECT_NEAR(cell.width(), natural(c.labels[i]) + share, 1e-3);
        EXPECT_NEAR(cell.top(), frame.top() + inset, 1e-3);
        EXPECT_NEAR(cell.height(), s.cell_height, 1e-3);
        EXPECT_NEAR(c.cells[i]->property("radius").toDouble(), s.radius, 1e-6);
        EXPECT_EQ(c.cells[i]->property("border").value<QObject*>()->property("width").toDouble(),
                  0);
        // The label covers its cell.
        EXPECT_EQ(scene_rect(c.labels[i]), cell);
        EXPECT_EQ(c.labels[i]->property("font").value<QFont>().pixelSize(), s.font_size);
        EXPECT_FALSE(c.labels[i]->property("truncated").toBool());
        // Centred both ways in its cell, on one line.
        EXPECT_EQ(c.labels[i]->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
        EXPECT_EQ(c.labels[i]->property("verticalAlignment").toInt(), Qt::AlignVCenter);
        EXPECT_EQ(c.labels[i]->property("lineCount").toInt(), 1);
        x = cell.right() + inset;
    }
    // The cells fill the space exactly.
    EXPECT_NEAR(scene_rect(c.cells[2]).right(), frame.right() - inset, 1e-3);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentedControlScale,
    testing::Values(ScaleCase{"Scale1", 1.0f, 10, 44, 40, 15},
                    ScaleCase{"Scale2", 2.0f, 20, 88, 80, 30}),
    [](const testing::TestParamInfo<ScaleCase>& param_info) { return param_info.param.name; });

// Checks the sizes that the control asks for, which a surrounding layout can use, against sums
// over its labels.
TEST(SegmentedControl, SizeRequestsFollowTheLabels) {
    Control c = load_control(kUnits, "minutes", 400);
    ASSERT_NE(c.control, nullptr);
    double preferred = 0;
    double minimum = 0;
    for (QQuickItem* label : c.labels) {
        // Read from each label on its own, as the current one is bold and its ellipsis can have
        // another width.
        const QFont font = label->property("font").value<QFont>();
        const double ellipsis =
            std::ceil(QFontMetricsF(font).horizontalAdvance(QStringLiteral("…")));
        preferred += natural(label);
        // A label narrower than an ellipsis needs just its own width, hence the smaller of the
        // two.
        minimum += std::min(natural(label), ellipsis);
    }
    // The first 4 is the two outer insets, the second the two gaps between three cells.
    EXPECT_NEAR(c.control->property("preferred_width").toDouble(), preferred + 4 + 4, 1e-6);
    EXPECT_NEAR(c.control->implicitWidth(), preferred + 8, 1e-6);
    EXPECT_NEAR(c.control->property("minimum_width").toDouble(), minimum + 8, 1e-6);
    EXPECT_NEAR(c.control->property("minimum_height").toDouble(), 44, 1e-6);
    // Preferred height: the tallest label line and the two insets.
    double line = 0;
    for (QQuickItem* label : c.labels) line = std::max(line, label->implicitHeight());
    EXPECT_NEAR(c.control->property("preferred_height").toDouble(), line + 4, 1);
}

TEST(SegmentedControl, TooNarrowCellsElideAndRunPastTheFrame) {
    MessageLog log;
    // 32 for the cells, less than the three ellipses need.
    Control c = load_control(kUnits, "minutes", 40);
    ASSERT_NE(c.control, nullptr);
    ASSERT_EQ(c.cells.size(), 3u);
    const QRectF frame = scene_rect(c.control);
    // Cells stop shrinking at the width of an ellipsis and keep their gaps of 2, so they are laid
    // out as usual although the row no longer fits.
    double x = frame.left() + 2;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QFont font = c.labels[i]->property("font").value<QFont>();
        const double ellipsis =
            std::ceil(QFontMetricsF(font).horizontalAdvance(QStringLiteral("…")));
        const QRectF cell = scene_rect(c.cells[i]);
        EXPECT_NEAR(cell.left(), x, 1e-3);
        EXPECT_NEAR(cell.width(), ellipsis, 1e-3);
        EXPECT_TRUE(c.labels[i]->property("truncated").toBool());
        EXPECT_EQ(c.labels[i]->property("lineCount").toInt(), 1);
        x = cell.right() + 2;
    }
    // The last cell ends outside the frame.
    EXPECT_GT(scene_rect(c.cells[2]).right(), frame.right());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Narrower than the preferred widths but wider than the minimums: every cell gives up the
// same width.
TEST(SegmentedControl, MissingWidthIsTakenEquallyFromEveryCell) {
    // A first control, wide enough for its labels, supplies the natural widths. They hold for the
    // second one too, since both have the same options, value and scale.
    Control probe = load_control(kUnits, "minutes", 400);
    ASSERT_NE(probe.control, nullptr);
    const double preferred = probe.control->property("preferred_width").toDouble();
    std::vector<double> naturals;
    for (QQuickItem* label : probe.labels) naturals.push_back(natural(label));

    // 30 pixels too few for three cells, so each is expected 10 below its natural width and its
    // label is cut.
    Control c = load_control(kUnits, "minutes", preferred - 30);
    ASSERT_NE(c.control, nullptr);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(c.cells[i]->width(), naturals[i] - 10, 1e-3) << i;
        EXPECT_TRUE(c.labels[i]->property("truncated").toBool()) << i;
    }
    EXPECT_NEAR(scene_rect(c.cells[2]).right(), scene_rect(c.control).right() - 2, 1e-3);
}

TEST(SegmentedControl, EmptyOptionsShowTheFrameAlone) {
    MessageLog log;
    Control c = load_control("[]", "", 300);
    ASSERT_NE(c.control, nullptr);
    EXPECT_TRUE(c.cells.empty());
    EXPECT_EQ(c.control->height(), 44);
    EXPECT_EQ(c.control->width(), 300);
    // Only the two outer insets of 2 remain; without cells there are no gaps.
    EXPECT_EQ(c.control->property("minimum_width").toDouble(), 4);
    const QImage image = grab(c.window->window());
    // The middle of the control: it spans 10 to 310 across and 20 to 64 down. The tap below goes
    // to the same point and must report nothing.
    EXPECT_EQ(pixel(image, QPointF(160, 42)), QColor(kFrame));
    tap(c.window->window(), QPointF(160, 42));
    EXPECT_TRUE(c.reported().isEmpty());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// One value and the cells it should mark. current has an entry for each option in order, and the
// test asserts that the count matches the cells.
struct CurrentCase {
    std::string name;
    QByteArray options;
    QByteArray value;
    std::vector<bool> current;
};

void PrintTo(const CurrentCase& c, std::ostream* out) { *out << c.name; }

class SegmentedControlCurrent : public testing::TestWithParam<CurrentCase> {};

TEST_P(SegmentedControlCurrent, HighlightBoldAndColourOfEachCell) {
    const CurrentCase& k = GetParam();
    MessageLog log;
    Control c = load_control(k.options, k.value, 400);
    ASSERT_NE(c.control, nullptr);
    ASSERT_EQ(c.cells.size(), k.current.size());
    const QImage image = grab(c.window->window());
    for (std::size_t i = 0; i < k.current.size(); ++i) {
        SCOPED_TRACE(i);
        const bool current = k.current[i];
        // A current cell is told by three signs that have to agree: its fill, a bold font and the
        // brighter label colour.
        EXPECT_EQ(pixel(image, cell_background_point(c.cells[i])),
                  QColor(current ? kSelected : kFrame));
        const QFont font = c.labels[i]->property("font").value<QFont>();
        EXPECT_EQ(font.weight(), current ? QFont::Bold : QFont::Medium);
        EXPECT_EQ(c.labels[i]->property("color").value<QColor>(),
                  QColor(current ? kText : kMuted));
    }
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Keys are compared exactly. An empty value marks an option only if that option's key is empty
// too, and a key that occurs twice marks both of its cells, so none, one or several cells can be
// current.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentedControlCurrent,
    testing::Values(
        CurrentCase{"MatchingKey", kUnits, "hours", {false, false, true}},
        CurrentCase{"NoKeyMatches", kUnits, "days", {false, false, false}},
        CurrentCase{"KeysAreCaseSensitive", kUnits, "Hours", {false, false, false}},
        CurrentCase{"EmptyValueMatchesNoNamedKey", kUnits, "", {false, false, false}},
        CurrentCase{"EmptyKeyIsCurrentForAnEmptyValue",
                    "[{ key: 'a', label: 'A' }, { key: '', label: 'Leer' }]", "",
                    {false, true}},
        CurrentCase{"DuplicateKeysAreBothCurrent",
                    "[{ key: 'x', label: 'Eins' }, { key: 'y', label: 'Zwei' },"
                    " { key: 'x', label: 'Drei' }]",
                    "x", {true, false, true}}),
    [](const testing::TestParamInfo<CurrentCase>& param_info) { return param_info.param.name; });

// Separates reporting from choosing: a tap only sends the key, and the highlight depends on the
// value that the owner sets.
TEST(SegmentedControl, TapReportsTheKeyAndLeavesValueToTheOwner) {
    MessageLog log;
    Control c = load_control(kUnits, "minutes", 400);
    ASSERT_NE(c.control, nullptr);
    QQuickWindow* window = c.window->window();
    tap(window, centre(c.cells[2]));
    EXPECT_EQ(c.reported(), QStringList{"hours"});
    // The control does not move the highlight itself.
    EXPECT_EQ(c.control->property("value").toString(), "minutes");
    EXPECT_EQ(pixel(grab(window), cell_background_point(c.cells[1])), QColor(kSelected));
    EXPECT_EQ(pixel(grab(window), cell_background_point(c.cells[2])), QColor(kFrame));

    // The current cell reports its key again.
    tap(window, centre(c.cells[1]));
    // The extra parentheses keep the comma inside the braces from being read as a macro argument
    // separator.
    EXPECT_EQ(c.reported(), (QStringList{"hours", "minutes"}));

    // The owner writes the choice: the highlight moves.
    c.control->setProperty("value", "hours");
    // Taken after the value was written; an image grabbed earlier would still show the old
    // highlight.
    const QImage image = grab(window);
    EXPECT_EQ(pixel(image, cell_background_point(c.cells[1])), QColor(kFrame));
    EXPECT_EQ(pixel(image, cell_background_point(c.cells[2])), QColor(kSelected));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// With equal keys the owner cannot tell which cell was tapped, but each tap is still reported
// once.
TEST(SegmentedControl, DuplicateKeysReportTheSameKey) {
    Control c = load_control("[{ key: 'x', label: 'Eins' }, { key: 'x', label: 'Zwei' }]", "",
                             400);
    ASSERT_NE(c.control, nullptr);
    ASSERT_EQ(c.cells.size(), 2u);
    tap(c.window->window(), centre(c.cells[0]));
    tap(c.window->window(), centre(c.cells[1]));
    EXPECT_EQ(c.reported(), (QStringList{"x", "x"}));
}

TEST(SegmentedControl, ReleaseOutsideTheCellReportsNothing) {
    Control c = load_control(kUnits, "minutes", 400);
    ASSERT_NE(c.control, nullptr);
    QQuickWindow* window = c.window->window();
    // Released on the neighbouring cell, then below the control.
    press(window, centre(c.cells[0]));
    release(window, centre(c.cells[1]));
    press(window, centre(c.cells[0]));
    // The control ends at 20 + 44 = 64, so a release at 200 is well below it.
    release(window, QPointF(100, 200));
    EXPECT_TRUE(c.reported().isEmpty());
}

TEST(SegmentedControl, HeldPressChangesNoPixel) {
    Control c = load_control(kUnits, "minutes", 400);
    ASSERT_NE(c.control, nullptr);
    QQuickWindow* window = c.window->window();
    // One cell that is not current and the current one. Releasing the first reports its key but
    // changes no value, so the second pass starts from the same picture.
    for (QQuickItem* cell : {c.cells[0], c.cells[1]}) {
        const QImage before = grab(window);
        press(window, centre(cell));
        EXPECT_EQ(grab(window), before);
        release(window, centre(cell));
    }
    EXPECT_EQ(c.reported(), (QStringList{"seconds", "minutes"}));
}

// Disabling changes only the label colours: the current cell keeps its fill and its bold font, so
// the choice stays readable.
TEST(SegmentedControl, DisabledIgnoresTapsAndDimsEveryLabel) {
    MessageLog log;
    // The last argument is pasted into the control's QML, so it is disabled from the start.
    Control c = load_control(kUnits, "minutes", 400, 1.0f, "enabled: false");
    ASSERT_NE(c.control, nullptr);
    QQuickWindow* window = c.window->window();
    for (QQuickItem* cell : c.cells) tap(window, centre(cell));
    EXPECT_TRUE(c.reported().isEmpty());

    const QImage image = grab(window);
    for (QQuickItem* label : c.labels) {
        EXPECT_EQ(label->property("color").value<QColor>(), QColor(kDisabled));
    }
    EXPECT_EQ(pixel(image, cell_background_point(c.cells[1])), QColor(kSelected));
    EXPECT_EQ(c.labels[1]->property("font").value<QFont>().weight(), QFont::Bold);
    EXPECT_EQ(c.labels[0]->property("font").value<QFont>().weight(), QFont::Medium);

    // Enabled again, it reacts.
    c.control->setProperty("enabled", true);
    tap(window, centre(c.cells[0]));
    EXPECT_EQ(c.reported(), QStringList{"seconds"});
    EXPECT_EQ(c.labels[1]->property("color").value<QColor>(), QColor(kText));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Replacing the options replaces the cells; the layout follows at once.
TEST(SegmentedControl, CellsFollowTheOptionsAndTheScale) {
    MessageLog log;
    Control c = load_control("[{ key: 'app', label: 'Anwendung' }]", "app", 400);
    ASSERT_NE(c.control, nullptr);
    ASSERT_EQ(c.cells.size(), 1u);
    // A single cell takes everything between the two insets: 400 - 4 = 396.
    EXPECT_NEAR(c.cells[0]->width(), 396, 1e-3);

    c.control->setProperty(
        "options", QVariantList{QVariantMap{{"key", "app"}, {"label", "Anwendung"}},
                                QVariantMap{{"key", "system"}, {"label", "System"}}});
    settle(c.window->window());
    c.refresh();
    ASSERT_EQ(c.cells.size(), 2u);
    // The second cell adds one gap of 2 to the insets already taken off, and the rest is shared by
    // two.
    const double share = (396 - 2 - natural(c.labels[0]) - natural(c.labels[1])) / 2;
    EXPECT_NEAR(c.cells[0]->width(), natural(c.labels[0]) + share, 1e-3);
    EXPECT_NEAR(c.cells[1]->x(), 2 + c.cells[0]->width() + 2, 1e-3);
    EXPECT_EQ(c.labels[1]->property("text").toString(), "System");

    // The scale changes the fonts and the measurements together.
    c.window->globals().metrics.set_scale(1.5f);
    // The width is a fixed number in the scene and does not follow the scale, so the test sets 400
    // × 1.5 itself.
    c.control->setWidth(600);
    settle(c.window->window());
    // 15 × 1.5 = 22.5, rounded up to 23. The pointers from the last refresh are still used, so a
    // change of scale has to keep the cells.
    EXPECT_EQ(c.labels[0]->property("font").value<QFont>().pixelSize(), 23);
    EXPECT_NEAR(c.control->height(), 66, 1e-3);
    // Inset and gap are now 3, and two insets with one gap make 9. The natural widths are measured
    // again, in the larger font.
    const double scaled_share = (600 - 9 - natural(c.labels[0]) - natural(c.labels[1])) / 2;
    EXPECT_NEAR(c.cells[0]->width(), natural(c.labels[0]) + scaled_share, 1e-3);
    EXPECT_NEAR(c.cells[1]->x(), 3 + c.cells[0]->width() + 3, 1e-3);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Only the labels are exposed, as texts under their own text.
TEST(SegmentedControl, LabelsAreItsAccessibleTexts) {
    Control c = load_control(kUnits, "minutes", 400);
    ASSERT_NE(c.control, nullptr);
    for (std::size_t i = 0; i < 3; ++i) {
        QAccessibleInterface* label = QAccessible::queryAccessibleInterface(c.labels[i]);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->role(), QAccessible::StaticText);
        EXPECT_EQ(label->text(QAccessible::Name),
                  (QStringList{"Sekunden", "Minuten", "Stunden"}[static_cast<int>(i)]));
        // No interface means that the item is not exposed. The cell, its touch area and the
        // control stay hidden, so each text is offered once.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(c.cells[i]), nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(find_item(c.cells[i], u"touch")),
                  nullptr);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(c.control), nullptr);
    // Plain text keeps markup characters in a label from being interpreted.
    EXPECT_EQ(c.labels[0]->property("textFormat").toInt(), Qt::PlainText);
}

}  // namespace
