/*
 * Checks a single step row by loading it as QML into a window and comparing its geometry, its
 * properties and its rendered pixels with fixed numbers. step builds the item map, row_window
 * loads the row, gives it scale, item and selection and lets the window settle, and row_of finds
 * the row again for the test. The order matters: values are set on the live row first, and
 * measurements and screenshots follow only after settling. Taps run the other way, from the window
 * through the row to a callback on the program editor global.
 */
#include "omek_ui/tests/window_harness.hpp"

#include <QFont>
#include <QQuickItem>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace omek_ui::testing;

// Serves both as the window's background and as the expected colour of an unselected row, so the
// two cannot drift apart.
constexpr const char* kListSurface = "#1e252c";

// The defaults describe a plain row with index 0 and no confirmation. The tap test passes 7
// instead, so that an index that was never read cannot pass by chance.
QVariantMap step(const QString& kind, int index = 0, bool notify = false,
                 const QString& title = QStringLiteral("2. Heizen"),
                 const QString& details = QStringLiteral("auf 250 °C · 5 °C/min")) {
    return {{"title", title},   {"details", details}, {"kind", kind},
            {"index", index},   {"editable", true},   {"notify", notify}};
}

// One row, 400 × scale wide at 10, 20, over a surface of the list's colour so that a
// transparent row shows it.
std::unique_ptr<ComponentWindow> row_window(const QVariantMap& item, bool selected = false,
                                            float scale = 1.0f) {
    // The width is a binding on Metrics.scale, so the set_scale below resizes the live row: 800
    // pixels at scale 2, which still fits the 1000 wide surface.
    auto window = ComponentWindow::load(
        "import QtQuick\nimport Omek\n"
        "Rectangle { width: 1000; height: 400; color: '" + QByteArray(kListSurface) + "'\n"
        "  StepRow { objectName: 'row'; x: 10; y: 20; width: 400 * Metrics.scale }\n"
        "}");
    // A failed load is handed on as null, and the tests assert on that before they touch the row.
    if (!window) return window;
    window->globals().metrics.set_scale(scale);
    QQuickItem* row = find_item(window->root(), u"row");
    // Item and selection are set from outside by property name. Settling comes last, so that
    // callers measure the row with its final scale and texts.
    row->setProperty("item", item);
    row->setProperty("selected", selected);
    settle(window->window());
    return window;
}

// The item belongs to the window, so the pointer must not be used after the window is gone.
QQuickItem* row_of(ComponentWindow& window) { return find_item(window.root(), u"row"); }

// The whole string has to match: a capital letter or a blank at either end gives the same grey as
// start, end and the empty kind.
TEST(StepRow, TheBarTakesTheKindColourOnlyForTheExactKeys) {
    struct Case {
        const char* kind;
        const char* colour;
    };
    const Case cases[] = {
        {"heat", "#e65100"}, {"hold", "#f0c674"}, {"cool", "#42a5f5"},
        {"Heat", "#6b737c"}, {" heat", "#6b737c"}, {"heat ", "#6b737c"},
        {"", "#6b737c"},     {"start", "#6b737c"}, {"end", "#6b737c"},
    };
    for (const Case& c : cases) {
        // Created before the window, so that messages from loading the row count as well as those
        // from drawing it.
        MessageLog log;
        auto window = row_window(step(QString::fromUtf8(c.kind)));
        ASSERT_NE(window, nullptr);
        QQuickItem* bar = find_item(row_of(*window), u"kindBar");
        ASSERT_NE(bar, nullptr);
        // Read from the screenshot, not from the property, and at the bar's centre, which its
        // rounded corners do not reach.
        EXPECT_EQ(pixel(grab(window->window()), centre(bar)), QColor(c.colour))
            << "kind '" << c.kind << "'";
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
}

TEST(StepRow, GeometryFollowsTheScale) {
    // Scale 2 beside 1 exposes a length that was left unscaled: a bar fixed at 5 pixels passes at
    // 1 but fails against the 10 expected at 2.
    for (const float s : {1.0f, 2.0f}) {
        auto window = row_window(step("heat"), false, s);
        ASSERT_NE(window, nullptr);
        QQuickItem* row = row_of(*window);
        const QRectF r = scene_rect(row);
        EXPECT_NEAR(r.height(), 56 * s, 0.01);
        EXPECT_NEAR(r.width(), 400 * s, 0.01);
        QQuickItem* bar = find_item(row, u"kindBar");
        const QRectF b = scene_rect(bar);
        EXPECT_NEAR(b.x() - r.x(), 8 * s, 0.01);
        EXPECT_NEAR(b.width(), 5 * s, 0.01);
        EXPECT_NEAR(b.y(), r.y(), 0.01);
        EXPECT_NEAR(b.height(), 56 * s, 0.01);
        EXPECT_NEAR(bar->property("radius").toReal(), 2 * s, 0.001);

        // The column starts after the left padding, the bar and a gap: 8 + 5 + 8 = 21, so 42
        // pixels in at scale 2.
        QQuickItem* column = find_item(row, u"textColumn");
        const QRectF c = scene_rect(column);
        EXPECT_NEAR(c.x() - r.x(), 21 * s, 0.01);
        // No badge: the column reaches to the right padding.
        EXPECT_NEAR(c.right(), r.right() - 8 * s, 0.01);
        QQuickItem* title = find_item(row, u"title");
        QQuickItem* details = find_item(row, u"details");
        EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), qRound(15 * s));
        EXPECT_TRUE(title->property("font").value<QFont>().bold());
        EXPECT_EQ(title->property("color").value<QColor>(), QColor("#f2f5f8"));
        EXPECT_EQ(details->property("font").value<QFont>().pixelSize(), qRound(13 * s));
        EXPECT_FALSE(details->property("font").value<QFont>().bold());
        EXPECT_EQ(details->property("color").value<QColor>(), QColor("#a3aeb7"));
        // The two lines as one block, centred in the row.
        const double block = title->height() + details->height();
        EXPECT_NEAR(scene_rect(title).y() - r.y(), (56 * s - block) / 2, 0.01);
        EXPECT_NEAR(scene_rect(details).y(), scene_rect(title).bottom(), 0.01);
        EXPECT_EQ(title->property("text").toString(), QStringLiteral("2. Heizen"));
        EXPECT_EQ(details->property("text").toString(), QStringLiteral("auf 250 °C · 5 °C/min"));
    }
}

TEST(StepRow, SelectedAndPlainBackgrounds) {
    for (const bool selected : {true, false}) {
        auto window = row_window(step("hold"), selected);
        ASSERT_NE(window, nullptr);
        QQuickItem* row = row_of(*window);
        // Right of the texts, where only the background is drawn.
        const QPointF spot = scene_rect(row).topRight() + QPointF(-20, 4);
        // The spot is at 390, 24 in the window. For the unselected row it must show the surface
        // behind, which is what a transparent background lets through.
        EXPECT_EQ(pixel(grab(window->window()), spot),
                  QColor(selected ? "#2f4a5e" : kListSurface))
            << selected;
    }
}

TEST(StepRow, TheBadgeComesAndGoesWithTheConfirmationFlag) {
    MessageLog log;
    auto window = row_window(step("heat", 1, true));
    ASSERT_NE(window, nullptr);
    QQuickItem* row = row_of(*window);
    const QRectF r = scene_rect(row);
    QQuickItem* badge = find_item(row, u"badge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->property("text").toString(), QStringLiteral("Bestätigung"));
    EXPECT_EQ(badge->property("color").value<QColor>(), QColor("#f0c674"));
    EXPECT_EQ(badge->property("font").value<QFont>().pixelSize(), 13);
    const QRectF b = scene_rect(badge);
    EXPECT_NEAR(b.right(), r.right() - 8, 0.01);
    // The badge takes the text's natural width rounded up to whole pixels, so no fraction of the
    // text is cut.
    EXPECT_NEAR(b.width(), std::ceil(badge->property("implicitWidth").toReal()), 0.01);
    EXPECT_NEAR(b.top(), r.top(), 0.01);
    EXPECT_NEAR(b.height(), 56, 0.01);
    EXPECT_EQ(badge->property("verticalAlignment").toInt(), Qt::AlignVCenter);
    // The column ends one gap before the badge.
    EXPECT_NEAR(scene_rect(find_item(row, u"textColumn")).right(), b.left() - 8, 0.01);
    // A badge sample: some pixel of the text is drawn amber.
    const QImage image = grab(window->window());
    // One pixel of the exact colour is enough and ends the scan. Anti-aliased edge pixels are
    // mixed with the background and do not match.
    bool amber = false;
    for (int x = static_cast<int>(b.left()); x < b.right() && !amber; ++x) {
        for (int y = static_cast<int>(b.top()); y < b.bottom() && !amber; ++y) {
            amber = pixel(image, QPointF(x, y)) == QColor("#f0c674");
        }
    }
    EXPECT_TRUE(amber);

    // A new map replaces the whole item of the live row. The rectangle r stays usable, because the
    // row's own place and size are not touched.
    row->setProperty("item", step("heat", 1, false));
    settle(window->window());
    EXPECT_EQ(find_item(row, u"badge"), nullptr);
    EXPECT_NEAR(scene_rect(find_item(row, u"textColumn")).right(), r.right() - 8, 0.01);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(StepRow, LongTextsAreElidedAndTheBarAndBadgeKeepTheirWidths) {
    // 22 characters eight times make 176, far more than a 400 pixel row can show on one line.
    const QString long_text = QString(QStringLiteral("Abkühlen sehr langsam ")).repeated(8);
    auto window = row_window(step("cool", 3, true, long_text, long_text));
    ASSERT_NE(window, nullptr);
    QQuickItem* row = row_of(*window);
    for (const char16_t* part : {u"title", u"details"}) {
        QQuickItem* text = find_item(row, part);
        EXPECT_TRUE(text->property("truncated").toBool());
        EXPECT_EQ(text->property("lineCount").toInt(), 1);
    }
    // Long texts could squeeze the bar or push the badge over the right edge. Only the column
    // between the two may give way.
    EXPECT_NEAR(find_item(row, u"kindBar")->width(), 5, 0.01);
    QQuickItem* badge = find_item(row, u"badge");
    EXPECT_NEAR(badge->width(), std::ceil(badge->property("implicitWidth").toReal()), 0.01);
    EXPECT_NEAR(scene_rect(badge).right(), scene_rect(row).right() - 8, 0.01);
}

TEST(StepRow, ATapAsksForTheItemsIndexAlsoWhenSelected) {
    auto window = row_window(step("heat", 7), true);
    ASSERT_NE(window, nullptr);
    std::vector<int> asked;
    // Each call is recorded, so a missing or a doubled call shows up in the comparison, which a
    // single int would hide.
    window->globals().program_editor.on_select_step([&](int index) { asked.push_back(index); });
    QQuickItem* row = row_of(*window);
    tap(window->window(), centre(find_item(row, u"title")));
    // 3 pixels inside the top right corner, away from the texts: the row's whole area has to
    // react, not just the title.
    tap(window->window(), scene_rect(row).topRight() + QPointF(-3, 3));
    EXPECT_EQ(asked, (std::vector<int>{7, 7}));
    // The row does not change its own highlight.
    EXPECT_TRUE(row->property("selected").toBool());
}

TEST(StepRow, ADefaultRowShowsNothingAndIsGrey) {
    MessageLog log;
    // No item is assigned, so the row has to cope without title, details, kind and notify. The
    // empty log shows that its bindings raise no warnings about them.
    auto window = ComponentWindow::load(
        "import QtQuick\nimport Omek\nStepRow { objectName: 'row'; width: 400 }");
    ASSERT_NE(window, nullptr);
    QQuickItem* row = row_of(*window);
    EXPECT_EQ(find_item(row, u"title")->property("text").toString(), QString());
    EXPECT_EQ(find_item(row, u"badge"), nullptr);
    EXPECT_EQ(find_item(row, u"kindBar")->property("color").value<QColor>(), QColor("#6b737c"));
    EXPECT_FALSE(row->property("selected").toBool());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

}  // namespace
