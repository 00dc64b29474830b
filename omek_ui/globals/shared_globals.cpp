#include "omek_ui/globals/shared_globals.hpp"

#include <QJSEngine>
#include <QtGlobal>

#include <unordered_map>

namespace omek_ui {
namespace {

// Which record each engine's singletons resolve to. Touched on the UI thread only.
std::unordered_map<const QQmlEngine*, SharedGlobals*>& registry() {
    static std::unordered_map<const QQmlEngine*, SharedGlobals*> engines;
    return engines;
}

}  // namespace

SharedGlobals::SharedGlobals() = default;

SharedGlobals::~SharedGlobals() {
    std::erase_if(registry(), [this](const auto& entry) { return entry.second == this; });
}

void SharedGlobals::attach(QQmlEngine& engine) {
    const bool first = !registry().contains(&engine);
    registry()[&engine] = this;
    if (first) {
        // The engine's address may be reused by a later engine: forget it with the engine.
        QObject::connect(&engine, &QObject::destroyed, [key = &engine] { registry().erase(key); });
    }
}

SharedGlobals* SharedGlobals::for_engine(const QQmlEngine* engine) {
    const auto found = registry().find(engine);
    return found == registry().end() ? nullptr : found->second;
}

QObject* SharedGlobals::adopt(QObject* instance, const char* type_name) {
    if (instance == nullptr) {
        qWarning("%s: no window globals are attached to this QML engine", type_name);
        return nullptr;
    }
    // Owned by the record, never by the engine.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

}  // namespace omek_ui
