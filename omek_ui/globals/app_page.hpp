#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace omek_ui {

// The namespace only gives the enumeration its QML name: QML writes `AppPage.Settings`.
namespace app_pages {
Q_NAMESPACE
QML_NAMED_ELEMENT(AppPage)

// The ten pages of the window in their fixed order; the numbers are the values that the
// window's page conditions compare. Stored as an int although ten values would fit a byte:
// the bindings that Qt 6.4 compiles from QML misread enumerations narrower than int.
enum class AppPage : int {
    Menu = 0,
    RunSelect = 1,
    Run = 2,
    Programs = 3,
    ProgramEdit = 4,
    Protocols = 5,
    ProtocolDetail = 6,
    Settings = 7,
    Versions = 8,
    Wifi = 9,
};
Q_ENUM_NS(AppPage)

}  // namespace app_pages

using AppPage = app_pages::AppPage;

}  // namespace omek_ui
