/*
 * Drives the page that lists programs through simulated taps, drags and wheel turns, and checks
 * its geometry, texts and callbacks. Most tests load the page alone through page_window, fill the
 * program list by hand and then read the QML items back by name. The last two start the whole
 * application with its real controller on a temporary directory and also check what lies on disk.
 * Layout follows a change with a delay, so a test that sets a new list calls settle before it
 * looks up or measures rows. Where a MessageLog is declared, the test also demands that nothing
 * was logged during its run.
 */
#include "omek_core/program.hpp"
#include "omek_core/storage.hpp"
#include "omek_ui/app.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/tests/sample_programs.hpp"
#include "omek_ui/tests/started_app.hpp"
#include "omek_ui/tests/window_harness.hpp"

#include <QFont>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <optional>
#include <vector>

namespace {

using omek_ui::ProgramListItem;
using namespace omek_ui::testing;

// The page alone, of the given size at the given scale, with `rows` programs.
std::unique_ptr<ComponentWindow> page_window(float scale, QSizeF page, int rows) {
    // The page sits at (20, 20) in a window 40 px larger each way, so page and window coordinates
    // differ. A test that expects absolute positions has to subtract the root's scene position
    // first.
    const QByteArray qml = "import QtQuick\nimport Omek\nProgramsPage { x: 20; y: 20; width: " +
                           QByteArray::number(page.width()) +
                           "; height: " + QByteArray::number(page.height()) + " }";
    auto window = ComponentWindow::load(
        qml, QSize(qRound(page.width()) + 40, qRound(page.height()) + 40));
    // A failed load is handed on as null before the globals are touched. Callers therefore assert
    // on the result before they use it.
    if (!window) return window;
    window->globals().metrics.set_scale(scale);
    window->globals().program_list.set_programs(sample_programs(rows));
    // Scale and rows are both set after loading, so the layout has to come to rest here before a
    // caller measures anything.
    settle(window->window());
    return window;
}

// Tests index the result as list order, top row first, and call this again after a change instead
// of keeping the old items.
std::vector<QQuickItem*> rows(QQuickItem* root) { return find_items(root, u"programRow"); }

TEST(ProgramsPage, GeometryAtScaleOneAndTwo) {
    // Each expected length below carries the factor s. At scale 2 the page is 1960 × 1200, so a
    // length in the page that ignored the scale would pass the first round and fail the second.
    for (const float s : {1.0f, 2.0f}) {
        // Declared ahead of the window so that messages from loading the QML are caught as well.
        MessageLog log;
        const QSizeF size(980 * s, 600 * s);
        auto window = page_window(s, size, 3);
        ASSERT_NE(window, nullptr);
        QQuickItem* root = window->root();
        const QPointF origin = scene_rect(root).topLeft();
        // Shifts an item's scene rectangle so that the page's own top left corner is (0, 0).
        const auto local = [&](QQuickItem* item) { return scene_rect(item).translated(-origin); };
        const double W = size.width();

        QQuickItem* create = find_item(root, u"createButton");
        ASSERT_NE(create, nullptr);
        expect_near_rect(local(create), QRectF(0, 0, W, 58 * s), "create button");
        EXPECT_EQ(create->property("text").toString(), QStringLiteral("Neues Programm"));
        EXPECT_TRUE(create->property("primary").toBool());
        EXPECT_FALSE(create->property("compact").toBool());
        EXPECT_FALSE(create->property("danger").toBool());

        QQuickItem* frame = find_item(root, u"listFrame");
        ASSERT_NE(frame, nullptr);
        // The panel starts 8 px below the 58 px button and takes the rest of the height: at scale
        // 1 that is 600 - 66 = 534 px.
        expect_near_rect(local(frame), QRectF(0, 66 * s, W, size.height() - 66 * s), "panel");
        EXPECT_FLOAT_EQ(frame->property("radius").toFloat(), 10 * s);
        EXPECT_EQ(frame->property("color").value<QColor>(), QColor("#1e252c"));
        expect_near_rect(local(find_item(root, u"programList")), local(frame), "list");

        const auto found = rows(root);
        ASSERT_EQ(found.size(), 3u);
        // A row is 59.2 px of content with 4 px above and below it, and rows follow each other
        // without a gap. At scale 1 the third one starts at 66 + 2 × 67.2 = 200.4.
        const double row_h = 67.2 * s;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const QRectF row = local(found[i]);
            expect_near_rect(row, QRectF(0, 66 * s + static_cast<double>(i) * row_h, W, row_h),
                             "row");
            // Across a row at scale 1: 14 px margin, text from 14 to 670, gap of 8, edit button
            // from 678 to 828, gap of 8, remove button from 836 to 966, and 14 px margin up to
            // 980.
            const QRectF column = local(find_item(found[i], u"textColumn"));
            expect_near_rect(column, QRectF(14 * s, row.y() + 4 * s, W - 324 * s, 59.2 * s),
                             "text column");

            QQuickItem* name = find_item(found[i], u"name");
            QQuickItem* details = find_item(found[i], u"details");
            // Line heights depend on the font in use, so they are read from the items and not
            // written down. The two lines touch, and the space left over in the 59.2 px column is
            // split evenly above and below them.
            const double block = name->height() + details->height();
            EXPECT_NEAR(local(name).y() - column.y(), (59.2 * s - block) / 2, 0.01);
            EXPECT_NEAR(local(details).y(), local(name).bottom(), 0.01);
            EXPECT_NEAR(local(name).x(), column.x(), 0.01);
            EXPECT_NEAR(local(name).width(), column.width(), 0.01);
            // Pixel sizes are whole numbers in QFont, hence the rounding of the scaled value.
            EXPECT_EQ(name->property("font").value<QFont>().pixelSize(), qRound(18 * s));
            EXPECT_TRUE(name->property("font").value<QFont>().bold());
            EXPECT_EQ(name->property("color").value<QColor>(), QColor("#f2f5f8"));
            EXPECT_EQ(details->property("font").value<QFont>().pixelSize(), qRound(13 * s));
            EXPECT_FALSE(details->property("font").value<QFont>().bold());
            EXPECT_EQ(details->property("color").value<QColor>(), QColor("#a3aeb7"));
            EXPECT_EQ(name->property("text").toString(),
                      QStringLiteral("Programm ") + QString::number(i));
            EXPECT_EQ(details->property("text").toString(),
                      QString::number(i) + QStringLiteral(" Schritte · Dauer 1:00"));

            QQuickItem* edit = find_item(found[i], u"editButton");
            ASSERT_NE(edit, nullptr);
            expect_near_rect(local(edit), QRectF(W - 302 * s, row.y() + 4 * s, 150 * s, 59.2 * s),
                             "edit button");
            EXPECT_EQ(edit->property("text").toString(), QStringLiteral("Bearbeiten"));
            EXPECT_TRUE(edit->property("compact").toBool());
            EXPECT_FALSE(edit->property("danger").toBool());
            EXPECT_FALSE(edit->property("primary").toBool());

            QQuickItem* remove = find_item(found[i], u"removeButton");
            ASSERT_NE(remove, nullptr);
            expect_near_rect(local(remove),
                             QRectF(W - 144 * s, row.y() + 4 * s, 130 * s, 59.2 * s),
                             "remove button");
            EXPECT_EQ(remove->property("text").toString(), QStringLiteral("Löschen"));
            EXPECT_TRUE(remove->property("compact").toBool());
            EXPECT_TRUE(remove->property("danger").toBool());
            // The compact caption font of the buttons.
            EXPECT_EQ(find_item(remove, u"caption")->property("font").value<QFont>().pixelSize(),
                      qRound(15 * s));
        }
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
}

TEST(ProgramsPage, AnEmptyListShowsThePanelWithoutTextOrScrollBars) {
    MessageLog log;
    auto window = page_window(1.0f, QSizeF(980, 600), 0);
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->root();
    EXPECT_TRUE(rows(root).empty());
    EXPECT_FALSE(find_item(root, u"verticalScrollBar")->isVisible());
    EXPECT_FALSE(find_item(root, u"horizontalScrollBar")->isVisible());
    // The only text on the page is the caption of "Neues Programm".
    std::vector<QString> texts;
    // Looks at text items by class and not by name, so a hint such as "no programs" would be
    // noticed whatever its item were called. Hidden and empty items are passed over because they
    // draw nothing.
    for (QQuickItem* text : find_items_of_class(root, "QQuickText")) {
        if (text->isVisible() && !text->property("text").toString().isEmpty()) {
            texts.push_back(text->property("text").toString());
        }
    }
    EXPECT_EQ(texts, std::vector<QString>{QStringLiteral("Neues Programm")});
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(ProgramsPage, LongTextsAreElidedAndTheButtonsKeepTheirPlaces) {
    auto window = page_window(1.0f, QSizeF(980, 600), 0);
    ASSERT_NE(window, nullptr);
    // 25 characters repeated ten times give 250, far more than fits the 656 px text column at
    // either font size.
    const QString long_text = QString(QStringLiteral("Sehr langer Programmname ")).repeated(10);
    window->globals().program_list.set_programs(
        {{.details = long_text, .id = QStringLiteral("a"), .name = long_text}});
    settle(window->window());
    const auto found = rows(window->root());
    ASSERT_EQ(found.size(), 1u);
    const double origin = scene_rect(window->root()).x();
    for (const char16_t* part : {u"name", u"details"}) {
        QQuickItem* text = find_item(found[0], part);
        EXPECT_TRUE(text->property("truncated").toBool());
        // 656 is the page width of 980 less the 324 px taken by margins, gaps and buttons. The
        // item keeps this width and the text is cut to it.
        EXPECT_NEAR(text->width(), 656, 0.01);
        EXPECT_GT(text->height(), 0);
    }
    // The long text must not wrap and stretch the row, which stays as high as one with short
    // texts.
    EXPECT_NEAR(found[0]->height(), 67.2, 0.01);
    QQuickItem* edit = find_item(found[0], u"editButton");
    QQuickItem* remove = find_item(found[0], u"removeButton");
    // These are the same edges a short text gives, so the text column cannot push the buttons
    // aside.
    EXPECT_NEAR(scene_rect(edit).x() - origin, 678, 0.01);
    EXPECT_NEAR(scene_rect(edit).right() - origin, 828, 0.01);
    EXPECT_NEAR(scene_rect(remove).x() - origin, 836, 0.01);
    EXPECT_NEAR(scene_rect(remove).right() - origin, 966, 0.01);
    // The details line stays visible below the name.
    EXPECT_GE(scene_rect(find_item(found[0], u"details")).top(),
              scene_rect(find_item(found[0], u"name")).bottom() - 0.01);
    EXPECT_LE(scene_rect(find_item(found[0], u"details")).bottom(),
              scene_rect(found[0]).bottom());
}

TEST(ProgramsPage, MarkupIsShownAsText) {
    auto window = page_window(1.0f, QSizeF(980, 600), 0);
    ASSERT_NE(window, nullptr);
    // The two rows differ in the tags alone, which makes the second one the measure for the first.
    window->globals().program_list.set_programs({{.details = "<b>x</b>", .id = "a", .name = "<b>x</b>"},
                                                 {.details = "x", .id = "b", .name = "x"}});
    settle(window->window());
    const auto found = rows(window->root());
    ASSERT_EQ(found.size(), 2u);
    for (const char16_t* part : {u"name", u"details"}) {
        // As markup "<b>x</b>" would draw one bold x, not much wider than the plain one.
        const double markup = find_item(found[0], part)->property("implicitWidth").toDouble();
        const double plain = find_item(found[1], part)->property("implicitWidth").toDouble();
        // Implicit width is what the text would need by itself, regardless of the column. Shown
        // literally there are eight characters against one, so a factor of four separates the two
        // cases clearly.
        EXPECT_GT(markup, 4 * plain);
    }
}

TEST(ProgramsPage, TheScrollBarShowsOnlyWhenTheRowsDoNotFit) {
    // 534 px of list hold seven rows of 67.2 (470.4) but not eight (537.6).
    for (const auto& [count, shown] : {std::pair{7, false}, std::pair{8, true}}) {
        auto window = page_window(1.0f, QSizeF(980, 600), count);
        ASSERT_NE(window, nullptr);
        QQuickItem* bar = find_item(window->root(), u"verticalScrollBar");
        EXPECT_EQ(bar->isVisible(), shown) << count;
        EXPECT_FALSE(find_item(window->root(), u"horizontalScrollBar")->isVisible());
        if (shown) {
            QQuickItem* list = find_item(window->root(), u"programList");
            // The bar lies inside the list along its right edge, 14 px wide, the same as the row's
            // right margin, so it does not reach the remove buttons, which end at 966.
            EXPECT_NEAR(scene_rect(bar).right(), scene_rect(list).right(), 0.5);
            EXPECT_NEAR(bar->width(), 14, 0.01);
        }
    }
}

TEST(ProgramsPage, TheWheelScrollsWithinBoundsAndDraggingDoesNot) {
    auto window = page_window(1.0f, QSizeF(980, 600), 30);
    ASSERT_NE(window, nullptr);
    QQuickItem* list = find_item(window->root(), u"programList");
    ASSERT_NE(list, nullptr);

    // The drag starts on the text of the third row, away from its buttons, and goes up by 200 px.
    // With 30 rows there is plenty to scroll, so a list that followed the drag would show it in
    // contentY.
    const QPointF inside = centre(find_item(rows(window->root())[2], u"textColumn"));
    drag(window->window(), inside, inside - QPointF(0, 200));
    settle(window->window());
    EXPECT_EQ(list->property("contentY").toDouble(), 0.0);

    // Qt reports one wheel notch as an angle of 120, positive when turned up. The lambda hides the
    // helper of the same name, which is why the call is fully qualified.
    const auto wheel = [&](int notches) {
        omek_ui::testing::wheel(window->window(), inside, QPoint(0, 120 * notches));
    };
    // Finds a row by its caption, so the answer does not depend on which rows exist as items at
    // the moment or in what order. The result is the distance from the list's upper edge, or
    // nothing if no visible row has that caption.
    const auto row_top = [&](int index) -> std::optional<double> {
        for (QQuickItem* row : rows(window->root())) {
            if (row->isVisible() && find_item(row, u"name")->property("text").toString() ==
                                        QStringLiteral("Programm ") + QString::number(index)) {
                return scene_rect(row).top() - scene_rect(list).top();
            }
        }
        return std::nullopt;
    };
    // A notch is three wheel lines of 20 px.
    wheel(-1);
    EXPECT_NEAR(list->property("contentY").toDouble(), 60.0, 0.01);
    ASSERT_TRUE(row_top(1).has_value());
    // Row 1 starts at 67.2 in the content, so after scrolling by 60 its top is 7.2 px below the
    // list's edge.
    EXPECT_NEAR(*row_top(1), 67.2 - 60.0, 1.0);
    // Two notches up from 60 would lead to -60, so the list has to stop at 0.
    wheel(2);  // not above the top
    ASSERT_TRUE(row_top(0).has_value());
    EXPECT_NEAR(*row_top(0), 0.0, 0.01);
    // 30 rows are 2016 px high and the list shows 534, so 1482 is the furthest it can go, while
    // 100 notches ask for 6000. Row 29 then starts at 1948.8 - 1482 = 466.8 and ends at 534.
    wheel(-100);  // not below the end: the last row ends at the list's lower edge
    ASSERT_TRUE(row_top(29).has_value());
    EXPECT_NEAR(*row_top(29) + 67.2, list->height(), 1.0);
}

TEST(ProgramsPage, TheButtonsPassTheirRowsIdAndTheRowItselfDoesNothing) {
    MessageLog log;
    auto window = page_window(1.0f, QSizeF(980, 600), 3);
    ASSERT_NE(window, nullptr);
    auto& list = window->globals().program_list;
    int created = 0;
    QStringList opened;
    QStringList removed;
    // The handlers merely record the calls and leave the list as it is. The items in found thus
    // stay usable through all four taps.
    list.on_create([&] { ++created; });
    list.on_open([&](const QString& id) { opened << id; });
    list.on_remove([&](const QString& id) { removed << id; });
    const auto found = rows(window->root());
    ASSERT_EQ(found.size(), 3u);

    // Edit and remove are tapped on different rows, so a button that passed a fixed id or another
    // row's id would show up in the comparison.
    tap(window->window(), centre(find_item(found[1], u"editButton")));
    tap(window->window(), centre(find_item(found[2], u"removeButton")));
    tap(window->window(), centre(find_item(window->root(), u"createButton")));
    // Comes last and must leave no trace: the checks below demand exactly one opened id, one
    // removed id and one creation.
    tap(window->window(), centre(find_item(found[0], u"textColumn")));
    EXPECT_EQ(opened, QStringList{QStringLiteral("id-1")});
    EXPECT_EQ(removed, QStringList{QStringLiteral("id-2")});
    EXPECT_EQ(created, 1);
    // The page adds or removes no row by itself.
    EXPECT_EQ(rows(window->root()).size(), 3u);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(ProgramsPage, ANewListIsShownInItsOrder) {
    auto window = page_window(1.0f, QSizeF(980, 600), 3);
    ASSERT_NE(window, nullptr);
    // Neither names nor ids are in alphabetical order, so sorting by either would swap the rows.
    // The shorter list also has to replace the three old rows, not add to them.
    window->globals().program_list.set_programs({{.details = "d", .id = "z", .name = "Zeta"},
                                                 {.details = "d", .id = "a", .name = "Alpha"}});
    settle(window->window());
    const auto found = rows(window->root());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(find_item(found[0], u"name")->property("text").toString(), QStringLiteral("Zeta"));
    EXPECT_EQ(find_item(found[1], u"name")->property("text").toString(), QStringLiteral("Alpha"));
    EXPECT_LT(scene_rect(found[0]).top(), scene_rect(found[1]).top());
}

// The page with the real controller on a fresh data directory, as a new operator tries
// it: a new program is not listed until it is saved, and "Löschen" removes a program at
// the first touch.
TEST(ProgramsPage, TriedWithTheRealController) {
    MessageLog log;
    application();
    std::string pattern = (std::filesystem::temp_directory_path() / "omek-programs-XXXXXX").string();
    // mkdtemp overwrites the six X in place, so it needs a writable buffer, and pattern holds the
    // real path only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    {
        // Both live in an inner scope so that they are gone before the directory is removed.
        std::shared_ptr<omek_ui::AppWindow> app;
        std::shared_ptr<omek_ui::bridge::UiController> controller;
        // A fatal failure inside a helper ends just the helper. The macro ends the test too, so
        // app is not dereferenced below after a start that failed.
        ASSERT_NO_FATAL_FAILURE(start_app(root / "data", app, controller));
        QQuickWindow* window = app->window();
        auto& globals = app->globals();
        using omek_ui::AppPage;

        tap(window, centre(find_item(window, u"programsButton")));
        ASSERT_EQ(globals.navigation.page(), AppPage::Programs);
        QQuickItem* page = find_item(window, u"programsPage");
        // A fresh data directory already lists one program, which serves as the row to delete
        // further down.
        ASSERT_EQ(rows(page).size(), 1u);
        EXPECT_EQ(find_item(rows(page)[0], u"details")->property("text").toString(),
                  QStringLiteral("5 Schritte · Dauer 9:30"));

        // "Neues Programm" opens the editor on a program that is not stored yet.
        tap(window, centre(find_item(page, u"createButton")));
        ASSERT_EQ(globals.navigation.page(), AppPage::ProgramEdit);
        QQuickItem* editor = find_item(window, u"programEditPage");
        EXPECT_EQ(find_item(editor, u"nameInput")->property("text").toString(),
                  QStringLiteral("Neues Programm"));
        // The new program starts with two steps and counts as changed, so going back raises the
        // dialog asserted below.
        EXPECT_EQ(find_items(editor, u"stepRow").size(), 2u);
        tap(window, centre(find_item(window, u"backButton")));
        ASSERT_TRUE(globals.program_editor.show_changes_dialog());
        // The left button leaves the editor without saving: the list still has its single row
        // afterwards.
        tap(window, centre(find_item(find_item(window, u"unsavedChangesDialog"), u"leftButton")));
        ASSERT_EQ(globals.navigation.page(), AppPage::Programs);
        // Looked up again because the editor was shown in between, so the test does not rely on
        // the earlier page item having survived.
        page = find_item(window, u"programsPage");
        ASSERT_EQ(rows(page).size(), 1u);

        tap(window, centre(find_item(rows(page)[0], u"removeButton")));
        EXPECT_EQ(globals.navigation.page(), AppPage::Programs);
        EXPECT_EQ(globals.navigation.status_message(), QStringLiteral("Programm gelöscht"));
        EXPECT_TRUE(rows(find_item(window, u"programsPage")).empty());
        // The deletion has to reach the disk and not just the list. The folder itself must remain,
        // since is_empty throws for a path that does not exist.
        EXPECT_TRUE(std::filesystem::is_empty(root / "data" / "programs"));

        controller.reset();
        app.reset();
    }
    std::filesystem::remove_all(root);
    // Checked after the teardown, so messages logged while window and controller are destroyed
    // count as well.
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Two taps 0.3 s apart on one row's "Löschen", with the real controller at each design:
// the first deletes that program, and the second, which lands where the rows slid up and
// the banner pushed the list down, deletes nothing. Once the list has stood still, a tap
// deletes again.
TEST(ProgramsPage, ADoubleTapOnLoeschenDeletesOneProgram) {
    for (const QSize design : {QSize(1024, 800), QSize(800, 480)}) {
        SCOPED_TRACE(std::to_string(design.width()) + " × " + std::to_string(design.height()));
        MessageLog log;
        const omek_test::TempDir root;
        const std::filesystem::path data = root / "data";
        // Has to come before start_app, as the window takes its size at the start. The assertion
        // on window->size() confirms that the request was followed.
        ask_for_design(data, design);
        // Counts directory entries afresh at each call, so it reports what is on disk regardless
        // of what the page shows.
        const auto files = [&] {
            const auto dir = omek_core::storage::programs_dir(data);
            return std::distance(std::filesystem::directory_iterator(dir),
                                 std::filesystem::directory_iterator());
        };
        {
            std::shared_ptr<omek_ui::AppWindow> app;
            std::shared_ptr<omek_ui::bridge::UiController> controller;
            ASSERT_NO_FATAL_FAILURE(start_app(data, app, controller));
            QQuickWindow* window = app->window();
            ASSERT_EQ(window->size(), design);
            // Writes to the application's own folder while it is running but before the page is
            // opened. Together with the program present from the start this makes four files, and
            // the page must list all of them.
            omek_core::ProgramStore store{omek_core::storage::programs_dir(data)};
            for (const char* name : {"Biskuit", "Raku", "Steinzeug"}) {
                ASSERT_TRUE(store.save(omek_core::Program::create(name)).has_value());
            }
            ASSERT_EQ(files(), 4);

            tap(window, centre(find_item(window, u"programsButton")));
            QQuickItem* page = find_item(window, u"programsPage");
            ASSERT_EQ(rows(page).size(), 4u);
            // Keeps the point and not the button, because a finger stays in place while the rows
            // move beneath it. Row 1 is chosen so that two rows below it slide up after the
            // deletion.
            const QPointF finger = centre(find_item(rows(page)[1], u"removeButton"));
            QElapsedTimer since_first;
            // Started before the first tap, so the measured time includes that tap and cannot come
            // out shorter than the real gap between the two.
            since_first.start();
            tap(window, finger);
            EXPECT_EQ(files(), 3);
            EXPECT_EQ(app->globals().navigation.status_message(),
                      QStringLiteral("Programm gelöscht"));
            QTest::qWait(300);
            QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, finger.toPoint());
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, finger.toPoint());
            // The pause is meant to be about 300 ms. On a loaded machine it can grow until the
            // second tap may rightly count as a new one, and the result would then say nothing.
            // The skip returns from the whole test, so a design still to come is not tried either.
            if (since_first.elapsed() >= 450) {
                GTEST_SKIP() << "too busy a machine to tap twice within half a second";
            }
            settle(window);
            // Both counts are checked: four less one deletion, on disk and on the page.
            EXPECT_EQ(files(), 3);
            EXPECT_EQ(rows(page).size(), 3u);

            QTest::qWait(600);
            // Uses the same point once more, so after the move some row's remove button has to lie
            // under it. The count dropping to two shows that the second tap was refused for its
            // timing and not for its place.
            tap(window, finger);
            EXPECT_EQ(files(), 2);
            EXPECT_EQ(rows(page).size(), 2u);
            controller.reset();
            app.reset();
        }
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
}

}  // namespace
