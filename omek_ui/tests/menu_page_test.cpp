/*
 * Opens the application window and checks its menu page: captions, the pages its buttons ask for,
 * the look of the heading and the layout. The tests set the shared globals first, such as whether
 * a run is active or the scale, let the window settle, then find items by name and read their
 * properties or scene rectangles. Taps are judged by the pages that reach the on_navigate
 * callback, since no controller answers here.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QQuickItem>

#include <ostream>
#include <string>
#include <vector>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using omek_ui::AppPage;
using namespace omek_ui::testing;

// Listed from top to bottom. The layout tests walk the array in this order, and the first entry is
// the one button expected to be primary.
const char16_t* const kButtons[] = {u"runButton", u"programsButton", u"protocolsButton",
                                    u"settingsButton"};

// One button in one state of the run, with the caption it must show and the page it must ask for.
struct MenuCase {
    std::string name;
    bool run_active;
    const char16_t* button;
    QString caption;
    AppPage target;
};

// GoogleTest finds this overload through the namespace of the type and prints the case name
// instead of the raw bytes of the struct.
void PrintTo(const MenuCase& c, std::ostream* out) { *out << c.name; }

class MenuButtons : public testing::TestWithParam<MenuCase> {};

TEST_P(MenuButtons, CaptionAndTarget) {
    const MenuCase& c = GetParam();
    // Created before the window, so that messages logged while it loads count too.
    MessageLog log;
    auto app = open_app_window();
    ASSERT_NE(app, nullptr);
    app->globals().run_view.set_active(c.run_active);
    std::vector<AppPage> requested;
    app->globals().navigation.on_navigate([&](AppPage page) { requested.push_back(page); });
    // Layout has to be finished before the tap, which aims at the centre of the button.
    settle(app->window());

    QQuickItem* button = find_item(app->window(), c.button);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("text").toString(), c.caption);
    tap(app->window(), centre(button));
    // Comparing the whole vector also rules out a second request from the same tap.
    EXPECT_EQ(requested, std::vector<AppPage>{c.target});
    // The menu only asks; the page stays until the controller changes it.
    EXPECT_EQ(app->globals().navigation.page(), AppPage::Menu);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Each button appears with and without a run, though only runButton differs: it leads to RunSelect
// when idle and to Run while a program runs. The other three must ignore the run. The names become
// part of the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuButtons,
    testing::Values(
        MenuCase{"RunWithoutRun", false, u"runButton", "Programm ablaufen lassen",
                 AppPage::RunSelect},
        MenuCase{"RunWhileRunning", true, u"runButton", "Laufendes Programm ansehen",
                 AppPage::Run},
        MenuCase{"ProgramsWithoutRun", false, u"programsButton", "Programme", AppPage::Programs},
        MenuCase{"ProgramsWhileRunning", true, u"programsButton", "Programme",
                 AppPage::Programs},
        MenuCase{"ProtocolsWithoutRun", false, u"protocolsButton", "Protokolle",
                 AppPage::Protocols},
        MenuCase{"ProtocolsWhileRunning", true, u"protocolsButton", "Protokolle",
                 AppPage::Protocols},
        MenuCase{"SettingsWithoutRun", false, u"settingsButton", "Einstellungen",
                 AppPage::Settings},
        MenuCase{"SettingsWhileRunning", true, u"settingsButton", "Einstellungen",
                 AppPage::Settings}),
    [](const testing::TestParamInfo<MenuCase>& param_info) { return param_info.param.name; });

TEST(MenuPage, RunButtonFollowsTheRunAndDecidesAtRelease) {
    auto app = open_app_window();
    ASSERT_NE(app, nullptr);
    std::vector<AppPage> requested;
    app->globals().navigation.on_navigate([&](AppPage page) { requested.push_back(page); });
    QQuickItem* button = find_item(app->window(), u"runButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->property("primary").toBool());

    app->globals().run_view.set_active(true);
    // Read without settling in between: the caption must follow the flag at once, in both
    // directions.
    EXPECT_EQ(button->property("text").toString(), "Laufendes Programm ansehen");
    app->globals().run_view.set_active(false);
    EXPECT_EQ(button->property("text").toString(), "Programm ablaufen lassen");

    // The run starts while the finger is down: the release decides.
    const QPointF centre = scene_rect(button).center();
    // At this moment no run is active, so a button that fixed its target on press would ask for
    // RunSelect. The flag turns before the release, and the single request must be Run.
    press(app->window(), centre);
    app->globals().run_view.set_active(true);
    release(app->window(), centre);
    EXPECT_EQ(requested, std::vector<AppPage>{AppPage::Run});
}

TEST(MenuPage, OnlyTheRunButtonIsPrimaryAndNoneIsDisabled) {
    auto app = open_app_window();
    ASSERT_NE(app, nullptr);
    for (const char16_t* name : kButtons) {
        QQuickItem* button = find_item(app->window(), name);
        ASSERT_NE(button, nullptr);
        // Compares pointers, not text; this works because name is copied from the array itself.
        EXPECT_EQ(button->property("primary").toBool(), name == kButtons[0]);
        EXPECT_FALSE(button->property("danger").toBool());
        EXPECT_FALSE(button->property("compact").toBool());
        EXPECT_TRUE(button->isEnabled());
    }
}

TEST(MenuPage, HeadingLook) {
    auto app = open_app_window();
    ASSERT_NE(app, nullptr);
    QQuickItem* heading = find_item(app->window(), u"heading");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->property("text").toString(), "RPI Omek");
    EXPECT_EQ(heading->property("color").value<QColor>(), QColor("#a3aeb7"));
    const QFont font = heading->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), 21);
    EXPECT_EQ(font.weight(), QFont::Normal);
    // Both alignments are enum properties, read as integers to compare them with Qt's values.
    EXPECT_EQ(heading->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
    EXPECT_EQ(heading->property("verticalAlignment").toInt(), Qt::AlignTop);
    EXPECT_EQ(heading->property("wrapMode").toInt(), 0);  // Text.NoWrap
}

// The page sizes are the window less fixed margins that grow with the scale: 1024 - 980 = 44 and
// 800 - 702 = 98 at scale 1, 1536 - 1470 = 66 and 1200 - 1053 = 147 at 1.5, which is 1.5 times as
// much.
struct BlockCase {
    std::string name;
    float scale;
    QSize window;
    double page_width;
    double page_height;
};

void PrintTo(const BlockCase& c, std::ostream* out) { *out << c.name; }

class MenuBlock : public testing::TestWithParam<BlockCase> {};

// Heading and buttons form one block with 14 × s between neighbours (spacers included),
// centred vertically in the page; every cell is as wide as the page.
TEST_P(MenuBlock, CentredWithFullWidthButtons) {
    const BlockCase& c = GetParam();
    auto app = open_app_window(c.window);
    ASSERT_NE(app, nullptr);
    // The rectangles below are valid only after the new scale has been laid out, hence the
    // settling.
    app->globals().metrics.set_scale(c.scale);
    settle(app->window());
    const double s = c.scale;

    QQuickItem* page = find_item(app->window(), u"menuPage");
    ASSERT_NE(page, nullptr);
    const QRectF page_rect = scene_rect(page);
    EXPECT_NEAR(page_rect.width(), c.page_width, 1e-3);
    EXPECT_NEAR(page_rect.height(), c.page_height, 1e-3);

    const QRectF heading = scene_rect(find_item(app->window(), u"heading"));
    const QRectF upper = scene_rect(find_item(app->window(), u"upperSpacer"));
    const QRectF lower = scene_rect(find_item(app->window(), u"lowerSpacer"));
    EXPECT_NEAR(heading.top() - upper.bottom(), 14 * s, 1e-3);
    // Carries the lower edge of the item above through the loop, so each gap is measured between
    // true neighbours. Four buttons of 58 with a gap of 14 before each put the last edge 288 below
    // the heading at scale 1, and 432 below it at 1.5.
    double previous_bottom = heading.bottom();
    for (const char16_t* name : kButtons) {
        const QRectF button = scene_rect(find_item(app->window(), name));
        EXPECT_NEAR(button.left(), page_rect.left(), 1e-3);
        EXPECT_NEAR(button.width(), page_rect.width(), 1e-3);
        EXPECT_NEAR(button.height(), 58 * s, 1e-3);
        EXPECT_NEAR(button.top() - previous_bottom, 14 * s, 1e-3);
        previous_bottom = button.bottom();
    }
    EXPECT_NEAR(lower.top() - previous_bottom, 14 * s, 1e-3);
    EXPECT_NEAR(upper.top(), page_rect.top(), 1e-3);
    EXPECT_NEAR(lower.bottom(), page_rect.bottom(), 1e-3);
    // Equal spacers that reach the page's edges are what centres the block; the next check
    // confirms the same from the heading and the last button.
    EXPECT_NEAR(upper.height(), lower.height(), 1e-3);
    EXPECT_NEAR(heading.top() - page_rect.top(), page_rect.bottom() - previous_bottom, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuBlock,
    testing::Values(BlockCase{"DefaultCanvas", 1.0f, QSize(1024, 800), 980, 702},
                    BlockCase{"Scale1_5", 1.5f, QSize(1536, 1200), 1470, 1053}),
    [](const testing::TestParamInfo<BlockCase>& param_info) { return param_info.param.name; });

TEST(MenuPage, LargerScaleShrinksTheFreeSpace) {
    auto app = open_app_window(QSize(1536, 1200));
    ASSERT_NE(app, nullptr);
    const double free_at_1 = find_item(app->window(), u"upperSpacer")->height();
    // The design size is divided by the factor the scale is raised to, about 683 × 533, so their
    // product stays 1024 × 800.
    app->globals().metrics.set_design_width(1024.0f / 1.5f);
    app->globals().metrics.set_design_height(800.0f / 1.5f);
    app->globals().metrics.set_scale(1.5f);
    settle(app->window());
    // The same canvas, drawn 1.5 times larger: the block grows and the spacers shrink.
    EXPECT_LT(find_item(app->window(), u"upperSpacer")->height(), free_at_1);
    // Starting at -1 lets the first button sit at the very top of the window but not above it.
    // Each further one must lie strictly lower, so the grown block keeps its order.
    double previous_top = -1;
    for (const char16_t* name : kButtons) {
        const double top = scene_rect(find_item(app->window(), name)).top();
        EXPECT_GT(top, previous_top);
        previous_top = top;
    }
}

}  // namespace
