/*
 * Opens the application window on the protocol list and checks row geometry, eliding, scrolling,
 * taps and accessible names. protocols() makes numbered items, and open_list() hands them to the
 * window's globals, registers a callback for opened rows, switches to the page and looks up its
 * items. Input goes in through the harness; results come back as item properties, scene rectangles
 * and the ids collected in `opened`. Rows exist only while the list needs them, so they are
 * fetched by index through row() when a test wants them. Changes to the globals need a settle()
 * before they are checked.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QMetaObject>
#include <QQuickItem>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using omek_ui::AppPage;
using omek_ui::ProtocolListItem;
using namespace omek_ui::testing;

// `count` protocols "Programm 1" … with the ids "id-1" …
std::vector<ProtocolListItem> protocols(int count) {
    std::vector<ProtocolListItem> items;
    for (int i = 1; i <= count; ++i) {
        const QString n = QString::number(i);
        // Designated initialisers have to follow the order in which the members are declared. The
        // number ties the three strings together, so a test can tell from an id or a title which
        // item it sees: item 2 has "id-2" and "Programm 2 — fertig". The details are display text
        // only and are never parsed as a date here.
        items.push_back({.details = "0" + n + ".03.2026 10:00 · " + n + " Ereignisse",
                         .id = "id-" + n,
                         .title = "Programm " + n + " — fertig"});
    }
    return items;
}

// The main window on the protocol list, showing `items`; taps are recorded in `opened`.
struct ListWindow {
    std::shared_ptr<omek_ui::AppWindow> app;
    // Ids in the order in which rows were opened, with repeats kept, so a test can check both how
    // often and in what order rows reacted.
    std::vector<QString> opened;
    QQuickItem* panel = nullptr;
    QQuickItem* list = nullptr;
    QQuickItem* bar = nullptr;

    QQuickWindow* window() const { return app->window(); }

    // The row that shows model row `index`, while it exists.
    QQuickItem* row(int index) const {
        // Stays null if the call fails or the list has no item for the index, so both cases look
        // the same to the caller. A row scrolled far out of view may give null although the model
        // has it.
        QQuickItem* item = nullptr;
        // The list is known here only as a QQuickItem, so its method is called by name. The
        // argument and return types have to match the list's own signature, which the compiler
        // cannot check.
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                  Q_ARG(int, index));
        return item;
    }
    double content_y() const { return list->property("contentY").toDouble(); }
    // The list's own idea of its end: its origin moves while it learns the row heights.
    double content_end() const {
        // The largest scroll position. For 40 rows and an origin of 0 it is 40 * 67.2 - 630 =
        // 2058.
        return list->property("originY").toDouble() +
               list->property("contentHeight").toDouble() - list->height();
    }
};

// Takes the items by value, so a test can pass its own vector and still compare the rows with it
// afterwards. Returns null when the window or a part of the page is missing; callers have to stop
// with ASSERT_NE in that case.
std::unique_ptr<ListWindow> open_list(std::vector<ProtocolListItem> items,
                                      QSize window_size = QSize(1024, 800), float scale = 1.0f) {
    auto shown = std::make_unique<ListWindow>();
    shown->app = open_app_window(window_size);
    if (shown->app == nullptr) return nullptr;
    auto& globals = shown->app->globals();
    globals.metrics.set_scale(scale);
    globals.protocol_view.set_protocols(std::move(items));
    // The callback gets the address of the heap object, which stays the same when the unique_ptr
    // is returned to the caller. Capturing `shown` by reference would leave it pointing to a local
    // that is gone. The ListWindow has to live for as long as rows can be opened.
    ListWindow* raw = shown.get();
    globals.protocol_view.on_open([raw](const QString& id) { raw->opened.push_back(id); });
    globals.navigation.set_page(AppPage::Protocols);
    settle(shown->window());
    shown->panel = find_item(shown->window(), u"listPanel");
    shown->list = find_item(shown->window(), u"protocolList");
    shown->bar = find_item(shown->window(), u"verticalScrollBar");
    // A hidden bar still has to be found, as several tests check that it is not visible.
    if (shown->panel == nullptr || shown->list == nullptr || shown->bar == nullptr) {
        ADD_FAILURE() << "the protocol list page is incomplete";
        return nullptr;
    }
    return shown;
}

// One canvas for the geometry test. The fonts are given as whole pixels for each case, while the
// other lengths are computed from the scale in the test body.
struct GeometryCase {
    std::string name;
    float scale;
    QSize window;
    int title_font;
    int details_font;
};

// googletest finds this by argument lookup, so it has to stay in the namespace of GeometryCase.
// Without it, failures would show the parameter as raw bytes.
void PrintTo(const GeometryCase& c, std::ostream* out) { *out << c.name; }

class ProtocolRowGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(ProtocolRowGeometry, RowsFillThePanelAndCentreTheirTwoLines) {
    const GeometryCase& c = GetParam();
    const double s = c.scale;
    MessageLog log;
    auto shown = open_list(protocols(3), c.window, c.scale);
    ASSERT_NE(shown, nullptr);

    const QRectF page = scene_rect(find_item(shown->window(), u"protocolsPage"));
    // Window and scale grow together, so the page keeps its proportions: 980 wide at scale 1, 1960
    // at scale 2.
    EXPECT_NEAR(page.width(), 980 * s, 1e-3);
    EXPECT_EQ(scene_rect(shown->panel), page);
    EXPECT_EQ(scene_rect(shown->list), page);
    EXPECT_EQ(shown->panel->property("color").value<QColor>(), QColor("#1e252c"));
    EXPECT_NEAR(shown->panel->property("radius").toDouble(), 10 * s, 1e-4);

    // Starting from the page's top makes the first pass of the loop check that no header or margin
    // lies above the first row.
    double previous_bottom = page.top();
    for (int i = 0; i < 3; ++i) {
        QQuickItem* row = shown->row(i);
        ASSERT_NE(row, nullptr);
        const QRectF rect = scene_rect(row);
        EXPECT_NEAR(rect.left(), page.left(), 1e-3);
        EXPECT_NEAR(rect.width(), 980 * s, 1e-3);
        // 67.2 has no exact binary form, hence the tolerance. At scale 2 a row is 134.4 high.
        EXPECT_NEAR(rect.height(), 67.2 * s, 1e-3);
        // No gaps between the rows.
        EXPECT_NEAR(rect.top(), previous_bottom, 1e-3);
        previous_bottom = rect.bottom();
        // Rows are fully transparent, so the panel's colour shows through them.
        EXPECT_EQ(row->property("color").value<QColor>().alpha(), 0);

        QQuickItem* title = find_item(row, u"title");
        QQuickItem* details = find_item(row, u"details");
        ASSERT_NE(title, nullptr);
        ASSERT_NE(details, nullptr);
        const QRectF title_rect = scene_rect(title);
        const QRectF details_rect = scene_rect(details);
        for (const QRectF& text : {title_rect, details_rect}) {
            EXPECT_NEAR(text.left() - rect.left(), 14 * s, 1e-3);
            EXPECT_NEAR(text.width(), 952 * s, 1e-3);
        }
        // The two lines sit 4 apart, and the check after it asks for equal space above and below
        // the pair. Together they fix the centring without naming the text heights, which depend
        // on the font.
        EXPECT_NEAR(details_rect.top() - title_rect.bottom(), 4 * s, 1e-3);
        EXPECT_NEAR(title_rect.top() - rect.top(), rect.bottom() - details_rect.bottom(), 1e-3);
        // The title has its natural height and is not squeezed to fit the row.
        EXPECT_NEAR(title_rect.height(), title->implicitHeight(), 1e-3);

        const QFont title_font = title->property("font").value<QFont>();
        EXPECT_EQ(title_font.pixelSize(), c.title_font);
        EXPECT_EQ(title_font.weight(), 600);
        EXPECT_EQ(title->property("color").value<QColor>(), QColor("#f2f5f8"));
        const QFont details_font = details->property("font").value<QFont>();
        EXPECT_EQ(details_font.pixelSize(), c.details_font);
        EXPECT_EQ(details_font.weight(), QFont::Normal);
        EXPECT_EQ(details->property("color").value<QColor>(), QColor("#a3aeb7"));
        EXPECT_EQ(title->property("text").toString(), "Programm " + QString::number(i + 1) + " — fertig");
        EXPECT_EQ(details->property("text").toString(),
                  "0" + QString::number(i + 1) + ".03.2026 10:00 · " + QString::number(i + 1) +
                      " Ereignisse");
    }
    EXPECT_FALSE(shown->bar->isVisible());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// The last argument turns each case into a part of the test name. Such names have to be unique and
// made of letters, digits or underscores, so a new case needs a name like "Scale2" and not "Scale
// 2".
INSTANTIATE_TEST_SUITE_P(
    Scales, ProtocolRowGeometry,
    testing::Values(GeometryCase{"DefaultCanvas", 1.0f, QSize(1024, 800), 18, 13},
                    GeometryCase{"Scale2", 2.0f, QSize(2048, 1600), 36, 26}),
    [](const testing::TestParamInfo<GeometryCase>& param_info) { return param_info.param.name; });

TEST(ProtocolsPage, EmptyListShowsOnlyThePanel) {
    MessageLog log;
    auto shown = open_list({});
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(scene_rect(shown->panel), scene_rect(find_item(shown->window(), u"protocolsPage")));
    EXPECT_TRUE(find_items(shown->panel, u"protocolRow").empty());
    // No heading, hint or placeholder: no visible text at all.
    for (QQuickItem* text : find_items_of_class(shown->panel, "QQuickText")) {
        EXPECT_FALSE(text->isVisible()) << text->property("text").toString().toStdString();
    }
    EXPECT_FALSE(shown->bar->isVisible());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(ProtocolsPage, LongTitleIsElidedAndTheRowKeepsItsHeight) {
    auto items = protocols(2);
    // About 210 characters for the title and 320 for the details, far more than a width of 952 can
    // show at these font sizes.
    items[0].title = QString("Sehr langer Programmname ").repeated(8) + "— abgebrochen";
    items[0].details = QString("Details ").repeated(40);
    auto shown = open_list(items);
    ASSERT_NE(shown, nullptr);
    QQuickItem* row = shown->row(0);
    ASSERT_NE(row, nullptr);
    QQuickItem* title = find_item(row, u"title");
    QQuickItem* details = find_item(row, u"details");
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_TRUE(details->property("truncated").toBool());
    EXPECT_EQ(title->property("lineCount").toInt(), 1);
    EXPECT_NEAR(scene_rect(title).width(), 952, 1e-3);
    EXPECT_NEAR(row->height(), 67.2, 1e-3);
    EXPECT_TRUE(details->isVisible());
    EXPECT_GE(scene_rect(details).top(), scene_rect(title).bottom());
    EXPECT_LE(scene_rect(details).bottom(), scene_rect(row).bottom());
    // The short title in the next row serves as the counterpart: it is not reported as truncated.
    EXPECT_FALSE(find_item(shown->row(1), u"title")->property("truncated").toBool());
}

TEST(ProtocolsPage, MarkupIsShownLiterally) {
    auto items = protocols(1);
    items[0].title = "<b>x</b> — fertig";
    auto shown = open_list(items);
    ASSERT_NE(shown, nullptr);
    QQuickItem* title = find_item(shown->row(0), u"title");
    EXPECT_EQ(title->property("textFormat").toInt(), 0);  // Text.PlainText
    EXPECT_EQ(title->property("text").toString(), "<b>x</b> — fertig");
    // Drawn as typed: wider than the bold "x" with the dash alone would be.
    auto plain = protocols(1);
    plain[0].title = "x — fertig";
    auto reference = open_list(plain);
    ASSERT_NE(reference, nullptr);
    // The literal title has seven characters more, "<b>" and "</b>". A difference above 20 pixels
    // needs only about 3 pixels for each of them, while making the single "x" bold could not bring
    // that much.
    EXPECT_GT(find_item(shown->row(0), u"title")->implicitWidth(),
              find_item(reference->row(0), u"title")->implicitWidth() + 20);
}

TEST(ProtocolsPage, ScrollBarOnlyWhileTheRowsDoNotFit) {
    // 630 px of page hold nine rows of 67.2 px, not ten.
    auto fits = open_list(protocols(9));
    // Nine rows take 604.8 of the 630, ten would take 672.
    ASSERT_NE(fits, nullptr);
    EXPECT_FALSE(fits->bar->isVisible());

    auto overflows = open_list(protocols(10));
    ASSERT_NE(overflows, nullptr);
    EXPECT_TRUE(overflows->bar->isVisible());
    const QRectF bar = scene_rect(overflows->bar);
    const QRectF panel = scene_rect(overflows->panel);
    EXPECT_EQ(bar.width(), 14);
    EXPECT_NEAR(bar.right(), panel.right(), 1e-3);
    EXPECT_NEAR(bar.top(), panel.top(), 1e-3);
    EXPECT_NEAR(bar.height(), panel.height(), 1e-3);
    // Over the rows, not beside them; rows scrolled out are cut at the panel's edge.
    EXPECT_NEAR(scene_rect(overflows->row(0)).width(), 980, 1e-3);
    EXPECT_TRUE(overflows->list->clip());
}

TEST(ProtocolsPage, WheelScrollsWithinBoundsAndSwipingDoesNot) {
    auto shown = open_list(protocols(40));
    ASSERT_NE(shown, nullptr);
    const QPointF middle = centre(shown->panel);
    // Starts on a row and ends 300 higher. The list must neither follow the movement nor take the
    // end of it for a tap, so both the position and `opened` are checked.
    drag(shown->window(), middle, middle - QPointF(0, 300));
    EXPECT_EQ(shown->content_y(), 0);
    EXPECT_TRUE(shown->opened.empty());

    wheel(shown->window(), middle, QPoint(0, -120));
    // How far one notch moves is left open; it only has to move the list. The loop after it needs
    // steps of a bit over 20 to cover the whole way of 2058 in 101 notches.
    const double one_notch = shown->content_y();
    EXPECT_GT(one_notch, 0);
    for (int i = 0; i < 100; ++i) wheel(shown->window(), middle, QPoint(0, -120));
    EXPECT_NEAR(shown->content_y(), 40 * 67.2 - 630, 1e-3);
    // The list's own end has to agree with the computed one, which shows that its height no longer
    // rests on estimates for rows it has not yet made.
    EXPECT_NEAR(shown->content_end(), 40 * 67.2 - 630, 1e-3);
    // The last row ends at the panel's bottom.
    QQuickItem* last = shown->row(39);
    // The last row has to exist by now, since it is in view. At the top of such a long list it
    // might not.
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(scene_rect(last).bottom(), scene_rect(shown->panel).bottom(), 1e-3);

    for (int i = 0; i < 100; ++i) wheel(shown->window(), middle, QPoint(0, 120));
    EXPECT_NEAR(shown->content_y(), 0, 1e-6);
    EXPECT_NEAR(scene_rect(shown->row(0)).top(), scene_rect(shown->panel).top(), 1e-6);
}

TEST(ProtocolsPage, ScrollBarMovesTheList) {
    auto shown = open_list(protocols(40));
    ASSERT_NE(shown, nullptr);
    const QRectF bar = scene_rect(shown->bar);
    // Pressing the groove far below the thumb pages down.
    tap(shown->window(), QPointF(bar.center().x(), bar.bottom() - 5));
    // Only the direction is checked, as the length of a page step is the bar's own affair.
    EXPECT_GT(shown->content_y(), 0);
}

TEST(ProtocolsPage, TapAnywhereInARowOpensItAndBelowTheLastRowNothing) {
    auto shown = open_list(protocols(2));
    ASSERT_NE(shown, nullptr);
    // Both rectangles can be taken before the taps, because two rows fit the panel and nothing
    // scrolls in between.
    const QRectF first = scene_rect(shown->row(0));
    const QRectF second = scene_rect(shown->row(1));
    // Side padding and the space above the texts of the first row, the lower right corner
    // of the second.
    tap(shown->window(), QPointF(first.left() + 3, first.top() + 2));
    tap(shown->window(), QPointF(first.right() - 3, first.center().y()));
    tap(shown->window(), QPointF(second.right() - 3, second.bottom() - 2));
    // The two rows end at 76 + 134.4 = 210.4, so this tap and the next one, 3 above the panel's
    // lower edge, hit the panel but no row.
    tap(shown->window(), QPointF(second.center().x(), second.bottom() + 20));
    tap(shown->window(), QPointF(second.center().x(), scene_rect(shown->panel).bottom() - 3));
    // Five taps give three entries: two on the first row, one on the second, and none from the
    // empty part of the panel.
    EXPECT_EQ(shown->opened, (std::vector<QString>{"id-1", "id-1", "id-2"}));
    // The page only asks.
    EXPECT_EQ(shown->app->globals().navigation.page(), AppPage::Protocols);
}

TEST(ProtocolsPage, RowLooksTheSameWhileTouched) {
    auto shown = open_list(protocols(2));
    ASSERT_NE(shown, nullptr);
    const QRectF first = scene_rect(shown->row(0));
    const QImage before = grab(shown->window());
    press(shown->window(), first.center());
    // Grabbed between press and release, because the row is still held down at this moment.
    const QImage pressed = grab(shown->window());
    release(shown->window(), first.center());
    EXPECT_EQ(before, pressed);
    // Shows that the press did reach the row. Without this, equal images could also mean that the
    // touch went nowhere.
    EXPECT_EQ(shown->opened, std::vector<QString>{"id-1"});
}

TEST(ProtocolsPage, RowsFollowTheModelOrderAndANewList) {
    auto items = protocols(3);
    // The reversed order differs from the order of ids and titles, so a list that sorted by itself
    // would fail here.
    std::reverse(items.begin(), items.end());
    auto shown = open_list(items);
    ASSERT_NE(shown, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(find_item(shown->row(i), u"title")->property("text").toString(),
                  items[static_cast<std::size_t>(i)].title);
    }
    tap(shown->window(), centre(shown->row(0)));
    // The tap has to report the id of the item shown in the row, not one derived from the row's
    // position: row 0 holds "id-3".
    EXPECT_EQ(shown->opened, std::vector<QString>{"id-3"});

    shown->app->globals().protocol_view.set_protocols(protocols(1));
    settle(shown->window());
    EXPECT_EQ(find_item(shown->row(0), u"title")->property("text").toString(),
              "Programm 1 — fertig");
    // The old second and third rows must be gone once the shorter list has settled.
    EXPECT_EQ(shown->row(1), nullptr);
}

TEST(ProtocolsPage, OnlyTheRowsInViewAreCreated) {
    auto shown = open_list(protocols(2000));
    ASSERT_NE(shown, nullptr);
    // The 630 high page shows about ten rows. The limit of 40 leaves room for rows the list keeps
    // ready outside the view and is still far below 2000.
    EXPECT_LT(find_items(shown->list, u"protocolRow").size(), 40u);
    EXPECT_EQ(shown->list->property("count").toInt(), 2000);
}

TEST(ProtocolsPage, ListAndRowTextsForAssistiveTechnology) {
    auto shown = open_list(protocols(1));
    ASSERT_NE(shown, nullptr);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(shown->list);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    for (const char16_t* name : {u"title", u"details"}) {
        QQuickItem* text = find_item(shown->row(0), name);
        QAccessibleInterface* label = QAccessible::queryAccessibleInterface(text);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->role(), QAccessible::StaticText);
        // The name read out has to be the text on the screen, in full, so it is compared with the
        // item's own property and not with a fixed string.
        EXPECT_EQ(label->text(QAccessible::Name), text->property("text").toString());
    }
}

TEST(ProtocolsPage, NewVisitStartsAtTheTop) {
    auto shown = open_list(protocols(40));
    ASSERT_NE(shown, nullptr);
    for (int i = 0; i < 5; ++i) wheel(shown->window(), centre(shown->panel), QPoint(0, -120));
    // The list has to be away from the top before the page changes, or the final check for 0 would
    // hold in any case.
    EXPECT_GT(shown->content_y(), 0);
    auto& navigation = shown->app->globals().navigation;
    navigation.set_page(AppPage::ProtocolDetail);
    settle(shown->window());
    navigation.set_page(AppPage::Protocols);
    settle(shown->window());
    // Looked up again because the page was left in between: shown->list, and with it content_y(),
    // still refers to the list of the first visit.
    QQuickItem* list = find_item(shown->window(), u"protocolList");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->property("contentY").toDouble(), 0);
}

}  // namespace
