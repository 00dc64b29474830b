/*
 * Loads the StepDetail panel alone in a window and checks its rows, geometry, look and callbacks.
 * A test writes a step into the `ProgramEditor` global with `select`, lets the window settle so
 * that bindings and layout catch up, then finds items by object name and compares them. Input
 * tests install `Calls` first, which records callbacks as text and writes nothing back, so the
 * panel keeps showing what the test wrote. Items must be looked up again after a change that can
 * remove their row.
 */
#include "omek_ui/tests/window_harness.hpp"

#include <QFont>
#include <QPointer>
#include <QQuickItem>
#include <QTest>
#include <QVariantList>
#include <QVariantMap>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using omek_ui::ProgramEditor;
using namespace omek_ui::testing;

// The body's rows in their order.
const std::vector<QString> kSlots = {
    "kindSlot", "targetSlot", "rampModeSlot", "rateSlot",  "durationSlot", "holdNoteSlot",
    "holdSlot", "timeUnitSlot", "noteSlot",   "bandSlot",  "warningSlot",  "notifySlot"};

// The defaults describe a heating step by rate, so a test names just the members that differ. With
// `band` and `warning` empty, their two rows are absent.
struct Step {
    int selected = 1;
    QString kind = "heat";
    QString mode = "rate";
    QString unit = "minutes";
    QString band;
    QString warning;
};

// The selection is written last, so the other values are in place when a first selection brings
// the body up. The four texts are fixed, and later checks build on them: typing `0` behind the
// target gives 2500. The note and the notify mark are not touched here.
void select(ProgramEditor& editor, const Step& step) {
    editor.write_step_kind(step.kind);
    editor.set_step_ramp_mode(step.mode);
    editor.set_step_time_unit(step.unit);
    editor.set_step_band_text(step.band);
    editor.set_step_warning(step.warning);
    editor.set_step_target_text("250");
    editor.set_step_rate_text("5");
    editor.set_step_duration_text("10");
    editor.set_step_hold_text("30");
    editor.set_selected(step.selected);
}

// The panel alone at 10, 10, as the edit page gives it at the default canvas: 486 × 442.
std::unique_ptr<ComponentWindow> panel_window(double height = 442) {
    // The window leaves room around the panel: 520 is 10 + 486 + 24, and the extra 40 in height is
    // 10 above and 30 below. The caller has to check the result for null.
    return ComponentWindow::load(
        "import QtQuick\nimport Omek\nStepDetail { objectName: 'panel'; x: 10; y: 10; width: 486; "
        "height: " + QByteArray::number(height) + " }",
        QSize(520, static_cast<int>(height) + 40));
}

QQuickItem* panel_of(ComponentWindow& window) { return window.root(); }

// The present body rows, top to bottom.
std::vector<QString> present_rows(QQuickItem* panel) {
    std::vector<QString> names;
    for (const QString& name : kSlots) {
        // Without a selection there is no body and the slot is not found, which counts as absent.
        // With a body, an absent row still has its slot, and `active` tells the two apart.
        QQuickItem* slot = find_item(panel, name);
        if (slot != nullptr && slot->property("active").toBool()) {
            names.push_back(name);
        }
    }
    return names;
}

// Meant for the end of a test, so that messages from every state the panel went through are
// included. The log is created before the window for the same reason: loading is covered too. The
// joined texts become the failure output.
void expect_no_messages(const MessageLog& log) {
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(StepDetail, TheRowsOfEachKindAndMode) {
    struct Case {
        const char* name;
        Step step;
        std::vector<QString> rows;
    };
    const QString band = QStringLiteral("20 °C → 250 °C · +230 °C · 46 min · 5 °C/min");
    // Rows depend on the kind, not on the index: `end` has the default selection 1 and still gets
    // no kind row. Keys are compared exactly, so mode `Rate` yields neither a rate nor a duration
    // row, and kind `Heat` loses the target as well. A band of one blank is not empty and keeps
    // its row. A hold ignores its ramp mode.
    const Case cases[] = {
        {"start", {.selected = 0, .kind = "start", .mode = "auto"}, {"noteSlot", "notifySlot"}},
        {"end", {.kind = "end", .mode = "auto"}, {"noteSlot", "notifySlot"}},
        {"heat by rate", {.kind = "heat", .mode = "rate", .band = band},
         {"kindSlot", "targetSlot", "rampModeSlot", "rateSlot", "timeUnitSlot", "bandSlot",
          "notifySlot"}},
        {"cool by duration", {.kind = "cool", .mode = "duration", .band = band},
         {"kindSlot", "targetSlot", "rampModeSlot", "durationSlot", "timeUnitSlot", "bandSlot",
          "notifySlot"}},
        {"heat auto", {.kind = "heat", .mode = "auto"},
         {"kindSlot", "targetSlot", "rampModeSlot", "timeUnitSlot", "notifySlot"}},
        {"heat Rate", {.kind = "heat", .mode = "Rate"},
         {"kindSlot", "targetSlot", "rampModeSlot", "timeUnitSlot", "notifySlot"}},
        {"heat without effect",
         {.kind = "heat", .mode = "auto", .band = "250 °C → 250 °C", .warning = "Ohne Wirkung: x"},
         {"kindSlot", "targetSlot", "rampModeSlot", "timeUnitSlot", "bandSlot", "warningSlot",
          "notifySlot"}},
        {"hold", {.kind = "hold", .mode = "rate", .band = "hält 250 °C · 30 min"},
         {"kindSlot", "holdNoteSlot", "holdSlot", "timeUnitSlot", "bandSlot", "notifySlot"}},
        {"unknown kind", {.kind = "Heat", .mode = "rate", .band = " "},
         {"kindSlot", "timeUnitSlot", "bandSlot", "notifySlot"}},
    };
    MessageLog log;
    // Tall enough that the rows need no scroll bar; beside a visible bar they would end before it
    // and miss the full width of 486 - 28 = 458.
    auto window = panel_window(1200);
    ASSERT_NE(window, nullptr);
    QQuickItem* panel = panel_of(*window);
    for (const Case& c : cases) {
        // One panel runs through all the cases, so each of them also checks that the rows of the
        // case before have gone.
        select(window->globals().program_editor, c.step);
        settle(window->window());
        EXPECT_EQ(present_rows(panel), c.rows) << c.name;
        EXPECT_EQ(find_item(panel, u"hintSlot")->property("active").toBool(), false) << c.name;
        // One under the other at the full width, 8 apart.
        double bottom = -1;
        QQuickItem* body = find_item(panel, u"body");
        for (const QString& name : c.rows) {
            QQuickItem* slot = find_item(panel, name);
            const QRectF rect = scene_rect(slot);
            EXPECT_NEAR(rect.x(), scene_rect(body).x(), 0.01) << c.name << " " << name.toStdString();
            EXPECT_NEAR(rect.width(), 486 - 28, 0.01) << c.name;
            // The first row has none above it; the starting value of -1 marks that.
            if (bottom >= 0) {
                EXPECT_NEAR(rect.y(), bottom + 8, 0.01) << c.name << " " << name.toStdString();
            }
            bottom = rect.bottom();
        }
        // Absent rows are destroyed, not hidden.
        for (const QString& name : kSlots) {
            QQuickItem* slot = find_item(panel, name);
            if (!slot->property("active").toBool()) {
                EXPECT_EQ(slot->property("item").value<QObject*>(), nullptr) << name.toStdString();
            }
        }
    }
    expect_no_messages(log);
}

TEST(StepDetail, WithoutASelectionTheHeadingAndTheHintShareTheHeight) {
    MessageLog log;
    auto window = panel_window();
    ASSERT_NE(window, nullptr);
    QQuickItem* panel = panel_of(*window);
    EXPECT_EQ(panel->property("color").value<QColor>(), QColor("#1e252c"));
    EXPECT_NEAR(panel->property("radius").toReal(), 10, 0.001);

    QQuickItem* heading = find_item(panel, u"heading");
    QQuickItem* hint = find_item(panel, u"hint");
    ASSERT_NE(hint, nullptr);
    // Hint and body exclude each other: one is created with the selection, the other without it.
    EXPECT_EQ(find_item(panel, u"body"), nullptr);
    EXPECT_EQ(heading->property("text").toString(), QStringLiteral("Ausgewählter Schritt"));
    EXPECT_EQ(heading->property("font").value<QFont>().pixelSize(), 13);
    EXPECT_TRUE(heading->property("font").value<QFont>().bold());
    EXPECT_EQ(heading->property("color").value<QColor>(), QColor("#a3aeb7"));
    EXPECT_EQ(hint->property("text").toString(), QStringLiteral("Links einen Schritt auswählen."));
    EXPECT_EQ(hint->property("font").value<QFont>().pixelSize(), 15);
    EXPECT_EQ(hint->property("verticalAlignment").toInt(), Qt::AlignVCenter);

    const double h1 = heading->property("implicitHeight").toDouble();
    const double h2 = hint->property("implicitHeight").toDouble();
    // The height inside is 442 less 14 of padding at both ends and the gap of 8, which is 406.
    // What the two implicit heights leave of it is halved. With heights of 18 and 20, for example,
    // each text gets 184 more, 202 and 204, and these add up to 406 again.
    const double share = (442 - 28 - 8 - h1 - h2) / 2;
    const QRectF p = scene_rect(panel);
    const QRectF head = scene_rect(heading);
    const QRectF hint_row = scene_rect(hint);
    EXPECT_NEAR(head.x() - p.x(), 14, 0.01);
    EXPECT_NEAR(head.width(), 458, 0.01);
    EXPECT_NEAR(head.y() - p.y(), 14, 0.01);
    EXPECT_NEAR(head.height(), h1 + share, 0.01);
    EXPECT_NEAR(hint_row.y(), head.bottom() + 8, 0.01);
    EXPECT_NEAR(hint_row.height(), h2 + share, 0.01);
    // Closes the sum: heading, gap and hint together must end exactly at the lower padding.
    EXPECT_NEAR(hint_row.bottom(), p.bottom() - 14, 0.01);
    expect_no_messages(log);
}

TEST(StepDetail, WithASelectionTheBodyTakesAllTheHeightTheHeadingLeaves) {
    MessageLog log;
    auto window = panel_window();
    ASSERT_NE(window, nullptr);
    QQuickItem* panel = panel_of(*window);
    select(window->globals().program_editor, {.kind = "heat", .mode = "rate"});
    settle(window->window());
    // Items given to deferred deletion stay in the tree until it runs, so without this the hint
    // could still be found below.
    flush_deferred_deletes();
    EXPECT_EQ(find_item(panel, u"hint"), nullptr);
    QQuickItem* heading = find_item(panel, u"heading");
    QQuickItem* body = find_item(panel, u"body");
    ASSERT_NE(body, nullptr);
    const double h1 = heading->property("implicitHeight").toDouble();
    const QRectF p = scene_rect(panel);
    // Unlike the hint, the body leaves the heading no share of the spare height: the heading
    // shrinks to its implicit height and the body gets the remaining 406 - h1.
    EXPECT_NEAR(heading->height(), h1, 0.01);
    EXPECT_NEAR(scene_rect(body).y() - p.y(), 14 + h1 + 8, 0.01);
    EXPECT_NEAR(scene_rect(body).height(), 442 - 28 - 8 - h1, 0.01);
    EXPECT_NEAR(scene_rect(body).width(), 458, 0.01);

    // Deselecting brings the hint back and ends the body.
    QPointer<QQuickItem> gone = body;
    // An index of -1 stands for no selection.
    window->globals().program_editor.set_selected(-1);
    settle(window->window());
    flush_deferred_deletes();
    // The QPointer turns null when its object is destroyed, which tells a destroyed body from a
    // hidden one without touching a dangling pointer.
    EXPECT_TRUE(gone.isNull());
    EXPECT_NE(find_item(panel, u"hint"), nullptr);
    expect_no_messages(log);
}

TEST(StepDetail, SpareHeightGoesInEqualSharesToTheRows) {
    auto window = panel_window();
    ASSERT_NE(window, nullptr);
    QQuickItem* panel = panel_of(*window);
    select(window->globals().program_editor, {.selected = 0, .kind = "start", .mode = "auto"});
    settle(window->window());
    QQuickItem* body = find_item(panel, u"body");
    QQuickItem* note = find_item(panel, u"noteGroup");
    QQuickItem* check = find_item(panel, u"notifyCheckBox");
    ASSERT_NE(note, nullptr);
    ASSERT_NE(check, nullptr);
    const double note_wanted = note->property("implicitHeight").toDouble();
    const double check_wanted = check->property("implicitHeight").toDouble();
    // The start step has two rows and so one gap of 8. With a body of 380 and wanted heights of 90
    // and 40, for example, each row gets (380 - 8 - 130) / 2 = 121 more, giving 211 and 161, and
    // 211 + 8 + 161 fills the body.
    const double share = (body->height() - 8 - note_wanted - check_wanted) / 2;
    // Without spare height the body would scroll instead and the checks below would have no
    // meaning.
    EXPECT_GT(share, 0);
    EXPECT_NEAR(note->height(), note_wanted + share, 0.01);
    EXPECT_NEAR(check->height(), check_wanted + share, 0.01);
    EXPECT_NEAR(scene_rect(check).bottom(), scene_rect(body).bottom(), 0.01);
    EXPECT_FALSE(find_item(panel, u"verticalScrollBar")->isVisible());
}

TEST(StepDetail, TheBodyScrollsToTheCheckBoxAndKeepsItsPlaceAcrossSelections) {
    MessageLog log;
    auto window = panel_window();
    ASSERT_NE(window, nullptr);
    QQuickItem* panel = panel_of(*window);
    auto& editor = window->globals().program_editor;
    const Step heat{.selected = 1, .kind = "heat", .mode = "rate", .band = "20 °C → 250 °C",
                    .warning = "Ohne Wirkung: 250 °C ist hier schon erreicht."};
    // Band and warning are both filled to get the longest list of rows, which must exceed the body
    // at the default height.
    select(editor, heat);
    settle(window->window());
    QQuickItem* body = find_item(panel, u"body");
    QQuickItem* view = find_item(panel, u"scrollView");
    QQuickItem* bar = find_item(panel, u"verticalScrollBar");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_NEAR(bar->width(), 14, 0.01);
    EXPECT_NEAR(scene_rect(bar).right(), scene_rect(body).right(), 0.5);
    EXPECT_FALSE(find_item(panel, u"horizontalScrollBar")->isVisible());
    const double content = view->property("contentHeight").toDouble();
    // The rest of the test needs this overflow; without it there would be nothing to scroll.
    EXPECT_GT(content, body->height());

    // Dragging does not scroll; the wheel does, down to the check box at the end.
    const QPointF inside = centre(body);
    drag(window->window(), inside, inside - QPointF(0, 150));
    settle(window->window());
    EXPECT_EQ(view->property("contentY").toDouble(), 0.0);
    // One notch of a usual wheel is an angle delta of 120. Negative notches move towards the end
    // of the content, positive ones towards its top.
    const auto wheel = [&](int notches) {
        omek_ui::testing::wheel(window->window(), inside, QPoint(0, 120 * notches));
    };
    // Far more than the content needs, so the position has to stop at the end by itself.
    wheel(-20);
    const double end = content - body->height();
    EXPECT_NEAR(view->property("contentY").toDouble(), end, 0.01);
    QQuickItem* check = find_item(panel, u"notifyCheckBox");
    EXPECT_NEAR(scene_rect(check).bottom(), scene_rect(body).bottom(), 0.5);
    // The heading lies outside the scrolled part, so it must not move out of the panel along with
    // the rows.
    EXPECT_GE(scene_rect(find_item(panel, u"heading")).top(), scene_rect(panel).top());

    // Another step of the same kind: the same body, at the same place.
    select(editor, Step{heat.selected + 1, "cool", "rate", "minutes", heat.band, heat.warning});
    settle(window->window());
    // The same pointer means that the body was kept. A rebuilt one would start at the top again
    // and lose the operator's place.
    EXPECT_EQ(find_item(panel, u"body"), body);
    EXPECT_NEAR(view->property("contentY").toDouble(), end, 0.01);

    // A hold has fewer rows: the position is pulled back to the new end.
    select(editor, {.selected = 2, .kind = "hold", .mode = "auto", .band = "hält 250 °C"});
    settle(window->window());
    EXPECT_EQ(find_item(panel, u"body"), body);
    const double new_content = view->property("contentHeight").toDouble();
    EXPECT_LT(new_content, content);
    // With a content of 600 in a body of 380, for example, the old end is 220; if the hold needs
    // 450, the position must drop to 70. If the hold fits completely, the difference is negative
    // and the position must be 0.
    EXPECT_NEAR(view->property("contentY").toDouble(),
                std::max(0.0, new_content - body->height()), 0.01);
    wheel(30);  // not above the top
    EXPECT_EQ(view->property("contentY").toDouble(), 0.0);
    expect_no_messages(log);
}

TEST(StepDetail, ATwoLineWarningStaysClearOfTheCheckBox) {
    MessageLog log;
    auto window = panel_window();
    ASSERT_NE(window, nullptr);
    QQuickItem* panel = panel_of(*window);
    select(window->globals().program_editor,
           {.kind = "heat", .mode = "auto", .band = "250 °C → 250 °C · ±0 °C",
            .warning = "Ohne Wirkung: 250 °C sind an dieser Stelle schon erreicht. Ziel höher "
                       "setzen oder Schritt verschieben."});
    settle(window->window());
    QQuickItem* box = find_item(panel, u"warningBox");
    ASSERT_NE(box, nullptr);
    QQuickItem* text = find_item(box, u"text");
    // The warning text has to wrap for this test to mean anything; in one line it could not run
    // into the check box.
    EXPECT_EQ(text->property("lineCount").toInt(), 2);
    EXPECT_EQ(text->property("wrapMode").toInt(), 1);  // Text.WordWrap
    EXPECT_FALSE(text->property("truncated").toBool());
    const double wrapped = text->property("contentHeight").toDouble();
    // The box pads its text by 8 above and below, hence 16. It has to grow with the wrapped
    // height, as a box sized for one line would let the second one spill out.
    EXPECT_GE(box->height(), wrapped + 16 - 0.01);
    EXPECT_NEAR(scene_rect(text).height(), box->height() - 16, 0.01);
    EXPECT_NEAR(scene_rect(text).width(), box->width() - 16, 0.01);
    QQuickItem* check = find_item(panel, u"notifyCheckBox");
    EXPECT_NEAR(scene_rect(check).top(), scene_rect(box).bottom() + 8, 0.01);
    // Measured from the characters rather than from the box, so text that overflows its box is
    // noticed even when the boxes are spaced correctly.
    EXPECT_GE(scene_rect(check).top(), scene_rect(text).top() + wrapped + 8);

    // Its look: amber frame and text on the raised surface; the summary has no frame.
    EXPECT_EQ(box->property("color").value<QColor>(), QColor("#242b33"));
    EXPECT_EQ(box->property("border").value<QObject*>()->property("color").value<QColor>(),
              QColor("#f0c674"));
    EXPECT_NEAR(box->property("border").value<QObject*>()->property("width").toReal(), 1, 0.001);
    EXPECT_EQ(text->property("color").value<QColor>(), QColor("#f0c674"));
    QQuickItem* band = find_item(panel, u"bandBox");
    EXPECT_NEAR(band->property("border").value<QObject*>()->property("width").toReal(), 0, 0.001);
    EXPECT_EQ(find_item(band, u"text")->property("color").value<QColor>(), QColor("#f2f5f8"));
    EXPECT_EQ(find_item(band, u"text")->property("font").value<QFont>().pixelSize(), 15);
    expect_no_messages(log);
}

// Records every callback of the panel as one text.
struct Calls {
    // One entry per call, in the order of arrival, such as `adjust rate -1`. Comparing the whole
    // list therefore checks order, arguments and the absence of further calls together.
    QStringList list;
    // The callbacks capture `this`, so entries go to the very object that was installed; a copy
    // made later does not receive them. Nothing is written back to the editor, which is why
    // highlight and check mark stay as they were after a tap.
    void install(ProgramEditor& editor) {
        editor.on_set_step_kind([this](const QString& key) { list << "kind " + key; });
        editor.on_set_ramp_mode([this](const QString& key) { list << "mode " + key; });
        editor.on_set_time_unit([this](const QString& key) { list << "unit " + key; });
        editor.on_adjust_value([this](const QString& field, int delta) {
            list << "adjust " + field + " " + QString::number(delta);
        });
        editor.on_commit_value([this](const QString& field, const QString& text) {
            list << "commit " + field + " " + text;
        });
        editor.on_commit_note([this](const QString& note) { list << "note " + note; });
        editor.on_set_notify([this](bool on) { list << (on ? "notify true" : "notify false"); });
    }
};

// Finds a selector's cell by its visible label. The result is null when no label matches, and the
// callers pass it on unchecked, so the text must be one the selector shows.
QQuickItem* cell(QQuickItem* selector, const QString& label) {
    for (QQuickItem* c : find_items(selector, u"cell")) {
        if (find_item(c, u"label")->property("text").toString() == label) return c;
    }
    return nullptr;
}

TEST(StepDetail, EveryTouchRaisesItsCallbackWithItsArguments) {
    MessageLog log;
    // High enough for the controls of a heating step to be in view, since a tap goes to a position
    // in the window and not to an item.
    auto window = panel_window(1000);
    ASSERT_NE(window, nullptr);
    QQuickItem* panel = panel_of(*window);
    auto& editor = window->globals().program_editor;
    Calls calls;
    calls.install(editor);
    select(editor, {.kind = "heat", .mode = "rate"});
    settle(window->window());
    QQuickWindow* win = window->window();

    QQuickItem* kinds = find_item(panel, u"kindSelector");
    EXPECT_EQ(panel->property("kind_options").toList().size(), 3);
    tap(win, centre(cell(kinds, "Halten")));
    // Tapping the chosen cell is reported as well; the panel does not filter out a choice that
    // changes nothing.
    tap(win, centre(cell(kinds, "Heizen")));  // the highlighted one too
    // The highlight stays on the written kind.
    EXPECT_EQ(kinds->property("value").toString(), QStringLiteral("heat"));
    tap(win, centre(cell(find_item(panel, u"rampModeGroup"), "Zeit")));
    tap(win, centre(cell(find_item(panel, u"timeUnitGroup"), "Stunden")));
    tap(win, centre(find_item(find_item(panel, u"targetField"), u"plusButton")));
    tap(win, centre(find_item(find_item(panel, u"rateField"), u"minusButton")));
    tap(win, centre(find_item(panel, u"notifyCheckBox")));
    EXPECT_EQ(calls.list, (QStringList{"kind hold", "kind heat", "mode duration", "unit hours",
                                       "adjust target 1", "adjust rate -1", "notify true"}));
    // The check box keeps its mark until the controller writes it.
    EXPECT_FALSE(find_item(panel, u"notifyCheckBox")->property("checked").toBool());

    // An entry typed in the rate field goes out on Return as typed, into the global too.
    calls.list.clear();
    QQuickItem* rate_input = find_item(find_item(panel, u"rateField"), u"input");
    tap(win, centre(rate_input));
    ASSERT_TRUE(rate_input->hasActiveFocus());
    EXPECT_TRUE(window->globals().keyboard.numeric());
    QTest::keyClick(win, Qt::Key_End);
    QTest::keyClick(win, ',');
    QTest::keyClick(win, '5');
    // Typing reaches the global at once, before any commit: `5` from `select`, then the two keys,
    // make `5,5`. The comma stays a comma.
    EXPECT_EQ(editor.step_rate_text(), QStringLiteral("5,5"));
    QTest::keyClick(win, Qt::Key_Return);
    // Return commits exactly once and leaves the focus in the field, so the next key continues the
    // same text.
    EXPECT_EQ(calls.list, QStringList{"commit rate 5,5"});

    // "+" keeps the focus and the typed text: it only asks for the step.
    QTest::keyClick(win, '1');
    // The button must not take the focus. If it did, the field would commit `5,51` ahead of the
    // adjustment.
    tap(win, centre(find_item(find_item(panel, u"rateField"), u"plusButton")));
    EXPECT_TRUE(rate_input->hasActiveFocus());
    EXPECT_EQ(calls.list, (QStringList{"commit rate 5,5", "adjust rate 1"}));

    // A selector cell first ends the entry, so the typed text is committed before.
    calls.list.clear();
    tap(win, centre(cell(find_item(panel, u"timeUnitGroup"), "Sekunden")));
    EXPECT_FALSE(rate_input->hasActiveFocus());
    // The order matters: the entry is reported before the unit changes, so the typed number still
    // belongs to the unit it was typed in.
    EXPECT_EQ(calls.list, (QStringList{"commit rate 5,51", "unit seconds"}));

    // The check box ends the entry the same way.
    calls.list.clear();
    QQuickItem* target_input = find_item(find_item(panel, u"targetField"), u"input");
    tap(win, centre(target_input));
    QTest::keyClick(win, Qt::Key_End);
    QTest::keyClick(win, '0');
    tap(win, centre(find_item(panel, u"notifyCheckBox")));
    // `true` again, although the box was tapped before: nobody wrote the mark, so it is still off
    // and a tap asks for on.
    EXPECT_EQ(calls.list, (QStringList{"commit target 2500", "notify true"}));
    expect_no_messages(log);
}

// Each value field raises both of its callbacks with its own key: "−", "+", and its text
// on Return, as typed.
TEST(StepDetail, EachValueFieldCarriesItsKey) {
    struct Case {
        Step step;
        const char16_t* field;
        const char* key;
    };
    // A field exists just for the matching kind and mode, so every case brings the step that shows
    // its field.
    const Case cases[] = {
        {{.kind = "heat", .mode = "rate"}, u"targetField", "target"},
        {{.kind = "cool", .mode = "rate"}, u"rateField", "rate"},
        {{.kind = "heat", .mode = "duration"}, u"durationField", "duration"},
        {{.kind = "hold", .mode = "auto"}, u"holdField", "hold"},
    };
    for (const Case& c : cases) {
        MessageLog log;
        // A fresh window per case, so neither focus nor text of the previous field can add a
        // commit to the list.
        auto window = panel_window(1000);
        ASSERT_NE(window, nullptr);
        QQuickItem* panel = panel_of(*window);
        auto& editor = window->globals().program_editor;
        Calls calls;
        calls.install(editor);
        select(editor, c.step);
        settle(window->window());
        QQuickWindow* win = window->window();
        QQuickItem* field = find_item(panel, c.field);
        ASSERT_NE(field, nullptr) << c.key;
        tap(win, centre(find_item(field, u"minusButton")));
        tap(win, centre(find_item(field, u"plusButton")));
        tap(win, centre(find_item(field, u"input")));
        QTest::keyClick(win, Qt::Key_End);
        QTest::keyClick(win, '7');
        QTest::keyClick(win, Qt::Key_Return);
        const QString key = QString::fromLatin1(c.key);
        // Read back from the field, so the expected commit does not depend on the starting value:
        // the target ends as `2507`, the hold as `307`.
        const QString text = field->property("text").toString();
        EXPECT_TRUE(text.endsWith(u'7')) << c.key;
        EXPECT_EQ(calls.list, (QStringList{"adjust " + key + " -1", "adjust " + key + " 1",
                                           "commit " + key + " " + text}));
        expect_no_messages(log);
    }
}

TEST(StepDetail, TheFieldsShowTheUnitsOfTheTimeUnit) {
    auto window = panel_window(1000);
    ASSERT_NE(window, nullptr);
    QQuickItem* panel = panel_of(*window);
    auto& editor = window->globals().program_editor;
    struct Case {
        const char* unit;
        const char* suffix;
    };
    // The time unit shows up in three places: behind the rate as a divisor, such as `°C / min`,
    // and alone behind duration and hold. The target stays in °C.
    for (const Case& c : {Case{"minutes", "min"}, Case{"hours", "h"}, Case{"seconds", "s"}}) {
        select(editor, {.kind = "heat", .mode = "rate", .unit = c.unit});
        settle(window->window());
        QQuickItem* rate = find_item(panel, u"rateField");
        EXPECT_EQ(rate->property("label").toString(), QStringLiteral("Rate"));
        EXPECT_EQ(rate->property("unit").toString(), QStringLiteral("°C / ") + c.suffix);
        EXPECT_EQ(find_item(panel, u"targetField")->property("unit").toString(), QStringLiteral("°C"));
        EXPECT_EQ(find_item(panel, u"targetField")->property("label").toString(),
                  QStringLiteral("Zieltemperatur"));
        EXPECT_EQ(find_item(panel, u"timeUnitGroup")->property("value").toString(),
                  QString::fromLatin1(c.unit));
        // Changing the mode alone swaps the rate row for the duration row, so `rate` must not be
        // used from here on.
        editor.set_step_ramp_mode("duration");
        settle(window->window());
        QQuickItem* duration = find_item(panel, u"durationField");
        EXPECT_EQ(duration->property("label").toString(),
                  QStringLiteral("Gesamtzeit bis Zieltemperatur"));
        EXPECT_EQ(duration->property("unit").toString(), QString::fromLatin1(c.suffix));
        EXPECT_EQ(duration->property("text").toString(), QStringLiteral("10"));
        select(editor, {.kind = "hold", .mode = "auto", .unit = c.unit});
        settle(window->window());
        QQuickItem* hold = find_item(panel, u"holdField");
        EXPECT_EQ(hold->property("label").toString(), QStringLiteral("Haltedauer"));
        EXPECT_EQ(hold->property("unit").toString(), QString::fromLatin1(c.suffix));
        EXPECT_EQ(find_item(panel, u"kindSelector")->property("value").toString(),
                  QStringLiteral("hold"));
        EXPECT_EQ(find_item(panel, u"holdNote")->property("text").toString(),
                  QStringLiteral("Gehalten wird die Temperatur, die der Schritt davor erreicht."));
    }
    // The captions of the two groups and their options, in order.
    select(editor, {.kind = "heat", .mode = "auto"});
    settle(window->window());
    QQuickItem* mode = find_item(panel, u"rampModeGroup");
    EXPECT_EQ(find_item(mode, u"caption")->property("text").toString(), QStringLiteral("Vorgabe"));
    EXPECT_EQ(mode->property("value").toString(), QStringLiteral("auto"));
    QStringList labels;
    // The cells are collected in the order in which they are found, so the comparison covers the
    // order of the options and not just their presence.
    for (QQuickItem* c : find_items(mode, u"cell")) {
        labels << find_item(c, u"label")->property("text").toString();
    }
    EXPECT_EQ(labels, (QStringList{"Rate", "Zeit", "Automatisch"}));
    labels.clear();
    QQuickItem* unit = find_item(panel, u"timeUnitGroup");
    EXPECT_EQ(find_item(unit, u"caption")->property("text").toString(),
              QStringLiteral("Zeiteinheit"));
    for (QQuickItem* c : find_items(unit, u"cell")) {
        labels << find_item(c, u"label")->property("text").toString();
    }
    EXPECT_EQ(labels, (QStringList{"Sekunden", "Minuten", "Stunden"}));
    labels.clear();
    for (QQuickItem* c : find_items(find_item(panel, u"kindSelector"), u"cell")) {
        labels << find_item(c, u"label")->property("text").toString();
    }
    EXPECT_EQ(labels, (QStringList{"Heizen", "Halten", "Abkühlen"}));
}

TEST(StepDetail, TheNoteIsTypedIntoTheGlobalAndCommittedOnReturnAndFocusLoss) {
    MessageLog log;
    auto window = panel_window();
    ASSERT_NE(window, nullptr);
    QQuickItem* panel = panel_of(*window);
    auto& editor = window->globals().program_editor;
    Calls calls;
    calls.install(editor);
    // Set to the opposite of what the note needs, so that the switch on focus can be seen.
    window->globals().keyboard.set_numeric(true);
    select(editor, {.selected = 0, .kind = "start", .mode = "auto"});
    // `select` leaves the note alone, so it is emptied here to give the typed text a known start.
    editor.set_step_note("");
    settle(window->window());
    EXPECT_TRUE(calls.list.isEmpty());  // no commit when the group appears

    QQuickItem* group = find_item(panel, u"noteGroup");
    QQuickItem* frame = find_item(group, u"frame");
    QQuickItem* input = find_item(group, u"noteInput");
    EXPECT_EQ(find_item(group, u"caption")->property("text").toString(), QStringLiteral("Notiz"));
    EXPECT_EQ(frame->property("color").value<QColor>(), QColor("#151a1f"));
    const auto border = [&] {
        return frame->property("border").value<QObject*>()->property("color").value<QColor>();
    };
    EXPECT_EQ(border(), QColor("#313c46"));
    EXPECT_GE(frame->height(), 58 - 0.01);
    // The input sits inside the frame with 14 at the left and right and 8 above and below, hence
    // 28 and 16.
    EXPECT_NEAR(input->width(), frame->width() - 28, 0.01);
    EXPECT_NEAR(input->height(), frame->height() - 16, 0.01);
    EXPECT_EQ(input->property("font").value<QFont>().pixelSize(), 18);

    tap(window->window(), centre(input));
    ASSERT_TRUE(input->hasActiveFocus());
    EXPECT_FALSE(window->globals().keyboard.numeric());
    EXPECT_EQ(border(), QColor("#64b5f6"));
    // The leading blank is deliberate input: it must survive in the global and in the commit,
    // which is why the recorded entry has two blanks after `note`.
    for (const char key : std::string(" Ofen beladen")) QTest::keyClick(window->window(), key);
    EXPECT_EQ(editor.step_note(), QStringLiteral(" Ofen beladen"));
    // Typing alone updates the global but raises no commit.
    EXPECT_TRUE(calls.list.isEmpty());
    QTest::keyClick(window->window(), Qt::Key_Return);
    EXPECT_TRUE(input->hasActiveFocus());
    EXPECT_EQ(calls.list, QStringList{"note  Ofen beladen"});
    // Losing the focus commits once more; the keyboard layout stays.
    QTest::keyClick(window->window(), '!');
    input->setFocus(false);
    settle(window->window());
    // The second commit carries the whole text, not just the part added since the first one.
    EXPECT_EQ(calls.list, (QStringList{"note  Ofen beladen", "note  Ofen beladen!"}));
    EXPECT_FALSE(window->globals().keyboard.numeric());
    EXPECT_EQ(border(), QColor("#313c46"));
    // The controller's rewrite replaces the text.
    editor.set_step_note("Brand");
    settle(window->window());
    // The input has lost the focus by now, so this covers a rewrite from outside while nobody is
    // typing.
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("Brand"));
    expect_no_messages(log);
}

// From a hold scrolled to its end to a ramp: the hold's rows go before the ramp's come, so
// the content is smaller only in between; the position stays where the operator left it.
TEST(StepDetail, ASwitchFromHoldToRampKeepsThePosition) {
    MessageLog log;
    // Low enough that even the few rows of a hold overflow, since a position above 0 is needed to
    // see whether it is kept.
    auto window = panel_window(250);
    ASSERT_NE(window, nullptr);
    QQuickItem* panel = panel_of(*window);
    auto& editor = window->globals().program_editor;
    const QString warning = QStringLiteral("Ohne Wirkung: 250 °C ist hier schon erreicht.");
    select(editor, {.selected = 2, .kind = "hold", .mode = "auto", .band = "hält 250 °C",
                    .warning = warning});
    settle(window->window());
    QQuickItem* body = find_item(panel, u"body");
    QQuickItem* view = find_item(panel, u"scrollView");
    ASSERT_NE(view, nullptr);
    const QPointF inside = centre(body);
    // An angle delta of -120 * 20 is twenty notches towards the end, more than the content holds,
    // so the view stops at its end. The event carries no pixel delta, as with an ordinary wheel.
    QWheelEvent event(inside, window->window()->mapToGlobal(inside), QPoint(),
                      QPoint(0, -120 * 20), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(window->window(), &event);
    settle(window->window());
    const double hold_end = view->property("contentY").toDouble();
    EXPECT_NEAR(hold_end, view->property("contentHeight").toDouble() - body->height(), 0.01);
    // The position must be well away from the top. Close to 0 it could survive the shorter content
    // in between even if the view pulled it back there.
    EXPECT_GT(hold_end, 100);

    select(editor, {.selected = 1, .kind = "heat", .mode = "rate", .band = "20 °C → 250 °C",
                    .warning = warning});
    settle(window->window());
    EXPECT_EQ(find_item(panel, u"body"), body);
    // The ramp must be long enough to hold the old position. With 150 in a body of 190, for
    // example, it needs more than 340; with less, pulling the position back would be correct and
    // the next check would fail.
    EXPECT_GT(view->property("contentHeight").toDouble(), hold_end + body->height());
    EXPECT_NEAR(view->property("contentY").toDouble(), hold_end, 0.01);
    expect_no_messages(log);
}

// The body's bar covers no control and no character: the rows end where it begins, so a
// tap at the right edge of every button, cell and the check box reaches it.
TEST(StepDetail, TheScrollBarCoversNoControlAndNoCharacter) {
    // The default height and a much lower one, so that different rows end up in view beside the
    // bar.
    for (const double height : {442.0, 260.0}) {
        // Adds the height to each failure message inside the loop, which otherwise would not show
        // which round failed.
        SCOPED_TRACE(height);
        MessageLog log;
        auto window = panel_window(height);
        ASSERT_NE(window, nullptr);
        QQuickItem* panel = panel_of(*window);
        auto& editor = window->globals().program_editor;
        Calls calls;
        calls.install(editor);
        select(editor, {.selected = 1, .kind = "heat", .mode = "rate", .band = "20 °C → 250 °C",
                        .warning = "Ohne Wirkung: 250 °C ist hier schon erreicht."});
        settle(window->window());
        QQuickItem* body = find_item(panel, u"body");
        QQuickItem* bar = find_item(panel, u"verticalScrollBar");
        // Without a visible bar nothing could be covered and the test would pass for no reason.
        ASSERT_TRUE(bar->isVisible());
        const QRectF view = scene_rect(find_item(panel, u"scrollView"));

        int tapped = 0;
        const auto tap_right_edges = [&] {
            expect_no_text_under_bar(body, bar, "step panel");
            std::vector<QQuickItem*> controls;
            for (const char16_t* name : {u"plusButton", u"minusButton", u"cell", u"notifyCheckBox"}) {
                for (QQuickItem* item : find_items(body, name)) controls.push_back(item);
            }
            for (QQuickItem* control : controls) {
                const QRectF r = scene_rect(control);
                // A control that is not wholly inside the view is skipped, because a tap on its
                // hidden part would land outside the scrolled area. The second round after
                // scrolling picks up those further down.
                if (!control->isVisible() || r.top() < view.top() || r.bottom() > view.bottom()) {
                    continue;
                }
                const qsizetype before = calls.list.size();
                // One unit inside the right edge, the place an overlapping bar would take first.
                tap(window->window(), QPointF(r.right() - 1, r.center().y()));
                // Exactly one entry: no input has the focus, so no commit is mixed in, and since
                // the callbacks change no values, the layout stays put between taps.
                EXPECT_EQ(calls.list.size(), before + 1)
                    << control->objectName().toStdString() << " at " << r.right() - 1 << ", "
                    << r.center().y();
                ++tapped;
            }
        };
        tap_right_edges();
        // Thirty notches are more than enough to reach the end, which brings the check box and the
        // lower rows into view.
        wheel(window->window(), centre(body), QPoint(0, -120 * 30));
        tap_right_edges();
        // Guards against a loop that skips everything. A control in view at both positions is
        // tapped and counted twice.
        EXPECT_GE(tapped, 8);
        expect_no_messages(log);
    }
}

}  // namespace
