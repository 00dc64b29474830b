/*
 * Resolves the protocol singleton to a member of the engine's record, which also holds its list
 * model.
 */
#include "omek_ui/globals/protocol_view.hpp"

#include "omek_ui/globals/shared_globals.hpp"

namespace omek_ui {

ProtocolView::ProtocolView(QObject* parent) : QObject(parent) {}

ProtocolView* ProtocolView::create(QQmlEngine* engine, QJSEngine*) {
    return SharedGlobals::singleton(engine, &SharedGlobals::protocol_view);
}

}  // namespace omek_ui
