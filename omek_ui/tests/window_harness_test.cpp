/*
 * Checks the window test helpers by finding items by object name, measuring and grabbing them,
 * sending mouse input and collecting QML warnings. Each test loads its own window, so clicks and
 * property changes don't carry over. Root properties link test and scene: a test writes show_extra
 * and reads back clicks and pressed.
 */
#include "omek_ui/tests/window_harness.hpp"

#include <gtest/gtest.h>

#include <QPointer>

namespace {

using namespace omek_ui::testing;

constexpr const char* kScene = R"(
import QtQuick
import Omek
Item {
    id: root
    property bool show_extra: true
    property int clicks: 0
    property bool pressed: area.pressed
    width: 300; height: 200
    Rectangle {
        objectName: "box"
        x: 10.5; y: 20; width: 100; height: 50
        color: "#64b5f6"
        MouseArea { id: area; anchors.fill: parent; onClicked: root.clicks++ }
    }
    Loader {
        objectName: "extraSlot"
        active: root.show_extra
        sourceComponent: Component { Item { objectName: "extra" } }
    }
    Repeater {
        model: 3
        Item { objectName: "row"; x: index }
    }
}
)";

TEST(WindowHarness, FindsLoadedAndRepeatedItemsOnly) {
    auto window = ComponentWindow::load(kScene, QSize(300, 200));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(find_items(window->root(), u"row").size(), 3u);
    // QPointer turns null when the item is destroyed, so the later check can tell real deletion
    // from mere removal from the tree.
    QPointer<QQuickItem> extra = find_item(window->window(), u"extra");
    ASSERT_FALSE(extra.isNull());

    window->root()->setProperty("show_extra", false);
    settle(window->window());
    EXPECT_EQ(find_item(window->window(), u"extra"), nullptr);
    // An inactive Loader takes its item out of the scene but deletes it later, so the lookup
    // already fails before this flush.
    flush_deferred_deletes();
    EXPECT_TRUE(extra.isNull());
    EXPECT_EQ(find_item(window->window(), u"nothing"), nullptr);
    // The cast picks the item overload, as a bare nullptr would fit the window one too.
    EXPECT_EQ(find_item(static_cast<QQuickItem*>(nullptr), u"row"), nullptr);
}

TEST(WindowHarness, SceneGeometryAndColours) {
    auto window = ComponentWindow::load(kScene, QSize(300, 200));
    ASSERT_NE(window, nullptr);
    QQuickItem* box = find_item(window->window(), u"box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(scene_rect(box), QRectF(10.5, 20, 100, 50));
    // Corner plus half the size: 10.5 + 100 / 2 = 60.5 and 20 + 50 / 2 = 45.
    EXPECT_EQ(centre(box), QPointF(60.5, 45));
    const QImage image = grab(window->window());
    EXPECT_EQ(pixel(image, {60, 45}), QColor(0x64, 0xb5, 0xf6));
    EXPECT_NE(pixel(image, {200, 150}), QColor(0x64, 0xb5, 0xf6));
}

TEST(WindowHarness, TapsAndPresses) {
    auto window = ComponentWindow::load(kScene, QSize(300, 200));
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->root();
    tap(window->window(), {60, 45});
    EXPECT_EQ(root->property("clicks").toInt(), 1);

    press(window->window(), {60, 45});
    EXPECT_TRUE(root->property("pressed").toBool());
    release(window->window(), {250, 150});  // released outside: no click
    EXPECT_FALSE(root->property("pressed").toBool());
    EXPECT_EQ(root->property("clicks").toInt(), 1);
}

TEST(WindowHarness, MessageLogCollectsQmlWarnings) {
    // Made before the load, because the failing binding is evaluated while the component is being
    // created.
    MessageLog log;
    auto window = ComponentWindow::load(
        "import QtQuick\nItem { property int broken: undefined_name + 1 }", QSize(100, 100));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages()[0].contains(u"undefined_name")) << log.messages()[0].toStdString();
}

}  // namespace
