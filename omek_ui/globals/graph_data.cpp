/*
 * Lets QML obtain its GraphData singleton through SharedGlobals, which is given the engine and the
 * member wanted.
 */
#include "omek_ui/globals/graph_data.hpp"

#include "omek_ui/globals/shared_globals.hpp"

namespace omek_ui {

GraphData::GraphData(QObject* parent) : QObject(parent) {}

GraphData* GraphData::create(QQmlEngine* engine, QJSEngine*) {
    return SharedGlobals::singleton(engine, &SharedGlobals::graph_data);
}

}  // namespace omek_ui
