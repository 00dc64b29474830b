/*
 * Tests the layout and look of InfoRow, a label and a value on one line, by loading it into a
 * window and measuring it there. load_row builds the QML, applies the scale, lets the window
 * settle and then looks up the row, label and value by object name. The tests compare scene
 * rectangles and QML properties of these items. Expected text widths are computed from the loaded
 * items through natural rather than written down, so they follow whatever font is in use.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QQuickItem>

#include <cmath>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using namespace omek_ui::testing;

// The three items live in the window's scene, so the pointers are good only as long as window is.
// They stay null when loading fails, which the tests catch by asserting on row.
struct Row {
    std::unique_ptr<ComponentWindow> window;
    QQuickItem* row = nullptr;
    QQuickItem* label = nullptr;
    QQuickItem* value = nullptr;
};

// An information row at 10, 20 of the given width (design pixels × scale).
Row load_row(const QByteArray& label, const QByteArray& value, double width, float scale = 1.0f) {
    Row r;
    // Label and value are pasted between single quotes, so an apostrophe in either would end the
    // QML string early. The width goes in as given and is not multiplied by the scale: 400 at
    // scale 2 stays 400 pixels.
    r.window = ComponentWindow::load("import QtQuick\nimport Omek\n"
                                     "Item { width: 1000; height: 200\n"
                                     "  InfoRow { objectName: 'row'; x: 10; y: 20; width: " +
                                     QByteArray::number(width) + "; label: '" + label +
                                     "'; value: '" + value + "' } }");
    if (r.window == nullptr) return r;
    r.window->globals().metrics.set_scale(scale);
    // The scale changes fonts and gaps, so the layout has to settle before anything is measured.
    settle(r.window->window());
    r.row = find_item(r.window->window(), u"row");
    r.label = find_item(r.row, u"label");
    r.value = find_item(r.row, u"value");
    return r;
}

// An implicit width can be fractional while the row gives its label whole pixels, so it is rounded
// up: 41.3 becomes 42.
double natural(QQuickItem* text) { return std::ceil(text->implicitWidth()); }

TEST(InfoRow, WideRowPutsLabelLeftAndValueRight) {
    Row r = load_row("Status", "Läuft", 500);
    ASSERT_NE(r.row, nullptr);
    const QRectF row = scene_rect(r.row);
    const QRectF label = scene_rect(r.label);
    const QRectF value = scene_rect(r.value);
    EXPECT_EQ(label.left(), row.left());
    EXPECT_EQ(label.width(), natural(r.label));
    EXPECT_EQ(value.right(), row.right());
    EXPECT_EQ(value.width(), natural(r.value));
    EXPECT_FALSE(r.value->property("truncated").toBool());
    const QRectF spacer = scene_rect(find_item(r.row, u"spacer"));
    // The spacer takes the spare width and keeps a spacing of 8 on both sides.
    EXPECT_EQ(spacer.left(), label.right() + 8);
    EXPECT_EQ(spacer.right(), value.left() - 8);
}

TEST(InfoRow, LongValueIsCutAfterTheGap) {
    Row r = load_row("Laufzeit", "ein sehr langer Wert, der nicht in die Zeile passt", 200);
    ASSERT_NE(r.row, nullptr);
    const QRectF row = scene_rect(r.row);
    const QRectF label = scene_rect(r.label);
    const QRectF value = scene_rect(r.value);
    EXPECT_EQ(label.width(), natural(r.label));
    EXPECT_FALSE(r.label->property("truncated").toBool());
    // With no spare width the spacer shrinks to nothing and its two spacings remain: 8 + 8 = 16.
    EXPECT_EQ(value.left(), label.right() + 16);
    EXPECT_EQ(value.right(), row.right());
    EXPECT_TRUE(r.value->property("truncated").toBool());
    EXPECT_EQ(r.value->property("lineCount").toInt(), 1);
}

TEST(InfoRow, NoSpareWidthLeavesExactlyTheTwoSpacings) {
    // The probe is loaded just to read the implicit width, which does not depend on the 100 pixels
    // it is given.
    Row probe = load_row("Status", "Warte auf Bestätigung", 100);
    ASSERT_NE(probe.row, nullptr);
    const double preferred = probe.row->implicitWidth();
    EXPECT_EQ(preferred, natural(probe.label) + 16 + natural(probe.value));

    // The preferred width is a sum of whole numbers, so it passes unchanged through the six digits
    // that QByteArray::number writes by default.
    Row r = load_row("Status", "Warte auf Bestätigung", preferred);
    ASSERT_NE(r.row, nullptr);
    EXPECT_EQ(scene_rect(r.value).left() - scene_rect(r.label).right(), 16);
    EXPECT_EQ(scene_rect(r.value).right(), scene_rect(r.row).right());
    EXPECT_FALSE(r.value->property("truncated").toBool());
}

TEST(InfoRow, MinimumWidthIsLabelGapAndEllipsis) {
    Row r = load_row("Status", "Warte auf Bestätigung", 300);
    ASSERT_NE(r.row, nullptr);
    const QFont font = r.value->property("font").value<QFont>();
    // Measured in the value's own font, because its heavier weight makes the ellipsis differ from
    // one in the label's font.
    const double ellipsis = std::ceil(QFontMetricsF(font).horizontalAdvance(QStringLiteral("…")));
    EXPECT_EQ(r.row->property("minimum_width").toDouble(), natural(r.label) + 16 + ellipsis);
}

TEST(InfoRow, HeightFollowsTheSmallFontNotTheRowHeight) {
    Row r = load_row("Status", "Bereit", 300);
    ASSERT_NE(r.row, nullptr);
    EXPECT_EQ(r.label->property("font").value<QFont>().pixelSize(), 15);
    EXPECT_EQ(r.value->property("font").value<QFont>().pixelSize(), 15);
    EXPECT_EQ(r.value->property("font").value<QFont>().weight(), QFont::DemiBold);
    EXPECT_EQ(r.label->property("font").value<QFont>().weight(), QFont::Normal);
    EXPECT_EQ(r.row->height(), std::max(r.label->implicitHeight(), r.value->implicitHeight()));
    EXPECT_LT(r.row->height(), 30);
    EXPECT_EQ(r.label->height(), r.row->height());
    EXPECT_EQ(r.value->height(), r.row->height());
}

TEST(InfoRow, MutedLabelAndEmphasisedValue) {
    Row r = load_row("Status", "Bereit", 300);
    ASSERT_NE(r.row, nullptr);
    EXPECT_EQ(r.label->property("color").value<QColor>(), QColor("#a3aeb7"));
    EXPECT_EQ(r.value->property("color").value<QColor>(), QColor("#f2f5f8"));
    for (QQuickItem* text : {r.label, r.value}) {
        EXPECT_EQ(text->property("horizontalAlignment").toInt(), Qt::AlignLeft);
        EXPECT_EQ(text->property("verticalAlignment").toInt(), Qt::AlignVCenter);
        EXPECT_EQ(text->property("wrapMode").toInt(), 0);  // Text.NoWrap
    }
    // On a tight row the value gives way and the label keeps its full text.
    EXPECT_EQ(r.label->property("elide").toInt(), Qt::ElideNone);
    EXPECT_EQ(r.value->property("elide").toInt(), Qt::ElideRight);
    // The row draws nothing of its own.
    EXPECT_EQ(r.row->property("color").value<QColor>().alpha(), 0);
}

TEST(InfoRow, EmptyLabelStillPutsTheValueAtTheRightEdge) {
    Row r = load_row("", "Läuft", 300);
    ASSERT_NE(r.row, nullptr);
    EXPECT_EQ(r.label->width(), 0);
    EXPECT_EQ(scene_rect(r.value).right(), scene_rect(r.row).right());
}

TEST(InfoRow, GapScalesWithTheScale) {
    // 400 pixels at scale 2 equal 200 design pixels, the same tight row as in
    // LongValueIsCutAfterTheGap. The gap is therefore just the two spacings, 2 × 16 = 32.
    Row r = load_row("Laufzeit", "ein sehr langer Wert, der nicht in die Zeile passt", 400, 2.0f);
    ASSERT_NE(r.row, nullptr);
    EXPECT_EQ(r.label->property("font").value<QFont>().pixelSize(), 30);
    EXPECT_EQ(scene_rect(r.value).left() - scene_rect(r.label).right(), 32);
    EXPECT_EQ(scene_rect(r.value).right(), scene_rect(r.row).right());
}

TEST(InfoRow, TextsAreShownAsPlainText) {
    Row r = load_row("<b>Status</b>", "<i>Läuft</i>", 500);
    ASSERT_NE(r.row, nullptr);
    // The default format of a QML Text is guessed from the content and would turn these tags into
    // bold and italic type.
    EXPECT_EQ(r.label->property("textFormat").toInt(), Qt::PlainText);
    EXPECT_EQ(r.value->property("textFormat").toInt(), Qt::PlainText);
}

}  // namespace
