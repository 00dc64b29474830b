#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "omek_ui/globals/property.hpp"

class QJSEngine;
class QQmlEngine;

namespace omek_ui {

// Data of the status bar, refreshed by the controller's tick. No callbacks.
class SystemStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Signal bars, 0 to 3.
    OMEK_PROPERTY(int, bars, 0)
    // A Wi-Fi or wired interface is up.
    OMEK_PROPERTY(bool, connected, false)
    // Network label: "—", "kein Netz", "WLAN" or "LAN".
    OMEK_PROPERTY(QString, network, {})
    // Current kiln temperature text.
    OMEK_PROPERTY(QString, temperature, {})
    // Local clock, hours and minutes.
    OMEK_PROPERTY(QString, time, {})

public:
    explicit SystemStatus(QObject* parent);
    static SystemStatus* create(QQmlEngine* engine, QJSEngine* js_engine);
};

}  // namespace omek_ui
