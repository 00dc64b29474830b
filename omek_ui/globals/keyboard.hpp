#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "omek_ui/globals/callback.hpp"
#include "omek_ui/globals/property.hpp"

class QJSEngine;
class QQmlEngine;

namespace omek_ui {

// The on-screen keyboard's layout flag and key output. The text fields set `numeric` when
// they gain the focus (number fields true, the name, note and password fields false);
// nothing resets it when the focus is lost.
class Keyboard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Show the numeric pad instead of the letter layout.
    OMEK_PROPERTY(bool, numeric, false)

    // One key to type: a character (or character string), "left", "right", "space",
    // "backspace" or "delete".
    OMEK_CALLBACK1(pressed, const QString&, key)

public:
    explicit Keyboard(QObject* parent);
    static Keyboard* create(QQmlEngine* engine, QJSEngine* js_engine);
};

}  // namespace omek_ui
