/*
 * Turns scene points into left-button QTest mouse events; tapping an item reduces to tapping a
 * point, which runs press and then release, so events are processed between the two.
 */
#include "omek_ui/tests/touch.hpp"

#include <QCoreApplication>
#include <QTest>

#include "omek_ui/tests/window_harness.hpp"

namespace omek_ui::testing {

void press(QQuickWindow* window, QPointF scene_point) {
    // toPoint() rounds to whole pixels: (10.6, 20.2) becomes (11, 20).
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, scene_point.toPoint());
    QCoreApplication::processEvents();
}

void release(QQuickWindow* window, QPointF scene_point) {
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, scene_point.toPoint());
    QCoreApplication::processEvents();
}

void tap(QQuickWindow* window, QPointF scene_point) {
    press(window, scene_point);
    release(window, scene_point);
}

void tap(QQuickWindow* window, const QQuickItem* item) {
    tap(window, scene_rect(item).center());
}

}  // namespace omek_ui::testing
