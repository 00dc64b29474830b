/*
 * Opens application windows and checks what they show for a given state of their globals: layout,
 * colours, overlays, accessibility and lifetime. A test sets values through globals(), finds items
 * by object name and compares their scene rectangles with numbers derived from the design lengths:
 * margin 22, header 40, gap 14, bottom bar 58. The fixture opens a 1024 × 800 window before the
 * test body, and a test that needs another size calls open() again, which replaces it. Lookups
 * through item() settle the window first, so after a change of state a rectangle has to be fetched
 * anew.
 */
#include "omek_ui/app_window.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>
#include <thread>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using omek_ui::AppPage;
using namespace omek_ui::testing;

// One page of the window: its value, the item that shows it, its title and whether the
// bottom bar exists on it.
struct PageCase {
    AppPage page;
    const char* item;
    // UTF-8 text with umlauts, so it is compared through QString::fromUtf8; the item names are
    // plain ASCII and go through fromLatin1.
    const char* title;
    bool bottom_bar;
};

// The title, plain-text and callback tests walk through this table, so a page that is not listed
// here is not visited by them.
const PageCase kPages[] = {
    {AppPage::Menu, "menuPage", "Hauptmenü", false},
    {AppPage::RunSelect, "runSelectPage", "Programm wählen", true},
    {AppPage::Run, "runPage", "Ablauf", false},
    {AppPage::Programs, "programsPage", "Programme", true},
    {AppPage::ProgramEdit, "programEditPage", "Programm bearbeiten", true},
    {AppPage::Protocols, "protocolsPage", "Protokolle", true},
    {AppPage::ProtocolDetail, "protocolDetailPage", "Protokoll", true},
    {AppPage::Settings, "settingsPage", "Einstellungen", true},
    {AppPage::Versions, "versionsPage", "Version wechseln", true},
    {AppPage::Wifi, "wifiPage", "WLAN", true},
};

class AppWindowTest : public ::testing::Test {
protected:
    void SetUp() override { open(QSize(1024, 800)); }

    // Fails the test for anything log_ has collected since the fixture was built, also across
    // repeated open() calls. Unless the test itself let go of app_, the window still exists here
    // and is released later with the fixture.
    void TearDown() override {
        EXPECT_TRUE(log_.messages().isEmpty()) << log_.messages().join(u'\n').toStdString();
    }

    void open(QSize size) {
        // The new window is built before the assignment lets go of the old one, so both exist for
        // a moment. ASSERT_NE leaves the function with a plain return, so open() has to stay void.
        app_ = open_app_window(size);
        ASSERT_NE(app_, nullptr);
    }

    omek_ui::SharedGlobals& globals() { return app_->globals(); }
    QQuickWindow* window() { return app_->window(); }

    // Settling before the search lets a test set a global and look for its effect on the next
    // line. The result is null when no item has the name, which the tests use to check that a part
    // is absent.
    QQuickItem* item(QStringView name) {
        settle(window());
        return find_item(window(), name);
    }

    // A missing item is reported by name as a failure and gives an empty rectangle, so the test
    // goes on without touching a null pointer.
    QRectF rect(QStringView name) {
        QQuickItem* found = item(name);
        EXPECT_NE(found, nullptr) << name.toString().toStdString();
        return found == nullptr ? QRectF() : scene_rect(found);
    }

    // A text input in the current page, as the pages' fields will be.
    QQuickItem* add_text_input(const char* name) {
        QQmlComponent component(qmlEngine(window()));
        component.setData(QByteArray("import QtQuick\nTextInput { width: 200; height: 40; objectName: \"") +
                              name + "\" }",
                          QUrl(QStringLiteral("qrc:/omek_ui_test/Field.qml")));
        auto* input = qobject_cast<QQuickItem*>(component.create());
        EXPECT_NE(input, nullptr) << component.errorString().toStdString();
        if (input != nullptr) {
            // The two parents do different jobs. The QObject parent owns the field, so a test that
            // stops early leaves its deletion to the window; the parent item only places the field
            // in the scene and takes no ownership.
            input->setParent(window());
            input->setParentItem(item(u"contentArea"));
        }
        return input;
    }

    // Declared before app_, so it is built first and destroyed last and outlives the window that
    // app_ holds.
    MessageLog log_;
    std::shared_ptr<omek_ui::AppWindow> app_;
};

TEST_F(AppWindowTest, WindowSettings) {
    EXPECT_EQ(window()->title(), QStringLiteral("Omek"));
    EXPECT_EQ(window()->color(), QColor(0x0b, 0x0f, 0x12));
    // No minimum size means the window may be smaller than the canvas, a case that the offset test
    // opens with 1025 × 600.
    EXPECT_EQ(window()->minimumSize(), QSize(0, 0));
    EXPECT_EQ(item(u"canvas")->property("color").value<QColor>(), QColor(0x15, 0x1a, 0x1f));
    EXPECT_TRUE(item(u"canvasClip")->clip());
    EXPECT_EQ(rect(u"canvasClip"), QRectF(0, 0, 1024, 800));
}

TEST_F(AppWindowTest, DefaultCanvasOnTheMainMenu) {
    EXPECT_EQ(rect(u"canvas"), QRectF(0, 0, 1024, 800));
    EXPECT_EQ(rect(u"headerRow"), QRectF(22, 22, 980, 40));
    // The top is 22 + 40 + 14 = 76: margin, header, gap. The height is 800 - 76 - 22 = 702, the
    // width 1024 - 44 = 980.
    EXPECT_EQ(rect(u"contentArea"), QRectF(22, 76, 980, 702));
    EXPECT_EQ(rect(u"menuPage"), QRectF(22, 76, 980, 702));
    EXPECT_EQ(item(u"bottomBar"), nullptr);
    EXPECT_EQ(item(u"banner"), nullptr);
    // The slots stay in the tree while their parts are missing. They must be invisible to take
    // neither room nor a gap, or the content area could not reach from 76 to 778.
    EXPECT_FALSE(item(u"bottomBarSlot")->isVisible());
    EXPECT_FALSE(item(u"bannerSlot")->isVisible());
}

// The title at the left, the status bar flush with the right end, the spacer between.
TEST_F(AppWindowTest, HeaderRow) {
    const QRectF title = rect(u"pageTitle");
    const QRectF spacer = rect(u"headerSpacer");
    const QRectF status = rect(u"statusBar");
    EXPECT_EQ(title.topLeft(), QPointF(22, 22));
    EXPECT_EQ(title.height(), 40);
    EXPECT_EQ(title.width(), item(u"pageTitle")->implicitWidth());
    EXPECT_GT(title.width(), 0);
    // The row starts at 22 and is 980 wide, so it ends at 1002. The spacer takes what is left
    // between title and status bar, minus a gap of 14 on either side.
    EXPECT_EQ(status.right(), 1002);
    EXPECT_EQ(status.top(), 22);
    EXPECT_EQ(status.height(), 40);
    EXPECT_EQ(spacer.left(), title.right() + 14);
    EXPECT_EQ(spacer.right(), status.left() - 14);
    EXPECT_EQ(spacer.height(), 40);

    QQuickItem* text = item(u"pageTitle");
    EXPECT_EQ(text->property("color").value<QColor>(), QColor(0xf2, 0xf5, 0xf8));
    EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), 21);
    EXPECT_EQ(text->property("font").value<QFont>().weight(), QFont::Bold);
    EXPECT_EQ(text->property("verticalAlignment").toInt(), Qt::AlignVCenter);
    EXPECT_FALSE(text->property("truncated").toBool());
}

// A title too long for the row gives way and is elided.
TEST_F(AppWindowTest, TitleIsElidedInANarrowRow) {
    globals().metrics.set_design_width(200.0f);
    globals().navigation.set_page(AppPage::ProgramEdit);
    QQuickItem* title = item(u"pageTitle");
    // Of the 200 px, 44 go to the margins and 28 to the two gaps around the spacer. The title gets
    // what the status bar leaves over, which leaves the spacer no width at all. implicitWidth
    // still gives the width the full text would need, hence the comparison after it.
    EXPECT_EQ(title->width(), 200 - 44 - 28 - item(u"statusBar")->width());
    EXPECT_GT(title->implicitWidth(), title->width());
    EXPECT_TRUE(title->property("truncated").toBool());
}

// The header text follows the page through page_title(), which is also the C++ answer.
TEST_F(AppWindowTest, ExactlyOnePagePerValueWithItsTitle) {
    for (const PageCase& current : kPages) {
        globals().navigation.set_page(current.page);
        settle(window());
        // The page just left is destroyed through a deferred delete; without the flush it could
        // still be found and counted beside the current one.
        flush_deferred_deletes();
        // The inner loop counts matches for the whole table, so a leftover page fails as well as a
        // missing or doubled one: 1 is expected for the current page, 0 for the other nine.
        for (const PageCase& other : kPages) {
            const std::vector<QQuickItem*> shown = find_items(window()->contentItem(), QString::fromLatin1(other.item));
            EXPECT_EQ(shown.size(), other.page == current.page ? 1u : 0u)
                << other.item << " while on " << current.item;
        }
        EXPECT_EQ(app_->page_title(), QString::fromUtf8(current.title)) << current.item;
        EXPECT_EQ(item(u"pageTitle")->property("text").toString(), QString::fromUtf8(current.title));
        EXPECT_EQ(item(u"bottomBar") != nullptr, current.bottom_bar) << current.item;
        EXPECT_EQ(rect(QString::fromLatin1(current.item)), rect(u"contentArea")) << current.item;
    }
}

TEST_F(AppWindowTest, PageWithTheBottomBar) {
    globals().navigation.set_page(AppPage::Programs);
    // The bottom bar is 58 high and ends at the margin, so it starts at 800 - 22 - 58 = 720. One
    // gap above it the content area ends at 706, and 706 - 76 = 630.
    EXPECT_EQ(rect(u"contentArea"), QRectF(22, 76, 980, 630));
    EXPECT_EQ(rect(u"bottomBar"), QRectF(22, 720, 980, 58));
    EXPECT_EQ(rect(u"programsPage"), QRectF(22, 76, 980, 630));
}

TEST_F(AppWindowTest, RunPageHasNoBottomBar) {
    globals().navigation.set_page(AppPage::Run);
    EXPECT_NE(item(u"runPage"), nullptr);
    EXPECT_EQ(app_->page_title(), QStringLiteral("Ablauf"));
    EXPECT_EQ(item(u"bottomBar"), nullptr);
    EXPECT_EQ(rect(u"contentArea"), QRectF(22, 76, 980, 702));
}

// A page's element state is gone after a switch: leaving destroys it, coming back builds
// a new one.
TEST_F(AppWindowTest, PageStateIsLostAfterASwitch) {
    globals().navigation.set_page(AppPage::Settings);
    // A QPointer turns null when its item is destroyed, so it can be asked later whether the page
    // is gone; a plain pointer would dangle.
    QPointer<QQuickItem> page = item(u"settingsPage");
    ASSERT_FALSE(page.isNull());
    // The property is not declared by the page, so Qt attaches it to this one object. A rebuilt
    // page cannot have it, and reading it there gives an invalid QVariant.
    page->setProperty("scroll_position", 120);

    globals().navigation.set_page(AppPage::Wifi);
    settle(window());
    flush_deferred_deletes();
    EXPECT_TRUE(page.isNull());

    globals().navigation.set_page(AppPage::Settings);
    QQuickItem* again = item(u"settingsPage");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->property("scroll_position").isValid());
}

// The window's banner sits under the header row and pushes the content area down by its
// height plus one gap; without a message it is gone and the area grows back.
TEST_F(AppWindowTest, BannerShowsTheStatusMessage) {
    // One page without and one with the bottom bar: the lower edge of the content area is 778 on
    // the first and 706 on the second, and the banner must move neither.
    for (const AppPage page : {AppPage::Menu, AppPage::Programs}) {
        globals().navigation.set_page(page);
        const QRectF without = rect(u"contentArea");

        globals().navigation.set_status_message(QStringLiteral("Speichern: Datei nicht gefunden"));
        QQuickItem* banner = item(u"banner");
        ASSERT_NE(banner, nullptr);
        const QRectF shown = scene_rect(banner);
        EXPECT_EQ(shown.topLeft(), QPointF(22, 76));
        EXPECT_EQ(shown.width(), 980);
        EXPECT_GT(shown.height(), 16);
        EXPECT_EQ(shown.height(), banner->implicitHeight());
        EXPECT_EQ(banner->property("text").toString(),
                  QStringLiteral("Speichern: Datei nicht gefunden"));
        const QRectF content = rect(u"contentArea");
        // A banner of height h covers 76 to 76 + h, so the content starts at 76 + h + 14. It loses
        // h + 14 of its height, because only its top edge moves.
        EXPECT_EQ(content.top(), shown.bottom() + 14);
        EXPECT_EQ(content.bottom(), without.bottom());
        EXPECT_EQ(content.height(), without.height() - shown.height() - 14);

        globals().navigation.set_status_message(QString());
        EXPECT_EQ(item(u"banner"), nullptr);
        EXPECT_EQ(rect(u"contentArea"), without);
    }
}

// Any text that is not empty shows the banner, a single blank as well; a longer text
// wraps and the banner grows with it.
TEST_F(AppWindowTest, BannerHeightFollowsItsText) {
    globals().navigation.set_status_message(QStringLiteral(" "));
    ASSERT_NE(item(u"banner"), nullptr);
    const qreal one_line = rect(u"banner").height();

    QString long_text;
    for (int i = 0; i < 30; ++i) {
        long_text += QStringLiteral("Fehlermeldung ");
    }
    globals().navigation.set_status_message(long_text);
    const qreal wrapped = rect(u"banner").height();
    // The banner is its text plus 16 of padding. With a line height L, one line gives L + 16 and
    // two lines give 2L + 16, which is 2 * one_line - 16. Being greater than that takes at least
    // three lines.
    EXPECT_GT(wrapped, 2 * one_line - 16);
    EXPECT_EQ(rect(u"contentArea").top(), 76 + wrapped + 14);
}

TEST_F(AppWindowTest, CanvasIsCentredInAWideWindow) {
    open(QSize(1280, 800));
    // The spare width is split evenly: (1280 - 1024) / 2 = 128, and the header adds its margin,
    // 128 + 22 = 150.
    EXPECT_EQ(rect(u"canvas"), QRectF(128, 0, 1024, 800));
    EXPECT_EQ(rect(u"headerRow"), QRectF(150, 22, 980, 40));
    const QImage image = grab(window());
    const QColor outside(0x0b, 0x0f, 0x12);
    const QColor canvas(0x15, 0x1a, 0x1f);
    // The canvas covers x from 128 to 1152. The half values hit the centres of the pixels right
    // beside the edges: 127.5 is the last one outside, 128.5 the first inside, 1151.5 the last
    // inside and 1152.5 the first outside again.
    EXPECT_EQ(pixel(image, {0, 400}), outside);
    EXPECT_EQ(pixel(image, {127.5, 400}), outside);
    EXPECT_EQ(pixel(image, {1152.5, 10}), outside);
    EXPECT_EQ(pixel(image, {1279, 799}), outside);
    EXPECT_EQ(pixel(image, {128.5, 400}), canvas);
    EXPECT_EQ(pixel(image, {1151.5, 790}), canvas);
}

// The offsets are halves of the difference, negative when the window is smaller than the
// canvas; the window's edges then cut the canvas.
TEST_F(AppWindowTest, CanvasOffsetsInOtherWindows) {
    open(QSize(1025, 600));
    // (1025 - 1024) / 2 = 0.5 and (600 - 800) / 2 = -100. The half pixel is not rounded away, and
    // the header keeps its margin from the shifted canvas: -100 + 22 = -78.
    EXPECT_EQ(rect(u"canvas"), QRectF(0.5, -100, 1024, 800));
    EXPECT_EQ(rect(u"headerRow"), QRectF(22.5, -78, 980, 40));
}

TEST_F(AppWindowTest, EveryLengthFollowsTheScale) {
    open(QSize(2048, 1600));
    globals().metrics.set_scale(2.0f);
    EXPECT_EQ(rect(u"canvas"), QRectF(0, 0, 2048, 1600));
    EXPECT_EQ(rect(u"headerRow"), QRectF(44, 44, 1960, 80));
    // With doubled lengths the top is 44 + 80 + 28 = 152 and the height 1600 - 152 - 44 = 1404. On
    // the page with the bar, the bar starts at 1600 - 44 - 116 = 1440, which leaves 1440 - 28 -
    // 152 = 1260.
    EXPECT_EQ(rect(u"contentArea"), QRectF(44, 152, 1960, 1404));
    EXPECT_EQ(item(u"pageTitle")->property("font").value<QFont>().pixelSize(), 42);
    globals().navigation.set_page(AppPage::Settings);
    EXPECT_EQ(rect(u"bottomBar"), QRectF(44, 1440, 1960, 116));
    EXPECT_EQ(rect(u"contentArea"), QRectF(44, 152, 1960, 1260));
}

// Scale 1.35 in a 1920 × 1080 window: fractional lengths are kept, not snapped.
TEST_F(AppWindowTest, FractionalScaleKeepsFractions) {
    open(QSize(1920, 1080));
    globals().metrics.set_scale(1.35f);
    const float s = 1.35f;
    const QRectF canvas = rect(u"canvas");
    // The expected value repeats the arithmetic step by step: the width is a float product, the
    // difference is taken in double and the half goes back to float. EXPECT_DOUBLE_EQ allows only
    // a few units in the last place, so another order or precision could miss it. The result is
    // about (1920 - 1382.4) / 2 = 268.8.
    EXPECT_DOUBLE_EQ(canvas.left(), double(static_cast<float>((1920.0 - double(1024.0f * s)) / 2)));
    EXPECT_DOUBLE_EQ(canvas.width(), double(1024.0f * s));
    EXPECT_NEAR(canvas.width(), 1382.4, 1e-3);
    EXPECT_NEAR(canvas.height(), 1080, 1e-3);
    const QRectF header = rect(u"headerRow");
    EXPECT_NEAR(header.left() - canvas.left(), 29.7, 1e-4);
    EXPECT_NEAR(header.height(), 54, 1e-4);
    const QRectF content = rect(u"contentArea");
    // Both sides are the distance from the canvas top, 76 * 1.35 = 102.6. The height is the canvas
    // less 98 design units, which are the 76 above the area and the margin of 22 below it: 1080 -
    // 132.3 = 947.7.
    EXPECT_NEAR(content.top() - canvas.top(), 98 * 1.35 - 22 * 1.35, 1e-3);
    EXPECT_NEAR(content.height(), 1080 - 98 * 1.35, 1e-3);
}

// The design size comes from the display settings: the canvas and the column follow it.
TEST_F(AppWindowTest, SmallDesignCanvas) {
    globals().metrics.set_design_width(800.0f);
    globals().metrics.set_design_height(480.0f);
    window()->resize(800, 480);
    EXPECT_EQ(rect(u"canvas"), QRectF(0, 0, 800, 480));
    // The fixed lengths stay as they are while the canvas shrinks: 800 - 44 = 756 and 480 - 98 =
    // 382.
    EXPECT_EQ(rect(u"contentArea"), QRectF(22, 76, 756, 382));
}

TEST_F(AppWindowTest, KeyboardForLettersAndForNumbers) {
    EXPECT_EQ(item(u"onScreenKeyboard"), nullptr);
    QQuickItem* name_field = add_text_input("nameField");
    QQuickItem* number_field = add_text_input("numberField");
    ASSERT_NE(name_field, nullptr);
    ASSERT_NE(number_field, nullptr);

    name_field->forceActiveFocus();
    QQuickItem* keyboard = item(u"onScreenKeyboard");
    ASSERT_NE(keyboard, nullptr);
    // The letter keyboard takes the full column width and sits on the lower margin: 800 - 22 - 336
    // = 442.
    EXPECT_EQ(scene_rect(keyboard), QRectF(22, 442, 980, 336));
    EXPECT_TRUE(name_field->hasActiveFocus());  // showing the keyboard keeps the focus

    // The number field sets the flag as it gains the focus; the keyboard stays.
    QPointer<QQuickItem> same = keyboard;
    globals().keyboard.set_numeric(true);
    number_field->forceActiveFocus();
    settle(window());
    flush_deferred_deletes();
    ASSERT_FALSE(same.isNull());
    EXPECT_EQ(item(u"onScreenKeyboard"), same.data());
    // The number layout is smaller, 420 × 304, and keeps the left and lower margins: 800 - 22 -
    // 304 = 474. The QPointer checked above shows that the same item was resized, not replaced.
    EXPECT_EQ(scene_rect(same), QRectF(22, 474, 420, 304));

    // The focus moves to something that is not a text input: the keyboard goes; a text
    // input that gains the focus again brings it back.
    item(u"contentArea")->forceActiveFocus();
    EXPECT_EQ(item(u"onScreenKeyboard"), nullptr);
    name_field->forceActiveFocus();
    EXPECT_NE(item(u"onScreenKeyboard"), nullptr);

    // The focus is cleared: the keyboard goes.
    name_field->setFocus(false);
    EXPECT_FALSE(name_field->hasActiveFocus());
    EXPECT_EQ(item(u"onScreenKeyboard"), nullptr);
    // Deleting a child takes it out of its QObject parent's list, so the window does not delete
    // the field a second time.
    delete name_field;
    delete number_field;
}

TEST_F(AppWindowTest, KeyboardPlacementFollowsTheScale) {
    open(QSize(2048, 1600));
    globals().metrics.set_scale(2.0f);
    QQuickItem* field = add_text_input("field");
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    EXPECT_EQ(rect(u"onScreenKeyboard"), QRectF(44, 1600 - 672 - 44, 1960, 672));
    // The field keeps the focus here; the flag alone is enough to change the size of a keyboard
    // that is already showing.
    globals().keyboard.set_numeric(true);
    EXPECT_EQ(rect(u"onScreenKeyboard"), QRectF(44, 1600 - 608 - 44, 840, 608));
    delete field;
}

// A read-only text input takes no text, so it shows no keyboard.
TEST_F(AppWindowTest, ReadOnlyTextInputShowsNoKeyboard) {
    QQuickItem* field = add_text_input("field");
    ASSERT_NE(field, nullptr);
    field->setProperty("readOnly", true);
    field->forceActiveFocus();
    // The field does hold the focus, so the missing keyboard comes from the read-only flag and not
    // from a focus request that failed.
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(item(u"onScreenKeyboard"), nullptr);
    delete field;
}

// Drawing order of the overlays: dialog, keyboard, confirmation, all above the column.
TEST_F(AppWindowTest, OverlaysLieAboveThePageInTheirOrder) {
    globals().navigation.set_page(AppPage::ProgramEdit);
    globals().program_editor.set_show_changes_dialog(true);
    // The confirmation belongs to the window and not to the versions page, so it can be raised
    // while another page is showing.
    globals().version_view.set_show_confirm(true);
    QQuickItem* field = add_text_input("field");
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();

    QQuickItem* clip = item(u"canvasClip");
    const QList<QQuickItem*> layers = clip->childItems();
    // Gives the index of a slot among the children of the clip, or -1 when it is missing. A
    // missing overlay then breaks the ascending chain below, since the column is at 0. The cast
    // keeps both return types equal, as a lambda with a deduced type requires.
    auto position = [&layers](QStringView slot) {
        for (qsizetype i = 0; i < layers.size(); ++i) {
            if (layers[i]->objectName() == slot) {
                return i;
            }
        }
        return qsizetype(-1);
    };
    const qsizetype column = position(u"column");
    const qsizetype dialog = position(u"unsavedChangesDialogSlot");
    const qsizetype keyboard = position(u"keyboardSlot");
    const qsizetype confirm = position(u"confirmDialogSlot");
    EXPECT_EQ(column, 0);
    EXPECT_LT(column, dialog);
    EXPECT_LT(dialog, keyboard);
    EXPECT_LT(keyboard, confirm);
    // Siblings with equal z are painted in child order, the later ones on top. Only while each z
    // is 0 does the index order checked above say anything about what covers what.
    for (QQuickItem* layer : layers) {
        EXPECT_EQ(layer->z(), 0) << layer->objectName().toStdString();
    }
    EXPECT_NE(item(u"unsavedChangesDialog"), nullptr);
    EXPECT_NE(item(u"onScreenKeyboard"), nullptr);
    EXPECT_EQ(rect(u"unsavedChangesDialog"), QRectF(0, 0, 1024, 800));
    EXPECT_EQ(rect(u"confirmDialog"), QRectF(0, 0, 1024, 800));

    globals().program_editor.set_show_changes_dialog(false);
    globals().version_view.set_show_confirm(false);
    EXPECT_EQ(item(u"unsavedChangesDialog"), nullptr);
    EXPECT_EQ(item(u"confirmDialog"), nullptr);
    delete field;
}

// The version-switch confirmation asks the question of VersionView and answers through
// its callbacks.
TEST_F(AppWindowTest, ConfirmationDialogOfTheVersionSwitch) {
    globals().version_view.set_confirm_text(QStringLiteral("Auf Version 1.2 wechseln?"));
    globals().version_view.set_show_confirm(true);
    QQuickItem* dialog = item(u"confirmDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Version wechseln"));
    EXPECT_EQ(dialog->property("message").toString(), QStringLiteral("Auf Version 1.2 wechseln?"));
    EXPECT_EQ(dialog->property("confirm_text").toString(), QStringLiteral("Jetzt wechseln"));
    EXPECT_TRUE(dialog->property("danger").toBool());

    // The open dialog has to follow the new text, so the same item is read again without closing
    // and reopening it.
    globals().version_view.set_confirm_text(QStringLiteral("Neu?"));
    EXPECT_EQ(dialog->property("message").toString(), QStringLiteral("Neu?"));

    QStringList answers;
    globals().version_view.on_confirm_switch([&] { answers << QStringLiteral("confirm"); });
    globals().version_view.on_cancel_switch([&] { answers << QStringLiteral("cancel"); });
    // Emits the dialog's signals by name, as its buttons would, to test the path from the dialog
    // to the callbacks without depending on button positions.
    QMetaObject::invokeMethod(dialog, "accepted");
    QMetaObject::invokeMethod(dialog, "cancelled");
    EXPECT_EQ(answers, (QStringList{QStringLiteral("confirm"), QStringLiteral("cancel")}));
    EXPECT_NE(item(u"confirmDialog"), nullptr);  // only the controller closes it
}

// Texts from the controller are never read as markup, on any page.
TEST_F(AppWindowTest, EveryTextIsPlainText) {
    // Qt's default text format guesses from the content and would render this string as bold. The
    // message stays set for the whole loop, so the banner is among the texts checked on the pages.
    globals().navigation.set_status_message(QStringLiteral("<b>fett</b>"));
    for (const PageCase& page : kPages) {
        globals().navigation.set_page(page.page);
        settle(window());
        const auto texts = find_items_of_class(window()->contentItem(), "QQuickText");
        // Guards against an empty search result, with which the loop below would pass without
        // checking anything.
        EXPECT_FALSE(texts.empty());
        for (QQuickItem* text : texts) {
            EXPECT_EQ(text->property("textFormat").toInt(), 0)  // Text.PlainText
                << text->objectName().toStdString() << " on " << page.item;
        }
    }
}

TEST_F(AppWindowTest, TitleIsExposedToAccessibility) {
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(item(u"pageTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("Hauptmenü"));
    EXPECT_EQ(title->role(), QAccessible::StaticText);
    globals().navigation.set_page(AppPage::Wifi);
    settle(window());
    // Asks the interface obtained before the switch, so the accessible name has to follow the page
    // on the same title item.
    EXPECT_EQ(title->text(QAccessible::Name), QStringLiteral("WLAN"));
}

// Every page's list of rows is a list to assistive technology.
TEST_F(AppWindowTest, ListsAreExposedToAccessibilityAsLists) {
    const struct {
        AppPage page;
        const char16_t* list;
    } cases[] = {
        {AppPage::RunSelect, u"programList"}, {AppPage::Programs, u"programList"},
        {AppPage::ProgramEdit, u"stepList"},  {AppPage::Protocols, u"protocolList"},
        {AppPage::Wifi, u"networkList"},
    };
    for (const auto& c : cases) {
        globals().navigation.set_page(c.page);
        QQuickItem* list = item(c.list);
        ASSERT_NE(list, nullptr) << static_cast<int>(c.page);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(list);
        ASSERT_NE(accessible, nullptr) << static_cast<int>(c.page);
        EXPECT_EQ(accessible->role(), QAccessible::List) << static_cast<int>(c.page);
    }
}

TEST_F(AppWindowTest, FreshWindowShowsTheMenuWithoutBanner) {
    EXPECT_EQ(globals().navigation.page(), AppPage::Menu);
    EXPECT_TRUE(globals().navigation.status_message().isEmpty());
    EXPECT_NE(item(u"menuPage"), nullptr);
    EXPECT_EQ(item(u"banner"), nullptr);
}

// The window invokes no callback itself, also while the parts come and go.
TEST_F(AppWindowTest, WindowInvokesNoCallback) {
    int calls = 0;
    globals().navigation.on_navigate([&calls](AppPage) { ++calls; });
    globals().navigation.on_back([&calls] { ++calls; });
    for (const PageCase& page : kPages) {
        globals().navigation.set_page(page.page);
        settle(window());
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(AppWindowTest, WeakHandleGivesTheWindowOnlyOnItsThread) {
    const omek_ui::WeakAppWindow weak = app_->as_weak();
    EXPECT_EQ(weak.upgrade(), app_);
    // Starts out as a valid pointer, so the null found afterwards must come from upgrade() on the
    // other thread. join() makes the read after it free of a race.
    std::shared_ptr<omek_ui::AppWindow> from_other_thread = app_;
    std::thread([&] { from_other_thread = weak.upgrade(); }).join();
    EXPECT_EQ(from_other_thread, nullptr);
    // The pointer from the other thread is null by now, so the test holds no further strong
    // reference and the weak handle must expire. TearDown copes with the empty app_ because it
    // reads only log_.
    app_.reset();
    EXPECT_EQ(weak.upgrade(), nullptr);
    EXPECT_EQ(omek_ui::WeakAppWindow().upgrade(), nullptr);
}

// run() shows the window and returns when the window is closed.
TEST_F(AppWindowTest, RunEndsWhenTheWindowCloses) {
    window()->hide();
    bool shown_while_running = false;
    // The timer can fire only once an event loop is running, so the lambda runs inside run() and
    // sees the window that was hidden before. Its close() is what lets run() return.
    QTimer::singleShot(0, window(), [&] {
        shown_while_running = window()->isVisible();
        window()->close();
    });
    const auto result = app_->run();
    // The message after << is evaluated only when the check fails, so error() is not called on a
    // successful result.
    EXPECT_TRUE(result.has_value()) << result.error().message();
    EXPECT_TRUE(shown_while_running);
    EXPECT_FALSE(window()->isVisible());
}

// Each window has its own globals: a second window starts from the initial values.
TEST_F(AppWindowTest, EveryWindowHasFreshGlobals) {
    globals().navigation.set_page(AppPage::Wifi);
    // Opened after the first window has moved to another page; if the globals were shared, the
    // second one would start on Wifi instead of Menu.
    auto second = open_app_window();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->globals().navigation.page(), AppPage::Menu);
    EXPECT_NE(&second->globals(), &globals());
    EXPECT_EQ(second->page_title(), QStringLiteral("Hauptmenü"));
    EXPECT_EQ(app_->page_title(), QStringLiteral("WLAN"));
}

// Without a graphical application there is no window, only the error. (Runs first in its
// own process under CTest; skipped when an earlier test already made the application.)
TEST(AppWindowWithoutApplication, CreateFails) {
    // This is a plain TEST because the fixture's SetUp would open a window before the body could
    // run. GTEST_SKIP returns from the test, so create() is not reached once an application
    // exists.
    if (QCoreApplication::instance() != nullptr) {
        GTEST_SKIP() << "the application exists already";
    }
    const auto created = omek_ui::AppWindow::create();
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error().message(), "Keine grafische Qt-Anwendung vorhanden");
}

}  // namespace
