/*
 * Checks the link between the C++ globals of a window and the singletons that QML reads under the
 * Omek import. Most tests load a small QML component into a window of its own, change or watch the
 * globals from C++, and compare what the QML side sees through properties of the root item or of
 * delegates. The first tests settle which instances an engine gets, the later ones cover
 * callbacks, bindings and list models. Where a list changes, the window has to be settled before
 * delegates are looked up, and deferred deletions have to be flushed before old rows can be
 * counted as gone.
 */
#include "omek_ui/globals/shared_globals.hpp"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include "omek_ui/app_window.hpp"
#include "omek_ui/tests/window_harness.hpp"

namespace {

using omek_ui::AppPage;
using omek_ui::SharedGlobals;
using namespace omek_ui::testing;

// The order must be that of the list in `kEveryGlobal`, because the two are compared element by
// element. A global added here needs its QML name at the same place there. The pointers are valid
// only as long as `g` lives.
std::vector<QObject*> all_globals(SharedGlobals& g) {
    return {&g.navigation,    &g.system_status, &g.keyboard,     &g.theme,          &g.metrics,
            &g.run_view,      &g.graph_data,    &g.program_list, &g.program_editor, &g.protocol_view,
            &g.settings_view, &g.wifi_view,     &g.version_view};
}

constexpr const char* kEveryGlobal = R"(
import QtQuick
import Omek
Item {
    property var globals: [Navigation, SystemStatus, Keyboard, Theme, Metrics, RunView,
                           GraphData, ProgramList, ProgramEditor, ProtocolView, SettingsView,
                           WifiView, VersionView]
}
)";

// An entry that is not an object converts to null, and a root without the property gives an empty
// list. Both then differ from all_globals(), so a singleton that fails to resolve shows up as a
// mismatch rather than being skipped.
std::vector<QObject*> seen_by_qml(ComponentWindow& window) {
    std::vector<QObject*> seen;
    for (const QVariant& global : window.root()->property("globals").toList()) {
        seen.push_back(global.value<QObject*>());
    }
    return seen;
}

TEST(SharedGlobals, QmlSeesTheWindowsOwnInstances) {
    MessageLog log;
    auto window = ComponentWindow::load(kEveryGlobal);
    ASSERT_NE(window, nullptr);
    // Pointers are compared, not contents: a copy with equal values would fail here.
    EXPECT_EQ(seen_by_qml(*window), all_globals(window->globals()));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Every window gets fresh globals, also while another window exists.
TEST(SharedGlobals, TwoWindowsNeverShareGlobals) {
    auto first = ComponentWindow::load(kEveryGlobal);
    // Loaded while the first window is still alive, so a single shared set of globals would show
    // up as the first window's pointers in the second.
    auto second = ComponentWindow::load(kEveryGlobal);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(seen_by_qml(*first), all_globals(first->globals()));
    EXPECT_EQ(seen_by_qml(*second), all_globals(second->globals()));
    // The third window is made after one has gone while another remains. It must get its own
    // globals, neither those of the destroyed window nor those of the second.
    first.reset();
    auto third = ComponentWindow::load(kEveryGlobal);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(seen_by_qml(*third), all_globals(third->globals()));
}

// An engine without a record gets no globals rather than another window's.
TEST(SharedGlobals, EngineWithoutGlobalsGetsNone) {
    // This window is there only so that another record exists which the bare engine could wrongly
    // be given.
    auto window = ComponentWindow::load(kEveryGlobal);
    ASSERT_NE(window, nullptr);

    // Started after the window has loaded, so that the message expected at the end can only come
    // from the bare engine.
    MessageLog log;
    // No SharedGlobals is attached to this engine, which is the case under test. It still needs
    // the import path to find the Omek module.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Omek\nQtObject { property var seen: Navigation }",
                      QUrl(QStringLiteral("qrc:/omek_ui_test/Bare.qml")));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_NE(object, nullptr);
    // The null check below already covers this one; it stands first so that a failure tells a
    // foreign record apart from some other object.
    EXPECT_NE(object->property("seen").value<QObject*>(), &window->globals().navigation);
    EXPECT_EQ(object->property("seen").value<QObject*>(), nullptr);
    EXPECT_FALSE(log.messages().isEmpty());
}

TEST(SharedGlobals, DestroyedRecordIsForgotten) {
    // A QQmlEngine needs the Qt application object to exist before it is made.
    application();
    QQmlEngine engine;
    {
        // The record lives in an inner scope so that it dies before the engine. The engine's
        // address is then still a valid key, and the lookup must give null, not a pointer to the
        // destroyed record.
        SharedGlobals globals;
        globals.attach(engine);
        EXPECT_EQ(SharedGlobals::for_engine(&engine), &globals);
    }
    EXPECT_EQ(SharedGlobals::for_engine(&engine), nullptr);
}

// QML invokes the callbacks with its own values; the handler sees them converted.
TEST(SharedGlobals, QmlInvokesCallbacksWithTheirArguments) {
    MessageLog log;
    auto window = ComponentWindow::load(R"(
import QtQuick
import Omek
Item {
    function touch() {
        Navigation.navigate(AppPage.Settings)
        ProgramList.create()
        ProgramList.start("0b1c")
        ProgramEditor.adjust_value("rate", -1)
        ProgramEditor.select_step(2)
        WifiView.set_radio(true)
        WifiView.connect()
        Keyboard.pressed("ß")
    }
}
)");
    ASSERT_NE(window, nullptr);
    SharedGlobals& g = window->globals();
    QStringList calls;
    // The handlers are set after loading, which is early enough because the QML calls nothing
    // until touch() is invoked. The page is recorded as its number, so the expected "7" for
    // Settings changes if an enumerator is put in before it.
    g.navigation.on_navigate([&](AppPage page) { calls << QString::number(int(page)); });
    g.program_list.on_create([&] { calls << QStringLiteral("create"); });
    g.program_list.on_start([&](const QString& id) { calls << id; });
    g.program_editor.on_adjust_value(
        [&](const QString& field, int delta) { calls << field + QString::number(delta); });
    g.program_editor.on_select_step([&](int index) { calls << QString::number(index); });
    g.wifi_view.on_set_radio([&](bool on) { calls << (on ? QStringLiteral("on") : QStringLiteral("off")); });
    g.wifi_view.on_connect([&] { calls << QStringLiteral("connect"); });
    g.keyboard.on_pressed([&](const QString& key) { calls << key; });

    ASSERT_TRUE(QMetaObject::invokeMethod(window->root(), "touch"));
    // One list for all handlers checks the order of the calls as well as their arguments. The
    // field and the delta are joined, so ("rate", -1) reads "rate-1", and "ß" shows that text
    // outside ASCII arrives whole.
    EXPECT_EQ(calls, (QStringList{"7", "create", "0b1c", "rate-1", "2", "on", "connect", "ß"}));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Bindings follow the properties, computed ones included.
TEST(SharedGlobals, BindingsFollowTheGlobals) {
    auto window = ComponentWindow::load(R"(
import QtQuick
import Omek
Item {
    property string name: RunView.program_name
    property bool on_menu: Navigation.page === AppPage.Menu
    property bool on_wifi: Navigation.page === AppPage.Wifi
    property bool hold: ProgramEditor.show_hold
    property string suffix: ProgramEditor.step_unit_suffix
    property real canvas: Metrics.canvas_width
    property real gap: Metrics.spacing_m
    property color accent: Theme.accent
    property real speed: SettingsView.sim_speed
}
)");
    ASSERT_NE(window, nullptr);
    QQuickItem* root = window->root();
    SharedGlobals& g = window->globals();
    // These are the defaults, read before anything is set. They make sure that the changes below
    // really move each value.
    EXPECT_TRUE(root->property("on_menu").toBool());
    EXPECT_EQ(root->property("suffix").toString(), QStringLiteral("min"));
    EXPECT_EQ(root->property("canvas").toDouble(), 1024.0);
    EXPECT_EQ(root->property("accent").value<QColor>(), QColor(0x64, 0xb5, 0xf6));
    EXPECT_EQ(root->property("speed").toDouble(), 10.0);

    g.run_view.set_program_name(QStringLiteral("Beispiel Glasur"));
    g.navigation.set_page(AppPage::Wifi);
    // `show_hold` is computed, so it is changed through the step kind it depends on. In the same
    // way the time unit on the next line turns the suffix from "min" into "s".
    g.program_editor.write_step_kind(QStringLiteral("hold"));
    g.program_editor.set_step_time_unit(QStringLiteral("seconds"));
    g.metrics.set_scale(1.35f);

    EXPECT_EQ(root->property("name").toString(), QStringLiteral("Beispiel Glasur"));
    EXPECT_FALSE(root->property("on_menu").toBool());
    EXPECT_TRUE(root->property("on_wifi").toBool());
    EXPECT_TRUE(root->property("hold").toBool());
    EXPECT_EQ(root->property("suffix").toString(), QStringLiteral("s"));
    // The metrics are single-precision, so the expected value is multiplied as float and only then
    // widened. 1.35f is slightly above 1.35 and gives 1382.40002..., which an exact comparison
    // with 1024.0 * 1.35 in double would reject.
    EXPECT_EQ(root->property("canvas").toDouble(), double(1024.0f * 1.35f));
    EXPECT_EQ(root->property("gap").toDouble(), double(14.0f * 1.35f));
}

// Delegates read the records' fields; names that clash with a delegate's own are read as
// model.<name>.
TEST(SharedGlobals, DelegatesReadTheRecordFields) {
    MessageLog log;
    auto window = ComponentWindow::load(R"(
import QtQuick
import Omek
Item {
    Repeater {
        model: GraphData.bands
        Item {
            objectName: "band"
            property string band_kind: model.kind
            property real band_x: model.x
            property real band_width: model.width
        }
    }
    Repeater {
        model: ProgramList.programs
        Item {
            objectName: "program"
            property string program_id: model.id
            property string program_name: model.name
        }
    }
    Repeater {
        model: WifiView.networks
        Item {
            objectName: "network"
            property bool network_active: model.active
            property int network_bars: model.bars
        }
    }
}
)");
    ASSERT_NE(window, nullptr);
    SharedGlobals& g = window->globals();
    // The records are filled by position, with the width before x: the second band is 0.75 wide
    // and begins at 0.25. Reordering the fields would still compile here and swap the two values
    // without a word.
    g.graph_data.set_bands({{QStringLiteral("heat"), 0.25f, 0.0f}, {QStringLiteral("hold"), 0.75f, 0.25f}});
    // The id is the second field and the name the third, after the summary text.
    g.program_list.set_programs({{QStringLiteral("5 Schritte"),
                                  QStringLiteral("67e55044-10b1-426f-9247-bb680e5fe0c8"),
                                  QStringLiteral("Glasur")}});
    g.wifi_view.set_networks({{QStringLiteral("verbunden"), QStringLiteral("Werkstatt"), 3, true, true, true}});
    // The delegates are looked up only after the window has settled, so that the repeaters have
    // taken in the new lists.
    settle(window->window());

    const auto bands = find_items(window->root(), u"band");
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[1]->property("band_kind").toString(), QStringLiteral("hold"));
    EXPECT_EQ(bands[1]->property("band_x").toDouble(), 0.25);
    EXPECT_EQ(bands[1]->property("band_width").toDouble(), 0.75);
    EXPECT_EQ(bands[1]->x(), 0.0);  // the delegate's own x is untouched

    const auto programs = find_items(window->root(), u"program");
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_EQ(programs[0]->property("program_id").toString(),
              QStringLiteral("67e55044-10b1-426f-9247-bb680e5fe0c8"));
    EXPECT_EQ(programs[0]->property("program_name").toString(), QStringLiteral("Glasur"));

    const auto networks = find_items(window->root(), u"network");
    ASSERT_EQ(networks.size(), 1u);
    EXPECT_TRUE(networks[0]->property("network_active").toBool());
    EXPECT_EQ(networks[0]->property("network_bars").toInt(), 3);

    // A list replaced by an empty list shows no rows; a new list shows only its own rows.
    g.graph_data.set_bands({});
    g.program_list.set_programs({{QString(), QStringLiteral("a"), QStringLiteral("A")},
                                 {QString(), QStringLiteral("b"), QStringLiteral("B")}});
    settle(window->window());
    // Removed delegates are deleted later by the event loop. Without this flush the old rows could
    // still be found and counted together with the new ones.
    flush_deferred_deletes();
    EXPECT_TRUE(find_items(window->root(), u"band").empty());
    const auto replaced = find_items(window->root(), u"program");
    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_EQ(replaced[0]->property("program_name").toString(), QStringLiteral("A"));
    EXPECT_EQ(replaced[1]->property("program_name").toString(), QStringLiteral("B"));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Rewriting a list with the same rows (as the tick does every 100 ms) keeps the delegates.
TEST(SharedGlobals, UnchangedListKeepsItsDelegates) {
    auto window = ComponentWindow::load(R"(
import QtQuick
import Omek
Item {
    Repeater {
        model: GraphData.time_ticks
        Item { objectName: "tick"; property string label: model.label }
    }
}
)");
    ASSERT_NE(window, nullptr);
    const std::vector<omek_ui::GraphTick> ticks = {{QStringLiteral("0"), 0.0f},
                                                   {QStringLiteral("10"), 0.5f}};
    window->globals().graph_data.set_time_ticks(ticks);
    settle(window->window());
    const auto before = find_items(window->root(), u"tick");
    ASSERT_EQ(before.size(), 2u);
    // A QPointer turns null when its object is destroyed. Comparing addresses alone could be
    // fooled by a new delegate placed where the old one was.
    QPointer<QQuickItem> first = before[0];

    // Equal rows must not reset the model: the same delegates have to remain, in the same order.
    window->globals().graph_data.set_time_ticks(ticks);
    settle(window->window());
    flush_deferred_deletes();
    EXPECT_EQ(find_items(window->root(), u"tick"), before);
    EXPECT_FALSE(first.isNull());

    // Only the second label differs, and the number of rows stays the same. The first delegate
    // must survive this as well, while the second row shows the new text.
    window->globals().graph_data.set_time_ticks({{QStringLiteral("0"), 0.0f}, {QStringLiteral("20"), 0.5f}});
    settle(window->window());
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(find_items(window->root(), u"tick")[1]->property("label").toString(), QStringLiteral("20"));
}

}  // namespace
