/*
 * Hands the QML engine its `WifiView` singleton by asking SharedGlobals for `wifi_view` rather
 * than constructing one in `create`.
 */
#include "omek_ui/globals/wifi_view.hpp"

#include "omek_ui/globals/shared_globals.hpp"

namespace omek_ui {

WifiView::WifiView(QObject* parent) : QObject(parent) {}

WifiView* WifiView::create(QQmlEngine* engine, QJSEngine*) {
    return SharedGlobals::singleton(engine, &SharedGlobals::wifi_view);
}

}  // namespace omek_ui
