#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace omek_ui {

// The text-input-focus state of a window as a bindable value: `active` is true while the
// window's active focus item is a text input (an item that accepts input-method events,
// such as a TextInput that is not read-only). Moving the focus from one text input to
// another keeps it true; moving it anywhere else, or clearing it, makes it false.
class TextInputFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE set_window NOTIFY window_changed)
    Q_PROPERTY(bool active READ active NOTIFY active_changed)

public:
    explicit TextInputFocus(QObject* parent = nullptr);

    QQuickWindow* window() const { return window_; }
    // The window to watch; nullptr watches none (`active` false).
    void set_window(QQuickWindow* window);

    bool active() const { return active_; }

Q_SIGNALS:
    void window_changed();
    void active_changed();

private:
    void update();

    QPointer<QQuickWindow> window_;
    QMetaObject::Connection focus_connection_;
    bool active_ = false;
};

}  // namespace omek_ui
