/*
 * Loads buttons from small QML sources into a test window, drives them with simulated touches and
 * compares grabbed pixels, item properties and click counts with fixed expectations. In the look
 * tests a table row becomes QML text, the gesture runs, the window is grabbed, and a finger still
 * down is lifted after that, so one run yields both the pressed look and the resulting click. The
 * size tests load a button without a given size and change the global scale afterwards, so its
 * bindings have to recompute. Further tests cover elision, the size requests handed to a row
 * layout, accessibility and keyboard focus.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QQuickItem>

#include <cmath>
#include <ostream>
#include <string>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using namespace omek_ui::testing;

// What the finger does to the button before the look is read.
enum class Finger { Rest, Hold, ReleaseOutside, Tap, DisableWhileHeld };

// The flags and the gesture are the input, the rest is expected. The colours are those right after
// the gesture, while a held finger is still down.
struct LookCase {
    std::string name;
    bool primary;
    bool danger;
    bool enabled;
    Finger finger;
    const char* background;
    const char* caption;
    const char* frame;
    // Counted after a held finger has been lifted, so a hold on an enabled button expects 1
    // although its colours are read during the press.
    int clicks;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of its type. Failures then show the case name instead of raw bytes.
void PrintTo(const LookCase& c, std::ostream* out) { *out << c.name; }

// A button at 100, 100 of 200 × 58 with a short caption, counting its clicks.
QByteArray button_qml(const LookCase& c) {
    // The click handler writes to the enclosing Item, so the count is read from the root object
    // and not from the button. The flags are written as literals, so there is no binding that
    // could undo a later setProperty on the button.
    return QByteArray("import QtQuick\nimport Omek\n"
                      "Item {\n"
                      "  property int clicks: 0\n"
                      "  width: 600; height: 400\n"
                      "  TouchButton {\n"
                      "    objectName: 'button'\n"
                      "    x: 100; y: 100; width: 200; height: 58\n"
                      "    text: 'OK'\n") +
           "    primary: " + (c.primary ? "true" : "false") + "\n" +
           "    danger: " + (c.danger ? "true" : "false") + "\n" +
           "    enabled: " + (c.enabled ? "true" : "false") + "\n" +
           "    onClicked: parent.clicks++\n"
           "  }\n"
           "}\n";
}

class TouchButtonLook : public testing::TestWithParam<LookCase> {};

TEST_P(TouchButtonLook, ColoursAndClicks) {
    const LookCase& c = GetParam();
    // Created before the component is loaded, so that messages logged while it is being built also
    // count in the check at the end.
    MessageLog log;
    auto loaded = ComponentWindow::load(button_qml(c));
    ASSERT_NE(loaded, nullptr);
    QQuickWindow* window = loaded->window();
    QQuickItem* button = find_item(window, u"button");
    ASSERT_NE(button, nullptr);
    // The button spans 100 to 300 across and 100 to 158 down, so y = 129 is its mid height. The
    // outside point misses the button but still lies within the 600 × 400 root.
    const QPointF inside(150, 129);
    const QPointF outside(450, 300);

    switch (c.finger) {
    case Finger::Rest:
        break;
    case Finger::Hold:
        press(window, inside);
        break;
    case Finger::ReleaseOutside:
        press(window, inside);
        release(window, outside);
        break;
    case Finger::Tap:
        tap(window, inside);
        break;
    case Finger::DisableWhileHeld:
        // The finger is still down when the button is disabled, so the pressed look has to go away
        // without any release having arrived.
        press(window, inside);
        button->setProperty("enabled", false);
        break;
    }

    // The grab has to come before the release below, since a held button would otherwise already
    // be back in its rest look. All pixel checks share this one image.
    const QImage image = grab(window);
    // Inside the frame, away from the caption and the rounded corners.
    EXPECT_EQ(pixel(image, QPointF(110, 129)), QColor(c.background)) << "background";
    // The frame's left edge at mid height, one pixel wide.
    EXPECT_EQ(pixel(image, QPointF(100, 129)), QColor(c.frame)) << "frame";
    // Together with the check at x = 100 this pins the frame's width: a frame of two pixels would
    // still show its own colour at x = 101.
    EXPECT_EQ(pixel(image, QPointF(101, 129)), QColor(c.background)) << "inside the frame";
    QQuickItem* caption = find_item(button, u"caption");
    ASSERT_NE(caption, nullptr);
    // Read from the property instead of the image, because glyph edges are blended with the
    // background and a sampled pixel need not have the pure text colour.
    EXPECT_EQ(caption->property("color").value<QColor>(), QColor(c.caption)) << "caption";

    if (c.finger == Finger::Hold || c.finger == Finger::DisableWhileHeld) {
        // The click comes with the release. Hold on an enabled button therefore ends with one
        // click, while a button disabled during the press must end with none.
        release(window, inside);
    }
    EXPECT_EQ(loaded->root()->property("clicks").toInt(), c.clicks);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// The fill of a disabled button, whether it is primary, dangerous or plain.
constexpr const char* kSurface = "#1e252c";
constexpr const char* kRaised = "#242b33";
// The fill of an enabled plain button while it is pressed; a primary button keeps its accent fill
// instead.
constexpr const char* kSelected = "#2f4a5e";
constexpr const char* kAccent = "#64b5f6";
constexpr const char* kBorder = "#313c46";
constexpr const char* kDanger = "#e0605a";
constexpr const char* kText = "#f2f5f8";
constexpr const char* kTextDisabled = "#6b757e";
// Serves here as the dark caption colour on the accent fill of an enabled primary button that is
// not marked as dangerous.
constexpr const char* kBackground = "#0d1418";

// The rows fix which flag wins. Disabled overrides primary and danger for fill and caption, but
// the danger frame stays red. Primary overrides the pressed fill, yet the click still counts. With
// primary and danger together, the fill is the accent while caption and frame are red. The row
// names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, TouchButtonLook,
    testing::Values(
        LookCase{"PlainAtRest", false, false, true, Finger::Rest, kRaised, kText, kBorder, 0},
        LookCase{"PlainHeld", false, false, true, Finger::Hold, kSelected, kText, kBorder, 1},
        LookCase{"PlainReleasedOutside", false, false, true, Finger::ReleaseOutside, kRaised,
                 kText, kBorder, 0},
        LookCase{"PlainTapped", false, false, true, Finger::Tap, kRaised, kText, kBorder, 1},
        LookCase{"PrimaryAtRest", true, false, true, Finger::Rest, kAccent, kBackground,
                 kBorder, 0},
        LookCase{"PrimaryHeldShowsNoPress", true, false, true, Finger::Hold, kAccent,
                 kBackground, kBorder, 1},
        LookCase{"DangerAtRest", false, true, true, Finger::Rest, kRaised, kDanger, kDanger, 0},
        LookCase{"PrimaryDanger", true, true, true, Finger::Rest, kAccent, kDanger, kDanger, 0},
        LookCase{"DisabledAtRest", false, false, false, Finger::Rest, kSurface, kTextDisabled,
                 kBorder, 0},
        LookCase{"DisabledHeldShowsNoPress", false, false, false, Finger::Hold, kSurface,
                 kTextDisabled, kBorder, 0},
        LookCase{"DisabledTapped", false, false, false, Finger::Tap, kSurface, kTextDisabled,
                 kBorder, 0},
        LookCase{"DisabledPrimary", true, false, false, Finger::Rest, kSurface, kTextDisabled,
                 kBorder, 0},
        LookCase{"DisabledDangerKeepsRedFrame", false, true, false, Finger::Rest, kSurface,
                 kTextDisabled, kDanger, 0},
        LookCase{"DisabledWhileHeldEndsThePress", false, false, true, Finger::DisableWhileHeld,
                 kSurface, kTextDisabled, kBorder, 0}),
    [](const testing::TestParamInfo<LookCase>& param_info) { return param_info.param.name; });

TEST(TouchButton, PressedLookLastsUntilTheRelease) {
    // Only the three flags of this row reach the QML; the name, finger, colours and click count
    // are ignored by button_qml.
    auto loaded = ComponentWindow::load(button_qml(
        {"", false, false, true, Finger::Rest, kRaised, kText, kBorder, 0}));
    ASSERT_NE(loaded, nullptr);
    QQuickWindow* window = loaded->window();
    press(window, QPointF(150, 129));
    EXPECT_EQ(pixel(grab(window), QPointF(110, 129)), QColor(kSelected));
    release(window, QPointF(450, 300));
    EXPECT_EQ(pixel(grab(window), QPointF(110, 129)), QColor(kRaised));
    // A press cancelled by disabling does not come back when the button is enabled again.
    press(window, QPointF(150, 129));
    // Both changes happen while the finger is still down and without a grab in between, so the
    // press has to be dropped on the change itself and not when a frame is drawn.
    find_item(window, u"button")->setProperty("enabled", false);
    find_item(window, u"button")->setProperty("enabled", true);
    EXPECT_EQ(pixel(grab(window), QPointF(110, 129)), QColor(kRaised));
    release(window, QPointF(150, 129));
    // Neither gesture counts: the first was released outside the button, the second had lost its
    // press before the release inside.
    EXPECT_EQ(loaded->root()->property("clicks").toInt(), 0);
}

// Heights and font sizes are the final values with the scale already applied, so the expectations
// do not repeat the multiplication under test.
struct SizeCase {
    std::string name;
    bool compact;
    double scale;
    double minimum_height;
    int font_size;
};

void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class TouchButtonSize : public testing::TestWithParam<SizeCase> {};

// A button that the placing code does not size: it takes the size it asks for.
TEST_P(TouchButtonSize, AsksForTheControlHeightAndCaptionWidth) {
    const SizeCase& c = GetParam();
    // The button is itself the root here and gets neither width nor height, so what is measured
    // below is its own request.
    auto loaded = ComponentWindow::load(
        QByteArray("import QtQuick\nimport Omek\n"
                   "TouchButton { objectName: 'button'; text: 'Einstellungen'; compact: ") +
        (c.compact ? "true" : "false") + " }");
    ASSERT_NE(loaded, nullptr);
    // The scale changes after loading, so sizes that were computed once at creation would fail
    // here. Settling comes before the reads, which need the updated layout.
    loaded->globals().metrics.set_scale(static_cast<float>(c.scale));
    settle(loaded->window());
    QQuickItem* button = loaded->root();
    QQuickItem* caption = find_item(button, u"caption");
    ASSERT_NE(caption, nullptr);

    EXPECT_NEAR(button->height(), c.minimum_height, 1e-3);
    EXPECT_NEAR(button->property("minimum_height").toDouble(), c.minimum_height, 1e-3);
    // Taken after the scale change, because the ellipsis below has to be measured with the font
    // size actually in use.
    const QFont font = caption->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), c.font_size);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    // Preferred width: the caption's natural width, rounded up.
    const double natural = caption->implicitWidth();
    // Exact comparison works because both sides are whole numbers: a natural width of 130.4 would
    // give 131 on either side.
    EXPECT_EQ(button->width(), std::ceil(natural));
    EXPECT_EQ(button->property("preferred_width").toDouble(), std::ceil(natural));
    // Minimum width: the width of "…" in the caption's font.
    EXPECT_EQ(button->property("minimum_width").toDouble(),
              std::ceil(QFontMetricsF(font).horizontalAdvance(QStringLiteral("…"))));
    // The caption fills the button exactly.
    EXPECT_EQ(scene_rect(caption), scene_rect(button));
    // Hairline frame and corner radius follow the scale.
    EXPECT_NEAR(button->property("border").value<QObject*>()->property("width").toDouble(),
                c.scale, 1e-6);
    // The radius is 10 at scale 1 and 20 at scale 2, for the compact button as well.
    EXPECT_NEAR(button->property("radius").toDouble(), 10 * c.scale, 1e-6);
}

// The rows at scale 2 are exactly twice those at scale 1: 58 and 18 become 116 and 36, and the
// compact 44 and 15 become 88 and 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, TouchButtonSize,
    testing::Values(SizeCase{"Normal", false, 1.0, 58, 18},
                    SizeCase{"Compact", true, 1.0, 44, 15},
                    SizeCase{"NormalAtScale2", false, 2.0, 116, 36},
                    SizeCase{"CompactAtScale2", true, 2.0, 88, 30}),
    [](const testing::TestParamInfo<SizeCase>& param_info) { return param_info.param.name; });

TEST(TouchButton, LongCaptionIsElidedOnOneLine) {
    auto loaded = ComponentWindow::load(
        "import QtQuick\nimport Omek\n"
        "TouchButton { objectName: 'button'; width: 120; height: 58;"
        " text: 'Laufendes Programm ansehen' }");
    ASSERT_NE(loaded, nullptr);
    QQuickItem* caption = find_item(loaded->root(), u"caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->property("truncated").toBool());
    EXPECT_EQ(caption->property("lineCount").toInt(), 1);
    EXPECT_EQ(caption->property("elide").toInt(), Qt::ElideRight);
    EXPECT_EQ(caption->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
    EXPECT_EQ(caption->property("verticalAlignment").toInt(), Qt::AlignVCenter);
    // Proves that the text really is too long for the 120 pixels. With a narrower font the elision
    // checks above would otherwise say nothing.
    EXPECT_GT(caption->implicitWidth(), 120);
    EXPECT_EQ(scene_rect(caption), QRectF(0, 0, 120, 58));
    // Shown as given, never as markup.
    EXPECT_EQ(caption->property("textFormat").toInt(), Qt::PlainText);
}

TEST(TouchButton, CaptionNarrowerThanTheEllipsisIsItsOwnMinimum) {
    auto loaded = ComponentWindow::load(
        "import QtQuick\nimport Omek\nTouchButton { text: '.' }");
    ASSERT_NE(loaded, nullptr);
    // The minimum is the smaller of the ellipsis width and the caption width. A lone dot is
    // narrower than "…", so both requests come down to the dot's rounded width.
    EXPECT_EQ(loaded->root()->property("minimum_width").toDouble(),
              loaded->root()->property("preferred_width").toDouble());
}

TEST(TouchButton, EmptyCaptionGivesAnEmptyButtonOfMinimumHeight) {
    auto loaded = ComponentWindow::load("import QtQuick\nimport Omek\nTouchButton {}");
    ASSERT_NE(loaded, nullptr);
    // With no text the natural width is 0 and no ellipsis is needed, so the width request vanishes
    // while the height keeps its floor.
    EXPECT_EQ(loaded->root()->width(), 0);
    EXPECT_EQ(loaded->root()->height(), 58);
}

// Three buttons placed by BoxLayout from QML: the two with stretch 1 share the spare
// width equally, the one with stretch 0 keeps its preferred width.
TEST(TouchButton, StretchInARowPlacedByBoxLayout) {
    // The layout reads the buttons' size requests and its result sets their widths. The requests
    // must therefore not depend on the assigned width, or the bindings would form a loop.
    auto loaded = ComponentWindow::load(
        "import QtQuick\nimport Omek\n"
        "Item { id: row; width: 900; height: 58\n"
        "  readonly property var placements: BoxLayout.solve(\n"
        "    [a, b, c].map(button => ({ minimum: button.minimum_width,\n"
        "                               preferred: button.preferred_width,\n"
        "                               stretch: button.horizontal_stretch })),\n"
        "    width, 0, 8)\n"
        "  TouchButton { id: a; objectName: 'a'; text: 'Zurück';\n"
        "    x: row.placements[0].position; width: row.placements[0].size }\n"
        "  TouchButton { id: b; objectName: 'b'; text: 'Einstellungen speichern';\n"
        "    horizontal_stretch: 0;\n"
        "    x: row.placements[1].position; width: row.placements[1].size }\n"
        "  TouchButton { id: c; objectName: 'c'; text: 'Weiter';\n"
        "    x: row.placements[2].position; width: row.placements[2].size } }");
    ASSERT_NE(loaded, nullptr);
    QQuickItem* a = find_item(loaded->root(), u"a");
    QQuickItem* b = find_item(loaded->root(), u"b");
    QQuickItem* c = find_item(loaded->root(), u"c");
    const double pa = a->property("preferred_width").toDouble();
    const double pb = b->property("preferred_width").toDouble();
    const double pc = c->property("preferred_width").toDouble();
    // Two gaps of 8 leave 884 pixels. With preferred widths of 80, 220 and 84, for instance, 500
    // are spare and each share is 250: a is 330 wide, b starts at 338, c starts at 566 and is 334
    // wide, ending at 900. The formula assumes that the preferred widths fit.
    const double share = (900 - 16 - pa - pb - pc) / 2;
    EXPECT_DOUBLE_EQ(a->x(), 0);
    EXPECT_DOUBLE_EQ(a->width(), pa + share);
    EXPECT_DOUBLE_EQ(b->x(), pa + share + 8);
    EXPECT_DOUBLE_EQ(b->width(), pb);
    EXPECT_DOUBLE_EQ(c->x(), pa + share + 8 + pb + 8);
    EXPECT_DOUBLE_EQ(c->width(), pc + share);
}

// The caption is exposed as a text under its own text; the button declares no role of
// its own.
TEST(TouchButton, CaptionIsItsAccessibleLabel) {
    auto loaded = ComponentWindow::load(
        "import QtQuick\nimport Omek\nTouchButton { objectName: 'button'; text: 'Zurück' }");
    ASSERT_NE(loaded, nullptr);
    QAccessibleInterface* caption =
        QAccessible::queryAccessibleInterface(find_item(loaded->root(), u"caption"));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->role(), QAccessible::StaticText);
    EXPECT_EQ(caption->text(QAccessible::Name), QStringLiteral("Zurück"));
    // The interface was fetched before this change, so its name has to follow the text and may not
    // be a copy from creation.
    loaded->root()->setProperty("text", QStringLiteral("Speichern"));
    EXPECT_EQ(caption->text(QAccessible::Name), QStringLiteral("Speichern"));
    // Neither the frame nor the touch area is exposed.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(loaded->root()), nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(find_item(loaded->root(), u"touch")), nullptr);
}

TEST(TouchButton, TakesNoKeyboardFocus) {
    auto loaded = ComponentWindow::load(
        "import QtQuick\nimport Omek\n"
        "Item { width: 600; height: 400\n"
        "  TextInput { objectName: 'input'; width: 100; height: 30; focus: true }\n"
        "  TouchButton { x: 100; y: 100; width: 200; height: 58; text: 'OK' } }");
    ASSERT_NE(loaded, nullptr);
    QQuickItem* input = find_item(loaded->window(), u"input");
    input->forceActiveFocus();
    // Without this precondition the final check could not tell focus that was kept from focus that
    // was never there.
    ASSERT_TRUE(input->hasActiveFocus());
    tap(loaded->window(), QPointF(150, 129));
    EXPECT_TRUE(input->hasActiveFocus());
}

}  // namespace
