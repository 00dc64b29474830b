/*
 * Tests a single key cap and a row of them in a window driven by simulated presses, moves and
 * releases. cap_qml and row_qml wrap the component in an item whose `sent` list grows by one entry
 * for each `pressed` signal, so a test acts on a cap and then compares that list, the cap's
 * properties or a grabbed image. The cap tests cover colours, touch handling, accessibility and
 * size requests. The row tests cover shifted labels, sharing of the width and changes to the key
 * list.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using namespace omek_ui::testing;

// Every string the item's `pressed` signal reported, in order (the QML below collects them
// in `sent`).
QStringList sent(QQuickItem* root) { return root->property("sent").toStringList(); }

// A key cap at 100, 100 of 80 × 58 inside a 600 × 400 item that records what it reports.
QByteArray cap_qml(const QByteArray& settings) {
    // The settings are pasted in as lines of the KeyCap object, so several properties are joined
    // with semicolons. Within the handler `parent` is the outer item, and the list is assigned
    // anew rather than changed in place, which makes each report an ordinary property write.
    return "import QtQuick\nimport Omek\n"
           "Item {\n"
           "  property var sent: []\n"
           "  width: 600; height: 400\n"
           "  KeyCap {\n"
           "    objectName: 'cap'\n"
           "    x: 100; y: 100; width: 80; height: 58\n" +
           settings +
           "\n    onPressed: (key) => { parent.sent = parent.sent.concat([key]) }\n"
           "  }\n"
           "}\n";
}

// What the finger does to the cap before the look is read.
enum class Finger { Rest, Hold };

// One combination of highlight and touch with the background colour it must give.
struct LookCase {
    std::string name;
    bool highlighted;
    Finger finger;
    const char* background;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of its raw bytes.
void PrintTo(const LookCase& c, std::ostream* out) { *out << c.name; }

class KeyCapLook : public testing::TestWithParam<LookCase> {};

TEST_P(KeyCapLook, BackgroundFollowsPressAndHighlight) {
    const LookCase& c = GetParam();
    // Created before the load so that messages from loading the QML are collected too.
    MessageLog log;
    auto loaded = ComponentWindow::load(
        cap_qml(QByteArray("label: 'a'; highlighted: ") + (c.highlighted ? "true" : "false")));
    ASSERT_NE(loaded, nullptr);
    QQuickWindow* window = loaded->window();
    QQuickItem* cap = find_item(window, u"cap");
    ASSERT_NE(cap, nullptr);

    const QPointF centre = scene_rect(cap).center();
    // The finger stays down while the colour is read; the release comes after the checks.
    if (c.finger == Finger::Hold) press(window, centre);

    EXPECT_EQ(cap->property("color").value<QColor>(), QColor(c.background));
    // A point of the cap away from the label and the frame.
    const QImage image = grab(window);
    // The cap covers 100 to 180 across and 100 to 158 down. The point lies 20 in from the left,
    // past the corner radius of 10, and 5 below the top, clear of the 1 pixel frame. It proves
    // what is painted, where the property alone only tells what was set.
    EXPECT_EQ(pixel(image, QPointF(120, 105)), QColor(c.background));

    // Let go at a point off the cap, so that no press is left open when the window goes away.
    if (c.finger == Finger::Hold) release(window, QPointF(500, 350));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// The last two cases expect the same colour, which fixes the precedence: while the finger is down,
// the highlight makes no difference.
INSTANTIATE_TEST_SUITE_P(
    Looks, KeyCapLook,
    testing::Values(LookCase{"Rest", false, Finger::Rest, "#151a1f"},
                    LookCase{"Highlighted", true, Finger::Rest, "#1e252c"},
                    LookCase{"Pressed", false, Finger::Hold, "#2f4a5e"},
                    LookCase{"PressedWinsOverHighlighted", true, Finger::Hold, "#2f4a5e"}),
    [](const testing::TestParamInfo<LookCase>& param_info) { return param_info.param.name; });

TEST(KeyCap, FrameAndLabel) {
    auto loaded = ComponentWindow::load(cap_qml("label: 'Fertig'"));
    ASSERT_NE(loaded, nullptr);
    QQuickItem* cap = find_item(loaded->window(), u"cap");
    ASSERT_NE(cap, nullptr);
    // `border` is a grouped property, so its colour and width are reached through the object it
    // returns.
    EXPECT_EQ(cap->property("border").value<QObject*>()->property("color").value<QColor>(),
              QColor("#313c46"));
    EXPECT_EQ(cap->property("border").value<QObject*>()->property("width").toReal(), 1.0);
    EXPECT_EQ(cap->property("radius").toReal(), 10.0);

    QQuickItem* label = find_item(cap, u"label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->property("text").toString(), "Fertig");
    // The label fills the cap and is centred by its alignment, not by its position.
    EXPECT_EQ(scene_rect(label), scene_rect(cap));
    const QFont font = label->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), 18);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_EQ(label->property("color").value<QColor>(), QColor("#f2f5f8"));
    EXPECT_EQ(label->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
    EXPECT_EQ(label->property("verticalAlignment").toInt(), Qt::AlignVCenter);
}

// `settings` holds the QML lines for the cap and `reported` the string one tap must send.
struct TapCase {
    std::string name;
    QByteArray settings;
    QString reported;
};

void PrintTo(const TapCase& c, std::ostream* out) { *out << c.name; }

class KeyCapTap : public testing::TestWithParam<TapCase> {};

TEST_P(KeyCapTap, ReportsItsKey) {
    const TapCase& c = GetParam();
    auto loaded = ComponentWindow::load(cap_qml(c.settings));
    ASSERT_NE(loaded, nullptr);
    tap(loaded->window(), centre(find_item(loaded->window(), u"cap")));
    // Comparing the whole list also fails when one tap reports twice.
    EXPECT_EQ(sent(loaded->root()), QStringList{c.reported});
}

// Without a key of its own the cap reports its label. A key that is set wins over the label, which
// lets '⌫' send "backspace" and a cap with no text still send "space".
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCapTap,
    testing::Values(TapCase{"KeyFollowsTheLabel", "label: 'q'", "q"},
                    TapCase{"KeySetApartFromTheLabel", "label: '⌫'; key: 'backspace'",
                            "backspace"},
                    TapCase{"EmptyLabelStillReportsItsKey", "label: ''; key: 'space'",
                            "space"}),
    [](const testing::TestParamInfo<TapCase>& param_info) { return param_info.param.name; });

TEST(KeyCap, ReleaseOutsideReportsNothing) {
    auto loaded = ComponentWindow::load(cap_qml("label: 'a'"));
    ASSERT_NE(loaded, nullptr);
    QQuickWindow* window = loaded->window();
    QQuickItem* cap = find_item(window, u"cap");
    press(window, scene_rect(cap).center());
    // The point 400, 300 is inside the window but far outside the cap, whose lower right corner is
    // at 180, 158. Lifting the finger there drops the key.
    release(window, QPointF(400, 300));
    EXPECT_TRUE(sent(loaded->root()).isEmpty());
    EXPECT_EQ(cap->property("color").value<QColor>(), QColor("#151a1f"));

    // The next tap is reported again.
    tap(window, centre(cap));
    EXPECT_EQ(sent(loaded->root()), QStringList{"a"});
}

// The pressed look lasts from the touch to the release, also while the finger is off the
// cap.
TEST(KeyCap, PressedLookStaysWhileTheFingerLeavesTheCap) {
    // The cap is highlighted so that the look after the release, #1e252c, is that of a highlighted
    // cap and not the plain #151a1f.
    auto loaded = ComponentWindow::load(cap_qml("label: 'a'; highlighted: true"));
    ASSERT_NE(loaded, nullptr);
    QQuickWindow* window = loaded->window();
    QQuickItem* cap = find_item(window, u"cap");
    press(window, scene_rect(cap).center());
    // Moves the pointer with the button still held. The cap must handle the move before its colour
    // is read, hence the settle that follows.
    QTest::mouseMove(window, QPoint(400, 300));
    settle(window);
    EXPECT_EQ(cap->property("color").value<QColor>(), QColor("#2f4a5e"));
    EXPECT_EQ(pixel(grab(window), QPointF(120, 105)), QColor("#2f4a5e"));
    release(window, QPointF(400, 300));
    EXPECT_EQ(cap->property("color").value<QColor>(), QColor("#1e252c"));
    EXPECT_TRUE(sent(loaded->root()).isEmpty());
}

// The label is exposed as a text under the label shown; the cap itself and its touch area
// are not exposed.
TEST(KeyCap, LabelIsItsAccessibleLabel) {
    auto loaded = ComponentWindow::load(cap_qml("label: '⌫'; key: 'backspace'"));
    ASSERT_NE(loaded, nullptr);
    QQuickItem* cap = find_item(loaded->window(), u"cap");
    // Qt returns no interface for a Quick item that takes no part in accessibility, which is what
    // the last two checks rely on.
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(find_item(cap, u"label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->role(), QAccessible::StaticText);
    EXPECT_EQ(label->text(QAccessible::Name), QStringLiteral("⌫"));
    // The interface fetched earlier is asked again, so this shows that the name follows the label
    // while the cap exists, even though the key stays 'backspace'.
    cap->setProperty("label", QStringLiteral("Fertig"));
    EXPECT_EQ(label->text(QAccessible::Name), QStringLiteral("Fertig"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(cap), nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(find_item(cap, u"touch")), nullptr);
}

// The reported string is read when the finger lifts, not when it lands: the key is "a" at the
// press, becomes "b" while held, and "b" is sent.
TEST(KeyCap, LabelFollowsAKeyChangedAfterThePress) {
    auto loaded = ComponentWindow::load(cap_qml("label: 'a'"));
    ASSERT_NE(loaded, nullptr);
    QQuickWindow* window = loaded->window();
    QQuickItem* cap = find_item(window, u"cap");
    press(window, scene_rect(cap).center());
    cap->setProperty("key", QStringLiteral("b"));
    release(window, scene_rect(cap).center());
    EXPECT_EQ(sent(loaded->root()), QStringList{"b"});
}

// `stretch` is the weight with which the cap asks for a share of the spare width in its row.
struct StretchCase {
    std::string name;
    QByteArray settings;
    double stretch;
};

void PrintTo(const StretchCase& c, std::ostream* out) { *out << c.name; }

class KeyCapStretch : public testing::TestWithParam<StretchCase> {};

TEST_P(KeyCapStretch, HorizontalStretch) {
    auto loaded = ComponentWindow::load(cap_qml(GetParam().settings));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(find_item(loaded->window(), u"cap")->property("horizontal_stretch").toReal(),
              GetParam().stretch);
}

// A normal cap has stretch 1 and a wide one 4. A value set from outside replaces either default,
// so a wide cap given 2 reports 2.
INSTANTIATE_TEST_SUITE_P(
    Stretches, KeyCapStretch,
    testing::Values(StretchCase{"Normal", "label: 'a'", 1.0},
                    StretchCase{"Wide", "label: 'Leerzeichen'; wide: true", 4.0},
                    StretchCase{"SetByTheLayout", "label: 'Fertig'; horizontal_stretch: 2", 2.0},
                    StretchCase{"SetByTheLayoutOnAWideCap", "wide: true; horizontal_stretch: 2",
                                2.0}),
    [](const testing::TestParamInfo<StretchCase>& param_info) {
        return param_info.param.name;
    });

TEST(KeyCap, SizeRequestsFollowTheLabelAndTheScale) {
    auto loaded = ComponentWindow::load(cap_qml("label: 'Leerzeichen'"));
    ASSERT_NE(loaded, nullptr);
    QQuickItem* cap = find_item(loaded->window(), u"cap");
    QQuickItem* label = find_item(cap, u"label");
    const double text_width = std::ceil(label->implicitWidth());
    // Guards the comparisons below: a label that failed to lay out would have width 0 and could
    // match a request of 0.
    EXPECT_GT(text_width, 50.0);
    EXPECT_EQ(cap->property("preferred_width").toReal(), text_width);
    // Minimum and preferred width are equal, so the cap never asks for less room than its label
    // needs.
    EXPECT_EQ(cap->property("minimum_width").toReal(), text_width);
    EXPECT_EQ(cap->property("minimum_height").toReal(), 58.0);

    loaded->globals().metrics.set_scale(1.5f);
    settle(loaded->window());
    // At scale 1.5 the fixed sizes grow in proportion: 58 becomes 87, the font 18 becomes 27 and
    // the radius 10 becomes 15.
    EXPECT_EQ(cap->property("minimum_height").toReal(), 87.0);
    EXPECT_EQ(label->property("font").value<QFont>().pixelSize(), 27);
    EXPECT_EQ(cap->property("radius").toReal(), 15.0);
    // Checked only for growth, because glyph widths need not scale by exactly the same factor as
    // the font size.
    EXPECT_GT(cap->property("preferred_width").toReal(), text_width);
}

// A key row at 20, 100 of `width` × 58 inside an item that records what it reports.
QByteArray row_qml(const QByteArray& keys, bool shifted, int width = 700) {
    // `keys` is the text of a JavaScript array such as "['a', 'b']" and is pasted in unquoted.
    return "import QtQuick\nimport Omek\n"
           "Item {\n"
           "  property var sent: []\n"
           "  width: 800; height: 400\n"
           "  KeyRow {\n"
           "    objectName: 'row'\n"
           "    x: 20; y: 100; width: " +
           QByteArray::number(width) +
           "; height: 58\n"
           "    keys: " +
           keys + "\n    shifted: " + (shifted ? "true" : "false") +
           "\n    onPressed: (key) => { parent.sent = parent.sent.concat([key]) }\n"
           "  }\n"
           "}\n";
}

// The row's key caps from left to right.
std::vector<QQuickItem*> caps_of(QQuickItem* row) {
    // Sorted by position so that index i means the i-th cap from the left, whatever order the
    // search returns.
    std::vector<QQuickItem*> caps = find_items(row, u"keyCap");
    std::sort(caps.begin(), caps.end(),
              [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
    return caps;
}

QStringList labels_of(const std::vector<QQuickItem*>& caps) {
    QStringList labels;
    for (QQuickItem* cap : caps) labels.append(cap->property("label").toString());
    return labels;
}

struct ShiftCase {
    QString entry;
    QString shifted;
};

// Letters take their upper case by the full mapping; digits and punctuation stay.
const std::vector<ShiftCase> kShiftCases = {
    {"a", "A"},  {"z", "Z"}, {"ü", "Ü"}, {"ö", "Ö"}, {"ä", "Ä"}, {"ß", "SS"},
    {"1", "1"},  {",", ","}, {"-", "-"}, {".", "."},
};

QByteArray shift_case_keys() {
    // Each entry is followed by a comma, the last one too. JavaScript ignores a trailing comma in
    // an array, so ten cases give ten keys and not eleven.
    QByteArray keys = "[";
    for (const ShiftCase& c : kShiftCases) keys += "'" + c.entry.toUtf8() + "', ";
    return keys + "]";
}

TEST(KeyRow, UnshiftedRowShowsAndSendsTheEntries) {
    auto loaded = ComponentWindow::load(row_qml(shift_case_keys(), false, 760));
    ASSERT_NE(loaded, nullptr);
    const std::vector<QQuickItem*> caps = caps_of(find_item(loaded->window(), u"row"));
    // Must hold before the loop, which uses the same index for the caps and the cases.
    ASSERT_EQ(caps.size(), kShiftCases.size());
    QStringList entries;
    for (std::size_t i = 0; i < caps.size(); ++i) {
        entries.append(kShiftCases[i].entry);
        tap(loaded->window(), centre(caps[i]));
    }
    EXPECT_EQ(labels_of(caps), entries);
    EXPECT_EQ(sent(loaded->root()), entries);
}

TEST(KeyRow, ShiftedRowShowsAndSendsTheUpperCase) {
    auto loaded = ComponentWindow::load(row_qml(shift_case_keys(), true, 760));
    ASSERT_NE(loaded, nullptr);
    const std::vector<QQuickItem*> caps = caps_of(find_item(loaded->window(), u"row"));
    ASSERT_EQ(caps.size(), kShiftCases.size());
    QStringList shown;
    for (std::size_t i = 0; i < caps.size(); ++i) {
        // 'ß' becomes the two letters "SS" but is still one key, so a tap sends them as a single
        // entry.
        shown.append(kShiftCases[i].shifted);
        tap(loaded->window(), centre(caps[i]));
    }
    EXPECT_EQ(labels_of(caps), shown);
    EXPECT_EQ(sent(loaded->root()), shown);
}

TEST(KeyRow, ShiftSwitchesTheLabelsWithoutNewCaps) {
    auto loaded = ComponentWindow::load(row_qml("['a', 'ß', '1']", false));
    ASSERT_NE(loaded, nullptr);
    QQuickItem* row = find_item(loaded->window(), u"row");
    const std::vector<QQuickItem*> before = caps_of(row);
    // A QPointer turns null when its item is deleted, so these tell whether the original caps
    // outlive both switches.
    std::vector<QPointer<QQuickItem>> kept(before.begin(), before.end());

    row->setProperty("shifted", true);
    settle(loaded->window());
    EXPECT_EQ(labels_of(caps_of(row)), (QStringList{"A", "SS", "1"}));
    row->setProperty("shifted", false);
    settle(loaded->window());
    EXPECT_EQ(labels_of(caps_of(row)), (QStringList{"a", "ß", "1"}));

    // Caps that were dropped may only be queued for deletion and would still look alive, so the
    // queue is emptied before the pointers are checked.
    flush_deferred_deletes();
    for (const QPointer<QQuickItem>& cap : kept) EXPECT_FALSE(cap.isNull());
}

TEST(KeyRow, KeysShareTheRowByTheBoxLayout) {
    auto loaded = ComponentWindow::load(row_qml("['i', 'W', 'm', 'Ü']", false, 500));
    ASSERT_NE(loaded, nullptr);
    QQuickItem* row = find_item(loaded->window(), u"row");
    const std::vector<QQuickItem*> caps = caps_of(row);
    ASSERT_EQ(caps.size(), 4u);

    // Each cap is its label's width plus an equal share of what is left, 4 apart, and
    // together they fill the row exactly.
    double expected_x = 20.0;
    // A negative value means not measured yet; the first cap sets the share that the others must
    // match.
    double share = -1.0;
    for (QQuickItem* cap : caps) {
        const QRectF rect = scene_rect(cap);
        EXPECT_NEAR(rect.x(), expected_x, 1e-3);
        EXPECT_EQ(rect.y(), 100.0);
        EXPECT_EQ(rect.height(), 58.0);
        const double surplus = rect.width() - cap->property("preferred_width").toReal();
        if (share < 0) share = surplus;
        EXPECT_NEAR(surplus, share, 1e-3);
        // The next cap is expected 4 past the actual end of this one, starting from the row's left
        // edge at 20. The last must end at 20 + 500 = 520.
        expected_x = rect.right() + 4.0;
    }
    EXPECT_GT(share, 0.0);
    EXPECT_NEAR(scene_rect(caps.back()).right(), 520.0, 1e-3);
    // The labels differ in width, so the caps do too.
    EXPECT_NE(caps[0]->width(), caps[1]->width());

    // Four caps have three gaps between them, so the row asks for 12 more than the sum of its
    // caps. Its minimum is the same, as each cap's minimum equals its preferred width.
    double preferred = 3 * 4.0;
    for (QQuickItem* cap : caps) preferred += cap->property("preferred_width").toReal();
    EXPECT_NEAR(row->property("preferred_width").toReal(), preferred, 1e-9);
    EXPECT_NEAR(row->property("minimum_width").toReal(), preferred, 1e-9);
    EXPECT_EQ(row->property("minimum_height").toReal(), 58.0);
}

TEST(KeyRow, EmptyRowHasNoCapsAndNoHeight) {
    auto loaded = ComponentWindow::load(row_qml("[]", true));
    ASSERT_NE(loaded, nullptr);
    QQuickItem* row = find_item(loaded->window(), u"row");
    EXPECT_TRUE(caps_of(row).empty());
    // Without keys the row asks for no room at all, not for the 58 of a row with caps.
    EXPECT_EQ(row->property("minimum_height").toReal(), 0.0);
    EXPECT_EQ(row->property("minimum_width").toReal(), 0.0);
}

TEST(KeyRow, CapsFollowANewKeyList) {
    auto loaded = ComponentWindow::load(row_qml("['a', 'b']", false));
    ASSERT_NE(loaded, nullptr);
    QQuickItem* row = find_item(loaded->window(), u"row");
    row->setProperty("keys", QStringList{"x", "y", "z"});
    settle(loaded->window());
    const std::vector<QQuickItem*> caps = caps_of(row);
    EXPECT_EQ(labels_of(caps), (QStringList{"x", "y", "z"}));
    ASSERT_EQ(caps.size(), 3u);
    // The new caps must again fill the row, from 20 to 20 + 700 = 720.
    EXPECT_NEAR(scene_rect(caps.back()).right(), 720.0, 1e-3);
}

}  // namespace
