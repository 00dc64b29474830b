#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "omek_ui/globals/app_page.hpp"
#include "omek_ui/globals/callback.hpp"
#include "omek_ui/globals/property.hpp"

class QJSEngine;
class QQmlEngine;

namespace omek_ui {

// The page shown in the content area and the status line. Only the controller writes the
// page; a screen that wants another page invokes `navigate` or `back`.
class Navigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Page shown; the page conditions, the page title and the bottom bar follow it.
    OMEK_PROPERTY(omek_ui::app_pages::AppPage, page, AppPage::Menu)
    // One-line result or error of the last action; empty for none (no banner).
    OMEK_PROPERTY(QString, status_message, {})

    // The main menu and the settings page ask for a page.
    OMEK_CALLBACK1(navigate, omek_ui::app_pages::AppPage, page)
    // The bottom bar's "Zurück".
    OMEK_CALLBACK0(back)

public:
    explicit Navigation(QObject* parent);
    // QML's singleton factory: the instance of the engine's window (see SharedGlobals).
    static Navigation* create(QQmlEngine* engine, QJSEngine* js_engine);
};

}  // namespace omek_ui
