/*
 * Checks the page on which a firing program is edited, in two ways. Most tests fill the editor's
 * globals by hand and record its callbacks in a list, which isolates the QML: layout, enabled
 * buttons, selection and the order of requests. The others start the real controller on a
 * temporary data directory and work through the screen as an operator would, up to the saved file.
 * Items are looked up by name in the window, and rows are fetched again after a change to the
 * steps, since the list may have rebuilt them.
 */
#include "omek_ui/app.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/tests/started_app.hpp"
#include "omek_ui/tests/window_harness.hpp"

#include <QFont>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QMetaObject>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

namespace {

using omek_ui::AppPage;
using omek_ui::ProgramEditor;
using omek_ui::StepListItem;
using namespace omek_ui::testing;

// `count` steps: a start, heating steps and an end, each with its own index.
std::vector<StepListItem> steps(int count) {
    // Titles count from 1 while `index` and the details count from 0: with four steps, i = 1 gives
    // "2. Heizen", "Schritt 1", index 1. The first step wins over the last, so a count of 1 yields
    // a start alone, and a count of 0 an empty list.
    std::vector<StepListItem> items;
    for (int i = 0; i < count; ++i) {
        const bool first = i == 0;
        const bool last = i == count - 1;
        const QString label = first ? "Start" : last ? "Ende" : "Heizen";
        items.push_back({.details = QStringLiteral("Schritt ") + QString::number(i),
                         .kind = first ? "start" : last ? "end" : "heat",
                         .title = QString::number(i + 1) + ". " + label,
                         .index = i,
                         .editable = !first && !last,
                         .notify = first});
    }
    return items;
}

// The main window on the edit page with a program of `count` steps and no selection.
std::shared_ptr<omek_ui::AppWindow> edit_window(int count = 4) {
    // The editor is filled before the page is shown, so the page is built with its data in place.
    // A null result means that the window did not open.
    auto app = open_app_window();
    if (!app) return app;
    auto& editor = app->globals().program_editor;
    editor.set_name("Glasur");
    editor.set_total_text("Gesamt 9:30");
    editor.set_steps(steps(count));
    app->globals().navigation.set_page(AppPage::ProgramEdit);
    settle(app->window());
    return app;
}

QQuickItem* page_of(omek_ui::AppWindow& app) { return find_item(app.window(), u"programEditPage"); }

std::vector<QQuickItem*> rows(QQuickItem* page) { return find_items(page, u"stepRow"); }

// Turns the wheel by whole notches.
void wheel(QQuickWindow* window, QPointF at, int notches) {
    // Qt counts a wheel's turn in eighths of a degree, and 120 units are the usual notch of 15
    // degrees. A negative count scrolls towards the end of the list. The call is qualified to name
    // the harness function that takes a QPoint.
    omek_ui::testing::wheel(window, at, QPoint(0, 120 * notches));
}

TEST(ProgramEditPage, TheListKeepsItsPlaceOverNewAndDelete) {
    MessageLog log;
    auto app = edit_window(20);
    ASSERT_NE(app, nullptr);
    auto& editor = app->globals().program_editor;
    // Shared by the two handlers below, which play the controller's part: they replace the whole
    // list, as a real change would, and this is the moment at which a list could lose its scroll
    // position.
    int count = 20;
    editor.on_add_step([&] {
        // Going from 20 to 21 steps selects index 19, the last one before the end step, and makes
        // it editable so that the delete button answers the next tap.
        editor.set_steps(steps(++count));
        editor.set_selected(count - 2);
        editor.set_selected_editable(true);
    });
    editor.on_remove_step([&] {
        editor.set_steps(steps(--count));
        // Deleting clears the selection, which disables the delete button until the test selects a
        // step again.
        editor.set_selected(-1);
        editor.set_selected_editable(false);
    });
    QQuickItem* page = page_of(*app);
    QQuickItem* list = find_item(page, u"stepList");
    ASSERT_NE(list, nullptr);
    wheel(app->window(), centre(list), -3);
    const double scrolled = list->property("contentY").toDouble();
    EXPECT_NEAR(scrolled, 3 * 60, 0.01);  // three notches of three 20 px lines

    tap(app->window(), centre(find_item(page, u"addButton")));
    EXPECT_EQ(rows(page).size() > 0, true);
    EXPECT_NEAR(list->property("contentY").toDouble(), scrolled, 0.01);
    tap(app->window(), centre(find_item(page, u"removeButton")));
    EXPECT_NEAR(list->property("contentY").toDouble(), scrolled, 0.01);

    // At the end of the list, a deletion pulls the position back to the new end.
    wheel(app->window(), centre(list), -100);
    const double end = list->property("contentY").toDouble();
    // The furthest position is the height of all rows less the visible part. With the 390 px high
    // list of the default canvas that is 20 × 56 - 390 = 730.
    EXPECT_NEAR(end, 20 * 56 - list->height(), 0.01);
    // The earlier deletion left nothing selected; without a new editable selection the next tap on
    // the button would do nothing.
    editor.set_selected(3);
    editor.set_selected_editable(true);
    settle(app->window());
    tap(app->window(), centre(find_item(page, u"removeButton")));
    // One row fewer shortens the content by 56, so the old position lies past the end and has to
    // move back, from 730 to 674.
    EXPECT_NEAR(list->property("contentY").toDouble(), 19 * 56 - list->height(), 0.01);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(ProgramEditPage, GeometryAtTheDefaultCanvas) {
    MessageLog log;
    auto app = edit_window();
    ASSERT_NE(app, nullptr);
    QQuickItem* page = page_of(*app);
    ASSERT_NE(page, nullptr);
    expect_near_rect(scene_rect(page), QRectF(22, 76, 980, 630), "page");
    const QPointF origin = scene_rect(page).topLeft();
    // Converts an item's scene rectangle to page coordinates, so the expected values below do not
    // depend on where the page sits. A missing item is recorded as a failure and yields an empty
    // rectangle, which keeps the remaining checks running.
    const auto local = [&](const char16_t* name) {
        QQuickItem* item = find_item(page, name);
        EXPECT_NE(item, nullptr) << QString::fromUtf16(name).toStdString();
        return item ? scene_rect(item).translated(-origin) : QRectF();
    };

    QQuickItem* total = find_item(page, u"totalText");
    // The text's width depends on the font at hand, so it is measured and rounded up to whole
    // pixels instead of being written down as a number.
    const double total_width = std::ceil(total->property("implicitWidth").toDouble());
    EXPECT_EQ(total->property("text").toString(), QStringLiteral("Gesamt 9:30"));
    EXPECT_EQ(total->property("font").value<QFont>().pixelSize(), 15);
    EXPECT_TRUE(total->property("font").value<QFont>().bold());
    EXPECT_EQ(total->property("color").value<QColor>(), QColor("#a3aeb7"));
    // The total takes the width it needs at the right, and the name box gets what remains after a
    // gap of 8.
    expect_near_rect(local(u"nameBox"), QRectF(0, 0, 980 - 8 - total_width, 44), "name box");
    expect_near_rect(local(u"totalText"), QRectF(980 - total_width, 0, total_width, 44), "total");
    // Vertically the page adds up as 44 + 8 = 52, list to 442, buttons from 450 to 494, graph from
    // 502 to 630, with gaps of 8. Horizontally two columns share 980 - 8, so each is 486 wide and
    // the second starts at 494.
    expect_near_rect(local(u"listBox"), QRectF(0, 52, 486, 390), "list box");
    expect_near_rect(local(u"stepList"), QRectF(0, 52, 486, 390), "list");
    expect_near_rect(local(u"buttonRow"), QRectF(0, 450, 486, 44), "button row");
    const char16_t* buttons[] = {u"addButton", u"copyButton", u"upButton", u"downButton",
                                 u"removeButton"};
    for (int i = 0; i < 5; ++i) {
        // Five buttons with four gaps of 4 share 486: (486 - 16) / 5 = 94, so each starts 98 after
        // the one before.
        expect_near_rect(local(buttons[i]), QRectF(i * 98.0, 450, 94, 44), "button");
    }
    expect_near_rect(local(u"stepDetail"), QRectF(494, 52, 486, 442), "panel");
    expect_near_rect(local(u"graph"), QRectF(0, 502, 980, 128), "graph");

    QQuickItem* box = find_item(page, u"nameBox");
    EXPECT_EQ(box->property("color").value<QColor>(), QColor("#1e252c"));
    EXPECT_NEAR(box->property("radius").toReal(), 10, 0.001);
    QObject* border = box->property("border").value<QObject*>();
    EXPECT_NEAR(border->property("width").toReal(), 1, 0.001);
    EXPECT_EQ(border->property("color").value<QColor>(), QColor("#313c46"));
    QQuickItem* input = find_item(page, u"nameInput");
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("Glasur"));
    EXPECT_EQ(input->property("font").value<QFont>().pixelSize(), 18);
    EXPECT_TRUE(input->property("font").value<QFont>().bold());
    // The input is inset by 14 on the left and on the right, which takes 28 from the width of its
    // box.
    expect_near_rect(local(u"nameInput"), QRectF(14, 0, 980 - 8 - total_width - 28, 44), "input");

    QQuickItem* graph = find_item(page, u"graph");
    EXPECT_EQ(graph->property("title").toString(), QStringLiteral("Soll-Profil"));
    EXPECT_FALSE(graph->property("show_actual").toBool());
    QQuickItem* list_box = find_item(page, u"listBox");
    EXPECT_EQ(list_box->property("color").value<QColor>(), QColor("#1e252c"));

    // The step list's bar is always shown, 14 px at the list's right edge; rows end where
    // it begins and are 56 high, from the top.
    QQuickItem* bar = find_item(page, u"verticalScrollBar");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_NEAR(bar->width(), 14, 0.01);
    // Measured against the box around the list, so a bar that drifted inwards and left a strip at
    // its right would be noticed.
    EXPECT_NEAR(scene_rect(bar).right(), scene_rect(list_box).right(), 0.5);
    EXPECT_FALSE(find_item(page, u"horizontalScrollBar")->isVisible());
    const auto found = rows(page);
    ASSERT_EQ(found.size(), 4u);
    for (std::size_t i = 0; i < found.size(); ++i) {
        expect_near_rect(scene_rect(found[i]).translated(-origin),
                         QRectF(0, 52 + 56.0 * static_cast<double>(i), 486 - 14, 56), "row");
    }
    EXPECT_EQ(find_item(found[1], u"title")->property("text").toString(), QStringLiteral("2. Heizen"));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(ProgramEditPage, DoublesAtScaleTwo) {
    MessageLog log;
    // Twice the default canvas in both directions, to go with the scale of 2 set below; the layout
    // should then come out as the default one with each length doubled.
    auto app = open_app_window(QSize(2048, 1600));
    ASSERT_NE(app, nullptr);
    app->globals().metrics.set_scale(2.0f);
    auto& editor = app->globals().program_editor;
    editor.set_total_text("Gesamt 9:30");
    editor.set_steps(steps(4));
    // The kind decides which fields the detail panel offers; "hold" is what makes the holdField
    // checked at the end appear.
    editor.write_step_kind("hold");
    editor.set_selected(2);
    app->globals().navigation.set_page(AppPage::ProgramEdit);
    settle(app->window());
    QQuickItem* page = page_of(*app);
    ASSERT_NE(page, nullptr);
    const QRectF p = scene_rect(page);
    EXPECT_NEAR(p.width(), 1960, 0.01);
    const auto local = [&](const char16_t* name) { return scene_rect(find_item(page, name)).translated(-p.topLeft()); };
    EXPECT_NEAR(local(u"nameBox").height(), 88, 0.01);
    expect_near_rect(local(u"graph"), QRectF(0, p.height() - 256, 1960, 256), "graph");
    // Doubled from the default: the left column of 972 and a gap of 16 put the panel at x 988, and
    // 88 + 16 puts it at y 104. Its height is what the page leaves after that offset, another gap
    // of 16 and the graph's 256.
    expect_near_rect(local(u"stepDetail"), QRectF(988, 104, 972, p.height() - 104 - 16 - 256),
                     "panel");
    EXPECT_NEAR(local(u"listBox").width(), 972, 0.01);
    EXPECT_NEAR(local(u"addButton").height(), 88, 0.01);
    // Four gaps of 8 leave 940 for five buttons, 188 each.
    EXPECT_NEAR(local(u"addButton").width(), (972 - 4 * 8) / 5.0, 0.01);
    const auto found = rows(page);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_NEAR(found[0]->height(), 112, 0.01);
    EXPECT_TRUE(found[2]->property("selected").toBool());
    EXPECT_NE(find_item(page, u"holdField"), nullptr);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(ProgramEditPage, TheStepButtonsFollowTheSelection) {
    // `editable` is given separately from `selected` because the page does not work it out from
    // the index; it follows the flag that it is handed.
    struct Case {
        const char* name;
        int selected;
        bool editable;
    };
    const Case cases[] = {{"none", -1, false}, {"first", 0, false}, {"last", 3, false},
                          {"interior", 1, true}};
    // A new window for each selection keeps the recorded calls and the button states apart.
    for (const Case& c : cases) {
        MessageLog log;
        auto app = edit_window();
        ASSERT_NE(app, nullptr);
        auto& editor = app->globals().program_editor;
        // A single list for all five handlers, so that the order of the calls is compared along
        // with their number.
        QStringList calls;
        editor.on_add_step([&] { calls << "add"; });
        editor.on_duplicate_step([&] { calls << "copy"; });
        editor.on_move_step_up([&] { calls << "up"; });
        editor.on_move_step_down([&] { calls << "down"; });
        editor.on_remove_step([&] { calls << "remove"; });
        editor.set_selected(c.selected);
        editor.set_selected_editable(c.editable);
        settle(app->window());
        QQuickItem* page = page_of(*app);
        const std::pair<const char16_t*, const char*> buttons[] = {
            {u"addButton", "Neu"}, {u"copyButton", "Kopie"}, {u"upButton", "▲"},
            {u"downButton", "▼"}, {u"removeButton", "Löschen"}};
        for (const auto& [name, text] : buttons) {
            QQuickItem* button = find_item(page, name);
            EXPECT_EQ(button->property("text").toString(), QString::fromUtf8(text));
            EXPECT_TRUE(button->property("compact").toBool());
            EXPECT_FALSE(button->property("primary").toBool());
            // The names are pointers to characters; wrapping one side in a string view compares
            // the text, whereas a plain comparison of pointers would depend on whether the
            // compiler merges equal literals.
            EXPECT_EQ(button->property("danger").toBool(), name == std::u16string_view(u"removeButton"));
            // Adding needs no selection. The other four act on the selected step and are open only
            // when it may be edited, which leaves out the start and end steps.
            const bool enabled = name == std::u16string_view(u"addButton") || c.editable;
            EXPECT_EQ(button->isEnabled(), enabled) << c.name << " " << text;
            // Disabled buttons are tapped too. Their absence from the list shows that the touch
            // had no effect, which the enabled flag alone would not prove. The handlers change
            // nothing in the editor, so the states hold for the whole round.
            tap(app->window(), centre(button));
        }
        const QStringList expected = c.editable
            ? QStringList{"add", "copy", "up", "down", "remove"} : QStringList{"add"};
        EXPECT_EQ(calls, expected) << c.name;
        // The marked row.
        const auto found = rows(page);
        for (std::size_t i = 0; i < found.size(); ++i) {
            // Position and index agree here because steps() numbers the items from 0; a selection
            // of -1 matches no row.
            EXPECT_EQ(found[i]->property("selected").toBool(), static_cast<int>(i) == c.selected)
                << c.name << " row " << i;
        }
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
}

TEST(ProgramEditPage, TheSelectionFollowsTheStepsOwnIndex) {
    MessageLog log;
    auto app = edit_window();
    ASSERT_NE(app, nullptr);
    auto& editor = app->globals().program_editor;
    // Indices that differ from the positions, are out of order and contain a duplicate, so that a
    // page comparing row positions by mistake cannot pass.
    std::vector<StepListItem> items = steps(4);
    items[0].index = 5;
    items[1].index = 3;
    items[2].index = 3;
    items[3].index = 7;
    editor.set_steps(items);
    std::vector<int> asked;
    editor.on_select_step([&](int index) { asked.push_back(index); });
    QQuickItem* page = page_of(*app);
    struct Case {
        int selected;
        std::vector<bool> marked;
    };
    // Selecting 3 marks both rows that carry index 3 and not the fourth row. Selecting 0 marks
    // nothing, although there is a row at position 0, because no item has that index.
    for (const Case& c : {Case{3, {false, true, true, false}}, Case{5, {true, false, false, false}},
                          Case{0, {false, false, false, false}},
                          Case{-1, {false, false, false, false}},
                          Case{99, {false, false, false, false}}}) {
        editor.set_selected(c.selected);
        settle(app->window());
        const auto found = rows(page);
        ASSERT_EQ(found.size(), 4u);
        std::vector<bool> marked;
        for (QQuickItem* row : found) marked.push_back(row->property("selected").toBool());
        EXPECT_EQ(marked, c.marked) << c.selected;
    }
    for (QQuickItem* row : rows(page)) tap(app->window(), centre(row));
    // A tap reports the index the step carries, so the two rows with index 3 report the same
    // value.
    EXPECT_EQ(asked, (std::vector<int>{5, 3, 3, 7}));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(ProgramEditPage, ALongerTotalTextNarrowsTheNameBox) {
    auto app = edit_window();
    ASSERT_NE(app, nullptr);
    QQuickItem* page = page_of(*app);
    QQuickItem* box = find_item(page, u"nameBox");
    QQuickItem* total = find_item(page, u"totalText");
    // Both widths are taken before the change, because the test compares differences and so needs
    // no knowledge of the font.
    const double box_before = box->width();
    const double total_before = total->width();
    app->globals().program_editor.set_total_text("Gesamt 123:45:07 · sehr lange Angabe der Dauer");
    app->globals().program_editor.set_name(QString("Ein sehr langer Name ").repeated(8));
    settle(app->window());
    const double grown = total->width() - total_before;
    // Makes sure that the text really grew by a visible amount; with no growth the comparison
    // after it would hold trivially.
    EXPECT_GT(grown, 100);
    // What the total gains the name box loses, so the gap between them and the right edge of the
    // page stay as they were.
    EXPECT_NEAR(box->width(), box_before - grown, 0.01);
    EXPECT_NEAR(scene_rect(total).right(), scene_rect(page).right(), 0.01);
    EXPECT_EQ(total->property("lineCount").toInt(), 1);
    EXPECT_FALSE(total->property("truncated").toBool());
    // The name stays one line inside its field, cut off by it.
    QQuickItem* input = find_item(page, u"nameInput");
    // The long name has to be wider than its field, otherwise the checks on height and clipping
    // would say nothing about overflow.
    EXPECT_GT(input->property("contentWidth").toDouble(), input->width());
    EXPECT_NEAR(input->property("contentHeight").toDouble(),
                QFontMetricsF(input->property("font").value<QFont>()).height(), 1.0);
    EXPECT_TRUE(input->clip());
    EXPECT_NEAR(input->height(), 44, 0.01);
}

TEST(ProgramEditPage, TheNameFieldShowsItsFocusAndAsksForLetters) {
    MessageLog log;
    auto app = edit_window();
    ASSERT_NE(app, nullptr);
    auto& editor = app->globals().program_editor;
    // A heating step with the "rate" ramp is set up so that the panel shows a target field, the
    // numeric input this test starts from.
    editor.write_step_kind("heat");
    editor.set_step_ramp_mode("rate");
    editor.set_step_target_text("200");
    editor.set_selected(1);
    settle(app->window());
    QQuickItem* page = page_of(*app);
    QQuickItem* target = find_item(find_item(page, u"targetField"), u"input");
    // The number field gets the focus first and switches the keyboard to the pad. Starting from
    // there, the later false shows that the name field asked for letters and did not just find
    // them.
    tap(app->window(), centre(target));
    ASSERT_TRUE(target->hasActiveFocus());
    EXPECT_TRUE(app->globals().keyboard.numeric());

    QQuickItem* box = find_item(page, u"nameBox");
    QQuickItem* input = find_item(page, u"nameInput");
    const auto border = [&] {
        return box->property("border").value<QObject*>()->property("color").value<QColor>();
    };
    EXPECT_EQ(border(), QColor("#313c46"));
    tap(app->window(), centre(input));
    ASSERT_TRUE(input->hasActiveFocus());
    EXPECT_FALSE(app->globals().keyboard.numeric());
    EXPECT_EQ(border(), QColor("#64b5f6"));
    EXPECT_NE(find_item(app->window(), u"letterLayout"), nullptr);
    // A tap puts the cursor wherever it lands, so End makes sure that the "2" is appended and the
    // result is "Glasur2".
    QTest::keyClick(app->window(), Qt::Key_End);
    QTest::keyClick(app->window(), '2');
    // The typed text reaches the editor while the field still has the focus; no "Fertig" is needed
    // for the name.
    EXPECT_EQ(editor.name(), QStringLiteral("Glasur2"));

    // Leaving the field does not switch the layout back.
    input->setFocus(false);
    settle(app->window());
    EXPECT_FALSE(app->globals().keyboard.numeric());
    EXPECT_EQ(border(), QColor("#313c46"));
    // The controller's write replaces the text.
    editor.set_name("Andere");
    settle(app->window());
    // Typing has changed the input's text by this point, which in QML can break a plain binding.
    // That the new name still shows proves the link from the editor to the field has survived.
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("Andere"));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// A number typed into the target field and not ended with "Fertig": whatever the operator
// touches next that asks the controller for something, the typed value is committed first.
TEST(ProgramEditPage, ATouchAfterTypingCommitsTheValueFirst) {
    // The four kinds of touch that lead to a request to the controller, each with its own expected
    // second entry.
    enum class Then { Save, Back, Row, Button };
    for (const Then then : {Then::Save, Then::Back, Then::Row, Then::Button}) {
        MessageLog log;
        auto app = edit_window();
        ASSERT_NE(app, nullptr);
        auto& editor = app->globals().program_editor;
        // Commit and request go into the same list, because the order is what is tested: a save
        // that came before the commit would store the old value.
        QStringList calls;
        editor.on_commit_value([&](const QString& field, const QString& text) {
            calls << "commit " + field + " " + text;
        });
        editor.on_save([&] { calls << "save"; });
        editor.on_select_step([&](int index) { calls << "select " + QString::number(index); });
        editor.on_add_step([&] { calls << "add"; });
        app->globals().navigation.on_back([&] { calls << "back"; });
        editor.write_step_kind("heat");
        editor.set_step_ramp_mode("rate");
        editor.set_step_target_text("200");
        editor.set_selected(1);
        settle(app->window());
        QQuickItem* page = page_of(*app);
        QQuickItem* target = find_item(find_item(page, u"targetField"), u"input");
        tap(app->window(), centre(target));
        ASSERT_TRUE(target->hasActiveFocus());
        ASSERT_NE(find_item(app->window(), u"onScreenKeyboard"), nullptr);
        QTest::keyClick(app->window(), Qt::Key_End);
        // End and "5" turn "200" into "2005", a value that can only come from the typing. It is
        // still uncommitted here, since no handler has been asked for anything yet.
        QTest::keyClick(app->window(), '5');

        switch (then) {
        case Then::Save:
            tap(app->window(), centre(find_item(app->window(), u"saveButton")));
            EXPECT_EQ(calls, (QStringList{"commit target 2005", "save"}));
            break;
        case Then::Back:
            // The numeric pad lies over "Zurück": its click, as a touch between the keys
            // would give it.
            QMetaObject::invokeMethod(find_item(app->window(), u"backButton"), "clicked");
            settle(app->window());
            EXPECT_EQ(calls, (QStringList{"commit target 2005", "back"}));
            break;
        case Then::Row:
            // The third row is tapped, and its step has index 2, so that is the number expected
            // after the commit.
            tap(app->window(), centre(rows(page)[2]));
            EXPECT_EQ(calls, (QStringList{"commit target 2005", "select 2"}));
            break;
        case Then::Button:
            // "Neu" lies under the pad too.
            QMetaObject::invokeMethod(find_item(page, u"addButton"), "clicked");
            settle(app->window());
            EXPECT_EQ(calls, (QStringList{"commit target 2005", "add"}));
            break;
        }
        // In each case the entry is over as well: the field has let go of the focus and the
        // keyboard has left with it.
        EXPECT_FALSE(target->hasActiveFocus());
        EXPECT_EQ(find_item(app->window(), u"onScreenKeyboard"), nullptr);
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
}

// A key of the on-screen keyboard by its label.
QQuickItem* key_cap(QQuickWindow* window, const QString& label) {
    // Reads the text item inside the cap, so it finds a key by what is shown on it. The result is
    // null both when no keyboard is up and when no cap shows the label.
    QQuickItem* keyboard = find_item(window, u"onScreenKeyboard");
    if (keyboard == nullptr) return nullptr;
    for (const char16_t* name : {u"keyCap", u"specialKey"}) {
        for (QQuickItem* cap : find_items(keyboard, name)) {
            QQuickItem* text = find_item(cap, u"label");
            if (text != nullptr && text->property("text").toString() == label) return cap;
        }
    }
    return nullptr;
}

void press_keys(QQuickWindow* window, const QStringList& labels) {
    for (const QString& label : labels) {
        // Each cap is looked up just before its tap, because shift or a change of layout may have
        // altered the labels. "Fertig" has to come last in a list: it removes the keyboard, and a
        // label after it would not be found.
        QQuickItem* cap = key_cap(window, label);
        ASSERT_NE(cap, nullptr) << label.toStdString();
        tap(window, centre(cap));
    }
}

// The row of the page whose title is `title`.
QQuickItem* row_titled(QQuickItem* page, const QString& title) {
    // The number is part of the title, so a step that is added, moved or deleted changes the
    // titles of the rows after it. Callers therefore search again after such a change. Null if no
    // row matches.
    for (QQuickItem* row : rows(page)) {
        if (find_item(row, u"title")->property("text").toString() == title) return row;
    }
    return nullptr;
}

std::string file_text(const std::filesystem::path& path) {
    // Returns the whole content in one string; a file that cannot be opened gives an empty string,
    // which the searches for saved values would then report.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The editor as a new operator tries it, with the real controller on a fresh data
// directory: open the example program, change a target on the pad, add, move and delete a
// step, type a hold time and save at once, leave, and find the values again.
TEST(ProgramEditPage, TriedAsANewUserWould) {
    MessageLog log;
    application();
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string,
    // and the path can be taken from it only after the call.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "omek-program-edit-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    {
        // The inner block limits the life of the app and the controller, so both are gone before
        // the directory they work on is deleted.
        std::shared_ptr<omek_ui::AppWindow> app;
        std::shared_ptr<omek_ui::bridge::UiController> controller;
        ASSERT_NO_FATAL_FAILURE(start_app(root / "data", app, controller));
        QQuickWindow* window = app->window();
        auto& globals = app->globals();
        auto& editor = globals.program_editor;

        // Used twice, for the first visit and for the return after saving. It yields the edit
        // page, or null when the programs page is missing; the cast there gives both returns the
        // same type, which a lambda without a declared return type requires.
        const auto open_example = [&] {
            QQuickItem* programs = find_item(window, u"programsPage");
            EXPECT_NE(programs, nullptr);
            if (programs == nullptr) return static_cast<QQuickItem*>(nullptr);
            const auto found = find_items(programs, u"programRow");
            EXPECT_EQ(found.size(), 1u);
            EXPECT_EQ(find_item(found[0], u"name")->property("text").toString(),
                      QStringLiteral("Beispiel Glasur"));
            tap(window, centre(find_item(found[0], u"editButton")));
            EXPECT_EQ(globals.navigation.page(), AppPage::ProgramEdit);
            return find_item(window, u"programEditPage");
        };

        tap(window, centre(find_item(window, u"programsButton")));
        ASSERT_EQ(globals.navigation.page(), AppPage::Programs);
        QQuickItem* page = open_example();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(find_item(page, u"nameInput")->property("text").toString(),
                  QStringLiteral("Beispiel Glasur"));
        EXPECT_EQ(rows(page).size(), 5u);
        EXPECT_NE(find_item(page, u"hint"), nullptr);

        // "2. Heizen", then 250 on the pad instead of 200.
        QQuickItem* heat = row_titled(page, "2. Heizen");
        ASSERT_NE(heat, nullptr);
        // Kept for comparison: the row must go on showing the old value while the number is being
        // typed and change once it is committed.
        const QString details_before = find_item(heat, u"details")->property("text").toString();
        tap(window, centre(heat));
        ASSERT_EQ(editor.selected(), 1);
        EXPECT_TRUE(heat->property("selected").toBool());
        QQuickItem* target = find_item(find_item(page, u"targetField"), u"input");
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->property("text").toString(), QStringLiteral("200"));
        tap(window, centre(target));
        ASSERT_TRUE(target->hasActiveFocus());
        ASSERT_NE(find_item(window, u"numericPad"), nullptr);
        // Three backspaces clear "200" and three digits enter the new value. This counts on the
        // cursor standing after the last digit when the field has been tapped.
        press_keys(window, {"⌫", "⌫", "⌫", "2", "5", "0"});
        EXPECT_EQ(editor.step_target_text(), QStringLiteral("250"));
        // Typing has reached the editor's text field at this point but not the step itself, which
        // is what separates an entry in progress from a committed one.
        EXPECT_EQ(find_item(heat, u"details")->property("text").toString(), details_before);
        press_keys(window, {"Fertig"});
        EXPECT_EQ(find_item(window, u"onScreenKeyboard"), nullptr);
        // The commit may have rebuilt the list, so the row is fetched again by its title before it
        // is read.
        heat = row_titled(page, "2. Heizen");
        ASSERT_NE(heat, nullptr);
        EXPECT_TRUE(find_item(heat, u"details")->property("text").toString().contains("250"))
            << find_item(heat, u"details")->property("text").toString().toStdString();
        QQuickItem* band = find_item(page, u"bandBox");
        ASSERT_NE(band, nullptr);
        EXPECT_TRUE(band->property("text").toString().contains("250 °C"))
            << band->property("text").toString().toStdString();
        EXPECT_EQ(target->property("text").toString(), QStringLiteral("250"));

        // "Neu" adds a heating step after it, "▼" moves it down, "Löschen" removes it.
        tap(window, centre(find_item(page, u"addButton")));
        // The new step goes in right after the selected one: index 1 was selected, so it becomes
        // index 2 with the title "3. Heizen", and it takes over the selection.
        EXPECT_EQ(rows(page).size(), 6u);
        EXPECT_EQ(editor.selected(), 2);
        ASSERT_NE(row_titled(page, "3. Heizen"), nullptr);
        EXPECT_TRUE(row_titled(page, "3. Heizen")->property("selected").toBool());
        tap(window, centre(find_item(page, u"downButton")));
        // The selection moves along with the step. The two neighbours swap, so the holding step
        // that had been pushed to place 4 is back at 3.
        EXPECT_EQ(editor.selected(), 3);
        ASSERT_NE(row_titled(page, "4. Heizen"), nullptr);
        EXPECT_TRUE(row_titled(page, "4. Heizen")->property("selected").toBool());
        EXPECT_NE(row_titled(page, "3. Halten"), nullptr);
        tap(window, centre(find_item(page, u"removeButton")));
        EXPECT_EQ(rows(page).size(), 5u);
        // With the extra step removed, the cooling step that it had pushed down returns to its
        // original number.
        EXPECT_NE(row_titled(page, "4. Abkühlen"), nullptr);

        // A hold time typed and "Speichern" at once, without "Fertig".
        tap(window, centre(row_titled(page, "3. Halten")));
        ASSERT_EQ(editor.selected(), 2);
        QQuickItem* hold = find_item(find_item(page, u"holdField"), u"input");
        ASSERT_NE(hold, nullptr);
        EXPECT_EQ(hold->property("text").toString(), QStringLiteral("1"));
        tap(window, centre(hold));
        ASSERT_TRUE(hold->hasActiveFocus());
        // The field shows "1", so one backspace empties it before "15" is typed.
        press_keys(window, {"⌫", "1", "5"});
        EXPECT_EQ(editor.step_hold_text(), QStringLiteral("15"));
        tap(window, centre(find_item(window, u"saveButton")));
        // The message shows that the save went through, and the file is examined further down to
        // make sure that the committed 15 and not the earlier 1 was written.
        EXPECT_EQ(globals.navigation.status_message(), QStringLiteral("Gespeichert"));
        EXPECT_EQ(find_item(window, u"onScreenKeyboard"), nullptr);
        EXPECT_EQ(hold->property("text").toString(), QStringLiteral("15"));

        // "Zurück" leaves without asking: everything is saved.
        tap(window, centre(find_item(window, u"backButton")));
        EXPECT_FALSE(editor.show_changes_dialog());
        ASSERT_EQ(globals.navigation.page(), AppPage::Programs);
        // The "Gespeichert" message belongs to the page just left and must not follow the operator
        // to the list.
        EXPECT_EQ(globals.navigation.status_message(), QString());

        // Opened again, the values are there, and in the file.
        page = open_example();
        // The page pointer was replaced by the result of the second opening; the one from the
        // first visit is not used again.
        ASSERT_NE(page, nullptr);
        heat = row_titled(page, "2. Heizen");
        ASSERT_NE(heat, nullptr);
        EXPECT_TRUE(find_item(heat, u"details")->property("text").toString().contains("250"));
        tap(window, centre(row_titled(page, "3. Halten")));
        ASSERT_NE(find_item(page, u"holdField"), nullptr);
        EXPECT_EQ(find_item(find_item(page, u"holdField"), u"input")->property("text").toString(),
                  QStringLiteral("15"));
        const auto programs_dir = root / "data" / "programs";
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(programs_dir)) {
            files.push_back(entry.path());
        }
        // Saving must replace the existing file. A second one would mean that the edited program
        // had been stored as a new program next to the example.
        ASSERT_EQ(files.size(), 1u);
        const std::string text = file_text(files[0]);
        // The search is for exact text, including the space after the colon, so it depends on how
        // the file is formatted and not just on the values in it.
        EXPECT_NE(text.find("\"target_c\": 250"), std::string::npos) << text;
        EXPECT_NE(text.find("\"duration_min\": 15"), std::string::npos) << text;
        // The old target must be gone, which rules out that 250 was written to some other step
        // while the edited one kept its value.
        EXPECT_EQ(text.find("\"target_c\": 200"), std::string::npos) << text;

        // A name typed and ended with "Fertig" counts as a change: "Zurück" asks first, and
        // "Verwerfen" leaves the file as it was.
        QQuickItem* name = find_item(page, u"nameInput");
        tap(window, centre(name));
        ASSERT_TRUE(name->hasActiveFocus());
        ASSERT_NE(find_item(window, u"letterLayout"), nullptr);
        QTest::keyClick(window, Qt::Key_End);
        QTest::keyClick(window, 'X');
        // The name has changed in the editor but not in the file, and this difference is what the
        // question about unsaved changes rests on.
        EXPECT_EQ(editor.name(), QStringLiteral("Beispiel GlasurX"));
        press_keys(window, {"Fertig"});
        tap(window, centre(find_item(window, u"backButton")));
        EXPECT_TRUE(editor.show_changes_dialog());
        // While the question is open the page stays, so nothing is lost before the operator has
        // answered.
        EXPECT_EQ(globals.navigation.page(), AppPage::ProgramEdit);
        QQuickItem* dialog = find_item(window, u"unsavedChangesDialog");
        ASSERT_NE(dialog, nullptr);
        tap(window, centre(find_item(dialog, u"leftButton")));
        EXPECT_EQ(globals.navigation.page(), AppPage::Programs);
        // Compares the complete file with the text read after the save, so any write on the way
        // out would be noticed, not just a changed name.
        EXPECT_EQ(file_text(files[0]), text);

        // The controller is released before the window it was attached to, and both before the
        // data directory is removed.
        controller.reset();
        app.reset();
    }
    std::filesystem::remove_all(root);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// The always-shown bar of the step list covers no row: a tap at a row's right edge selects
// it, and no badge or text ends under the bar, on both designs.
TEST(ProgramEditPage, TheStepListBarCoversNoRowAndNoBadge) {
    for (const QSize design : {QSize(1024, 800), QSize(800, 480)}) {
        SCOPED_TRACE(design.width());
        MessageLog log;
        auto app = open_app_window(design);
        ASSERT_NE(app, nullptr);
        auto& globals = app->globals();
        // The design size is set to the window's size, so the page is laid out for each of the two
        // canvases and not just shown in a smaller window.
        globals.metrics.set_design_width(float(design.width()));
        globals.metrics.set_design_height(float(design.height()));
        auto& editor = globals.program_editor;
        // Twelve rows of 56 make 672, more than the 390 px the list has on the larger canvas, so
        // the bar stands next to a list that really scrolls.
        std::vector<StepListItem> items = steps(12);
        for (StepListItem& item : items) item.notify = true;  // every row shows its badge
        editor.set_name("Glasur");
        editor.set_steps(items);
        globals.navigation.set_page(AppPage::ProgramEdit);
        settle(app->window());
        std::vector<int> asked;
        editor.on_select_step([&](int index) { asked.push_back(index); });
        QQuickItem* page = page_of(*app);
        QQuickItem* list = find_item(page, u"stepList");
        QQuickItem* bar = find_item(page, u"verticalScrollBar");
        expect_no_text_under_bar(list, bar, "step list");
        const QRectF view = scene_rect(list);
        std::vector<int> expected;
        for (QQuickItem* row : rows(page)) {
            const QRectF r = scene_rect(row);
            // Rows that are cut off or outside the view are left out, because a tap at their
            // centre line could land on something else or miss the list.
            if (r.top() < view.top() || r.bottom() > view.bottom()) continue;
            EXPECT_LE(r.right(), scene_rect(bar).left());
            // One pixel inside the right edge is the point closest to the bar that still belongs
            // to the row; a bar reaching over the row would take this touch.
            tap(app->window(), QPointF(r.right() - 1, r.center().y()));
            // The expected index is read from the row's own data, so the comparison holds
            // whichever rows happened to be in view.
            expected.push_back(row->property("item").toMap().value("index").toInt());
        }
        // Guards against an empty loop, in which two empty lists would compare equal.
        EXPECT_GE(expected.size(), 2u);
        EXPECT_EQ(asked, expected);
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
}

}  // namespace

namespace {

// The rectangle of the field that holds the focused text input: the input's frame.
QRectF focused_field(QQuickWindow* window) {
    // The visible field is the input's parent, frame included, and that is what has to stay clear
    // of the keyboard. Without a focused item, or with one that has no parent, the result is an
    // empty rectangle.
    QQuickItem* input = window->activeFocusItem();
    return input != nullptr && input->parentItem() != nullptr ? scene_rect(input->parentItem())
                                                              : QRectF();
}

// The editor with the real controller at each design, with the example program open:
// the focused name or note field lies wholly above the keyboard, the page is lifted just
// so far (no further than it needs), the header and bottom bar stay, and everything is
// back in its place when "Fertig" ends the entry. The note is typed on the keyboard.
TEST(ProgramEditPage, TheKeyboardNeverHidesTheFieldBeingTypedInto) {
    for (const QSize design : {QSize(800, 480), QSize(1024, 800)}) {
        SCOPED_TRACE(std::to_string(design.width()) + " × " + std::to_string(design.height()));
        MessageLog log;
        const omek_test::TempDir root;
        // The wish for a design is stored in the data directory before the app starts from that
        // same directory; the size check after the start confirms that it was taken up.
        ask_for_design(root / "data", design);
        {
            std::shared_ptr<omek_ui::AppWindow> app;
            std::shared_ptr<omek_ui::bridge::UiController> controller;
            ASSERT_NO_FATAL_FAILURE(start_app(root / "data", app, controller));
            QQuickWindow* window = app->window();
            ASSERT_EQ(window->size(), design);
            tap(window, centre(find_item(window, u"programsButton")));
            const auto found = find_items(find_item(window, u"programsPage"), u"programRow");
            ASSERT_EQ(found.size(), 1u);
            tap(window, centre(find_item(found[0], u"editButton")));
            QQuickItem* page = page_of(*app);
            ASSERT_NE(page, nullptr);
            // The start step carries the note "Ofen beladen" that is extended below, so it has to
            // be selected for the note field to be there.
            tap(window, centre(row_titled(page, "1. Start")));
            ASSERT_EQ(app->globals().program_editor.selected(), 0);

            // The positions of title and bottom bar are recorded before any field has the focus,
            // as the reference for showing that only the page between them is lifted.
            const QRectF title = scene_rect(find_item(window, u"pageTitle"));
            const QRectF bar = scene_rect(find_item(window, u"bottomBar"));
            for (const char16_t* name : {u"nameInput", u"noteInput"}) {
                SCOPED_TRACE(QString::fromUtf16(name).toStdString());
                QQuickItem* input = find_item(page, name);
                ASSERT_NE(input, nullptr);
                // Taken before the tap, since the tap brings up the keyboard and may move the
                // page.
                const QRectF before = scene_rect(input->parentItem());
                tap(window, centre(input));
                ASSERT_TRUE(input->hasActiveFocus());
                QQuickItem* keyboard = find_item(window, u"onScreenKeyboard");
                ASSERT_NE(keyboard, nullptr);
                const double keyboard_top = scene_rect(keyboard).top();
                const QRectF field = focused_field(window);
                EXPECT_LE(field.bottom(), keyboard_top + 1e-3);
                // Lifting must not overshoot either: a field pushed beyond the upper edge of the
                // window would be as hidden as one under the keyboard.
                EXPECT_GE(field.top(), 0.0);
                // Lifted only as far as needed.
                EXPECT_NEAR(field.bottom(), std::min(before.bottom(), keyboard_top), 1e-3);
                EXPECT_NEAR(field.height(), before.height(), 1e-3);
                EXPECT_EQ(scene_rect(find_item(window, u"pageTitle")), title);
                EXPECT_EQ(scene_rect(find_item(window, u"bottomBar")), bar);

                // Only the note is typed into, with End first so that "ab" follows the existing
                // "Ofen beladen". The string view compares the characters of the name and not the
                // addresses.
                if (QStringView(name) == u"noteInput") {
                    QTest::keyClick(window, Qt::Key_End);
                    press_keys(window, {"a", "b"});
                    EXPECT_EQ(app->globals().program_editor.step_note(),
                              QStringLiteral("Ofen beladenab"));
                    // Checked again after typing, because the growing text could have changed the
                    // field's height or the page's offset.
                    EXPECT_LE(focused_field(window).bottom(), keyboard_top + 1e-3);
                }
                press_keys(window, {"Fertig"});
                EXPECT_EQ(find_item(window, u"onScreenKeyboard"), nullptr);
                // The lift is undone completely, which also gives the second field in the loop the
                // same starting position as the first.
                expect_near_rect(scene_rect(input->parentItem()), before, "after Fertig");
            }
            controller.reset();
            app.reset();
        }
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
}

}  // namespace
