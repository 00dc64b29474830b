/*
 * Loads the page on which a program is picked and measures the result: row geometry, elided texts,
 * scroll limits and the id handed over by a start button. All tests but the last load the page
 * alone through page_window, fill the window's program_list, let the window settle and then look
 * items up by object name. Expected positions are written for scale 1 and multiplied by the scale
 * under test. The last test starts the whole application on a temporary data directory and reaches
 * the page through the menu. Rows follow the list, so they are looked up again after the programs
 * are replaced.
 */
#include "omek_ui/app.hpp"
#include "omek_ui/tests/sample_programs.hpp"
#include "omek_ui/tests/started_app.hpp"
#include "omek_ui/tests/window_harness.hpp"

#include <QQuickItem>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using omek_ui::AppPage;
using omek_ui::ProgramListItem;
using namespace omek_ui::testing;

// The page alone, W × H at the given scale, with `rows` programs.
std::unique_ptr<ComponentWindow> page_window(float scale, QSizeF page, int rows) {
    // The size enters the QML as plain numbers. A later change of the scale therefore alters what
    // is inside the page but not the page itself, which the test that rescales a loaded page
    // relies on.
    const QByteArray qml = "import QtQuick\nimport Omek\nRunSelectPage { width: " +
                           QByteArray::number(page.width()) +
                           "; height: " + QByteArray::number(page.height()) + " }";
    // The window is 40 pixels larger than the page each way, so a 980 × 600 page gets 1020 × 640.
    // QSize holds whole pixels, hence the rounding.
    auto window = ComponentWindow::load(qml, QSize(qRound(page.width()) + 40, qRound(page.height()) + 40));
    // A failed load is passed on as null, before globals() is touched. Each caller asserts on the
    // pointer first.
    if (!window) return window;
    window->globals().metrics.set_scale(scale);
    window->globals().program_list.set_programs(sample_programs(rows));
    // The scale and the programs are both set by now, so callers can measure the returned page
    // without settling it again.
    settle(window->window());
    return window;
}

// The tests index the result in list order: found[1] is the program with the id "id-1". Without
// programs the vector is empty.
std::vector<QQuickItem*> rows(QQuickItem* root) { return find_items(root, u"programRow"); }

// Checks each measurement at scale 1 and again at 1.5. Across a row the numbers add up to its
// width: 14 padding, the text column, an 8 gap, the 140 wide button and 14 padding. The fixed part
// is 176, which is why the column is W - 176 wide.
TEST(RunSelectPage, GeometryAtTwoScales) {
    for (const float s : {1.0f, 1.5f}) {
        // A new log for each scale, so that messages from the first pass cannot fail the second.
        MessageLog log;
        const QSizeF size(980 * s, 600 * s);
        auto window = page_window(s, size, 3);
        ASSERT_NE(window, nullptr);
        QQuickItem* root = window->root();
        const QPointF origin = scene_rect(root).topLeft();
        // Takes the page's own position in the scene off, so that the expected rectangles can be
        // written relative to the page's top left corner.
        const auto local = [&](QQuickItem* item) { return scene_rect(item).translated(-origin); };
        const double W = size.width();

        QQuickItem* heading = find_item(root, u"heading");
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->property("text").toString(), QStringLiteral("Programm zum Starten wählen"));
        // Font sizes are whole pixels: 15 × 1.5 = 22.5 is rounded up to 23, and the 13 of the
        // details line, 19.5 when scaled, becomes 20.
        EXPECT_EQ(heading->property("font").value<QFont>().pixelSize(), qRound(15 * s));
        // The heading's height depends on the font, so it is measured and not fixed; the frame's
        // position is then derived from it.
        const double h = heading->height();
        EXPECT_GT(h, 0);
        expect_near_rect(local(heading), QRectF(0, 0, W, h), "heading");

        QQuickItem* frame = find_item(root, u"listFrame");
        ASSERT_NE(frame, nullptr);
        // The frame starts 8 below the heading and takes all the height that is left, down to the
        // page's lower edge.
        expect_near_rect(local(frame), QRectF(0, h + 8 * s, W, size.height() - h - 8 * s), "frame");
        EXPECT_FLOAT_EQ(frame->property("radius").toFloat(), 10 * s);
        EXPECT_EQ(frame->property("color").value<QColor>(), QColor("#1e252c"));

        const auto found = rows(root);
        ASSERT_EQ(found.size(), 3u);
        // A row is the 59.2 high button with 4 above and 4 below it. The fraction is kept and not
        // rounded per row: at scale 1 the third row starts at 134.4, which the tolerance of 0.01
        // tells apart from 134.
        const double row_h = 67.2 * s;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const QRectF row = local(found[i]);
            EXPECT_NEAR(row.y() - local(frame).y(), static_cast<double>(i) * row_h, 0.01) << i;
            EXPECT_NEAR(row.height(), row_h, 0.01);
            EXPECT_NEAR(row.width(), W, 0.01);

            const QRectF column = local(find_item(found[i], u"textColumn"));
            EXPECT_NEAR(column.x(), 14 * s, 0.01);
            EXPECT_NEAR(column.width(), W - 176 * s, 0.01);
            EXPECT_NEAR(column.y() - row.y(), 4 * s, 0.01);
            EXPECT_NEAR(column.height(), 59.2 * s, 0.01);

            QQuickItem* name = find_item(found[i], u"name");
            QQuickItem* details = find_item(found[i], u"details");
            const double block = name->height() + details->height();
            // Name and details touch each other and are centred in the column as one block. If
            // they were 39.2 high together at scale 1, 10 would stay free above and below.
            EXPECT_NEAR(local(name).y() - column.y(), (59.2 * s - block) / 2, 0.01);
            EXPECT_NEAR(local(details).y(), local(name).bottom(), 0.01);
            EXPECT_EQ(name->property("font").value<QFont>().pixelSize(), qRound(18 * s));
            EXPECT_EQ(details->property("font").value<QFont>().pixelSize(), qRound(13 * s));
            EXPECT_EQ(name->property("text").toString(), QStringLiteral("Programm ") + QString::number(i));

            QQuickItem* button = find_item(found[i], u"startButton");
            ASSERT_NE(button, nullptr);
            // The button starts at W - 154, its own 140 plus the right padding of 14, and is as
            // high as the text column.
            expect_near_rect(local(button), QRectF(W - 154 * s, row.y() + 4 * s, 140 * s, 59.2 * s),
                             "start button");
            EXPECT_EQ(button->property("text").toString(), QStringLiteral("Start"));
            EXPECT_TRUE(button->property("primary").toBool());
            EXPECT_TRUE(button->property("compact").toBool());
            EXPECT_EQ(button->property("horizontal_stretch").toReal(), 0.0);
        }
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
}

// Changes the scale of a page that is already laid out. The page stays 980 wide, so only the
// paddings, the button, the row heights and the fonts grow: the button moves to 980 - 231 = 749.
TEST(RunSelectPage, FollowsAChangeOfTheScaleAtOnce) {
    MessageLog log;
    auto window = page_window(1.0f, QSizeF(980, 600), 2);
    ASSERT_NE(window, nullptr);
    window->globals().metrics.set_scale(1.5f);
    settle(window->window());
    const auto found = rows(window->root());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[1]->y() - found[0]->y(), 67.2 * 1.5, 0.01);
    EXPECT_NEAR(found[0]->height(), 67.2 * 1.5, 0.01);
    QQuickItem* button = find_item(found[0], u"startButton");
    EXPECT_NEAR(button->width(), 140 * 1.5, 0.01);
    EXPECT_NEAR(button->x(), 980 - 154 * 1.5, 0.01);
    EXPECT_NEAR(find_item(found[0], u"textColumn")->x(), 14 * 1.5, 0.01);
    EXPECT_EQ(find_item(found[0], u"name")->property("font").value<QFont>().pixelSize(), 27);
    EXPECT_FLOAT_EQ(find_item(window->root(), u"listFrame")->property("radius").toFloat(), 15);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// At 150 the page is narrower than the 176 a row needs besides its text, so the row has to be
// wider than the list and the list has to scroll sideways.
TEST(RunSelectPage, ANarrowListScrollsSideways) {
    MessageLog log;
    auto window = page_window(1.0f, QSizeF(150, 600), 1);
    ASSERT_NE(window, nullptr);
    QQuickItem* list = find_item(window->root(), u"programList");
    const auto found = rows(window->root());
    ASSERT_EQ(found.size(), 1u);
    // The row keeps its minimum: the paddings, the gap, the button and an elided column.
    QQuickItem* column = find_item(found[0], u"textColumn");
    const double row_width = found[0]->width();
    EXPECT_GT(row_width, 176.0);
    EXPECT_NEAR(column->width(), row_width - 176, 0.01);
    EXPECT_GT(column->width(), 0.0);
    // The column has shrunk to a small remainder. The exact width depends on the font, so only a
    // range is checked.
    EXPECT_LT(column->width(), 30.0);
    EXPECT_NEAR(find_item(found[0], u"startButton")->x(), row_width - 154, 0.01);
    EXPECT_TRUE(find_item(found[0], u"name")->property("truncated").toBool());
    EXPECT_TRUE(find_item(window->root(), u"horizontalScrollBar")->isVisible());
    EXPECT_FALSE(find_item(window->root(), u"verticalScrollBar")->isVisible());

    const QPointF inside = centre(list);
    // Far more than the row sticks out, so the list has to stop at its end. A row of 190, for
    // instance, would allow a contentX of 190 - 150 = 40.
    wheel(window->window(), inside, QPoint(-1200, 0));
    // Not beyond the row's right end.
    EXPECT_NEAR(list->property("contentX").toDouble(), row_width - 150, 1.0);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(RunSelectPage, LongTextsAreElidedAndTheButtonKeepsItsPlace) {
    // The page is loaded without programs, because the sample rows have short names, and gets its
    // single long row below.
    auto window = page_window(1.0f, QSizeF(980, 600), 0);
    ASSERT_NE(window, nullptr);
    // 25 characters repeated ten times give 250, far too many for the 804 pixels of the text
    // column.
    const QString long_text = QString(QStringLiteral("Sehr langer Programmname ")).repeated(10);
    window->globals().program_list.set_programs(
        {{.details = long_text, .id = QStringLiteral("a"), .name = long_text}});
    settle(window->window());
    const auto found = rows(window->root());
    ASSERT_EQ(found.size(), 1u);
    for (const char16_t* part : {u"name", u"details"}) {
        QQuickItem* text = find_item(found[0], part);
        EXPECT_TRUE(text->property("truncated").toBool());
        EXPECT_NEAR(text->width(), 980 - 176, 0.01);
    }
    QQuickItem* button = find_item(found[0], u"startButton");
    EXPECT_NEAR(button->width(), 140, 0.01);
    // 980 - 154 = 826, the same place as beside a short name: long text must not push the button.
    EXPECT_NEAR(scene_rect(button).x() - scene_rect(window->root()).x(), 826, 0.01);
}

TEST(RunSelectPage, MarkupIsShownAsText) {
    auto window = page_window(1.0f, QSizeF(980, 600), 0);
    ASSERT_NE(window, nullptr);
    window->globals().program_list.set_programs({{.details = "", .id = "a", .name = "<b>x</b>"},
                                                 {.details = "", .id = "b", .name = "x"}});
    settle(window->window());
    const auto found = rows(window->root());
    ASSERT_EQ(found.size(), 2u);
    // As markup "<b>x</b>" would draw one bold x, as wide as the plain one below it.
    const double markup = find_item(found[0], u"name")->property("implicitWidth").toDouble();
    const double plain = find_item(found[1], u"name")->property("implicitWidth").toDouble();
    // Shown literally, the name has eight characters against one. The factor of four leaves room
    // for narrow characters and still fails if the tags are interpreted, as both widths would then
    // be nearly equal.
    EXPECT_GT(markup, 4 * plain);
}

// Without rows the frame must still fill the page below the heading, and neither scroll bar may
// appear.
TEST(RunSelectPage, EmptyListShowsTheFrameAlone) {
    MessageLog log;
    auto window = page_window(1.0f, QSizeF(980, 600), 0);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(rows(window->root()).empty());
    QQuickItem* frame = find_item(window->root(), u"listFrame");
    EXPECT_NEAR(frame->height(), 600 - find_item(window->root(), u"heading")->height() - 8, 0.01);
    EXPECT_FALSE(find_item(window->root(), u"verticalScrollBar")->isVisible());
    EXPECT_FALSE(find_item(window->root(), u"horizontalScrollBar")->isVisible());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Thirty rows of 67.2 make a content height of 2016, more than the page can show, so the vertical
// bar appears and there is a lower end to run into.
TEST(RunSelectPage, TheWheelScrollsWithinBoundsAndDraggingDoesNot) {
    auto window = page_window(1.0f, QSizeF(980, 600), 30);
    ASSERT_NE(window, nullptr);
    QQuickItem* list = find_item(window->root(), u"programList");
    ASSERT_NE(list, nullptr);
    QQuickItem* bar = find_item(window->root(), u"verticalScrollBar");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_NEAR(scene_rect(bar).right(), scene_rect(list).right(), 0.5);
    EXPECT_FALSE(find_item(window->root(), u"horizontalScrollBar")->isVisible());

    const QPointF inside = centre(list);
    // A finger dragged up by 200 would scroll a list that can be flicked; here the content must
    // stay exactly at 0.
    drag(window->window(), inside, inside - QPointF(0, 200));
    EXPECT_EQ(list->property("contentY").toDouble(), 0.0);

    const auto wheel = [&](int notches) {
        // The full name is needed because the lambda has the same name as the harness function it
        // calls.
        omek_ui::testing::wheel(window->window(), inside, QPoint(0, 120 * notches));
    };
    // The list view keeps its content position in whole pixels; rows are placed exactly.
    const auto row_top = [&](int index) -> std::optional<double> {
        // Looks the rows up on each call, since scrolling can create and drop row items. A row is
        // recognised by its name text, as its position among the found items need not be its
        // index; without a visible match there is no value.
        for (QQuickItem* row : rows(window->root())) {
            if (row->isVisible() && find_item(row, u"name")->property("text").toString() ==
                                        QStringLiteral("Programm ") + QString::number(index)) {
                return scene_rect(row).top() - scene_rect(list).top();
            }
        }
        return std::nullopt;
    };
    // One notch moves the list by one row, so row 1 arrives at the top. The tolerance of 1 covers
    // a content position of 67 against a row at 67.2.
    wheel(-1);
    ASSERT_TRUE(row_top(1).has_value());
    EXPECT_NEAR(*row_top(1), 0.0, 1.0);
    wheel(1);
    EXPECT_NEAR(list->property("contentY").toDouble(), 0.0, 0.01);
    wheel(1);  // not above the top
    ASSERT_TRUE(row_top(0).has_value());
    EXPECT_NEAR(*row_top(0), 0.0, 0.01);
    wheel(-100);  // not below the end: the last row ends at the list's lower edge
    ASSERT_TRUE(row_top(29).has_value());
    EXPECT_NEAR(*row_top(29) + 67.2, list->height(), 1.0);
    EXPECT_TRUE(bar->isVisible());
}

// Press and release are sent apart, so that the button's colour can be checked while it is held
// down.
TEST(RunSelectPage, OneTapStartsOnceWithTheRowsId) {
    auto window = page_window(1.0f, QSizeF(980, 600), 3);
    ASSERT_NE(window, nullptr);
    QStringList started;
    // Collects each started id, so that a double report or the id of another row would show in the
    // comparison below.
    window->globals().program_list.on_start([&](const QString& id) { started << id; });
    const auto found = rows(window->root());
    ASSERT_EQ(found.size(), 3u);
    QQuickItem* button = find_item(found[1], u"startButton");
    press(window->window(), centre(button));
    // A primary button shows no pressed look.
    EXPECT_EQ(button->property("color").value<QColor>(), QColor("#64b5f6"));
    release(window->window(), centre(button));
    EXPECT_EQ(started, QStringList{QStringLiteral("id-1")});
    // Touching the row beside its button starts nothing.
    tap(window->window(), centre(find_item(found[2], u"textColumn")));
    EXPECT_EQ(started.size(), 1);
}

TEST(RunSelectPage, ANewListIsShownAtOnce) {
    auto window = page_window(1.0f, QSizeF(980, 600), 3);
    ASSERT_NE(window, nullptr);
    window->globals().program_list.set_programs(sample_programs(1));
    settle(window->window());
    EXPECT_EQ(rows(window->root()).size(), 1u);
    // The list keeps its single row here and only the content differs, so an update that looked at
    // the number of rows alone would leave the old name standing.
    window->globals().program_list.set_programs({{.details = "d", .id = "z", .name = "Neu"}});
    settle(window->window());
    const auto found = rows(window->root());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(find_item(found[0], u"name")->property("text").toString(), QStringLiteral("Neu"));
}

// The whole road as a new operator takes it: the menu, the program's row, "Start".
TEST(RunSelectPage, AProgramStartedHereRuns) {
    MessageLog log;
    application();
    std::string pattern = (fs::temp_directory_path() / "omek-run-select-XXXXXX").string();
    // mkdtemp writes the unique name over the X characters of its argument, so it needs the
    // string's own writable buffer. After the call the pattern holds the real path.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    {
        std::shared_ptr<omek_ui::AppWindow> app;
        std::shared_ptr<omek_ui::bridge::UiController> controller;
        // A fatal assertion inside a helper only returns from that helper. The macro stops this
        // test as well, before app is used.
        ASSERT_NO_FATAL_FAILURE(start_app(root / "data", app, controller));
        QQuickWindow* window = app->window();

        tap(window, centre(find_item(window, u"runButton")));
        ASSERT_EQ(app->globals().navigation.page(), AppPage::RunSelect);
        // The page has changed with the tap, but its items are looked up only once the window has
        // settled.
        settle(window);
        QQuickItem* page = find_item(window, u"runSelectPage");
        ASSERT_NE(page, nullptr);
        const auto found = rows(page);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(find_item(found[0], u"name")->property("text").toString(),
                  QStringLiteral("Beispiel Glasur"));
        EXPECT_EQ(find_item(found[0], u"details")->property("text").toString(),
                  QStringLiteral("5 Schritte · Dauer 9:30"));
        tap(window, centre(find_item(found[0], u"startButton")));

        // Checked straight after the tap without settling: the start must switch the page and set
        // the state text at once. The empty status message shows that no error was reported.
        EXPECT_EQ(app->globals().navigation.page(), AppPage::Run);
        EXPECT_EQ(app->globals().run_view.state_text(), QStringLiteral("Warte auf Bestätigung"));
        EXPECT_EQ(app->globals().navigation.status_message(), QString());
        EXPECT_EQ(app->page_title(), QStringLiteral("Ablauf"));
        // The test's references to the controller and the app are dropped before the data
        // directory is deleted. The log is read after that, so it also covers the shutdown.
        controller.reset();
        app.reset();
    }
    fs::remove_all(root);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

}  // namespace
