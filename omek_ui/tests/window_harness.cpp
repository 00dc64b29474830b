/*
 * Starts Qt once per process, opens windows, sends them mouse input and reads back item geometry
 * and pixels. Both window openers call `application()` before they touch any Qt Quick type, then
 * show the window and pass it to `settle()`. The mouse and wheel helpers also end in `settle()`,
 * so a test can read geometry straight after an input. Lookups walk the visual item tree
 * recursively. Message capture goes through one process-wide list, because a Qt message handler is
 * a plain function that cannot carry state.
 */
#include "omek_ui/tests/window_harness.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlError>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include <unistd.h>

namespace omek_ui::testing {
namespace {

QString error_text(const QList<QQmlError>& errors) {
    QStringList lines;
    for (const QQmlError& error : errors) {
        lines << error.toString();
    }
    return lines.join(u'\n');
}

// Adds an item before its children, which gives the depth-first order of the results. `item` must
// not be null; the callers check that.
void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& wanted,
             std::vector<QQuickItem*>& found) {
    if (wanted(item)) {
        found.push_back(item);
    }
    for (QQuickItem* child : item->childItems()) {
        collect(child, wanted, found);
    }
}

// A match deep inside an early child wins over a shallower one in a later sibling, since each
// subtree is searched completely before the next.
QQuickItem* first(QQuickItem* item, QStringView object_name) {
    if (item->objectName() == object_name) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = first(child, object_name)) {
            return found;
        }
    }
    return nullptr;
}

QStringList& collected_messages() {
    static QStringList messages;
    return messages;
}

void collect_message(QtMsgType, const QMessageLogContext&, const QString& message) {
    collected_messages() << message;
}

}  // namespace

QGuiApplication& application() {
    // Qt wants a private runtime directory and complains on every start without one.
    static const bool runtime_dir = [] {
        // Has to happen before the QGuiApplication below is constructed. A variable that is set
        // but empty counts as missing.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            // mkdtemp writes the final name into this array, so it must be writable, and it is
            // static because the exit handler still reads it. rmdir removes the directory only if
            // it is empty by then.
            static char path[] = "/tmp/omek_ui_test_XXXXXX";
            if (mkdtemp(path) != nullptr) {
                qputenv("XDG_RUNTIME_DIR", path);
                std::atexit([] { rmdir(path); });
            }
        }
        return true;
    }();
    (void)runtime_dir;
    // QGuiApplication keeps references to `argc` and `argv`, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "omek_ui_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down during static destruction is not safe.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

std::shared_ptr<AppWindow> open_app_window(QSize window_size) {
    application();
    auto created = AppWindow::create();
    if (!created) {
        ADD_FAILURE() << "AppWindow::create failed: " << created.error().message();
        return nullptr;
    }
    std::shared_ptr<AppWindow> app = std::move(*created);
    app->window()->resize(window_size);
    app->window()->show();
    settle(app->window());
    return app;
}

ComponentWindow::ComponentWindow() = default;

// `setParentItem()` sets the visual parent but not ownership, so the window would not delete the
// item. It goes first, while its window and engine still exist. After a failed load `root_` is
// null and the delete does nothing.
ComponentWindow::~ComponentWindow() {
    delete root_;
    window_.reset();
    engine_.reset();
}

std::unique_ptr<ComponentWindow> ComponentWindow::load(const QByteArray& qml, QSize window_size) {
    application();
    std::unique_ptr<ComponentWindow> loaded(new ComponentWindow());
    loaded->engine_ = std::make_unique<QQmlEngine>();
    // The globals live inside the heap-allocated object, so their address stays the same when the
    // unique_ptr is handed to the caller.
    prepare_engine(*loaded->engine_, loaded->globals_);
    loaded->window_ = std::make_unique<QQuickWindow>();
    loaded->window_->resize(window_size);

    // Declared after `loaded`, so on an early return the component is destroyed before its engine.
    QQmlComponent component(loaded->engine_.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/omek_ui_test/Component.qml")));
    QObject* object = component.create();
    if (object == nullptr) {
        ADD_FAILURE() << "QML did not load: " << error_text(component.errors()).toStdString();
        return nullptr;
    }
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) {
        // `root_` does not hold the object yet, so the destructor would not free it.
        delete object;
        ADD_FAILURE() << "the loaded QML is not an item";
        return nullptr;
    }
    loaded->root_ = item;
    // Without a visual parent the item would belong to no window and would not be rendered.
    item->setParentItem(loaded->window_->contentItem());
    loaded->window_->show();
    settle(loaded->window_.get());
    return loaded;
}

QQuickItem* find_item(QQuickItem* root, QStringView object_name) {
    return root == nullptr ? nullptr : first(root, object_name);
}

QQuickItem* find_item(QQuickWindow* window, QStringView object_name) {
    return window == nullptr ? nullptr : find_item(window->contentItem(), object_name);
}

std::vector<QQuickItem*> find_items(QQuickItem* root, QStringView object_name) {
    std::vector<QQuickItem*> found;
    if (root != nullptr) {
        collect(root, [object_name](QQuickItem* item) { return item->objectName() == object_name; },
                found);
    }
    return found;
}

std::vector<QQuickItem*> find_items_of_class(QQuickItem* root, const char* class_name) {
    std::vector<QQuickItem*> found;
    if (root != nullptr) {
        // `inherits()` compares class names along the meta-object chain, so private Qt classes can
        // be matched without their headers.
        collect(root, [class_name](QQuickItem* item) { return item->inherits(class_name); }, found);
    }
    return found;
}

QRectF scene_rect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Works through properties because QQuickText is a private class. For an item 100 wide with
// content 40 wide, right alignment gives x = 60 and centring 30; content 140 wide aligned right
// gives x = -40. Alignments not tested for keep 0, the left or top edge.
QRectF painted_text_rect(const QQuickItem* text) {
    const double width = text->property("contentWidth").toDouble();
    const double height = text->property("contentHeight").toDouble();
    const int horizontal = text->property("effectiveHorizontalAlignment").toInt();
    const int vertical = text->property("verticalAlignment").toInt();
    double x = 0;
    if (horizontal & Qt::AlignRight) {
        x = text->width() - width;
    } else if (horizontal & Qt::AlignHCenter) {
        x = (text->width() - width) / 2;
    }
    double y = 0;
    if (vertical & Qt::AlignBottom) {
        y = text->height() - height;
    } else if (vertical & Qt::AlignVCenter) {
        y = (text->height() - height) / 2;
    }
    return text->mapRectToScene(QRectF(x, y, width, height));
}

void expect_no_text_under_bar(QQuickItem* root, const QQuickItem* bar, const char* what) {
    ASSERT_NE(bar, nullptr) << what;
    ASSERT_TRUE(bar->isVisible()) << what << ": the bar is not shown";
    const QRectF covered = scene_rect(bar);
    int beside = 0;
    for (QQuickItem* text : find_items_of_class(root, "QQuickText")) {
        if (!text->isVisible() || text->property("text").toString().isEmpty()) continue;
        const QRectF shown = scene_rect(text);
        // Keeps only text that overlaps the bar vertically; touching edges do not count. With a
        // bar from 100 to 500, a text from 80 to 100 is skipped.
        if (shown.bottom() <= covered.top() || shown.top() >= covered.bottom()) continue;
        ++beside;
        EXPECT_LE(shown.right(), covered.left() + 1e-6)
            << what << ": \"" << text->property("text").toString().toStdString()
            << "\" ends under the bar";
    }
    // Without this, a page with no text beside the bar would pass with nothing compared.
    EXPECT_GT(beside, 0) << what << ": no text beside the bar";
}

void expect_near_rect(const QRectF& actual, const QRectF& expected, const char* what,
                      double tolerance) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << what;
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << what;
    EXPECT_NEAR(actual.width(), expected.width(), tolerance) << what;
    EXPECT_NEAR(actual.height(), expected.height(), tolerance) << what;
}

void flush_deferred_deletes() {
    // `processEvents()` alone does not deliver deferred deletes, so they are requested by type; a
    // null receiver means all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void settle(QQuickWindow* window) {
    QCoreApplication::processEvents();
    // Grabbing runs the polish pass and renders synchronously; nothing else of the public
    // API lays the scene out without waiting for the render loop.
    (void)window->grabWindow();
    // Delivers what the layout and rendering just posted.
    QCoreApplication::processEvents();
}

QImage grab(QQuickWindow* window) {
    QCoreApplication::processEvents();
    return window->grabWindow();
}

// Scales logical to device pixels and rounds down: at ratio 2, x = 10.4 becomes 20.8 and reads
// column 20. The point must lie inside the image; in one 1024 wide at ratio 1, x = 1024 is already
// past the last column, 1023.
QColor pixel(const QImage& image, QPointF scene_point) {
    const qreal ratio = image.devicePixelRatio();
    const int x = static_cast<int>(std::floor(scene_point.x() * ratio));
    const int y = static_cast<int>(std::floor(scene_point.y() * ratio));
    return image.pixelColor(x, y);
}

QPointF centre(const QQuickItem* item) { return scene_rect(item).center(); }

void press(QQuickWindow* window, QPointF scene_point) {
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, scene_point.toPoint());
    settle(window);
}

void release(QQuickWindow* window, QPointF scene_point) {
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, scene_point.toPoint());
    settle(window);
}

void tap(QQuickWindow* window, QPointF scene_point) {
    press(window, scene_point);
    release(window, scene_point);
}

void drag(QQuickWindow* window, QPointF from, QPointF to) {
    press(window, from);
    constexpr int kMoves = 10;
    for (int i = 1; i <= kMoves; ++i) {
        // Starts at 1 because the press already happened at `from`; the last step lands exactly on
        // `to`. From x = 0 to 100 the moves go to 10, 20 and so on up to 100.
        const QPointF point = from + (to - from) * (double(i) / kMoves);
        QTest::mouseMove(window, point.toPoint());
        QCoreApplication::processEvents();
    }
    release(window, to);
}

void wheel(QQuickWindow* window, QPointF scene_point, QPoint angle_delta) {
    // The pixel delta stays empty, so the angle delta alone carries the movement.
    QWheelEvent event(scene_point, window->mapToGlobal(scene_point), QPoint(), angle_delta,
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
    settle(window);
}

// Clears the shared list, so a log starts empty; creating a second log while one exists would also
// empty the first. Logs must end in reverse order of creation for the handlers to be restored
// correctly.
MessageLog::MessageLog() {
    collected_messages().clear();
    previous_ = qInstallMessageHandler(collect_message);
}

MessageLog::~MessageLog() { qInstallMessageHandler(previous_); }

// Returns a copy, which later messages do not change.
QStringList MessageLog::messages() const { return collected_messages(); }

}  // namespace omek_ui::testing
