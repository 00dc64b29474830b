#include "omek_ui/app_window.hpp"

#include <gtest/gtest.h>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using omek_ui::AppPage;
using namespace omek_ui::testing;

TEST(AppWindow, DefaultCanvasOnTheMainMenu) {
    MessageLog log;
    auto app = open_app_window();
    ASSERT_NE(app, nullptr);
    QQuickWindow* window = app->window();
    EXPECT_EQ(scene_rect(find_item(window, u"canvas")), QRectF(0, 0, 1024, 800));
    EXPECT_EQ(scene_rect(find_item(window, u"headerRow")), QRectF(22, 22, 980, 40));
    EXPECT_EQ(scene_rect(find_item(window, u"contentArea")), QRectF(22, 76, 980, 702));
    EXPECT_NE(find_item(window, u"menuPage"), nullptr);
    EXPECT_EQ(find_item(window, u"bottomBar"), nullptr);
    EXPECT_EQ(find_item(window, u"banner"), nullptr);
    EXPECT_EQ(app->page_title(), "Hauptmenü");
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

}  // namespace
