#pragma once

// Helpers for tests that open windows of the user interface.
//
// The tests run offscreen with Qt's software renderer: CTest sets QT_QPA_PLATFORM=offscreen
// and QT_QUICK_BACKEND=software for every test, so no display is needed. Every test builds
// its own window with a fresh QML engine and fresh window globals, so nothing carries over
// from one test to the next.
//
// Two kinds of window:
// - `open_app_window()`: the program's main window (AppWindow.qml) with its globals, shown
//   at a given window size;
// - `ComponentWindow::load()`: one component of the QML module Omek (a bar, a dialog, a
//   widget) placed in a plain window of its own, again with fresh globals, for tests of a
//   single part.
//
// Finding things: items are found by `objectName`, walking `childItems()` from the window's
// content item. Unlike QObject::findChild this reaches the items that Loaders and
// Repeaters create and skips items that were unloaded but are not yet deleted. Geometry is
// read in scene coordinates (the window's logical pixels). Colours are sampled from
// `grab()`, which also runs the polish pass that lays out QtQuick.Layouts, so call
// `settle()` (or `grab()`) before reading the geometry of layout-placed items.
//
// Typical use:
//
//   auto app = omek_ui::testing::open_app_window();
//   app->globals().navigation.set_page(omek_ui::AppPage::Programs);
//   omek_ui::testing::settle(app->window());
//   QQuickItem* bar = omek_ui::testing::find_item(app->window(), u"bottomBar");
//   EXPECT_EQ(omek_ui::testing::scene_rect(bar).top(), 720);

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtMessageHandler>

#include <memory>
#include <vector>

#include "omek_ui/app_window.hpp"
#include "omek_ui/globals/shared_globals.hpp"

namespace omek_ui::testing {

// The test process's one QGuiApplication, created on first use and kept to the end of
// the process.
QGuiApplication& application();

// A fresh main window (fresh engine and globals), resized to `window_size` logical pixels,
// shown and settled. Fails the calling test (ADD_FAILURE) and returns nullptr when the
// window cannot be created.
std::shared_ptr<AppWindow> open_app_window(QSize window_size = QSize(1024, 800));

// One QML component of the module Omek in a window of its own, with fresh globals.
class ComponentWindow {
public:
    // Loads `qml`, the source of one item that imports what it uses, for example
    //   "import QtQuick\nimport Omek\nStatusBar { width: 980; height: 40 }".
    // The item becomes the child of the window's content item; the window gets
    // `window_size` and is shown and settled. Fails the calling test and returns nullptr
    // when the QML does not load.
    static std::unique_ptr<ComponentWindow> load(const QByteArray& qml,
                                                 QSize window_size = QSize(1024, 800));

    ~ComponentWindow();
    ComponentWindow(const ComponentWindow&) = delete;
    ComponentWindow& operator=(const ComponentWindow&) = delete;

    SharedGlobals& globals() { return globals_; }
    QQmlEngine& engine() { return *engine_; }
    QQuickWindow* window() { return window_.get(); }
    // The loaded item.
    QQuickItem* root() { return root_; }

private:
    ComponentWindow();

    // Destroyed in reverse order: the item and window first, then the engine, then the
    // globals that the engine's singletons point to.
    SharedGlobals globals_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    QQuickItem* root_ = nullptr;
};

// The first item named `object_name` in `root`'s item tree (depth first, in child order,
// `root` included), or nullptr.
QQuickItem* find_item(QQuickItem* root, QStringView object_name);
// The same from the window's content item.
QQuickItem* find_item(QQuickWindow* window, QStringView object_name);
// Every item named `object_name` in `root`'s item tree, in depth-first order.
std::vector<QQuickItem*> find_items(QQuickItem* root, QStringView object_name);
// Every item of `root`'s item tree whose class (or QML type) derives from `class_name`,
// for example "QQuickText".
std::vector<QQuickItem*> find_items_of_class(QQuickItem* root, const char* class_name);

// The item's bounding rectangle in scene coordinates (logical pixels of the window).
QRectF scene_rect(const QQuickItem* item);

// The rectangle a text item (QQuickText) paints its text in, in scene coordinates: its
// content size placed in the item by the text's alignment. A text wider or higher than
// its item reaches past it on the side its alignment points away from.
QRectF painted_text_rect(const QQuickItem* text);

// Expects that the shown scroll bar `bar` covers no character: no visible, non-empty text
// item in `root`'s item tree beside the bar reaches past the bar's left edge (its item
// rectangle, which a right-aligned text fills). `what` names the page in a failure.
void expect_no_text_under_bar(QQuickItem* root, const QQuickItem* bar, const char* what);

// Expects `actual` to match `expected` in each of its four values within `tolerance`,
// naming `what` in a failure.
void expect_near_rect(const QRectF& actual, const QRectF& expected, const char* what,
                      double tolerance = 0.01);

// Delivers the pending deferred deletes (objects given to deleteLater, such as the items of
// a deactivated Loader), so that a QPointer to them reads null afterwards.
void flush_deferred_deletes();

// Processes pending events and lays the window out (polish pass), so that bindings,
// Loaders and layouts have settled.
void settle(QQuickWindow* window);

// The rendered window, after settling; its size is the window's in device pixels.
QImage grab(QQuickWindow* window);

// The colour at a point given in scene coordinates of an image from grab().
QColor pixel(const QImage& image, QPointF scene_point);

// The centre of the item in scene coordinates.
QPointF centre(const QQuickItem* item);

// Touches with the mouse (the left button) at a point in scene coordinates, as a finger
// does on the touch screen: `press` and `release` separately (to see a pressed look, or a
// release outside the element), `tap` both at one point. Each settles the window after.
void press(QQuickWindow* window, QPointF scene_point);
void release(QQuickWindow* window, QPointF scene_point);
void tap(QQuickWindow* window, QPointF scene_point);
// Drags with the left button from `from` to `to` in small moves, then releases there, as a
// finger swiping over the screen.
void drag(QQuickWindow* window, QPointF from, QPointF to);
// Turns a mouse wheel over a point: `angle_delta` in eighths of a degree as Qt counts them
// (one notch is 120; a positive y turns away from the user, which scrolls up).
void wheel(QQuickWindow* window, QPointF scene_point, QPoint angle_delta);

// Collects the messages that Qt and QML print (warnings of bindings, type errors, binding
// loops) while it exists, instead of printing them. Tests assert that a window loads and
// runs without any.
class MessageLog {
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // The messages so far, one entry per message.
    QStringList messages() const;

private:
    QtMessageHandler previous_;
};

}  // namespace omek_ui::testing
