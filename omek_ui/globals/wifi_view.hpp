#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "omek_ui/globals/callback.hpp"
#include "omek_ui/globals/list_items.hpp"
#include "omek_ui/globals/property.hpp"
#include "omek_ui/globals/record_list_model.hpp"

class QJSEngine;
class QQmlEngine;

namespace omek_ui {

// The Wi-Fi page. The invokables `connect` and `disconnect` hide QObject's static functions
// of those names inside this class: write QObject::connect here.
class WifiView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The network manager tool is usable.
    OMEK_PROPERTY(bool, available, false)
    // A Wi-Fi task runs; the page disables its rows and buttons.
    OMEK_PROPERTY(bool, busy, false)
    // Connection state in words; also shown by the settings page.
    OMEK_PROPERTY(QString, connection, {})
    // Progress or result of the last Wi-Fi task; the page's banner shows it when not empty.
    OMEK_PROPERTY(QString, feedback, {})
    // The last Wi-Fi log lines joined by line feeds.
    OMEK_PROPERTY(QString, log, {})
    // Networks of the last scan.
    OMEK_LIST_PROPERTY(WifiListItem, networks)
    // Text of the masked password field (two-way).
    OMEK_PROPERTY(QString, password, {})
    OMEK_PROPERTY(bool, radio_on, false)
    // The selected network has a saved connection.
    OMEK_PROPERTY(bool, selected_saved, false)
    // The selected network needs a password.
    OMEK_PROPERTY(bool, selected_secured, false)
    // Name of the selected network; empty for none.
    OMEK_PROPERTY(QString, selected_ssid, {})

    // "Verbinden", "Trennen", "Vergessen", "Netze suchen".
    OMEK_CALLBACK0(connect)
    OMEK_CALLBACK0(disconnect)
    OMEK_CALLBACK0(forget)
    OMEK_CALLBACK0(scan)
    // A touch on a network row, with its `WifiListItem.ssid`.
    OMEK_CALLBACK1(select, const QString&, ssid)
    // The check box "WLAN eingeschaltet", with the wanted radio state.
    OMEK_CALLBACK1(set_radio, bool, on)

public:
    explicit WifiView(QObject* parent);
    static WifiView* create(QQmlEngine* engine, QJSEngine* js_engine);
};

}  // namespace omek_ui
