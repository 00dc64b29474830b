/*
 * Tests the on-screen keyboard with its number pad and letter layout as a whole, from the caps
 * shown to the strings sent. open_panel loads the keyboard, chooses the layout through the shared
 * globals and records the keys reported there in a list the test can read. Helpers then find caps
 * by the label they show at that moment, so a test taps what a user would see. Shift belongs to
 * the keyboard rather than to a layout: it changes labels and strings, ends after one key and
 * survives a change of layout. The geometry tests recompute rows and stretches from padding, gap
 * and scale.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using namespace omek_ui::testing;

// Every key cap of `root`'s tree: the caps of the key rows and the special keys.
std::vector<QQuickItem*> caps_in(QQuickItem* root) {
    // Caps in key rows and special keys carry different object names, so two searches are joined.
    // The result is not in screen order; callers that need an order sort it themselves.
    std::vector<QQuickItem*> caps = find_items(root, u"keyCap");
    for (QQuickItem* special : find_items(root, u"specialKey")) caps.push_back(special);
    return caps;
}

QString label_of(const QQuickItem* cap) { return cap->property("label").toString(); }

// The labels of the caps, row by row from the top, each row from left to right.
std::vector<QStringList> label_rows(QQuickItem* root) {
    // The map's ascending keys put the rows in order from the top.
    std::map<long, std::vector<QQuickItem*>> by_row;
    for (QQuickItem* cap : caps_in(root)) {
        // The key is the cap's y in hundredths of a pixel, so tiny rounding differences do not
        // split a row. The second letter row at 92.8, for example, becomes 9280.
        by_row[std::lround(scene_rect(cap).y() * 100)].push_back(cap);
    }
    std::vector<QStringList> rows;
    for (auto& [y, caps] : by_row) {
        // Compared in scene coordinates, because a special key and the caps of a key row have
        // different parents and their own x values cannot be compared.
        std::sort(caps.begin(), caps.end(), [](QQuickItem* a, QQuickItem* b) {
            return scene_rect(a).x() < scene_rect(b).x();
        });
        QStringList labels;
        for (QQuickItem* cap : caps) labels.append(label_of(cap));
        rows.push_back(labels);
    }
    return rows;
}

// The cap of `root`'s tree that shows `label`, or nullptr.
QQuickItem* cap_labelled(QQuickItem* root, const QString& label) {
    for (QQuickItem* cap : caps_in(root)) {
        if (label_of(cap) == label) return cap;
    }
    return nullptr;
}

// The labels of the caps for which `flag` is true.
QStringList caps_with(QQuickItem* root, const char* flag) {
    QStringList labels;
    for (QQuickItem* cap : caps_in(root)) {
        if (cap->property(flag).toBool()) labels.append(label_of(cap));
    }
    // Sorted by text and not by position, so expected lists must be in string order, such as
    // "Fertig" before "⇧".
    labels.sort();
    return labels;
}

// A keyboard panel of `width` × `height` at 10, 20, showing the layout that `numeric`
// names, with every key that reaches Keyboard.pressed collected in `sent`.
struct Panel {
    // Owns the window, and with it the items that the raw pointers below refer to.
    std::unique_ptr<ComponentWindow> loaded;
    QQuickItem* keyboard = nullptr;
    // The layout found when the panel was opened, or null if there was none. It is not updated
    // when the keyboard changes layout, so a test that switches has to look the new one up.
    QQuickItem* layout = nullptr;
    // Shared with the callback that open_panel registers, so both keep using the same list when
    // the Panel is returned by value.
    std::shared_ptr<QStringList> sent = std::make_shared<QStringList>();

    void tap_label(const QString& label) {
        // Searches by the label shown now: while shift is on, the letter key is found as "A" and
        // not as "a".
        QQuickItem* cap = cap_labelled(layout, label);
        // A failed assertion in a helper returns from the helper alone; the test records the
        // failure and carries on.
        ASSERT_NE(cap, nullptr) << label.toStdString();
        tap(loaded->window(), centre(cap));
    }
};

Panel open_panel(bool numeric, double width, double height, float scale = 1.0f) {
    Panel panel;
    // The window is 1600 × 900 so that the panels at scale 1.5 fit; the widest ends at 10 + 1470 =
    // 1480.
    panel.loaded = ComponentWindow::load(
        "import QtQuick\nimport Omek\n"
        "Item {\n"
        "  width: 1600; height: 900\n"
        "  OnScreenKeyboard {\n"
        "    objectName: 'keyboard'\n"
        "    x: 10; y: 20; width: " +
            QByteArray::number(width) + "; height: " + QByteArray::number(height) +
            "\n  }\n"
            "}\n",
        QSize(1600, 900));
    // The layout is then still null, which the tests catch with their first assertion.
    if (!panel.loaded) return panel;
    omek_ui::SharedGlobals& globals = panel.loaded->globals();
    // Registered before any tap, so no key is missed. The lambda holds its own reference to the
    // list and does not refer to the local Panel.
    globals.keyboard.on_pressed([sent = panel.sent](const QString& key) { sent->append(key); });
    globals.metrics.set_scale(scale);
    globals.keyboard.set_numeric(numeric);
    // Scale and choice of layout must have taken effect before the search, since the layout is
    // looked up by the name that belongs to `numeric`.
    settle(panel.loaded->window());
    panel.keyboard = find_item(panel.loaded->window(), u"keyboard");
    panel.layout = find_item(panel.keyboard, numeric ? u"numericPad" : u"letterLayout");
    return panel;
}

TEST(NumericPad, KeysAndLooks) {
    MessageLog log;
    Panel panel = open_panel(true, 420, 304);
    ASSERT_NE(panel.layout, nullptr);
    // Just one layout exists at a time; the other must not turn up in the keyboard's tree.
    EXPECT_EQ(find_item(panel.keyboard, u"letterLayout"), nullptr);
    const std::vector<QStringList> expected = {
        {"7", "8", "9", "⌫"},
        {"4", "5", "6", "◀"},
        {"1", "2", "3", "▶"},
        {"0", ",", "Fertig"},
    };
    EXPECT_EQ(label_rows(panel.layout), expected);
    EXPECT_EQ(caps_with(panel.layout, "highlighted"), QStringList{"Fertig"});
    EXPECT_TRUE(caps_with(panel.layout, "wide").isEmpty());
    // The pad has no shift key, so shift can only be on here if it was set elsewhere.
    EXPECT_EQ(cap_labelled(panel.layout, "⇧"), nullptr);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(NumericPad, NoKeyChangesItsCaseWhileShifted) {
    Panel panel = open_panel(true, 420, 304);
    ASSERT_NE(panel.layout, nullptr);
    const std::vector<QStringList> before = label_rows(panel.layout);
    // Set directly on the keyboard, as the pad offers no key for it.
    panel.keyboard->setProperty("shifted", true);
    settle(panel.loaded->window());
    EXPECT_EQ(label_rows(panel.layout), before);
    // No pad key has a case to change, so the labels alone cannot tell: the rows must not
    // follow the keyboard's shift at all.
    const std::vector<QQuickItem*> rows = find_items(panel.layout, u"keyRow");
    ASSERT_EQ(rows.size(), 4u);
    for (QQuickItem* row : rows) EXPECT_FALSE(row->property("shifted").toBool());
}

TEST(LetterLayout, KeysAndLooks) {
    MessageLog log;
    // The default design size of the letter layout; LetterLayoutGeometry uses the same numbers.
    Panel panel = open_panel(false, 980, 336);
    ASSERT_NE(panel.layout, nullptr);
    EXPECT_EQ(find_item(panel.keyboard, u"numericPad"), nullptr);
    const std::vector<QStringList> expected = {
        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ",", "."},
        {"q", "w", "e", "r", "t", "z", "u", "i", "o", "p", "ü"},
        {"a", "s", "d", "f", "g", "h", "j", "k", "l", "ö", "ä"},
        {"⇧", "y", "x", "c", "v", "b", "n", "m", "-", "ß", "⌫"},
        {"Leerzeichen", "Fertig"},
    };
    EXPECT_EQ(label_rows(panel.layout), expected);
    EXPECT_EQ(caps_with(panel.layout, "highlighted"), QStringList{"Fertig"});
    // The space key alone is wide, which gives it 4 units against 1 for "Fertig".
    EXPECT_EQ(caps_with(panel.layout, "wide"), QStringList{"Leerzeichen"});
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// What a tap on the key labelled `label` sends through Keyboard.pressed; empty for
// nothing.
struct SentCase {
    QString label;
    QString sent;
};

// Runs the cases in order on one panel, so state such as shift carries over from one case to the
// next.
void expect_sent(Panel& panel, const std::vector<SentCase>& cases) {
    for (const SentCase& c : cases) {
        // Emptied before each tap, so the comparison covers that tap alone and a key sent twice is
        // noticed.
        panel.sent->clear();
        panel.tap_label(c.label);
        const QStringList expected = c.sent.isEmpty() ? QStringList{} : QStringList{c.sent};
        EXPECT_EQ(*panel.sent, expected) << c.label.toStdString();
    }
}

TEST(NumericPad, EveryKeySendsItsString) {
    Panel panel = open_panel(true, 420, 304);
    ASSERT_NE(panel.layout, nullptr);
    expect_sent(panel, {{"7", "7"},
                        {"8", "8"},
                        {"9", "9"},
                        {"⌫", "backspace"},
                        {"4", "4"},
                        {"5", "5"},
                        {"6", "6"},
                        {"◀", "left"},
                        {"1", "1"},
                        {"2", "2"},
                        {"3", "3"},
                        {"▶", "right"},
                        {"0", "0"},
                        {",", ","},
                        {"Fertig", ""}});
}

TEST(LetterLayout, EveryKeySendsItsString) {
    Panel panel = open_panel(false, 980, 336);
    ASSERT_NE(panel.layout, nullptr);
    std::vector<SentCase> cases;
    // These 43 keys send exactly what they show. With backspace, space, "Fertig" and shift added
    // below, all 47 caps of the layout are covered.
    for (const QString& key :
         QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ",", ".",
                     "q", "w", "e", "r", "t", "z", "u", "i", "o", "p", "ü",
                     "a", "s", "d", "f", "g", "h", "j", "k", "l", "ö", "ä",
                     "y", "x", "c", "v", "b", "n", "m", "-", "ß"}) {
        cases.push_back({key, key});
    }
    cases.push_back({"⌫", "backspace"});
    cases.push_back({"Leerzeichen", "space"});
    cases.push_back({"Fertig", ""});
    // Twice, so that shift is off again afterwards.
    cases.push_back({"⇧", ""});
    // The first tap switches the letters to upper case and would make labels such as "q"
    // impossible to find, which is why shift comes last.
    cases.push_back({"⇧", ""});
    expect_sent(panel, cases);
}

TEST(LetterLayout, ShiftedRowsShowAndSendUpperCaseForOneKey) {
    Panel panel = open_panel(false, 980, 336);
    ASSERT_NE(panel.layout, nullptr);
    panel.tap_label("⇧");
    EXPECT_TRUE(panel.keyboard->property("shifted").toBool());
    EXPECT_EQ(caps_with(panel.layout, "highlighted"), (QStringList{"Fertig", "⇧"}));
    const std::vector<QStringList> shifted = {
        {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ",", "."},
        {"Q", "W", "E", "R", "T", "Z", "U", "I", "O", "P", "Ü"},
        {"A", "S", "D", "F", "G", "H", "J", "K", "L", "Ö", "Ä"},
        {"⇧", "Y", "X", "C", "V", "B", "N", "M", "-", "SS", "⌫"},
        {"Leerzeichen", "Fertig"},
    };
    EXPECT_EQ(label_rows(panel.layout), shifted);
    // Digits and punctuation have no case, so only the rows' own flags show that the digit
    // row stays out of shift and the letter rows follow it.
    int digit_rows = 0;
    for (QQuickItem* row : find_items(panel.layout, u"keyRow")) {
        // The digit row is recognised by its first cap showing "1", a label that shift does not
        // change.
        const bool digits = label_of(find_items(row, u"keyCap").front()) == "1";
        digit_rows += digits ? 1 : 0;
        EXPECT_EQ(row->property("shifted").toBool(), !digits);
    }
    EXPECT_EQ(digit_rows, 1);

    // The ß key sends what it shows, and shift ends with it.
    panel.tap_label("SS");
    // "SS" arrives as one entry, not as two keys.
    EXPECT_EQ(*panel.sent, QStringList{"SS"});
    EXPECT_FALSE(panel.keyboard->property("shifted").toBool());
    EXPECT_EQ(caps_with(panel.layout, "highlighted"), QStringList{"Fertig"});
    // Index 3 is the fourth row from the top, the one with the key just used.
    EXPECT_EQ(label_rows(panel.layout)[3],
              (QStringList{"⇧", "y", "x", "c", "v", "b", "n", "m", "-", "ß", "⌫"}));
}

// `taps` lists labels as they read at the moment of each tap, for example "A" right after "⇧" but
// "a" once shift has ended.
struct ShiftCase {
    std::string name;
    std::vector<QString> taps;
    QStringList sent;
    bool shifted_after;
};

void PrintTo(const ShiftCase& c, std::ostream* out) { *out << c.name; }

class LetterShift : public testing::TestWithParam<ShiftCase> {};

TEST_P(LetterShift, AppliesToExactlyOneKey) {
    const ShiftCase& c = GetParam();
    Panel panel = open_panel(false, 980, 336);
    ASSERT_NE(panel.layout, nullptr);
    // All taps go to the same panel without clearing the list, so `sent` is compared as one
    // sequence.
    for (const QString& label : c.taps) panel.tap_label(label);
    EXPECT_EQ(*panel.sent, c.sent);
    EXPECT_EQ(panel.keyboard->property("shifted").toBool(), c.shifted_after);
}

// Any key but "⇧" ends shift, even one that has no upper case or sends nothing: "7" still sends
// "7" and "Fertig" sends no key, yet both leave shift off. A second "⇧" takes the first one back.
INSTANTIATE_TEST_SUITE_P(
    Sequences, LetterShift,
    testing::Values(
        ShiftCase{"ShiftThenA", {"⇧", "A"}, {"A"}, false},
        ShiftCase{"ShiftShiftA", {"⇧", "⇧", "a"}, {"a"}, false},
        ShiftCase{"ShiftThenTwoLetters", {"⇧", "H", "a"}, {"H", "a"}, false},
        ShiftCase{"ShiftThenDigit", {"⇧", "7", "a"}, {"7", "a"}, false},
        ShiftCase{"ShiftThenBackspace", {"⇧", "⌫", "a"}, {"backspace", "a"}, false},
        ShiftCase{"ShiftThenSpace", {"⇧", "Leerzeichen", "a"}, {"space", "a"}, false},
        ShiftCase{"ShiftThenDone", {"⇧", "Fertig"}, {}, false},
        ShiftCase{"ShiftOnly", {"⇧"}, {}, true}),
    [](const testing::TestParamInfo<ShiftCase>& param_info) { return param_info.param.name; });

// The width a cell took beyond what it asked for.
double surplus(const QQuickItem* cell) {
    // The layout first gives every cell its preferred width and then splits the rest by stretch.
    // The ratio of two surpluses is therefore the ratio of the stretches, independent of the label
    // widths.
    return cell->width() - cell->property("preferred_width").toReal();
}

// Checks that `row`'s cells lie side by side, g apart, across the panel's inner width, all
// at the row's height.
void expect_cells_across(const std::vector<QQuickItem*>& cells, double left, double right,
                         double top, double height, double g) {
    // Takes the cells from left to right and needs at least one. Each must start g after the
    // actual end of the one before, and the last must reach `right`, so gaps, overlaps and unused
    // width all fail.
    double x = left;
    for (const QQuickItem* cell : cells) {
        const QRectF rect = scene_rect(cell);
        EXPECT_NEAR(rect.x(), x, 1e-3);
        EXPECT_NEAR(rect.y(), top, 1e-3);
        EXPECT_NEAR(rect.height(), height, 1e-3);
        x = rect.right() + g;
    }
    EXPECT_NEAR(scene_rect(cells.back()).right(), right, 1e-3);
}

// Width and height are pixels after scaling, so a case at scale 1.5 must multiply its design size
// itself.
struct GeometryCase {
    std::string name;
    double width;
    double height;
    float scale;
};

void PrintTo(const GeometryCase& c, std::ostream* out) { *out << c.name; }

class NumericPadGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(NumericPadGeometry, RowsAndStretches) {
    const GeometryCase& c = GetParam();
    Panel panel = open_panel(true, c.width, c.height, c.scale);
    ASSERT_NE(panel.layout, nullptr);
    // p is the padding around the rows and g the gap between them, 8 and 4 design pixels.
    const double s = c.scale, p = 8 * s, g = 4 * s;
    EXPECT_EQ(scene_rect(panel.layout), QRectF(10, 20, c.width, c.height));
    // Four rows share what padding and three gaps leave: at height 304 that is (304 - 16 - 12) / 4
    // = 69.
    const double row_height = (c.height - 2 * p - 3 * g) / 4;

    const char16_t* names[] = {u"row1", u"row2", u"row3", u"row4"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i + 1);
        QQuickItem* row = find_item(panel.layout, names[i]);
        ASSERT_NE(row, nullptr);
        QQuickItem* keys = find_item(row, u"keyRow");
        QQuickItem* special = find_item(row, u"specialKey");
        ASSERT_NE(keys, nullptr);
        ASSERT_NE(special, nullptr);
        // The panel starts at y 20, so at height 304 the first row is at 28 and the second at 28 +
        // 69 + 4 = 101.
        const double top = 20 + p + i * (row_height + g);
        expect_cells_across({keys, special}, 10 + p, 10 + c.width - p, top, row_height, g);
        // Rows 1 to 3 give the digits 3 of 4 units; row 4 gives them 2 and "Fertig" 2.
        EXPECT_NEAR(surplus(keys) / surplus(special), i < 3 ? 3.0 : 1.0, 1e-6);
        for (QQuickItem* cap : find_items(keys, u"keyCap")) {
            EXPECT_NEAR(scene_rect(cap).y(), top, 1e-3);
            EXPECT_NEAR(cap->height(), row_height, 1e-3);
        }
    }
    // Four rows of at least 58, two paddings of 8 and three gaps of 4 make 232 + 16 + 12 = 260.
    EXPECT_NEAR(panel.layout->property("minimum_height").toReal(), 260 * s, 1e-3);
}

// MinimumHeight leaves each row just its 58 pixels. Scale1_5 is the default size times 1.5: 630 ×
// 456.
INSTANTIATE_TEST_SUITE_P(
    Sizes, NumericPadGeometry,
    testing::Values(GeometryCase{"DefaultDesign", 420, 304, 1.0f},
                    GeometryCase{"MinimumHeight", 420, 260, 1.0f},
                    GeometryCase{"Scale1_5", 630, 456, 1.5f}),
    [](const testing::TestParamInfo<GeometryCase>& param_info) {
        return param_info.param.name;
    });

class LetterLayoutGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(LetterLayoutGeometry, RowsAndStretches) {
    const GeometryCase& c = GetParam();
    Panel panel = open_panel(false, c.width, c.height, c.scale);
    ASSERT_NE(panel.layout, nullptr);
    const double s = c.scale, p = 8 * s, g = 4 * s;
    const double left = 10 + p, right = 10 + c.width - p;
    // Five rows and four gaps: at height 336 each row gets (336 - 16 - 16) / 5 = 60.8.
    const double row_height = (c.height - 2 * p - 4 * g) / 5;
    auto top = [&](int i) { return 20 + p + i * (row_height + g); };

    // Rows 1 to 3: one key row across the whole row.
    const std::vector<QQuickItem*> key_rows = find_items(panel.layout, u"keyRow");
    // Three rows span the full width; the fourth key row sits between "⇧" and "⌫" in the lower
    // row.
    ASSERT_EQ(key_rows.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        QQuickItem* row = nullptr;
        for (QQuickItem* candidate : key_rows) {
            // The key rows share one object name, so the wanted one is picked by its expected top
            // edge. None at that height leaves the pointer null and fails the assertion.
            if (std::abs(scene_rect(candidate).y() - top(i)) < 1e-3) row = candidate;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_NEAR(scene_rect(row).x(), left, 1e-3);
        EXPECT_NEAR(scene_rect(row).right(), right, 1e-3);
        EXPECT_NEAR(row->height(), row_height, 1e-3);
    }

    // Row 4: "⇧", the key row and "⌫" with 1, 9 and 1 units.
    QQuickItem* lower_row = find_item(panel.layout, u"lowerRow");
    ASSERT_NE(lower_row, nullptr);
    QQuickItem* shift = cap_labelled(lower_row, "⇧");
    QQuickItem* keys = find_item(lower_row, u"keyRow");
    QQuickItem* backspace = cap_labelled(lower_row, "⌫");
    ASSERT_TRUE(shift && keys && backspace);
    expect_cells_across({shift, keys, backspace}, left, right, top(3), row_height, g);
    // The key row counts with the sum of its nine caps, so every key in this line gets the same
    // extra width as "⇧" and "⌫".
    EXPECT_NEAR(surplus(keys) / surplus(shift), 9.0, 1e-6);
    EXPECT_NEAR(surplus(backspace), surplus(shift), 1e-6);

    // Row 5: "Leerzeichen" 4 units against 1 for "Fertig".
    QQuickItem* space_row = find_item(panel.layout, u"spaceRow");
    ASSERT_NE(space_row, nullptr);
    QQuickItem* space = cap_labelled(space_row, "Leerzeichen");
    QQuickItem* done = cap_labelled(space_row, "Fertig");
    ASSERT_TRUE(space && done);
    expect_cells_across({space, done}, left, right, top(4), row_height, g);
    EXPECT_NEAR(surplus(space) / surplus(done), 4.0, 1e-6);

    // Five rows of at least 58, two paddings of 8 and four gaps of 4 make 290 + 16 + 16 = 322.
    EXPECT_NEAR(panel.layout->property("minimum_height").toReal(), 322 * s, 1e-3);
}

// At the minimum height of 322 each row is exactly 58 high. Scale1_5 is 980 × 336 times 1.5.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LetterLayoutGeometry,
    testing::Values(GeometryCase{"DefaultDesign", 980, 336, 1.0f},
                    GeometryCase{"MinimumHeight", 756, 322, 1.0f},
                    GeometryCase{"Scale1_5", 1470, 504, 1.5f}),
    [](const testing::TestParamInfo<GeometryCase>& param_info) {
        return param_info.param.name;
    });

TEST(KeyboardLayouts, SwitchWithNumericKeepingShift) {
    Panel panel = open_panel(false, 980, 336);
    ASSERT_NE(panel.layout, nullptr);
    panel.tap_label("⇧");
    // From here on panel.layout no longer stands for the layout shown, so the items are looked up
    // again from the keyboard.
    panel.loaded->globals().keyboard.set_numeric(true);
    settle(panel.loaded->window());
    EXPECT_NE(find_item(panel.keyboard, u"numericPad"), nullptr);
    EXPECT_EQ(find_item(panel.keyboard, u"letterLayout"), nullptr);
    // The pad does not use shift, but switching to it must not reset the flag either.
    EXPECT_TRUE(panel.keyboard->property("shifted").toBool());

    panel.loaded->globals().keyboard.set_numeric(false);
    settle(panel.loaded->window());
    QQuickItem* letters = find_item(panel.keyboard, u"letterLayout");
    ASSERT_NE(letters, nullptr);
    EXPECT_EQ(find_item(panel.keyboard, u"numericPad"), nullptr);
    // A cap reading "Q" proves that the letter layout now shown has picked up the kept shift, not
    // just that the keyboard's flag is still set.
    EXPECT_NE(cap_labelled(letters, "Q"), nullptr);
}

}  // namespace
