#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "omek_ui/globals/callback.hpp"
#include "omek_ui/globals/property.hpp"

class QJSEngine;
class QQmlEngine;

namespace omek_ui {

// The run page. The controller writes every property together from one runner snapshot.
class RunView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Message of the confirmation the run waits for; empty for none.
    OMEK_PROPERTY(QString, ack_text, {})
    // A run is going on (running or waiting for a confirmation); also read by the main menu,
    // the status bar and the versions page.
    OMEK_PROPERTY(bool, active, false)
    // A step may be skipped; the run page's "Schritt überspringen" follows it.
    OMEK_PROPERTY(bool, can_skip, false)
    // Elapsed run time as a clock text.
    OMEK_PROPERTY(QString, elapsed, {})
    OMEK_PROPERTY(bool, heater_on, false)
    // Name of the running (or last run) program; empty without a program.
    OMEK_PROPERTY(QString, program_name, {})
    // "Restzeit " and the time left in a hold step, or empty.
    OMEK_PROPERTY(QString, remaining, {})
    // The run waits for a confirmation: the confirmation box is shown.
    OMEK_PROPERTY(bool, show_ack, false)
    // Runner state in words.
    OMEK_PROPERTY(QString, state_text, {})
    // "Schritt {n} von {count}: {label}".
    OMEK_PROPERTY(QString, step_text, {})
    // Current temperature text.
    OMEK_PROPERTY(QString, temperature, {})

    // "Stop".
    OMEK_CALLBACK0(abort)
    // "Bestätigen" in the confirmation box.
    OMEK_CALLBACK0(confirm_ack)
    // "Zum Menü".
    OMEK_CALLBACK0(finish)
    // "Schritt überspringen".
    OMEK_CALLBACK0(skip)

public:
    explicit RunView(QObject* parent);
    static RunView* create(QQmlEngine* engine, QJSEngine* js_engine);
};

}  // namespace omek_ui
