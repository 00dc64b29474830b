#pragma once

#include "omek_ui/globals/graph_data.hpp"
#include "omek_ui/globals/keyboard.hpp"
#include "omek_ui/globals/metrics.hpp"
#include "omek_ui/globals/navigation.hpp"
#include "omek_ui/globals/program_editor.hpp"
#include "omek_ui/globals/program_list.hpp"
#include "omek_ui/globals/protocol_view.hpp"
#include "omek_ui/globals/run_view.hpp"
#include "omek_ui/globals/settings_view.hpp"
#include "omek_ui/globals/system_status.hpp"
#include "omek_ui/globals/theme.hpp"
#include "omek_ui/globals/version_view.hpp"
#include "omek_ui/globals/wifi_view.hpp"

#include <QQmlEngine>

namespace omek_ui {

// The thirteen window globals of one window, each at its initial values. The window owns
// one record and every component of it sees these instances: QML resolves each singleton
// (`Navigation`, `Metrics`, …) of an engine to the record attached to that engine. The
// controller reaches the same instances through the window. UI thread only.
struct SharedGlobals {
    SharedGlobals();
    // Detaches the record from every engine it was attached to.
    ~SharedGlobals();
    SharedGlobals(const SharedGlobals&) = delete;
    SharedGlobals& operator=(const SharedGlobals&) = delete;

    // Makes the singletons of `engine` resolve to this record. Call it before the engine
    // loads any QML; the record must outlive the engine's use of the singletons (destroy the
    // engine first). Attaching another record to the same engine replaces the first.
    void attach(QQmlEngine& engine);

    // The record attached to `engine`, or nullptr.
    static SharedGlobals* for_engine(const QQmlEngine* engine);

    // QML's singleton factory for one member: the instance of the record attached to
    // `engine`, in C++ ownership; nullptr (and a warning) when no record is attached, so an
    // engine never shares another window's globals.
    template <typename Global>
    static Global* singleton(QQmlEngine* engine, Global SharedGlobals::*member);

    Navigation navigation{nullptr};
    SystemStatus system_status{nullptr};
    Keyboard keyboard{nullptr};
    Theme theme{nullptr};
    Metrics metrics{nullptr};
    RunView run_view{nullptr};
    GraphData graph_data{nullptr};
    ProgramList program_list{nullptr};
    ProgramEditor program_editor{nullptr};
    ProtocolView protocol_view{nullptr};
    SettingsView settings_view{nullptr};
    WifiView wifi_view{nullptr};
    VersionView version_view{nullptr};

private:
    static QObject* adopt(QObject* instance, const char* type_name);
};

template <typename Global>
Global* SharedGlobals::singleton(QQmlEngine* engine, Global SharedGlobals::*member) {
    SharedGlobals* globals = for_engine(engine);
    QObject* instance = adopt(globals ? &(globals->*member) : nullptr,
                              Global::staticMetaObject.className());
    return static_cast<Global*>(instance);
}

}  // namespace omek_ui
