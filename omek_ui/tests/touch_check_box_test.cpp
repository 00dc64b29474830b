/*
 * Loads a check box into a host item that records each requested state without answering it, which
 * separates what a touch asks for from what the box shows. load_check_box builds the window,
 * applies the scale, lets it settle and looks up the parts; the tests first check that the row was
 * found, then touch it, set the checked property themselves where an answer is needed, and read
 * pixels or geometry. Covered are requests and colours, layout at two scales, wrapping of long
 * labels, the drawn mark and accessibility.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QQuickItem>
#include <QVariantList>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using namespace omek_ui::testing;

constexpr const char* kAccent = "#64b5f6";
constexpr const char* kBorder = "#313c46";
// The fill of an unchecked box while the row is pressed; a checked box keeps the accent.
constexpr const char* kSelected = "#2f4a5e";
constexpr const char* kUnchecked = "#151a1f";
constexpr const char* kMark = "#0d1418";
constexpr const char* kText = "#f2f5f8";

// Holds the window together with plain pointers to items inside it. The pointers are valid as long
// as the window lives, and moving the struct leaves them intact because the window stays where it
// is on the heap.
struct CheckBox {
    std::unique_ptr<ComponentWindow> window;
    QQuickItem* row = nullptr;
    QQuickItem* box = nullptr;
    QQuickItem* label = nullptr;

    QQuickWindow* win() { return window->window(); }
    // Every state asked for so far.
    std::vector<bool> requested() const {
        // The handler appends with concat, so the oldest request comes first and repeated requests
        // for the same state stay visible as separate entries.
        std::vector<bool> states;
        for (const QVariant& state : window->root()->property("states").toList()) {
            states.push_back(state.toBool());
        }
        return states;
    }
    // Grabs afresh on each call, so it shows the state of the moment. The tests use it for
    // unchecked boxes; checked ones are sampled near the left edge, away from the mark.
    QColor box_colour() { return pixel(grab(win()), centre(box)); }
};

// A check box at 10, 20 with the given width (already × scale) and its own height, which
// records every requested state and does not answer it.
CheckBox load_check_box(const QByteArray& text, bool checked, double width, float scale = 1.0f) {
    CheckBox c;
    // The text goes between single quotes in the QML source, so it must not contain a quote or a
    // backslash. The width is a plain number that the scale does not touch, which is why callers
    // multiply it themselves.
    c.window = ComponentWindow::load(
        "import QtQuick\nimport Omek\n"
        "Item { width: 1000; height: 400\n"
        "  property var states: []\n"
        "  TouchCheckBox { objectName: 'checkBox'; x: 10; y: 20; width: " +
        QByteArray::number(width) + "\n    text: '" + text + "'; checked: " +
        (checked ? "true" : "false") +
        "\n    onToggled: (state) => parent.states = parent.states.concat([state])\n"
        "  } }");
    // The item pointers are still null here. Callers detect the failure by asserting on the row
    // before they use anything else.
    if (c.window == nullptr) return c;
    // Applied after loading, so the check box has to follow a scale change; the settling then
    // brings the geometry up to date before it is read.
    c.window->globals().metrics.set_scale(scale);
    settle(c.win());
    c.row = find_item(c.win(), u"checkBox");
    c.box = find_item(c.row, u"box");
    // The mark has no pointer here because it comes and goes with the checked state; tests look it
    // up when they need it.
    c.label = find_item(c.row, u"label");
    return c;
}

TEST(TouchCheckBox, TapAsksForTheOppositeAndTheLookWaitsForChecked) {
    MessageLog log;
    CheckBox c = load_check_box("Vor diesem Schritt bestätigen lassen", false, 500);
    ASSERT_NE(c.row, nullptr);
    tap(c.win(), centre(c.box));
    EXPECT_EQ(c.requested(), std::vector<bool>{true});
    // Nobody answered: still unchecked, without a mark.
    EXPECT_EQ(c.box_colour(), QColor(kUnchecked));
    EXPECT_EQ(find_item(c.row, u"mark"), nullptr);

    // The test now plays the owner that accepts the request; until this point the tap has changed
    // nothing but the recorded list.
    c.row->setProperty("checked", true);
    settle(c.win());
    EXPECT_NE(find_item(c.row, u"mark"), nullptr);
    tap(c.win(), centre(c.box));
    // The second request is false because the box is now checked: a request is the opposite of the
    // current state, not of the previous request.
    EXPECT_EQ(c.requested(), (std::vector<bool>{true, false}));
    // Four pixels from the left edge lies inside the border and beside the mark, so the fill is
    // seen unmixed.
    EXPECT_EQ(pixel(grab(c.win()), scene_rect(c.box).topLeft() + QPointF(4, 15)),
              QColor(kAccent));
    EXPECT_NE(find_item(c.row, u"mark"), nullptr);

    c.row->setProperty("checked", false);
    settle(c.win());
    // The removed mark is destroyed through a deferred deletion, so without this flush the lookup
    // below could still find it.
    flush_deferred_deletes();
    EXPECT_EQ(find_item(c.row, u"mark"), nullptr);
    EXPECT_EQ(c.box_colour(), QColor(kUnchecked));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(TouchCheckBox, TheWholeRowIsTheTouchArea) {
    CheckBox c = load_check_box("WLAN eingeschaltet", false, 600);
    ASSERT_NE(c.row, nullptr);
    const QRectF row = scene_rect(c.row);
    // On the label's text, then in the empty width right of it, then on the end padding.
    ASSERT_LT(c.label->implicitWidth(), 300);
    // The label starts 44 pixels into the row and its text is under 300 wide, so it ends before
    // 344 and the second tap at 500 is clearly to the right of it.
    tap(c.win(), QPointF(scene_rect(c.label).left() + 10, row.center().y()));
    tap(c.win(), QPointF(row.left() + 500, row.center().y()));
    // Two pixels from the right edge falls within the end padding of 4, and two from the top is
    // far above the box and the text.
    tap(c.win(), QPointF(row.right() - 2, row.top() + 2));
    // Three times true, not alternating, since nobody changes the checked state between the taps.
    EXPECT_EQ(c.requested(), (std::vector<bool>{true, true, true}));
}

TEST(TouchCheckBox, ReleaseOutsideTheRowAsksForNothing) {
    CheckBox c = load_check_box("WLAN eingeschaltet", false, 600);
    ASSERT_NE(c.row, nullptr);
    press(c.win(), centre(c.box));
    EXPECT_EQ(c.box_colour(), QColor(kSelected));
    // The row reaches from y = 20 to 78, so y = 300 is well below it.
    release(c.win(), QPointF(300, 300));
    EXPECT_TRUE(c.requested().empty());
    EXPECT_EQ(c.box_colour(), QColor(kUnchecked));
}

// A single frame colour serves both moments, because pressing changes the fill at most and leaves
// the border alone.
struct PressCase {
    std::string name;
    bool checked;
    const char* at_rest;
    const char* pressed;
    const char* frame;
};

void PrintTo(const PressCase& c, std::ostream* out) { *out << c.name; }

class TouchCheckBoxPress : public testing::TestWithParam<PressCase> {};

TEST_P(TouchCheckBoxPress, BoxColoursAtRestAndPressed) {
    const PressCase& k = GetParam();
    CheckBox c = load_check_box("Option", k.checked, 400);
    ASSERT_NE(c.row, nullptr);
    const QRectF box = scene_rect(c.box);
    // Inside the 2-pixel border, clear of the mark; and on the border's left edge.
    const QPointF inside = box.topLeft() + QPointF(4, 15);
    // At scale 1 the border covers two pixel columns; 0.5 and 1.5 are their centres, so both
    // columns are checked for the frame colour.
    const QPointF border = box.topLeft() + QPointF(0.5, 15);

    QImage image = grab(c.win());
    EXPECT_EQ(pixel(image, inside), QColor(k.at_rest));
    EXPECT_EQ(pixel(image, border), QColor(k.frame));
    EXPECT_EQ(pixel(image, box.topLeft() + QPointF(1.5, 15)), QColor(k.frame));

    // Pressed on the label, so the whole row counts.
    press(c.win(), centre(c.label));
    image = grab(c.win());
    EXPECT_EQ(pixel(image, inside), QColor(k.pressed));
    EXPECT_EQ(pixel(image, border), QColor(k.frame));
    release(c.win(), centre(c.label));
    // The fill returns to its old colour although a request went out, because the checked state
    // has not been changed.
    EXPECT_EQ(pixel(grab(c.win()), inside), QColor(k.at_rest));
    EXPECT_EQ(c.requested(), std::vector<bool>{!k.checked});
}

// For the checked row fill, pressed fill and border are the same accent, so a press there shows no
// change in the box.
INSTANTIATE_TEST_SUITE_P(
    Cases, TouchCheckBoxPress,
    testing::Values(PressCase{"Unchecked", false, kUnchecked, kSelected, kBorder},
                    PressCase{"Checked", true, kAccent, kAccent, kAccent}),
    [](const testing::TestParamInfo<PressCase>& param_info) { return param_info.param.name; });

struct GeometryCase {
    std::string name;
    float scale;
};

void PrintTo(const GeometryCase& c, std::ostream* out) { *out << c.name; }

class TouchCheckBoxGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(TouchCheckBoxGeometry, BoxThenLabelToTheEndPadding) {
    const double s = GetParam().scale;
    MessageLog log;
    // At scale 2 the row is 800 wide and still fits into the host's 1000.
    CheckBox c = load_check_box("WLAN eingeschaltet", true, 400 * s, GetParam().scale);
    ASSERT_NE(c.row, nullptr);
    const QRectF row = scene_rect(c.row);
    EXPECT_NEAR(row.height(), 58 * s, 1e-3);

    const QRectF box = scene_rect(c.box);
    EXPECT_NEAR(box.left(), row.left(), 1e-3);
    EXPECT_NEAR(box.width(), 30 * s, 1e-3);
    EXPECT_NEAR(box.height(), 30 * s, 1e-3);
    // The box is centred in the row: (58 − 30) / 2 = 14.
    EXPECT_NEAR(box.top(), row.top() + 14 * s, 1e-3);
    EXPECT_NEAR(c.box->property("radius").toDouble(), 5 * s, 1e-6);
    EXPECT_NEAR(c.box->property("border").value<QObject*>()->property("width").toDouble(), 2 * s,
                1e-6);

    const QRectF label = scene_rect(c.label);
    // The label starts after the box of 30 and a gap of 14.
    EXPECT_NEAR(label.left(), row.left() + 44 * s, 1e-3);
    EXPECT_NEAR(label.right(), row.right() - 4 * s, 1e-3);
    EXPECT_NEAR(label.top(), row.top(), 1e-3);
    EXPECT_NEAR(label.height(), row.height(), 1e-3);
    const QFont font = c.label->property("font").value<QFont>();
    // The font size is a whole number of pixels: 15 at scale 1 and 30 at scale 2.
    EXPECT_EQ(font.pixelSize(), static_cast<int>(std::round(15 * s)));
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_EQ(c.label->property("color").value<QColor>(), QColor(kText));
    EXPECT_EQ(c.label->property("verticalAlignment").toInt(), Qt::AlignVCenter);
    EXPECT_EQ(c.label->property("horizontalAlignment").toInt(), Qt::AlignLeft);
    EXPECT_EQ(c.label->property("lineCount").toInt(), 1);

    QQuickItem* mark = find_item(c.row, u"mark");
    ASSERT_NE(mark, nullptr);
    const QRectF mark_rect = scene_rect(mark);
    // The mark's area of 18 is centred in the box of 30, which leaves 6 on each side.
    EXPECT_NEAR(mark_rect.left(), box.left() + 6 * s, 1e-3);
    EXPECT_NEAR(mark_rect.top(), box.top() + 6 * s, 1e-3);
    EXPECT_NEAR(mark_rect.width(), 18 * s, 1e-3);
    EXPECT_NEAR(mark_rect.height(), 18 * s, 1e-3);

    // Size requests: box, gap and end padding; the label's one-line width on top.
    EXPECT_NEAR(c.row->property("minimum_width").toDouble(), 48 * s, 1e-6);
    // The 48 is made up of 30 for the box, 14 for the gap and 4 for the end padding. The label's
    // width is rounded up before it is added, so the request is never too narrow for the text.
    EXPECT_NEAR(c.row->property("preferred_width").toDouble(),
                48 * s + std::ceil(c.label->implicitWidth()), 1e-6);
    EXPECT_NEAR(c.row->property("minimum_height").toDouble(), 58 * s, 1e-6);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, TouchCheckBoxGeometry,
                         testing::Values(GeometryCase{"Scale1", 1.0f}, GeometryCase{"Scale2", 2.0f}),
                         [](const testing::TestParamInfo<GeometryCase>& param_info) {
                             return param_info.param.name;
                         });

TEST(TouchCheckBox, LongLabelWrapsAndTheRowGrowsAroundIt) {
    MessageLog log;
    CheckBox c = load_check_box(
        "Vor diesem Schritt bestätigen lassen, auch wenn der Ofen noch heizt und die "
        "Temperatur noch nicht erreicht ist",
        false, 300);
    ASSERT_NE(c.row, nullptr);
    // Kept for the comparison after widening. At a row width of 300 the label has 300 − 48 = 252
    // pixels to wrap in.
    const int lines = c.label->property("lineCount").toInt();
    EXPECT_GE(lines, 3);
    EXPECT_FALSE(c.label->property("truncated").toBool());
    const QRectF row = scene_rect(c.row);
    const QRectF label = scene_rect(c.label);
    const double text_height = c.label->property("contentHeight").toDouble();
    EXPECT_GT(row.height(), 58);
    // Once the text is taller than 58 the row takes exactly its height, with no padding added
    // above or below.
    EXPECT_NEAR(row.height(), text_height, 1e-3);
    EXPECT_NEAR(c.row->property("minimum_height").toDouble(), text_height, 1e-3);
    // Every line fits the label's cell.
    EXPECT_LE(c.label->property("contentWidth").toDouble(), label.width());
    EXPECT_NEAR(label.right(), row.right() - 4, 1e-3);
    // The label fills the row's height, its text centred in it, and so does the box.
    EXPECT_NEAR(label.top(), row.top(), 1e-3);
    EXPECT_NEAR(label.height(), row.height(), 1e-3);
    EXPECT_NEAR(centre(c.box).y(), row.center().y(), 1e-3);
    // The preferred width still asks for the whole text on one line.
    const QFont font = c.label->property("font").value<QFont>();
    const double one_line = QFontMetricsF(font).horizontalAdvance(
        c.label->property("text").toString());
    // Allows one pixel, because the font metrics and the label's own text layout may measure the
    // line slightly differently before rounding up.
    EXPECT_NEAR(c.row->property("preferred_width").toDouble(), 48 + std::ceil(one_line), 1);

    // Wider, the label needs fewer lines and the row shrinks back to them; 58 at least.
    c.row->setWidth(900);
    // The new width has to pass through wrapping into the row's height before either is read.
    settle(c.win());
    EXPECT_LT(c.label->property("lineCount").toInt(), lines);
    EXPECT_NEAR(c.row->height(),
                std::max(58.0, c.label->property("contentHeight").toDouble()), 1e-3);
    EXPECT_NEAR(centre(c.box).y(), scene_rect(c.row).center().y(), 1e-3);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// The mark's polyline (2, 11) → (8, 17) → (18, 3) in a 20 × 20 view box over the 18 × 18
// area at 6, 6 of the box: dark on it, the accent beside it.
TEST(TouchCheckBox, MarkIsDrawnAlongItsPolyline) {
    for (float scale : {1.0f, 2.0f}) {
        // Adds the scale to failure messages, which would otherwise be the same for both passes of
        // the loop.
        SCOPED_TRACE(scale);
        CheckBox c = load_check_box("Option", true, 400 * scale, scale);
        ASSERT_NE(c.row, nullptr);
        const QImage image = grab(c.win());
        const QPointF origin = scene_rect(c.box).topLeft() + QPointF(6, 6) * scale;
        // Converts view box coordinates to window pixels by 0.9 at scale 1 and 1.8 at scale 2. The
        // point (5, 14) thus lands 4.5 right of and 12.6 below the mark's origin at scale 1.
        const auto at = [&](double vx, double vy) {
            return pixel(image, origin + QPointF(vx, vy) * (18.0 * scale / 20.0));
        };
        // On the strokes: the midpoints of both segments and a point near the far end.
        EXPECT_EQ(at(5, 14), QColor(kMark));
        EXPECT_EQ(at(13, 10), QColor(kMark));
        // Lies exactly on the long stroke: 85 % of the way from (8, 17) to (18, 3) gives x = 16.5
        // and y = 5.1.
        EXPECT_EQ(at(16.5, 5.1), QColor(kMark));
        // The join at the bottom, a little inside the corner.
        EXPECT_EQ(at(8, 16), QColor(kMark));
        // Beside the strokes: above the short one, below the long one, the open top left,
        // and beyond both ends (butt ends: nothing past them).
        EXPECT_EQ(at(8, 11), QColor(kAccent));
        EXPECT_EQ(at(15, 13), QColor(kAccent));
        EXPECT_EQ(at(3, 3), QColor(kAccent));
        // This point and the next lie on the strokes' own lines carried on past their ends, where
        // a stroke that ran too far would show.
        EXPECT_EQ(at(19.5, 1), QColor(kAccent));
        EXPECT_EQ(at(0.5, 9.5), QColor(kAccent));
        // Checked at the larger scale alone, since at scale 1 the same spot would be just 1.5
        // pixels below the corner, too fine for an exact colour.
        if (scale == 2.0f) {
            // The miter join's point, 3 pixels below the corner; a bevel would leave it
            // accent.
            EXPECT_EQ(pixel(image, origin + QPointF(8, 17) * 1.8 + QPointF(0, 3)), QColor(kMark));
        }
    }
}

TEST(TouchCheckBox, LabelIsItsAccessibleText) {
    CheckBox c = load_check_box("WLAN eingeschaltet", true, 400);
    ASSERT_NE(c.row, nullptr);
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(c.label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->role(), QAccessible::StaticText);
    EXPECT_EQ(label->text(QAccessible::Name), QStringLiteral("WLAN eingeschaltet"));
    EXPECT_EQ(c.label->property("textFormat").toInt(), Qt::PlainText);
    // The box was loaded as checked so that the mark exists and can be part of this list.
    for (QQuickItem* item : {c.row, c.box, find_item(c.row, u"touch"), find_item(c.row, u"mark")}) {
        EXPECT_EQ(QAccessible::queryAccessibleInterface(item), nullptr)
            << item->objectName().toStdString();
    }
}

}  // namespace
