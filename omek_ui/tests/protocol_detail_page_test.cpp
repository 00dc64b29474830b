/*
 * Opens the application window on the protocol detail page and checks its layout, wrapping,
 * scrolling, scaling and accessible name. open_detail() puts scale and text into the window's
 * globals, switches to the page, lets it settle and looks up the page's items by name. The tests
 * then read properties and scene rectangles from those items and send wheel and drag input through
 * the harness. Text changed later takes the same way through the globals and needs another
 * settle() before it is checked. After leaving the page and coming back, find() has to run again
 * as well, since the page is made anew.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QQuickItem>

#include <memory>
#include <utility>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using omek_ui::AppPage;
using namespace omek_ui::testing;

// The main window on the protocol detail page, showing `text`.
struct DetailWindow {
    // Keeps the window alive while the item pointers below are in use. Those are plain observers
    // that this struct never deletes, and they belong to the visit on which find() last ran.
    std::shared_ptr<omek_ui::AppWindow> app;
    QQuickItem* card = nullptr;
    QQuickItem* area = nullptr;
    QQuickItem* text = nullptr;
    QQuickItem* vertical = nullptr;
    QQuickItem* horizontal = nullptr;

    QQuickWindow* window() const { return app->window(); }
    // Reads from the scroll area, not from the text element. A property that does not exist also
    // reads as 0, so a check for 0 depends on the name being spelled right.
    double number(const char* name) const { return area->property(name).toDouble(); }

    // Finds the page's parts again, after the page was made anew.
    bool find() {
        card = find_item(window(), u"textCard");
        area = find_item(window(), u"scrollArea");
        text = find_item(window(), u"protocolText");
        vertical = find_item(window(), u"verticalScrollBar");
        horizontal = find_item(window(), u"horizontalScrollBar");
        // Both scroll bars have to be in the item tree even when nothing scrolls, so that the
        // tests can ask for their visibility instead of taking a missing item for a hidden bar.
        return card && area && text && vertical && horizontal;
    }
};

// Returns null if the window cannot be opened or a part of the page is missing, so callers check
// the result with ASSERT_NE before using it. Scale and text are set before the page is selected,
// so the page starts out with them and the tests see the first layout, not a later update.
std::unique_ptr<DetailWindow> open_detail(const QString& text, QSize window_size = QSize(1024, 800),
                                          float scale = 1.0f) {
    auto shown = std::make_unique<DetailWindow>();
    shown->app = open_app_window(window_size);
    if (shown->app == nullptr) return nullptr;
    shown->app->globals().metrics.set_scale(scale);
    shown->app->globals().protocol_view.set_detail_text(text);
    shown->app->globals().navigation.set_page(AppPage::ProtocolDetail);
    settle(shown->window());
    if (!shown->find()) {
        // ADD_FAILURE records the failure and carries on. The ASSERT macros would not compile
        // here, because they return without a value and this function returns a pointer.
        ADD_FAILURE() << "the protocol detail page is incomplete";
        return nullptr;
    }
    return shown;
}

// A protocol as the controller writes it, with `events` event lines.
QString protocol_text(int events) {
    QString text = "Programm: Glasur\nStart: 01.03.2026 10:00:00\nEnde: 01.03.2026 12:00:00\n"
                   "Status: fertig\n";
    // The minute wraps at 60 while the step number goes on: event 75 reads "10:15" and "Schritt
    // 75". Each event brings its own leading line break, so the one after "fertig" plus that of
    // the first event make an empty line between head and events.
    for (int i = 1; i <= events; ++i) {
        text += "\n2026-03-01T10:" + QString::number(i % 60).rightJustified(2, u'0') +
                ":00Z · Schritt " + QString::number(i) + " gestartet";
    }
    return text;
}

TEST(ProtocolDetailPage, CardFillsThePageAndTheTextItsPaddedWidth) {
    // Declared before the window, so it exists while the page is built, and it outlives `shown`
    // because locals are destroyed in reverse order.
    MessageLog log;
    auto shown = open_detail(protocol_text(3));
    ASSERT_NE(shown, nullptr);
    const QRectF page = scene_rect(find_item(shown->window(), u"protocolDetailPage"));
    // The page is centred across the window: 22 + 980 + 22 = 1024. Its lower edge is at 76 + 630 =
    // 706.
    EXPECT_EQ(page, QRectF(22, 76, 980, 630));
    EXPECT_EQ(scene_rect(shown->card), page);
    EXPECT_EQ(scene_rect(shown->area), page);
    EXPECT_EQ(shown->card->property("color").value<QColor>(), QColor("#1e252c"));
    EXPECT_EQ(shown->card->property("radius").toDouble(), 10);

    const QRectF text = scene_rect(shown->text);
    EXPECT_EQ(text.topLeft(), page.topLeft() + QPointF(14, 14));
    // The page's width less the padding on both sides: 980 - 2 * 14 = 952.
    EXPECT_EQ(text.width(), 952);
    EXPECT_EQ(shown->text->property("text").toString(), protocol_text(3));
    const QFont font = shown->text->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), 15);
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_EQ(shown->text->property("color").value<QColor>(), QColor("#f2f5f8"));
    EXPECT_EQ(shown->text->property("textFormat").toInt(), 0);  // Text.PlainText
    EXPECT_EQ(shown->text->property("wrapMode").toInt(), 1);    // Text.WordWrap
    // Four head lines, the empty line and three events, none of them long enough to wrap.
    EXPECT_EQ(shown->text->property("lineCount").toInt(), 8);
    // Display text only: the text element is no input and takes no touches.
    EXPECT_FALSE(shown->text->inherits("QQuickTextEdit"));
    EXPECT_FALSE(shown->text->acceptedMouseButtons());
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(shown->text);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(QAccessible::Name), protocol_text(3));

    EXPECT_FALSE(shown->vertical->isVisible());
    EXPECT_FALSE(shown->horizontal->isVisible());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(ProtocolDetailPage, EmptyTextShowsTheEmptyCard) {
    auto shown = open_detail({});
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(scene_rect(shown->card), QRectF(22, 76, 980, 630));
    // With no text the content is as large as the card and not merely as large as the padding, so
    // there is nothing to scroll in either direction.
    EXPECT_EQ(shown->number("contentHeight"), 630);
    EXPECT_EQ(shown->number("contentWidth"), 980);
    EXPECT_FALSE(shown->vertical->isVisible());
    EXPECT_FALSE(shown->horizontal->isVisible());
}

TEST(ProtocolDetailPage, ManyLinesScrollToTheLastWithThePaddingBelow) {
    MessageLog log;
    auto shown = open_detail(protocol_text(80));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(scene_rect(shown->card), QRectF(22, 76, 980, 630));
    EXPECT_TRUE(shown->vertical->isVisible());
    EXPECT_FALSE(shown->horizontal->isVisible());
    const QRectF bar = scene_rect(shown->vertical);
    EXPECT_EQ(bar.width(), 14);
    EXPECT_EQ(bar.right(), 1002);
    // The content is the text plus 14 of padding above and below it. The end position further down
    // follows from this sum.
    EXPECT_EQ(shown->number("contentHeight"), shown->text->height() + 28);

    // Swiping does not move it, the wheel does, down to the end and no further.
    const QPointF middle = centre(shown->card);
    drag(shown->window(), middle, middle - QPointF(0, 300));
    EXPECT_EQ(shown->number("contentY"), 0);
    // Far more notches than the text needs, to show that the position stops at the end. A text
    // 1600 high, for example, would stop at 1600 + 28 - 630 = 998.
    for (int i = 0; i < 200; ++i) wheel(shown->window(), middle, QPoint(0, -120));
    EXPECT_EQ(shown->number("contentY"), shown->text->height() + 28 - 630);
    // The last line sits 14 above the card's bottom edge.
    EXPECT_NEAR(scene_rect(shown->text).bottom(), scene_rect(shown->card).bottom() - 14, 1e-3);
    for (int i = 0; i < 200; ++i) wheel(shown->window(), middle, QPoint(0, 120));
    EXPECT_EQ(shown->number("contentY"), 0);
    EXPECT_EQ(shown->number("contentX"), 0);
    EXPECT_TRUE(shown->area->clip());

    // Dragging the thumb moves the text as well.
    auto* thumb = shown->vertical->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(thumb, nullptr);
    // Taken after scrolling back to the top, so the thumb is at its upper end and has room for the
    // drag downwards.
    const QPointF grip = centre(thumb);
    drag(shown->window(), grip, grip + QPointF(0, 100));
    EXPECT_GT(shown->number("contentY"), 0);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(ProtocolDetailPage, LongLinesWrapAtWordsWithoutWideningTheContent) {
    const QString line = QString("Ereignis mit einer sehr langen Beschreibung ").repeated(12);
    auto shown = open_detail("Programm: Glasur\n\n" + line);
    ASSERT_NE(shown, nullptr);
    // The head and the empty line take two lines, so more than four means that the long line was
    // broken at least twice.
    EXPECT_GT(shown->text->property("lineCount").toInt(), 4);
    EXPECT_LE(shown->text->property("contentWidth").toDouble(), 952);
    EXPECT_EQ(shown->number("contentWidth"), 980);
    EXPECT_FALSE(shown->horizontal->isVisible());
}

TEST(ProtocolDetailPage, UnbreakableWordWidensTheContentAndBringsTheHorizontalBar) {
    const QString word = QString("Ereignis").repeated(30);
    auto shown = open_detail("Programm: Glasur\n" + word + " Ende");
    ASSERT_NE(shown, nullptr);
    // Two properties share this name: on the text element it is the width of the laid out text, on
    // the scroll area the width of everything that can be scrolled. Here the first exceeds the
    // element's own width, because 240 letters without a blank offer no place to break.
    const double word_width = shown->text->property("contentWidth").toDouble();
    EXPECT_GT(word_width, 952);
    // It still wraps at the card's width: the blank before "Ende" breaks the line.
    EXPECT_EQ(shown->text->width(), 952);
    EXPECT_EQ(shown->text->property("lineCount").toInt(), 3);
    EXPECT_EQ(shown->number("contentWidth"), word_width + 28);
    EXPECT_TRUE(shown->horizontal->isVisible());
    EXPECT_FALSE(shown->vertical->isVisible());
    const QRectF bar = scene_rect(shown->horizontal);
    EXPECT_EQ(bar.height(), 14);
    EXPECT_EQ(bar.bottom(), scene_rect(shown->card).bottom());

    // A sideways wheel brings the word's end into view, with the padding after it.
    for (int i = 0; i < 100; ++i) wheel(shown->window(), centre(shown->card), QPoint(-120, 0));
    // The end position is the content width less the visible 980. That equals word_width - 952,
    // the part of the word that did not fit between the paddings.
    EXPECT_EQ(shown->number("contentX"), word_width + 28 - 980);
}

TEST(ProtocolDetailPage, TheEmptyLineKeepsItsHeight) {
    auto with_gap = open_detail("Status: fertig\n\n10:00 · Start");
    auto without = open_detail("Status: fertig\n10:00 · Start");
    ASSERT_NE(with_gap, nullptr);
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(with_gap->text->property("lineCount").toInt(), 3);
    // The text without the gap has exactly two lines, so half its height is one line. The lower
    // bound of 10 keeps the comparison below from passing with texts that have no height.
    const double line = without->text->height() / 2;
    EXPECT_GT(line, 10);
    EXPECT_NEAR(with_gap->text->height(), 3 * line, 1e-3);
}

TEST(ProtocolDetailPage, TextFollowsTheGlobalAndScale) {
    auto shown = open_detail("eins");
    ASSERT_NE(shown, nullptr);
    // The page is already showing, so this goes through a live update and not through the creation
    // of the page as in open_detail().
    shown->app->globals().protocol_view.set_detail_text(protocol_text(80));
    settle(shown->window());
    EXPECT_EQ(shown->text->property("text").toString(), protocol_text(80));
    EXPECT_TRUE(shown->vertical->isVisible());

    // Window and scale are doubled together. Padding grows from 14 to 28, which takes 56 off the
    // text's width, and the font from 15 to 30 pixels.
    auto scaled = open_detail("eins", QSize(2048, 1600), 2.0f);
    ASSERT_NE(scaled, nullptr);
    const QRectF card = scene_rect(scaled->card);
    EXPECT_EQ(scene_rect(scaled->text).topLeft(), card.topLeft() + QPointF(28, 28));
    EXPECT_EQ(scaled->text->width(), card.width() - 56);
    EXPECT_EQ(scaled->text->property("font").value<QFont>().pixelSize(), 30);
    // The bars keep the toolkit's width.
    scaled->app->globals().protocol_view.set_detail_text(protocol_text(150));
    settle(scaled->window());
    EXPECT_TRUE(scaled->vertical->isVisible());
    EXPECT_EQ(scaled->vertical->width(), 14);
}

TEST(ProtocolDetailPage, NewVisitsStartAtTheTop) {
    auto shown = open_detail(protocol_text(80));
    ASSERT_NE(shown, nullptr);
    for (int i = 0; i < 10; ++i) wheel(shown->window(), centre(shown->card), QPoint(0, -120));
    // Makes sure the first visit really left the top, otherwise the 0 at the end would prove
    // nothing.
    EXPECT_GT(shown->number("contentY"), 0);
    auto& globals = shown->app->globals();
    globals.navigation.set_page(AppPage::Protocols);
    settle(shown->window());
    globals.protocol_view.set_detail_text(protocol_text(90));
    globals.navigation.set_page(AppPage::ProtocolDetail);
    settle(shown->window());
    // The pointers from the first visit belong to the old page and must not be read any more.
    ASSERT_TRUE(shown->find());
    EXPECT_EQ(shown->number("contentY"), 0);
    EXPECT_EQ(shown->text->property("text").toString(), protocol_text(90));
}

// The shown bar covers no character, also where the padding is narrower than the bar.
TEST(ProtocolDetailPage, TheScrollBarCoversNoCharacter) {
    // replace() changes the temporary string and returns a reference to it. The copy into a
    // QString is therefore needed: a reference kept here would dangle after this statement.
    const QString wide_lines = protocol_text(60).replace(
        " gestartet", " gestartet, und dieser Eintrag ist lang genug, um bis an den Rand zu reichen");
    // At scale 1 the padding equals the bar's width of 14. At 0.75 it is only 14 * 0.75 = 10.5, so
    // there the padding alone could not keep the text clear of the bar.
    for (const auto& [window_size, scale] : {std::pair{QSize(1024, 800), 1.0f},
                                             std::pair{QSize(800, 480), 1.0f},
                                             std::pair{QSize(768, 600), 0.75f}}) {
        SCOPED_TRACE(scale);
        MessageLog log;
        auto shown = open_detail(wide_lines, window_size, scale);
        ASSERT_NE(shown, nullptr);
        expect_no_text_under_bar(shown->area, shown->vertical, "protocol text");
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
}

}  // namespace
