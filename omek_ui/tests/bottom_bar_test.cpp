/*
 * Opens windows with the bottom bar in them, picks a page through the shared globals and compares
 * what appears with fixed numbers: which items exist, their properties, their rectangles in the
 * scene and which callbacks a tap raises. A table drives one case per page; the tests after it
 * cover scale 2, the change from the editor to the settings, a canvas too narrow for the buttons,
 * and a text entry still open when a button is tapped. The tests call settle after setting a page
 * and before looking for items, since the page decides which items exist.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>

#include <ostream>
#include <string>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using omek_ui::AppPage;
using namespace omek_ui::testing;

// The save button a page is expected to show; None also stands for pages that have no bar at all.
enum class Save { None, Program, Settings };

// One row of the page table. When bar is false the test returns before it looks at save.
struct PageCase {
    std::string name;
    AppPage page;
    bool bar;
    Save save;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in its
// messages instead of the bytes of the struct.
void PrintTo(const PageCase& c, std::ostream* out) { *out << c.name; }

// Counts every callback the bar can invoke.
struct Calls {
    int back = 0;
    int program_save = 0;
    int settings_save = 0;
};

// The three handlers keep a reference to calls, so calls has to live until the last tap of the
// test.
void count_calls(omek_ui::SharedGlobals& globals, Calls& calls) {
    globals.navigation.on_back([&calls] { ++calls.back; });
    globals.program_editor.on_save([&calls] { ++calls.program_save; });
    globals.settings_view.on_save([&calls] { ++calls.settings_save; });
}

class BottomBarPages : public testing::TestWithParam<PageCase> {};

TEST_P(BottomBarPages, ArrangementAndCallbacks) {
    const PageCase& c = GetParam();
    // Created before the window, so that messages raised while the window loads are collected too.
    MessageLog log;
    auto app = open_app_window();
    ASSERT_NE(app, nullptr);
    Calls calls;
    count_calls(app->globals(), calls);
    app->globals().navigation.set_page(c.page);
    settle(app->window());

    QQuickItem* bar = find_item(app->window(), u"bottomBar");
    // On a page without the bar the back button is searched for in the whole window, so one placed
    // outside the bar fails the case as well.
    if (!c.bar) {
        EXPECT_EQ(bar, nullptr);
        EXPECT_EQ(find_item(app->window(), u"backButton"), nullptr);
        return;
    }
    ASSERT_NE(bar, nullptr);
    const QRectF bar_rect = scene_rect(bar);
    // The bar spans 22 to 1002 across and 720 to 778 down; the positions expected below are worked
    // out from these edges.
    EXPECT_EQ(bar_rect, QRectF(22, 720, 980, 58));

    QQuickItem* back = find_item(bar, u"backButton");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->property("text").toString(), "Zurück");
    EXPECT_FALSE(back->property("primary").toBool());
    EXPECT_FALSE(back->property("danger").toBool());
    EXPECT_FALSE(back->property("compact").toBool());
    EXPECT_EQ(scene_rect(back), QRectF(22, 720, 220, 58));

    // Both buttons are looked up on every page with a bar, so the wrong button showing fails just
    // like a missing one.
    QQuickItem* program_save = find_item(bar, u"saveButton");
    QQuickItem* settings_save = find_item(bar, u"settingsSaveButton");
    EXPECT_EQ(program_save != nullptr, c.save == Save::Program);
    EXPECT_EQ(settings_save != nullptr, c.save == Save::Settings);
    // With Save::None this picks settings_save, which was just expected to be null, and the block
    // below is skipped.
    QQuickItem* save = c.save == Save::Program ? program_save : settings_save;
    if (save != nullptr) {
        // A width of 260 puts the button's left edge at 1002 - 260 = 742 and the spacer at 250 to
        // 734; a width of 320 gives 682 and 250 to 674.
        const double width = c.save == Save::Program ? 260 : 320;
        EXPECT_EQ(save->property("text").toString(),
                  c.save == Save::Program ? "Speichern" : "Einstellungen speichern");
        EXPECT_TRUE(save->property("primary").toBool());
        EXPECT_EQ(scene_rect(save), QRectF(1002 - width, 720, width, 58));
        const QRectF spacer = scene_rect(find_item(bar, u"spacer"));
        EXPECT_EQ(spacer.left(), 22 + 220 + 8);
        EXPECT_EQ(spacer.right(), 1002 - width - 8);
        tap(app->window(), centre(save));
    }

    // Back is tapped after the save button, and the counters are compared only then: exact counts
    // show that neither tap raised the other's callback.
    tap(app->window(), centre(back));
    EXPECT_EQ(calls.back, 1);
    EXPECT_EQ(calls.program_save, c.save == Save::Program ? 1 : 0);
    EXPECT_EQ(calls.settings_save, c.save == Save::Settings ? 1 : 0);
    // The bar only asks; the controller changes pages.
    EXPECT_EQ(app->globals().navigation.page(), c.page);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Menu and Run are the rows without a bar. Nothing walks the AppPage values, so a new page is
// tested only once it has a row here. The name becomes part of the test's name and must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Pages, BottomBarPages,
    testing::Values(PageCase{"Menu", AppPage::Menu, false, Save::None},
                    PageCase{"RunSelect", AppPage::RunSelect, true, Save::None},
                    PageCase{"Run", AppPage::Run, false, Save::None},
                    PageCase{"Programs", AppPage::Programs, true, Save::None},
                    PageCase{"ProgramEdit", AppPage::ProgramEdit, true, Save::Program},
                    PageCase{"Protocols", AppPage::Protocols, true, Save::None},
                    PageCase{"ProtocolDetail", AppPage::ProtocolDetail, true, Save::None},
                    PageCase{"Settings", AppPage::Settings, true, Save::Settings},
                    PageCase{"Versions", AppPage::Versions, true, Save::None},
                    PageCase{"Wifi", AppPage::Wifi, true, Save::None}),
    [](const testing::TestParamInfo<PageCase>& param_info) { return param_info.param.name; });

// Every length of the page table doubles: margin 22 to 44, height 58 to 116, back button 220 to
// 440, gap 8 to 16. The bar's top is 1600 - 44 - 116 = 1440 and its right end 2004.
TEST(BottomBar, DoublesAtScale2) {
    auto app = open_app_window(QSize(2048, 1600));
    ASSERT_NE(app, nullptr);
    app->globals().metrics.set_scale(2.0f);
    app->globals().navigation.set_page(AppPage::ProgramEdit);
    settle(app->window());
    QQuickItem* bar = find_item(app->window(), u"bottomBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(scene_rect(bar), QRectF(44, 1600 - 44 - 116, 2048 - 88, 116));
    EXPECT_EQ(scene_rect(find_item(bar, u"backButton")), QRectF(44, 1440, 440, 116));
    EXPECT_EQ(scene_rect(find_item(bar, u"saveButton")), QRectF(2004 - 520, 1440, 520, 116));
    // From 44 + 440 + 16 = 500 to 2004 - 520 - 16 = 1468.
    const QRectF spacer = scene_rect(find_item(bar, u"spacer"));
    EXPECT_EQ(spacer.left(), 44 + 440 + 16);
    EXPECT_EQ(spacer.right(), 2004 - 520 - 16);

    // bar is used again after the page change, which relies on the bar item outliving it; the next
    // test checks exactly that.
    app->globals().navigation.set_page(AppPage::Settings);
    settle(app->window());
    EXPECT_EQ(scene_rect(find_item(bar, u"settingsSaveButton")),
              QRectF(2004 - 640, 1440, 640, 116));
}

TEST(BottomBar, EditorToSettingsSwapsTheSaveButtonAndKeepsTheBar) {
    auto app = open_app_window();
    ASSERT_NE(app, nullptr);
    app->globals().navigation.set_page(AppPage::ProgramEdit);
    settle(app->window());
    // A QPointer turns null when its object is destroyed, so the checks below can tell a kept item
    // from one built anew.
    QPointer<QQuickItem> bar = find_item(app->window(), u"bottomBar");
    QPointer<QQuickItem> back = find_item(app->window(), u"backButton");
    ASSERT_NE(find_item(app->window(), u"saveButton"), nullptr);

    app->globals().navigation.set_page(AppPage::Settings);
    settle(app->window());
    // An object given to deleteLater lives on until its deferred delete is handled. Without this
    // step a replaced back button could still look alive.
    flush_deferred_deletes();
    EXPECT_EQ(find_item(app->window(), u"saveButton"), nullptr);
    EXPECT_NE(find_item(app->window(), u"settingsSaveButton"), nullptr);
    EXPECT_FALSE(back.isNull());
    // A rebuilt bar would leave the old pointer null or at another address than the item found
    // now.
    EXPECT_EQ(bar.data(), find_item(app->window(), u"bottomBar"));
}

// The bar is 500 - 2 * 22 = 456 wide, while the buttons and two gaps need 220 + 320 + 16 = 556.
// The spacer falls to 0 and the buttons keep their widths.
TEST(BottomBar, NarrowCanvasButtonsDoNotShrink) {
    auto app = open_app_window(QSize(500, 800));
    ASSERT_NE(app, nullptr);
    app->globals().metrics.set_design_width(500.0f);
    app->globals().navigation.set_page(AppPage::Settings);
    settle(app->window());
    QQuickItem* bar = find_item(app->window(), u"bottomBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->width(), 456);
    EXPECT_EQ(find_item(bar, u"backButton")->width(), 220);
    EXPECT_EQ(find_item(bar, u"spacer")->width(), 0);
    // The button spans 258 to 578, 100 past the bar's right end at 478.
    const QRectF save = scene_rect(find_item(bar, u"settingsSaveButton"));
    EXPECT_EQ(save.width(), 320);
    // The row runs past the bar's right end.
    EXPECT_EQ(save.left(), 22 + 220 + 8 + 8);
}

// A text input with an entry going on, beside the bar: every button ends the entry (the
// input loses the focus and hands its text over) before its own callback runs, and the
// focus is then nowhere in a text input.
TEST(BottomBar, EveryButtonEndsThePendingEntryFirst) {
    // Each pair gets a window of its own, so the list of events starts empty.
    for (const auto& [page, button] : {std::pair{AppPage::ProgramEdit, u"saveButton"},
                                       std::pair{AppPage::ProgramEdit, u"backButton"},
                                       std::pair{AppPage::Settings, u"settingsSaveButton"}}) {
        MessageLog log;
        // The input adds its commit to the root's events when it loses the focus, and the
        // callbacks below add to the same list, so the list shows the order in which things
        // happened.
        auto window = ComponentWindow::load(
            "import QtQuick\nimport Omek\n"
            "Item { width: 1000; height: 400\n"
            "  property var events: []\n"
            "  TextInput { objectName: 'input'; x: 10; y: 10; width: 200; height: 40\n"
            "    text: '25'\n"
            "    onActiveFocusChanged: if (!activeFocus) parent.events = parent.events.concat(['commit ' + text])\n"
            "  }\n"
            "  BottomBar { objectName: 'bar'; x: 10; y: 300; width: 980 }\n"
            "}");
        ASSERT_NE(window, nullptr);
        QQuickItem* root = window->root();
        // property() returns a copy, so the longer list has to be written back.
        const auto record = [root](const char* what) {
            root->setProperty("events",
                              root->property("events").toStringList() << QString::fromLatin1(what));
        };
        auto& globals = window->globals();
        globals.navigation.on_back([&] { record("back"); });
        globals.program_editor.on_save([&] { record("save"); });
        globals.settings_view.on_save([&] { record("settings save"); });
        globals.navigation.set_page(page);
        settle(window->window());

        QQuickItem* input = find_item(root, u"input");
        input->forceActiveFocus();
        // Without the focus the input would have nothing to lose on the tap, and no commit could
        // be recorded.
        ASSERT_TRUE(input->hasActiveFocus());
        tap(window->window(), centre(find_item(root, button)));
        const QStringList events = root->property("events").toStringList();
        ASSERT_EQ(events.size(), 2) << events.join(u", ").toStdString();
        EXPECT_EQ(events[0], QStringLiteral("commit 25"));
        EXPECT_FALSE(input->hasActiveFocus());
        // The focus may rest on some other item, as long as that item does not accept input from
        // an input method.
        const QQuickItem* focused = window->window()->activeFocusItem();
        EXPECT_TRUE(focused == nullptr ||
                    !focused->flags().testFlag(QQuickItem::ItemAcceptsInputMethod));

        // Without an entry going on, a button only raises its callback.
        tap(window->window(), centre(find_item(root, button)));
        // Two events from the first tap and one callback from this one; a repeated commit would
        // make four.
        EXPECT_EQ(root->property("events").toStringList().size(), 3);
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
}

}  // namespace
