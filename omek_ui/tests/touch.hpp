#pragma once

// Finger presses for window tests: a press and a release at points in scene coordinates
// (logical pixels of the window), delivered as mouse events the way a touch screen's
// synthesized mouse events arrive. Each call processes the events it causes.

#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>

namespace omek_ui::testing {

// Puts a finger down at `scene_point`.
void press(QQuickWindow* window, QPointF scene_point);
// Lifts the finger at `scene_point` (which may differ from where it went down).
void release(QQuickWindow* window, QPointF scene_point);
// Presses and releases at `scene_point`.
void tap(QQuickWindow* window, QPointF scene_point);
// Presses and releases at the centre of `item`.
void tap(QQuickWindow* window, const QQuickItem* item);

}  // namespace omek_ui::testing
