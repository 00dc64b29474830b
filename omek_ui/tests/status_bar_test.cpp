/*
 * Checks the signal bars as a component of their own and then the whole status bar inside the main
 * window. The component tests build a small QML document around the bars and compare colours, one
 * drawn image and positions at several scales. The status bar tests fill the system status globals
 * directly, settle the window and measure the items in scene coordinates. Distances are fixed
 * design lengths times the scale, while text widths are taken from the items themselves because
 * they depend on the font.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QQuickItem>

#include <algorithm>
#include <string>
#include <vector>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using namespace omek_ui::testing;

const QColor kLit("#7cc47f");
const QColor kUnlit("#242b33");

// Each bar has a child called "level", so the search starts from the bar and not from the root. A
// missing bar leaves a null in its place, which keeps index i on bar i; callers have to check for
// it where they can't rely on the item.
std::vector<QQuickItem*> levels(QQuickItem* signal_bars) {
    std::vector<QQuickItem*> found;
    for (int i = 0; i < 3; ++i) {
        QQuickItem* bar = find_item(signal_bars, QStringLiteral("bar%1").arg(i));
        found.push_back(bar == nullptr ? nullptr : find_item(bar, u"level"));
    }
    return found;
}

// The values are written into the QML text, so they hold from the first evaluation on. For (true,
// 2) the source ends in "connected: true; bars: 2 }".
std::unique_ptr<ComponentWindow> load_signal_bars(bool connected, int bars) {
    return ComponentWindow::load(QByteArray("import QtQuick\nimport Omek\n"
                                            "SignalBars { width: 22; height: 40; connected: ") +
                                 (connected ? "true" : "false") +
                                 "; bars: " + QByteArray::number(bars) + " }");
}

TEST(SignalBars, LitBarsForEveryConnectionAndCount) {
    for (const bool connected : {false, true}) {
        // The counts run past both ends of the range on purpose. While connected, -1 lights no bar
        // and 5 lights all three; without a connection none is lit, whatever the count.
        for (int bars = -1; bars <= 5; ++bars) {
            SCOPED_TRACE("connected " + std::to_string(connected) + ", bars " +
                         std::to_string(bars));
            auto loaded = load_signal_bars(connected, bars);
            ASSERT_NE(loaded, nullptr);
            const int lit = connected ? std::clamp(bars, 0, 3) : 0;
            const std::vector<QQuickItem*> bar_levels = levels(loaded->root());
            for (int i = 0; i < 3; ++i) {
                ASSERT_NE(bar_levels[i], nullptr);
                EXPECT_EQ(bar_levels[i]->property("color").value<QColor>(),
                          i < lit ? kLit : kUnlit)
                    << "bar " << i;
            }
        }
    }
}

TEST(SignalBars, LitColourIsDrawn) {
    auto loaded = load_signal_bars(true, 2);
    ASSERT_NE(loaded, nullptr);
    // The points come from the geometry checked below: bars 5 px wide starting at 1.5, 8.5 and
    // 15.5 have their centres at 4, 11 and 18. At y 26 even the shortest level is hit, as it
    // reaches from 21.5 to 27.5.
    const QImage image = grab(loaded->window());
    // Bar centres near their bottom line (y 27.5 is the bottom of the row).
    EXPECT_EQ(pixel(image, QPointF(4, 26)), kLit);
    EXPECT_EQ(pixel(image, QPointF(11, 26)), kLit);
    EXPECT_EQ(pixel(image, QPointF(18, 26)), kUnlit);
}

class SignalBarsGeometry : public testing::TestWithParam<float> {};

TEST_P(SignalBarsGeometry, BarsStandOnOneLineCentredInTheBar) {
    const double s = GetParam();
    auto loaded = ComponentWindow::load(
        "import QtQuick\nimport Omek\n"
        "SignalBars { width: 22 * Metrics.scale; height: 40 * Metrics.scale }");
    ASSERT_NE(loaded, nullptr);
    // The scale is set after loading, so this also checks that the bindings follow it. The
    // positions are valid only once the window has settled.
    loaded->globals().metrics.set_scale(static_cast<float>(s));
    settle(loaded->window());
    QQuickItem* row = find_item(loaded->root(), u"barRow");
    ASSERT_NE(row, nullptr);
    // The row is 15 high and centred in a height of 40, so it starts at (40 - 15) / 2 = 12.5 and
    // ends at 27.5.
    EXPECT_NEAR(scene_rect(row).top(), 12.5 * s, 1e-4);
    EXPECT_NEAR(scene_rect(row).bottom(), 27.5 * s, 1e-4);
    EXPECT_NEAR(scene_rect(row).width(), 22 * s, 1e-4);

    // Three bars of 5 with gaps of 2 take up 19 of the 22, which leaves 1.5 on each side and a
    // step of 7 from bar to bar. The levels are 40, 70 and 100 per cent of 15.
    const double lefts[] = {1.5, 8.5, 15.5};
    const double heights[] = {6, 10.5, 15};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QQuickItem* bar = find_item(loaded->root(), QStringLiteral("bar%1").arg(i));
        ASSERT_NE(bar, nullptr);
        const QRectF bar_rect = scene_rect(bar);
        EXPECT_NEAR(bar_rect.left(), lefts[i] * s, 1e-4);
        EXPECT_NEAR(bar_rect.width(), 5 * s, 1e-4);
        EXPECT_NEAR(bar_rect.height(), 15 * s, 1e-4);
        const QRectF level = scene_rect(find_item(bar, u"level"));
        EXPECT_NEAR(level.left(), bar_rect.left(), 1e-4);
        EXPECT_NEAR(level.height(), heights[i] * s, 1e-4);
        // Computed in double, stored as a single-precision length.
        EXPECT_EQ(find_item(bar, u"level")->height(),
                  double(static_cast<float>(double(15.0f * static_cast<float>(s)) *
                                            (0.4 + 0.3 * i))));
        EXPECT_NEAR(level.bottom(), 27.5 * s, 1e-4);
        EXPECT_NEAR(find_item(bar, u"level")->property("radius").toDouble(), s, 1e-4);
        // The spacer fills the part of the bar above the level, which is what keeps all levels
        // standing on one line: 9, 4.5 and 0 at scale 1.
        EXPECT_NEAR(scene_rect(find_item(bar, u"spacer")).height(), (15 - heights[i]) * s,
                    1e-4);
    }
}

// 1.35 has no exact binary form and so brings rounding into the lengths, which 1 and 2 don't.
INSTANTIATE_TEST_SUITE_P(Scales, SignalBarsGeometry, testing::Values(1.0f, 1.35f, 2.0f));

// Holds the window together with the item found in it. `bar` is a plain pointer into that window
// and must not be used once `app` has been let go.
struct Bar {
    std::shared_ptr<omek_ui::AppWindow> app;
    QQuickItem* bar = nullptr;
};

// When the window can't be opened, `bar` stays null just as when the item isn't found, so callers
// need to check only `bar`. The status values are set straight on the globals, which makes the
// texts and the two lit bars known to the tests.
Bar open_with_status() {
    Bar b;
    b.app = open_app_window();
    if (b.app == nullptr) return b;
    auto& status = b.app->globals().system_status;
    status.set_bars(2);
    status.set_connected(true);
    status.set_network("WLAN");
    status.set_temperature("20.0 °C");
    status.set_time("14:05");
    settle(b.app->window());
    b.bar = find_item(b.app->window(), u"statusBar");
    return b;
}

TEST(StatusBar, ShowsTheStatusTextsInOrderFlushRight) {
    MessageLog log;
    Bar b = open_with_status();
    ASSERT_NE(b.bar, nullptr);
    QQuickItem* network = find_item(b.bar, u"networkItem");
    QQuickItem* temperature = find_item(b.bar, u"temperatureItem");
    QQuickItem* time = find_item(b.bar, u"timeItem");
    QQuickItem* signal = find_item(b.bar, u"signalBars");
    ASSERT_TRUE(network && temperature && time && signal);
    // No run is active yet, so the item for the running program must not exist at all, not merely
    // be hidden.
    EXPECT_EQ(find_item(b.bar, u"runningItem"), nullptr);

    EXPECT_EQ(network->property("text").toString(), "WLAN");
    EXPECT_EQ(temperature->property("text").toString(), "20.0 °C");
    EXPECT_EQ(time->property("text").toString(), "14:05");
    EXPECT_EQ(network->property("color").value<QColor>(), QColor("#a3aeb7"));
    EXPECT_EQ(temperature->property("color").value<QColor>(), QColor("#f2f5f8"));
    EXPECT_EQ(time->property("color").value<QColor>(), QColor("#f2f5f8"));
    for (QQuickItem* item : {network, temperature, time}) {
        const QFont font = item->property("font").value<QFont>();
        EXPECT_EQ(font.pixelSize(), 15);
        EXPECT_EQ(font.weight(), QFont::DemiBold);
        EXPECT_EQ(item->property("textFormat").toInt(), Qt::PlainText);
        EXPECT_EQ(scene_rect(item).height(), 40);
        EXPECT_EQ(scene_rect(item).top(), 22);
    }

    // From here the cells are checked as a chain from left to right: bars, 4, network, 14,
    // temperature, 14, time. The chain must end at 1002, which is 22 short of the design width of
    // 1024.
    const QRectF signal_rect = scene_rect(signal);
    EXPECT_EQ(signal_rect.width(), 22);
    EXPECT_EQ(signal_rect.height(), 40);
    EXPECT_EQ(scene_rect(network).left(), signal_rect.right() + 4);
    EXPECT_NEAR(scene_rect(temperature).left(), scene_rect(network).right() + 14, 1e-3);
    EXPECT_NEAR(scene_rect(time).left(), scene_rect(temperature).right() + 14, 1e-3);
    EXPECT_NEAR(scene_rect(time).right(), 1002, 1e-3);
    EXPECT_NEAR(scene_rect(b.bar).right(), 1002, 1e-3);
    EXPECT_NEAR(scene_rect(b.bar).left(), signal_rect.left(), 1e-3);
    // The text widths come from the items, so the sum holds with whatever font is installed. This
    // also shows that no room is kept for the absent item of the running program.
    EXPECT_NEAR(b.bar->width(),
                22 + 4 + network->implicitWidth() + 14 + temperature->implicitWidth() + 14 +
                    time->implicitWidth(),
                1e-3);

    // With a count of 2, indexes 0 and 1 are lit and index 2 is not; checking both sides of that
    // border is enough here.
    const std::vector<QQuickItem*> bar_levels = levels(signal);
    EXPECT_EQ(bar_levels[1]->property("color").value<QColor>(), kLit);
    EXPECT_EQ(bar_levels[2]->property("color").value<QColor>(), kUnlit);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(StatusBar, RunningProgramItemComesAndGoesWithTheRun) {
    MessageLog log;
    Bar b = open_with_status();
    ASSERT_NE(b.bar, nullptr);
    // Both values are taken before the run starts, to compare with afterwards.
    const double width_before = b.bar->width();
    const double network_left = scene_rect(find_item(b.bar, u"networkCell")).left();

    b.app->globals().run_view.set_active(true);
    settle(b.app->window());
    QQuickItem* running = find_item(b.bar, u"runningItem");
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->property("text").toString(), "Programm läuft");
    EXPECT_EQ(running->property("color").value<QColor>(), QColor("#ff8a65"));
    EXPECT_NEAR(b.bar->width(), width_before + running->implicitWidth() + 14, 1e-3);
    // The item stands left of the bars; the other cells stay where they were.
    const QRectF running_rect = scene_rect(running);
    EXPECT_NEAR(running_rect.left(), scene_rect(b.bar).left(), 1e-3);
    // The bar grows to the left. If the new item were 100 px wide, the bar's left edge would move
    // by 114 while the network cell and the right edge stayed where they were.
    EXPECT_NEAR(scene_rect(find_item(b.bar, u"networkCell")).left(), running_rect.right() + 14,
                1e-3);
    EXPECT_NEAR(scene_rect(find_item(b.bar, u"networkCell")).left(), network_left, 1e-3);
    EXPECT_NEAR(scene_rect(b.bar).right(), 1002, 1e-3);

    b.app->globals().run_view.set_active(false);
    settle(b.app->window());
    // The removed item is deleted later by the event loop, so it could still be found without this
    // flush.
    flush_deferred_deletes();
    EXPECT_EQ(find_item(b.bar, u"runningItem"), nullptr);
    EXPECT_NEAR(b.bar->width(), width_before, 1e-3);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(StatusBar, EmptyTextsGiveZeroWidthItemsAndTheBarsStillShow) {
    auto app = open_app_window();
    ASSERT_NE(app, nullptr);
    QQuickItem* bar = find_item(app->window(), u"statusBar");
    ASSERT_NE(bar, nullptr);
    // No status has been set, so the texts are empty. The items still exist with width 0, which is
    // why the spacings around them remain in the total below.
    EXPECT_EQ(find_item(bar, u"networkItem")->width(), 0);
    EXPECT_EQ(find_item(bar, u"temperatureItem")->width(), 0);
    EXPECT_EQ(find_item(bar, u"timeItem")->width(), 0);
    // 22 + 4 for the bars and the empty label, two spacings for the empty texts.
    EXPECT_EQ(bar->width(), 22 + 4 + 14 + 14);
    QQuickItem* signal = find_item(bar, u"signalBars");
    EXPECT_TRUE(signal->isVisible());
    EXPECT_EQ(scene_rect(signal).width(), 22);
}

TEST(StatusBar, FollowsTheScale) {
    Bar b = open_with_status();
    ASSERT_NE(b.bar, nullptr);
    b.app->globals().metrics.set_scale(2.0f);
    // The window grows with the scale, from 1024 × 800 to twice that, so that the doubled layout
    // has the room it was designed for.
    b.app->window()->resize(2048, 1600);
    settle(b.app->window());
    QQuickItem* signal = find_item(b.bar, u"signalBars");
    QQuickItem* network = find_item(b.bar, u"networkItem");
    QQuickItem* temperature = find_item(b.bar, u"temperatureItem");
    // At scale 2 the design lengths double: 22 to 44, 40 to 80, the gaps 4 and 14 to 8 and 28, and
    // the font from 15 to 30 pixels.
    EXPECT_EQ(scene_rect(signal).width(), 44);
    EXPECT_EQ(scene_rect(signal).height(), 80);
    EXPECT_NEAR(scene_rect(network).left(), scene_rect(signal).right() + 8, 1e-3);
    EXPECT_NEAR(scene_rect(temperature).left(), scene_rect(network).right() + 28, 1e-3);
    EXPECT_EQ(network->property("font").value<QFont>().pixelSize(), 30);
    // The third level fills its bar, so its height is the full 15 times 2.
    QQuickItem* third = find_item(find_item(signal, u"bar2"), u"level");
    EXPECT_NEAR(third->height(), 30, 1e-4);
}

}  // namespace
