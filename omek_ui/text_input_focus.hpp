#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace omek_ui {

// True when `item` is a text input: it takes input-method events, as a TextInput that is
// not read-only does. nullptr is none.
bool is_text_input(const QQuickItem* item);

// Ends the entry going on in `item`'s window, as the on-screen keyboard's "Fertig" does:
// when the window's active focus item is a text input, it loses the focus now, so that its
// focus handlers (a number field's or the note field's commit, and whatever the controller
// does on it) have run when this returns. Anything else keeps its focus.
void end_text_entry(const QQuickItem* item);

// `end_text_entry` for QML, as the singleton `TextEntry`: every touch that asks the
// controller for something calls `TextEntry.end(this)` first, so that a value typed but
// not ended with "Fertig" is committed to the step and unit it was typed for. Stateless:
// every engine may make its own instance.
class TextEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TextEntry(QObject* parent = nullptr);

    Q_INVOKABLE void end(QQuickItem* item) const;
};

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
