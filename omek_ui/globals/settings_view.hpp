#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "omek_ui/globals/callback.hpp"
#include "omek_ui/globals/property.hpp"

class QJSEngine;
class QQmlEngine;

namespace omek_ui {

// The settings page.
class SettingsView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The data directory as display text.
    OMEK_PROPERTY(QString, data_dir, {})
    // The design canvas, "{width} × {height} px".
    OMEK_PROPERTY(QString, resolution, {})
    // Simulation speed factor; two-way with the speed slider (1 to 100).
    OMEK_PROPERTY(float, sim_speed, 10.0f)

    // The bottom bar's "Einstellungen speichern".
    OMEK_CALLBACK0(save)

public:
    explicit SettingsView(QObject* parent);
    static SettingsView* create(QQmlEngine* engine, QJSEngine* js_engine);
};

}  // namespace omek_ui
