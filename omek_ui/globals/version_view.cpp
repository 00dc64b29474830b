/*
 * Hands the QML engine its `VersionView` singleton by asking SharedGlobals for `version_view`
 * rather than constructing one in `create`.
 */
#include "omek_ui/globals/version_view.hpp"

#include "omek_ui/globals/shared_globals.hpp"

namespace omek_ui {

VersionView::VersionView(QObject* parent) : QObject(parent) {}

VersionView* VersionView::create(QQmlEngine* engine, QJSEngine*) {
    return SharedGlobals::singleton(engine, &SharedGlobals::version_view);
}

}  // namespace omek_ui
