/*
 * Checks the message banner in two settings. In the full application window it appears through the
 * navigation global's status message, and the tests follow how it comes, grows, goes and moves the
 * content area. In a ComponentWindow it is built alone from a few lines of QML, which lets a test
 * choose tint, width and scale directly. The expected sizes rest on a padding of 8 on each side of
 * the text, so the banner is 16 higher than its message.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QQuickItem>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using namespace omek_ui::testing;

// Its length matters: the wrapping test expects exactly two lines at a banner width of 980. A
// change to the text, the font or the margins can alter that count.
constexpr const char* kLongMessage =
    "Start: Speicher: IO-Fehler: Die Datei konnte nicht gelesen werden, weil das "
    "Verzeichnis der Programme nicht vorhanden ist oder nicht gelesen werden darf";

TEST(Banner, AbsentWhileTheStatusMessageIsEmpty) {
    // Created before the window, so it is there while the window is built and is destroyed after
    // it.
    MessageLog log;
    auto app = open_app_window();
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(find_item(app->window(), u"banner"), nullptr);
    EXPECT_EQ(scene_rect(find_item(app->window(), u"contentArea")), QRectF(22, 76, 980, 702));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(Banner, PresentUnderTheHeaderAndShrinksThePage) {
    MessageLog log;
    auto app = open_app_window();
    ASSERT_NE(app, nullptr);
    app->globals().navigation.set_status_message("Gespeichert");
    settle(app->window());
    QQuickItem* banner = find_item(app->window(), u"banner");
    ASSERT_NE(banner, nullptr);
    QQuickItem* message = find_item(banner, u"message");
    ASSERT_NE(message, nullptr);
    const QRectF rect = scene_rect(banner);
    EXPECT_EQ(rect.left(), 22);
    EXPECT_EQ(rect.top(), 76);
    EXPECT_EQ(rect.width(), 980);
    // The height comes from the text plus 8 above and 8 below; the message rectangle checked
    // further down is the banner drawn in by the same 8 on its four sides.
    EXPECT_EQ(rect.height(), message->implicitHeight() + 16);
    EXPECT_EQ(message->property("text").toString(), "Gespeichert");
    EXPECT_EQ(scene_rect(message), rect.adjusted(8, 8, -8, -8));
    const QRectF content = scene_rect(find_item(app->window(), u"contentArea"));
    EXPECT_EQ(content.top(), rect.bottom() + 14);
    // 702 is the height of the content area without a banner; the banner and one gap of 14 come
    // off it.
    EXPECT_EQ(content.height(), 702 - rect.height() - 14);

    // Cleared: the banner goes and the page grows back.
    app->globals().navigation.set_status_message("");
    settle(app->window());
    flush_deferred_deletes();
    EXPECT_EQ(find_item(app->window(), u"banner"), nullptr);
    EXPECT_EQ(scene_rect(find_item(app->window(), u"contentArea")), QRectF(22, 76, 980, 702));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(Banner, SingleBlankStillShowsTheBanner) {
    auto app = open_app_window();
    ASSERT_NE(app, nullptr);
    app->globals().navigation.set_status_message(" ");
    settle(app->window());
    QQuickItem* banner = find_item(app->window(), u"banner");
    ASSERT_NE(banner, nullptr);
    // More than 16 means that the blank still counts as a line of text and the banner is not just
    // its padding.
    EXPECT_GT(banner->height(), 16);
}

TEST(Banner, LongMessageWrapsAndTheBannerGrowsByOneLine) {
    auto app = open_app_window();
    ASSERT_NE(app, nullptr);
    app->globals().navigation.set_status_message("Gespeichert");
    settle(app->window());
    // Kept as a number because the banner changes its height with the next message.
    const double one_line = find_item(app->window(), u"banner")->height();

    app->globals().navigation.set_status_message(kLongMessage);
    settle(app->window());
    QQuickItem* banner = find_item(app->window(), u"banner");
    QQuickItem* message = find_item(banner, u"message");
    EXPECT_EQ(message->property("lineCount").toInt(), 2);
    EXPECT_EQ(message->property("wrapMode").toInt(), 1 /* Text.WordWrap */);
    const double line_height = one_line - 16;
    // Taking the padding off the one-line banner leaves the height of one line; a second line
    // should add that once more. The tolerance leaves up to one pixel for the difference between
    // line heights.
    EXPECT_NEAR(banner->height(), one_line + line_height, 1.0);
    EXPECT_EQ(banner->height(), message->implicitHeight() + 16);
    // The text stays inside the frame's padding.
    EXPECT_LE(message->property("contentWidth").toDouble(), 980 - 16);
    const QRectF content = scene_rect(find_item(app->window(), u"contentArea"));
    EXPECT_EQ(content.top(), scene_rect(banner).bottom() + 14);
}

TEST(Banner, WarningTintOnRaisedSurface) {
    auto app = open_app_window();
    ASSERT_NE(app, nullptr);
    app->globals().navigation.set_status_message("Gespeichert");
    const QImage image = grab(app->window());
    QQuickItem* banner = find_item(app->window(), u"banner");
    QQuickItem* message = find_item(banner, u"message");
    const QRectF rect = scene_rect(banner);
    // Half a pixel in from the left edge lies on the frame line, and 4 px in from the right lies
    // within the padding of 8, where no text is drawn. Sampling at half the height keeps both
    // points away from the rounded corners.
    EXPECT_EQ(pixel(image, QPointF(rect.left() + 0.5, rect.center().y())), QColor("#f0c674"));
    EXPECT_EQ(pixel(image, QPointF(rect.right() - 4, rect.center().y())), QColor("#242b33"));
    EXPECT_EQ(message->property("color").value<QColor>(), QColor("#f0c674"));
    const QFont font = message->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), 15);
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_EQ(message->property("textFormat").toInt(), Qt::PlainText);
}

TEST(Banner, OtherTintChangesFrameAndTextTogether) {
    auto loaded = ComponentWindow::load(
        "import QtQuick\nimport Omek\n"
        "Banner { x: 10; y: 10; width: 400; height: implicitHeight;"
        " color: '#64b5f6'; text: 'Verbunden' }");
    ASSERT_NE(loaded, nullptr);
    const QImage image = grab(loaded->window());
    const QRectF rect = scene_rect(loaded->root());
    EXPECT_EQ(pixel(image, QPointF(rect.left() + 0.5, rect.center().y())), QColor("#64b5f6"));
    // The surface keeps its colour under another tint; only the frame and the text take the new
    // one.
    EXPECT_EQ(pixel(image, QPointF(rect.right() - 4, rect.center().y())), QColor("#242b33"));
    EXPECT_EQ(find_item(loaded->root(), u"message")->property("color").value<QColor>(),
              QColor("#64b5f6"));
}

TEST(Banner, ScalesItsPaddingAndFont) {
    auto loaded = ComponentWindow::load(
        "import QtQuick\nimport Omek\n"
        "Banner { x: 0; y: 0; width: 800; height: implicitHeight; text: 'Gespeichert' }");
    ASSERT_NE(loaded, nullptr);
    // The QML source fixes the width at 800, so the scale changes only the banner's own lengths:
    // font 15 to 30, padding 8 to 16.
    loaded->globals().metrics.set_scale(2.0f);
    settle(loaded->window());
    QQuickItem* message = find_item(loaded->root(), u"message");
    EXPECT_EQ(message->property("font").value<QFont>().pixelSize(), 30);
    QQuickItem* frame = find_item(loaded->root(), u"frame");
    ASSERT_NE(frame, nullptr);
    // border is a grouped property, so its object has to be fetched first and then asked for the
    // width.
    EXPECT_EQ(frame->property("border").value<QObject*>()->property("width").toDouble(), 2);
    EXPECT_EQ(frame->property("radius").toDouble(), 20);
    EXPECT_EQ(scene_rect(frame), scene_rect(loaded->root()));
    // With a padding of 16 on each side, the message starts at 16, 16 and is 32 smaller than the
    // banner in both directions.
    EXPECT_EQ(scene_rect(message), QRectF(16, 16, 800 - 32, loaded->root()->height() - 32));
    EXPECT_EQ(loaded->root()->height(), message->implicitHeight() + 32);
}

}  // namespace
