/*
 * Raises the editor's unsaved-changes dialog and the confirmation of a version switch in a loaded
 * window and checks their geometry, texts, colours and touch handling. show() sets the canvas
 * metrics, opens the editor page, raises one dialog through its flag and returns pointers into the
 * scene. count_calls() then binds counters to the callbacks of the dialogs and of the page below,
 * so that a test can tell which answer arrived and that nothing else did. The dialogs do not close
 * themselves: a test clears the flag, as the controller would. Two tests load ConfirmDialog alone
 * from inline QML.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QCoreApplication>
#include <QQuickItem>
#include <QWheelEvent>

#include <cmath>
#include <ostream>
#include <string>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using omek_ui::AppPage;
using namespace omek_ui::testing;

// Long enough to wrap into more lines in the narrow panel than in the wide one; the line count
// comparison below depends on that.
constexpr const char* kQuestion =
    "Die Anwendung wird auf die Version 2.4.1 umgestellt und danach neu gestartet. "
    "Ein laufendes Programm wird dabei nicht unterbrochen.";

// Every callback that a dialog, or anything under it, can invoke.
struct Calls {
    // discard, save and resume count the three answers of the unsaved-changes dialog,
    // cancel_switch and confirm_switch the two of the confirmation.
    int discard = 0;
    int save = 0;
    int resume = 0;
    int cancel_switch = 0;
    int confirm_switch = 0;
    // back and program_save belong to the bottom bar of the page under the dialog, so a count here
    // means that a touch went through the dim layer.
    int back = 0;
    int program_save = 0;
    // Tests compare this sum with 0 or 1 to show that no other callback ran. A new counter has to
    // be added here too, or its calls go unnoticed.
    int total() const {
        return discard + save + resume + cancel_switch + confirm_switch + back + program_save;
    }
};

// The callbacks keep a reference to `calls`, so none of them may run once that object has gone out
// of scope.
void count_calls(omek_ui::SharedGlobals& globals, Calls& calls) {
    globals.program_editor.on_unsaved_discard([&calls] { ++calls.discard; });
    globals.program_editor.on_unsaved_save([&calls] { ++calls.save; });
    globals.program_editor.on_unsaved_continue([&calls] { ++calls.resume; });
    globals.version_view.on_cancel_switch([&calls] { ++calls.cancel_switch; });
    globals.version_view.on_confirm_switch([&calls] { ++calls.confirm_switch; });
    globals.navigation.on_back([&calls] { ++calls.back; });
    globals.program_editor.on_save([&calls] { ++calls.program_save; });
}

// Selects which flag show() sets, which item it looks up and which layout the geometry test
// expects: Unsaved has a third button on a row of its own.
enum class Kind { Unsaved, Confirm };

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to name the parameter in its
// messages.
void PrintTo(Kind kind, std::ostream* out) { *out << (kind == Kind::Unsaved ? "Unsaved" : "Confirm"); }

// `app` keeps the window alive. The two item pointers own nothing and point into its scene, so
// they must not be used once the dialog's flag is cleared. Both are null when the lookup fails.
struct Shown {
    std::shared_ptr<omek_ui::AppWindow> app;
    QQuickItem* dialog = nullptr;
    QQuickItem* panel = nullptr;
};

// The editor page with its bottom bar, and the dialog of `kind` raised over it.
Shown show(Kind kind, QSize window = QSize(1024, 800), float scale = 1.0f,
           float design_width = 1024.0f, float design_height = 800.0f) {
    Shown shown;
    shown.app = open_app_window(window);
    // A window that failed to open leaves `panel` null as well, so the callers' single ASSERT on
    // the panel covers this case too.
    if (shown.app == nullptr) return shown;
    auto& globals = shown.app->globals();
    // The canvas measures the design size times the scale: 1024 × 800 at scale 2 fills 2048 ×
    // 1600.
    globals.metrics.set_design_width(design_width);
    globals.metrics.set_design_height(design_height);
    globals.metrics.set_scale(scale);
    // The editor page brings the bottom bar whose buttons the touch tests aim at through the
    // dialog.
    globals.navigation.set_page(AppPage::ProgramEdit);
    if (kind == Kind::Unsaved) {
        globals.program_editor.set_show_changes_dialog(true);
    } else {
        // The text is set before the flag, so the dialog comes up with its question already in
        // place.
        globals.version_view.set_confirm_text(kQuestion);
        globals.version_view.set_show_confirm(true);
    }
    // The lookups below need the dialog in the scene, so the window first has to work off the
    // changes made above.
    settle(shown.app->window());
    shown.dialog = find_item(shown.app->window(), kind == Kind::Unsaved
                                                      ? u"unsavedChangesDialog"
                                                      : u"confirmDialog");
    // Searched under the dialog and not under the window, so that with both dialogs raised the
    // panel would still be the right one.
    shown.panel = shown.dialog ? find_item(shown.dialog, u"panel") : nullptr;
    return shown;
}

// One window size and scale with the panel width expected for it, in scaled pixels. The design
// height is 800 throughout, so it is no field here.
struct GeometryCase {
    std::string name;
    Kind kind;
    QSize window;
    float scale;
    float design_width;
    double panel_width;
};

void PrintTo(const GeometryCase& c, std::ostream* out) { *out << c.name; }

// The TEST_P cases run under the suite name "Cases/DialogGeometry", which keeps them apart from
// the plain TESTs named DialogGeometry further down.
class DialogGeometry : public testing::TestWithParam<GeometryCase> {};

// Rebuilds the expected layout from the scale and from the implicit heights of the two texts, then
// walks down the column and compares each cell with the position computed so far.
TEST_P(DialogGeometry, PanelCentredAndAsHighAsItsColumn) {
    const GeometryCase& c = GetParam();
    // Created before the window, so that messages logged while it loads are caught as well; the
    // test ends by requiring that there were none.
    MessageLog log;
    Shown shown = show(c.kind, c.window, c.scale, c.design_width);
    ASSERT_NE(shown.panel, nullptr);
    const double s = c.scale;
    const double canvas_width = c.design_width * s;
    const double canvas_height = 800 * s;

    EXPECT_EQ(scene_rect(shown.dialog), QRectF(0, 0, canvas_width, canvas_height));
    EXPECT_EQ(scene_rect(find_item(shown.dialog, u"touchBlocker")),
              QRectF(0, 0, canvas_width, canvas_height));

    QQuickItem* title = find_item(shown.panel, u"title");
    QQuickItem* message = find_item(shown.panel, u"message");
    QQuickItem* row = find_item(shown.panel, u"buttonRow");
    ASSERT_TRUE(title && message && row);
    const QRectF panel = scene_rect(shown.panel);
    // The unsaved dialog stacks two button rows with a gap of 14 between them, 130 at scale 1; the
    // confirmation has a single row of 58.
    const double buttons = c.kind == Kind::Unsaved ? (58 + 14 + 58) * s : 58 * s;
    // Two insets of 22 and the two gaps around the message add 72 at scale 1. With the buttons
    // that makes 202 for the unsaved dialog and 130 for the confirmation, plus the heights of both
    // texts.
    const double height =
        2 * 22 * s + 2 * 14 * s + title->implicitHeight() + message->implicitHeight() + buttons;
    EXPECT_NEAR(panel.width(), c.panel_width, 1e-3);
    EXPECT_NEAR(panel.height(), height, 1e-3);
    // Centred on the canvas: (1024 − 560) / 2 puts the default panel at 232.
    EXPECT_NEAR(panel.left(), (canvas_width - panel.width()) / 2, 1e-3);
    EXPECT_NEAR(panel.top(), (canvas_height - panel.height()) / 2, 1e-3);

    // The column: inset 22 × s, 14 × s between its cells, each as wide as the inner width.
    const double inner_left = panel.left() + 22 * s;
    const double inner_width = panel.width() - 44 * s;
    // `top` holds the place where the next cell has to begin. After each cell it moves to that
    // cell's bottom plus one gap.
    double top = panel.top() + 22 * s;
    for (QQuickItem* cell : {title, message, row}) {
        const QRectF rect = scene_rect(cell);
        EXPECT_NEAR(rect.left(), inner_left, 1e-3);
        EXPECT_NEAR(rect.width(), inner_width, 1e-3);
        EXPECT_NEAR(rect.top(), top, 1e-3);
        top = rect.bottom() + 14 * s;
    }
    EXPECT_NEAR(scene_rect(row).height(), 58 * s, 1e-3);
    // The third answer is not part of buttonRow; it is one more full-width cell of the column.
    if (c.kind == Kind::Unsaved) {
        const QRectF resume = scene_rect(find_item(shown.panel, u"continueButton"));
        EXPECT_NEAR(resume.left(), inner_left, 1e-3);
        EXPECT_NEAR(resume.width(), inner_width, 1e-3);
        EXPECT_NEAR(resume.top(), top, 1e-3);
        EXPECT_NEAR(resume.height(), 58 * s, 1e-3);
        top = resume.bottom() + 14 * s;
    }
    // The walk ends one gap too far down. Taking that gap back and adding the bottom inset has to
    // hit the panel's edge, so no height is left over.
    EXPECT_NEAR(top - 14 * s + 22 * s, panel.bottom(), 1e-3);

    // Each answer is its own width plus an equal share of what the row leaves.
    QQuickItem* left = find_item(row, u"leftButton");
    QQuickItem* right = find_item(row, u"rightButton");
    const double left_preferred = left->property("preferred_width").toDouble();
    const double right_preferred = right->property("preferred_width").toDouble();
    // With an inner width of 516 and preferred widths of 150 and 130, say, 516 − 8 − 280 leaves
    // 228. Each button then gains 114, and 264 + 8 + 244 fills the row again.
    const double share = (inner_width - 8 * s - left_preferred - right_preferred) / 2;
    EXPECT_NEAR(scene_rect(left).left(), inner_left, 1e-3);
    EXPECT_NEAR(scene_rect(left).width(), left_preferred + share, 1e-3);
    EXPECT_NEAR(scene_rect(right).left(), scene_rect(left).right() + 8 * s, 1e-3);
    EXPECT_NEAR(scene_rect(right).width(), right_preferred + share, 1e-3);
    EXPECT_NEAR(scene_rect(right).right(), inner_left + inner_width, 1e-3);
    EXPECT_NEAR(scene_rect(left).height(), 58 * s, 1e-3);
    EXPECT_NEAR(scene_rect(right).height(), 58 * s, 1e-3);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Each window measures exactly the design size times the scale. The narrow panel is the canvas
// less 22 on either side, 500 − 44 = 456; the wide ones are 560 times the scale.
INSTANTIATE_TEST_SUITE_P(
    Cases, DialogGeometry,
    testing::Values(
        GeometryCase{"UnsavedDefault", Kind::Unsaved, QSize(1024, 800), 1.0f, 1024, 560},
        GeometryCase{"UnsavedDoubled", Kind::Unsaved, QSize(2048, 1600), 2.0f, 1024, 1120},
        GeometryCase{"UnsavedNarrow", Kind::Unsaved, QSize(500, 800), 1.0f, 500, 456},
        GeometryCase{"ConfirmDefault", Kind::Confirm, QSize(1024, 800), 1.0f, 1024, 560},
        GeometryCase{"ConfirmDoubled", Kind::Confirm, QSize(2048, 1600), 2.0f, 1024, 1120},
        GeometryCase{"ConfirmNarrow", Kind::Confirm, QSize(500, 800), 1.0f, 500, 456}),
    [](const testing::TestParamInfo<GeometryCase>& param_info) {
        // The name becomes part of the test's name, so it has to be unique within the suite and
        // free of blanks and punctuation.
        return param_info.param.name;
    });

// States the default layout in plain numbers, apart from the formulas above: the title starts at
// 232 + 22 = 254 and is 560 − 44 = 516 wide.
TEST(DialogGeometry, DefaultCanvasPanelStartsAt232) {
    Shown shown = show(Kind::Unsaved);
    ASSERT_NE(shown.panel, nullptr);
    EXPECT_EQ(scene_rect(shown.panel).left(), 232);
    EXPECT_EQ(scene_rect(find_item(shown.panel, u"title")).left(), 254);
    EXPECT_EQ(scene_rect(find_item(shown.panel, u"title")).width(), 516);
}

TEST(DialogGeometry, NarrowPanelWrapsMoreAndGrowsBothWays) {
    Shown wide = show(Kind::Confirm);
    Shown narrow = show(Kind::Confirm, QSize(500, 800), 1.0f, 500);
    ASSERT_TRUE(wide.panel && narrow.panel);
    QQuickItem* wide_message = find_item(wide.panel, u"message");
    QQuickItem* narrow_message = find_item(narrow.panel, u"message");
    EXPECT_GT(narrow_message->property("lineCount").toInt(),
              wide_message->property("lineCount").toInt());
    EXPECT_GT(narrow.panel->height(), wide.panel->height());
    const QRectF panel = scene_rect(narrow.panel);
    // The margin above equals the margin below on a canvas 800 high, so the extra lines push both
    // edges out equally.
    EXPECT_NEAR(panel.top(), 800 - panel.bottom(), 1e-3);
    EXPECT_EQ(panel.left(), 22);
}

TEST(UnsavedChangesDialog, TextsAndLook) {
    Shown shown = show(Kind::Unsaved);
    ASSERT_NE(shown.panel, nullptr);
    QQuickItem* title = find_item(shown.panel, u"title");
    QQuickItem* message = find_item(shown.panel, u"message");
    EXPECT_EQ(title->property("text").toString(), "Ungespeicherte Änderungen");
    EXPECT_EQ(message->property("text").toString(),
              "Das Programm wurde geändert. Speichern, verwerfen oder weiter bearbeiten?");
    EXPECT_EQ(title->property("color").value<QColor>(), QColor("#f0c674"));
    EXPECT_EQ(message->property("color").value<QColor>(), QColor("#f2f5f8"));
    EXPECT_EQ(title->property("font").value<QFont>().pixelSize(), 21);
    EXPECT_EQ(title->property("font").value<QFont>().weight(), QFont::Bold);
    EXPECT_EQ(message->property("font").value<QFont>().pixelSize(), 18);
    EXPECT_EQ(message->property("font").value<QFont>().weight(), QFont::Normal);
    EXPECT_EQ(message->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
    EXPECT_EQ(title->property("horizontalAlignment").toInt(), Qt::AlignHCenter);

    QQuickItem* discard = find_item(shown.panel, u"leftButton");
    QQuickItem* save = find_item(shown.panel, u"rightButton");
    QQuickItem* resume = find_item(shown.panel, u"continueButton");
    EXPECT_EQ(discard->property("text").toString(), "Verwerfen");
    EXPECT_EQ(save->property("text").toString(), "Speichern");
    EXPECT_EQ(resume->property("text").toString(), "Weiter bearbeiten");
    EXPECT_FALSE(discard->property("primary").toBool());
    EXPECT_TRUE(save->property("primary").toBool());
    EXPECT_FALSE(resume->property("primary").toBool());
    for (QQuickItem* button : {discard, save, resume}) {
        EXPECT_FALSE(button->property("danger").toBool());
        EXPECT_FALSE(button->property("compact").toBool());
    }

    // Black with an alpha of 0xc0, about three quarters opaque, so the page stays faintly visible.
    EXPECT_EQ(shown.dialog->property("color").value<QColor>(), QColor::fromRgba(0xc0000000));
    const QImage image = grab(shown.app->window());
    const QRectF panel = scene_rect(shown.panel);
    // Samples at 0.5 and 1.5 pixels show a border at least two pixels wide; the one at 10 lies in
    // the fill, before the content starts at 22. Half the height keeps clear of the rounded
    // corners.
    EXPECT_EQ(pixel(image, QPointF(panel.left() + 0.5, panel.center().y())), QColor("#f0c674"));
    EXPECT_EQ(pixel(image, QPointF(panel.left() + 1.5, panel.center().y())), QColor("#f0c674"));
    EXPECT_EQ(pixel(image, QPointF(panel.left() + 10, panel.center().y())), QColor("#242b33"));
    EXPECT_EQ(shown.panel->property("radius").toDouble(), 10);
}

// `counter` points to the member of Calls that a tap on the item named `button` has to raise.
struct AnswerCase {
    std::string name;
    Kind kind;
    const char16_t* button;
    int Calls::*counter;
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class DialogAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(DialogAnswers, ButtonInvokesItsCallbackAndTheDialogStays) {
    const AnswerCase& c = GetParam();
    Shown shown = show(c.kind);
    ASSERT_NE(shown.panel, nullptr);
    Calls calls;
    count_calls(shown.app->globals(), calls);
    tap(shown.app->window(), centre(find_item(shown.panel, c.button)));
    EXPECT_EQ(calls.*c.counter, 1);
    // Together with the line above: the right callback ran once, and no other one did, not even on
    // the page below.
    EXPECT_EQ(calls.total(), 1);
    // Only the controller removes the dialog, by clearing its flag.
    settle(shown.app->window());
    EXPECT_NE(find_item(shown.app->window(), c.kind == Kind::Unsaved ? u"unsavedChangesDialog"
                                                                     : u"confirmDialog"),
              nullptr);
    if (c.kind == Kind::Unsaved) {
        shown.app->globals().program_editor.set_show_changes_dialog(false);
    } else {
        shown.app->globals().version_view.set_show_confirm(false);
    }
    settle(shown.app->window());
    // Qt may remove items by deferred deletion. Without the flush the lookup could still find a
    // panel that is already on its way out.
    flush_deferred_deletes();
    // Searched by the name both dialogs use for their panel, so none may be left in the whole
    // window.
    EXPECT_EQ(find_item(shown.app->window(), u"panel"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogAnswers,
    testing::Values(AnswerCase{"Discard", Kind::Unsaved, u"leftButton", &Calls::discard},
                    AnswerCase{"Save", Kind::Unsaved, u"rightButton", &Calls::save},
                    AnswerCase{"Continue", Kind::Unsaved, u"continueButton", &Calls::resume},
                    AnswerCase{"Cancel", Kind::Confirm, u"leftButton", &Calls::cancel_switch},
                    AnswerCase{"Confirm", Kind::Confirm, u"rightButton",
                               &Calls::confirm_switch}),
    [](const testing::TestParamInfo<AnswerCase>& param_info) { return param_info.param.name; });

// Runs the touch test once for each kind of dialog.
class DimLayer : public testing::TestWithParam<Kind> {};

TEST_P(DimLayer, TouchesOutsideTheButtonsReachNothing) {
    Shown shown = show(GetParam());
    ASSERT_NE(shown.panel, nullptr);
    Calls calls;
    count_calls(shown.app->globals(), calls);
    QQuickWindow* window = shown.app->window();
    // On the bottom bar's "Zurück" and "Speichern" under the dim layer, on the dim layer,
    // on the panel's title and between its buttons.
    const QRectF panel = scene_rect(shown.panel);
    const QRectF left = scene_rect(find_item(shown.panel, u"leftButton"));
    tap(window, scene_rect(find_item(window, u"backButton")).center());
    tap(window, scene_rect(find_item(window, u"saveButton")).center());
    // Left of the panel, which starts at 232, and therefore on the bare dim layer.
    tap(window, QPointF(60, 200));
    tap(window, scene_rect(find_item(shown.panel, u"title")).center());
    // The gap between the buttons is 8 wide, so 4 past the left button's edge is its middle.
    tap(window, QPointF(left.right() + 4, left.center().y()));
    // Inside the panel but within its inset of 22, where no button reaches.
    tap(window, QPointF(panel.left() + 4, panel.bottom() - 4));
    EXPECT_EQ(calls.total(), 0);
    // A press on the dim layer released on a button is no tap either.
    press(window, QPointF(60, 200));
    release(window, left.center());
    EXPECT_EQ(calls.total(), 0);
    settle(window);
    // Touches outside the buttons do not dismiss the dialog either.
    EXPECT_NE(find_item(window, u"panel"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DimLayer, testing::Values(Kind::Unsaved, Kind::Confirm),
                         [](const testing::TestParamInfo<Kind>& param_info) {
                             return std::string(param_info.param == Kind::Unsaved ? "Unsaved"
                                                                                  : "Confirm");
                         });

// Under the dialog lies an area that counts what reaches it.
TEST(ConfirmDialog, NeitherTouchesNorWheelReachWhatLiesBelow) {
    // The MouseArea is declared before the dialog, so it is stacked below it and covers the same
    // rectangle. Whatever the dialog lets through raises one of its two counters.
    auto loaded = ComponentWindow::load(
        "import QtQuick\nimport Omek\n"
        "Item { width: 1024; height: 800\n"
        "  property int presses: 0\n"
        "  property int wheels: 0\n"
        "  MouseArea { anchors.fill: parent; onPressed: parent.presses++;\n"
        "              onWheel: parent.wheels++ }\n"
        "  ConfirmDialog { anchors.fill: parent; title: 'Frage'; message: 'Sicher?' } }");
    ASSERT_NE(loaded, nullptr);
    QQuickWindow* window = loaded->window();
    tap(window, QPointF(40, 40));
    tap(window, centre(find_item(window, u"title")));
    // One notch of a mouse wheel (an angle delta of 120), built by hand and sent straight to the
    // window.
    QWheelEvent wheel(QPointF(40, 40), window->mapToGlobal(QPointF(40, 40)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &wheel);
    EXPECT_EQ(loaded->root()->property("presses").toInt(), 0);
    EXPECT_EQ(loaded->root()->property("wheels").toInt(), 0);
}

TEST(ConfirmDialog, VersionSwitchInstance) {
    Shown shown = show(Kind::Confirm);
    ASSERT_NE(shown.panel, nullptr);
    QQuickItem* title = find_item(shown.panel, u"title");
    QQuickItem* message = find_item(shown.panel, u"message");
    QQuickItem* cancel = find_item(shown.panel, u"leftButton");
    QQuickItem* confirm = find_item(shown.panel, u"rightButton");
    EXPECT_EQ(title->property("text").toString(), "Version wechseln");
    EXPECT_EQ(message->property("text").toString(), kQuestion);
    EXPECT_EQ(cancel->property("text").toString(), "Abbrechen");
    EXPECT_EQ(confirm->property("text").toString(), "Jetzt wechseln");
    EXPECT_FALSE(cancel->property("primary").toBool());
    EXPECT_FALSE(cancel->property("danger").toBool());
    EXPECT_TRUE(confirm->property("primary").toBool());
    EXPECT_TRUE(confirm->property("danger").toBool());
    EXPECT_EQ(title->property("color").value<QColor>(), QColor("#e0605a"));
    // Plain text keeps markup in a question from being interpreted; it would be shown as typed.
    EXPECT_EQ(message->property("textFormat").toInt(), Qt::PlainText);
    const QImage image = grab(shown.app->window());
    const QRectF panel = scene_rect(shown.panel);
    EXPECT_EQ(pixel(image, QPointF(panel.left() + 0.5, panel.center().y())), QColor("#e0605a"));

    // A new question while the dialog is shown is shown at once.
    shown.app->globals().version_view.set_confirm_text("Auf System 1.2 umstellen?");
    // Read without settle() in between: the binding has to pass the new text on immediately.
    EXPECT_EQ(message->property("text").toString(), "Auf System 1.2 umstellen?");
}

TEST(ConfirmDialog, DefaultsAreAmberWithBestaetigen) {
    auto loaded = ComponentWindow::load(
        "import QtQuick\nimport Omek\n"
        "ConfirmDialog { width: 1024; height: 800; title: 'Frage'; message: 'Sicher?' }");
    ASSERT_NE(loaded, nullptr);
    QQuickItem* panel = find_item(loaded->root(), u"panel");
    QQuickItem* confirm = find_item(panel, u"rightButton");
    EXPECT_EQ(confirm->property("text").toString(), "Bestätigen");
    EXPECT_TRUE(confirm->property("primary").toBool());
    EXPECT_FALSE(confirm->property("danger").toBool());
    EXPECT_EQ(find_item(panel, u"title")->property("color").value<QColor>(), QColor("#f0c674"));
    // `border` is a grouped property and comes back as an object of its own, whose colour is read
    // in a second step.
    EXPECT_EQ(panel->property("border").value<QObject*>()->property("color").value<QColor>(),
              QColor("#f0c674"));
    EXPECT_EQ(scene_rect(panel).width(), 560);
}

// Raises both dialogs together and taps where a button of the lower one lies. A count would mean
// that the stacking order is reversed or that the upper dim layer leaks.
TEST(ConfirmDialog, ConfirmDialogLiesAboveTheUnsavedChangesDialog) {
    Shown shown = show(Kind::Unsaved);
    ASSERT_NE(shown.panel, nullptr);
    Calls calls;
    count_calls(shown.app->globals(), calls);
    shown.app->globals().version_view.set_show_confirm(true);
    settle(shown.app->window());
    QQuickItem* confirm = find_item(shown.app->window(), u"confirmDialog");
    ASSERT_NE(confirm, nullptr);
    // The confirmation's dim layer takes the touch meant for the unsaved dialog's button.
    tap(shown.app->window(), centre(find_item(shown.panel, u"continueButton")));
    EXPECT_EQ(calls.total(), 0);
}

}  // namespace
