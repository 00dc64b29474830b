/*
 * Checks the globals that the C++ controller and the QML screens share, by reading their Qt
 * meta-objects and comparing them with hand-written tables. One table holds the expected
 * properties of eleven globals; the other holds 43 callbacks, each with a way to install a handler
 * and a way to invoke it by name. Most tests build a fresh SharedGlobals, loop over its members or
 * over one of the tables, and put the failing entry's name into the message. The remaining tests
 * cover the computed members of ProgramEditor and the list models. A new property or callback
 * therefore needs a table entry, and often a changed count, as well as its declaration.
 */
#include "omek_ui/globals/shared_globals.hpp"

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using omek_ui::AppPage;
using omek_ui::SharedGlobals;

// Spelled exactly as QMetaProperty::typeName() reports it, since the tests compare the text. It
// also serves as the marker that tells list properties from plain values.
constexpr const char* kList = "omek_ui::RecordListModelBase*";
// The enum is registered under its own namespace app_pages, so the reported name is longer than
// the omek_ui::AppPage used elsewhere here.
constexpr const char* kPage = "omek_ui::app_pages::AppPage";

// One property of a global as the screens and the controller see it. `initial` is unused
// for lists, which start empty.
struct PropertyCase {
    // Name under which QML sees the property, without the global's name.
    const char* name;
    const char* type;
    // Compared as a QVariant with the value read from a freshly built global.
    QVariant initial;
    // True for values derived from another property; these must offer no write access.
    bool computed = false;
};

// Wraps the text as a QString inside the QVariant, the type the string properties return. A null
// QString read from a global still matches text(), because QString treats null and empty as equal.
QVariant text(const char* value = "") { return QVariant(QString::fromUtf8(value)); }

// The globals whose properties the controller writes, with every property.
std::map<std::string, std::vector<PropertyCase>> expected_properties() {
    // Keys are class names without the omek_ui:: prefix, as global_named() looks them up. Theme
    // and Metrics have no entry, so their properties are not compared with this table. The order
    // within an entry is free, because the names are compared as sets, but a property missing from
    // either side fails the test.
    return {
        {"Navigation",
         {{"page", kPage, QVariant::fromValue(AppPage::Menu)}, {"status_message", "QString", text()}}},
        {"SystemStatus",
         {{"bars", "int", 0},
          {"connected", "bool", false},
          {"network", "QString", text()},
          {"temperature", "QString", text()},
          {"time", "QString", text()}}},
        {"Keyboard", {{"numeric", "bool", false}}},
        {"RunView",
         {{"ack_text", "QString", text()},
          {"active", "bool", false},
          {"can_skip", "bool", false},
          {"elapsed", "QString", text()},
          {"heater_on", "bool", false},
          {"program_name", "QString", text()},
          {"remaining", "QString", text()},
          {"show_ack", "bool", false},
          {"state_text", "QString", text()},
          {"step_text", "QString", text()},
          {"temperature", "QString", text()}}},
        {"GraphData",
         {{"bands", kList, {}},
          {"cursor", "float", -1.0f},
          {"measured_path", "QString", text()},
          {"planned_path", "QString", text()},
          {"temp_ticks", kList, {}},
          {"time_label", "QString", text("Zeit")},
          {"time_ticks", kList, {}}}},
        {"ProgramList", {{"programs", kList, {}}}},
        {"ProgramEditor",
         {{"name", "QString", text()},
          {"selected", "int", -1},
          {"selected_editable", "bool", false},
          {"show_changes_dialog", "bool", false},
          {"show_hold", "bool", false, true},
          {"show_marker", "bool", false, true},
          {"show_ramp", "bool", false, true},
          {"step_band_text", "QString", text()},
          {"step_duration_text", "QString", text()},
          {"step_hold_text", "QString", text()},
          {"step_kind", "QString", text()},
          {"step_note", "QString", text()},
          {"step_notify", "bool", false},
          {"step_ramp_mode", "QString", text()},
          {"step_rate_text", "QString", text()},
          {"step_target_text", "QString", text()},
          {"step_time_unit", "QString", text()},
          {"step_unit_suffix", "QString", text("min"), true},
          {"step_warning", "QString", text()},
          {"steps", kList, {}},
          {"total_text", "QString", text()}}},
        {"ProtocolView", {{"detail_text", "QString", text()}, {"protocols", kList, {}}}},
        {"SettingsView",
         {{"data_dir", "QString", text()},
          {"resolution", "QString", text()},
          {"sim_speed", "float", 10.0f}}},
        {"WifiView",
         {{"available", "bool", false},
          {"busy", "bool", false},
          {"connection", "QString", text()},
          {"feedback", "QString", text()},
          {"log", "QString", text()},
          {"networks", kList, {}},
          {"password", "QString", text()},
          {"radio_on", "bool", false},
          {"selected_saved", "bool", false},
          {"selected_secured", "bool", false},
          {"selected_ssid", "QString", text()}}},
        {"VersionView",
         {{"branches", kList, {}},
          {"busy", "bool", false},
          {"can_switch", "bool", false},
          {"commits", kList, {}},
          {"configured", "bool", false},
          {"confirm_text", "QString", text()},
          {"hint", "QString", text()},
          {"installed_app", "QString", text()},
          {"installed_system", "QString", text()},
          {"log", "QString", text()},
          {"selected_branch", "QString", text()},
          {"selected_commit", "QString", text()},
          {"show_confirm", "bool", false},
          {"target", "QString", text("app")}}},
    };
}

// Returns pointers to members of g, so they are valid only while g lives, and the caller must not
// delete them. The list is kept by hand: a global left out here is passed over by the tests that
// loop over it.
std::vector<QObject*> all_globals(SharedGlobals& g) {
    return {&g.navigation,     &g.system_status, &g.keyboard,     &g.theme,         &g.metrics,
            &g.run_view,       &g.graph_data,    &g.program_list, &g.program_editor, &g.protocol_view,
            &g.settings_view,  &g.wifi_view,     &g.version_view};
}

// Finds a global by its class name without the namespace, such as "RunView". The name is that of
// the class, not of the SharedGlobals member, which would be run_view.
QObject* global_named(SharedGlobals& g, const std::string& name) {
    for (QObject* global : all_globals(g)) {
        // className() is a C string, so adding the prefix length of 9 moves the pointer past
        // "omek_ui::": "omek_ui::RunView" becomes "RunView". This needs each class to sit directly
        // in that namespace; a shorter class name could put the pointer beyond the end of the
        // string.
        if (name == global->metaObject()->className() + std::string("omek_ui::").size()) {
            return global;
        }
    }
    // An unknown name gives null, which the caller must check before it asks for the meta-object.
    return nullptr;
}

// Uses the same pointer step as global_named() and then copies the rest into a std::string, so the
// result does not depend on the global's lifetime.
std::string short_name(const QObject* global) {
    return global->metaObject()->className() + std::string("omek_ui::").size();
}

// The names go through a set, so two members of the same class would collapse into one name and
// fail the comparison, just as a missing or renamed class would.
TEST(Globals, ThirteenGlobalsOfTheWindow) {
    SharedGlobals globals;
    std::set<std::string> names;
    for (QObject* global : all_globals(globals)) {
        names.insert(short_name(global));
    }
    EXPECT_EQ(names, (std::set<std::string>{"GraphData", "Keyboard", "Metrics", "Navigation",
                                            "ProgramEditor", "ProgramList", "ProtocolView",
                                            "RunView", "SettingsView", "SystemStatus", "Theme",
                                            "VersionView", "WifiView"}));
}

// Names, types and initial values of every property, and nothing more.
TEST(Globals, EveryPropertyWithItsTypeAndInitialValue) {
    // One instance serves the whole test, because nothing here writes to it.
    SharedGlobals globals;
    for (const auto& [global_name, properties] : expected_properties()) {
        QObject* global = global_named(globals, global_name);
        ASSERT_NE(global, nullptr) << global_name;
        const QMetaObject* meta = global->metaObject();

        std::set<std::string> declared;
        // Starting at propertyOffset() skips what is inherited, such as QObject's objectName,
        // which would otherwise show up as an unexpected property.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            declared.insert(meta->property(i).name());
        }
        std::set<std::string> wanted;
        for (const PropertyCase& property : properties) {
            wanted.insert(property.name);
        }
        // Does not stop the test, so the loop below may still meet a name that the class lacks.
        EXPECT_EQ(declared, wanted) << global_name;

        for (const PropertyCase& expected : properties) {
            const std::string where = global_name + "." + expected.name;
            // For an unknown name indexOfProperty() gives -1 and property(-1) an invalid
            // QMetaProperty. The assertion on the next line has to come before anything else is
            // asked of it.
            const QMetaProperty property = meta->property(meta->indexOfProperty(expected.name));
            ASSERT_TRUE(property.isValid()) << where;
            EXPECT_STREQ(property.typeName(), expected.type) << where;
            // A QML binding can follow a property only through its notify signal; without one the
            // property has to be declared constant.
            EXPECT_TRUE(property.hasNotifySignal() || property.isConstant()) << where;
            const QVariant value = property.read(global);
            // The std::string makes this a comparison of characters; two const char* would compare
            // addresses.
            if (std::string(expected.type) == kList) {
                // The model must exist from the start, even though it has no rows yet, so that a
                // view can bind to it before the first data arrives.
                auto* model = value.value<omek_ui::RecordListModelBase*>();
                ASSERT_NE(model, nullptr) << where;
                EXPECT_EQ(model->count(), 0) << where;
                // QML may read the model but not swap it for another; the rows change through the
                // C++ setters, as with set_programs().
                EXPECT_FALSE(property.isWritable()) << where;
                continue;
            }
            EXPECT_EQ(value, expected.initial) << where;
            // Ties the two ways together: a plain value must be writable through the meta-object,
            // and a computed one must not be.
            EXPECT_EQ(property.isWritable(), !expected.computed) << where;
        }
    }
}

// A value of the property's type that differs from `current`.
QVariant different_value(const QMetaProperty& property, const QVariant& current) {
    // The types are compared exactly, so the enum AppPage does not fall into the int branch.
    const QMetaType type = property.metaType();
    if (type == QMetaType::fromType<QString>()) {
        // Appending gives a different text even when the current one is empty, and the non-ASCII
        // letter also has to come back unchanged.
        return QString(current.toString() + QStringLiteral("ä"));
    }
    if (type == QMetaType::fromType<bool>()) {
        return !current.toBool();
    }
    if (type == QMetaType::fromType<int>()) {
        return current.toInt() + 1;
    }
    if (type == QMetaType::fromType<float>()) {
        // A step of 0.5 is exact in binary for values of this size, for example 10.0 to 10.5 or
        // -1.0 to -0.5, so the test can compare for equality without a tolerance.
        return current.value<float>() + 0.5f;
    }
    if (type == QMetaType::fromType<AppPage>()) {
        // Differs from the initial page, Menu. It would not differ if the current page were
        // already Settings, so the caller must start from a fresh global.
        return QVariant::fromValue(AppPage::Settings);
    }
    // An invalid value stands for a type without a branch above. The caller asserts on it, so a
    // writable property of a new type fails there until a branch is added.
    return {};
}

// Every writable property announces a change exactly once; writing the same value again
// changes nothing.
TEST(Globals, SettersAnnounceOnlyChanges) {
    SharedGlobals globals;
    for (QObject* global : all_globals(globals)) {
        const QMetaObject* meta = global->metaObject();
        // Walks the declared properties themselves and not the table, so writable properties of
        // Theme and Metrics are covered too.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // Leaves out the list models and the computed members, which have no write access.
            if (!property.isWritable()) {
                continue;
            }
            const std::string where = short_name(global) + "." + property.name();
            // Created before the first write, since a spy records only what is emitted while it
            // exists.
            QSignalSpy changed(global, property.notifySignal());
            const QVariant next = different_value(property, property.read(global));
            ASSERT_TRUE(next.isValid()) << where;
            ASSERT_TRUE(property.write(global, next)) << where;
            EXPECT_EQ(property.read(global), next) << where;
            // Repeats the same write. A setter that emitted without comparing would bring the
            // count to 2; the expected 1 comes from the first write alone.
            ASSERT_TRUE(property.write(global, next)) << where;
            EXPECT_EQ(changed.count(), 1) << where;
        }
    }
}

// --- Callbacks -------------------------------------------------------------------------

using Record = std::function<void(const QString&)>;

// One callback: how the controller installs a handler (which reports its arguments as
// text) and how QML invokes it, through the meta-object.
struct CallbackCase {
    // Used in failure messages. It starts with the member name, as in "run_view.skip", not with
    // the class name.
    const char* name;
    // Installs a handler that turns its arguments into one text and passes it to the given Record.
    std::function<void(SharedGlobals&, Record)> install;
    // Returns what QMetaObject::invokeMethod() returns: false if no method fits the name and
    // argument types. It says nothing about whether a handler ran.
    std::function<bool(SharedGlobals&)> invoke;
    // The text that the installed handler must report after invoke.
    QString arguments;
};

// Builds the case for a callback without arguments from two identifiers: CALLBACK_0(run_view,
// skip) gives the name "run_view.skip", installs through on_skip() and invokes "skip". The handler
// reports an empty text, so even here a call leaves one entry in the record.
#define CALLBACK_0(member, callback)                                                     \
    CallbackCase {                                                                       \
        #member "." #callback,                                                           \
            [](SharedGlobals& g, Record r) { g.member.on_##callback([r] { r({}); }); },  \
            [](SharedGlobals& g) { return QMetaObject::invokeMethod(&g.member, #callback); }, \
            QString()                                                                    \
    }

// The same for a callback with one string. The sample contains an umlaut and a space, so a handler
// that receives a converted or trimmed text is noticed.
#define CALLBACK_TEXT(member, callback)                                                         \
    CallbackCase {                                                                              \
        #member "." #callback,                                                                  \
            [](SharedGlobals& g, Record r) {                                                    \
                g.member.on_##callback([r](const QString& value) { r(value); });                \
            },                                                                                  \
            [](SharedGlobals& g) {                                                              \
                return QMetaObject::invokeMethod(&g.member, #callback,                          \
                                                 Q_ARG(QString, QStringLiteral("äx y")));       \
            },                                                                                  \
            QStringLiteral("äx y")                                                              \
    }

// The same for a callback with one bool, which is sent as true and reported as the word "true".
#define CALLBACK_BOOL(member, callback)                                                         \
    CallbackCase {                                                                              \
        #member "." #callback,                                                                  \
            [](SharedGlobals& g, Record r) {                                                    \
                g.member.on_##callback([r](bool on) { r(on ? QStringLiteral("true") : QStringLiteral("false")); });           \
            },                                                                                  \
            [](SharedGlobals& g) {                                                              \
                return QMetaObject::invokeMethod(&g.member, #callback, Q_ARG(bool, true));      \
            },                                                                                  \
            QStringLiteral("true")                                                              \
    }

// The macros cover the callbacks with no argument, one string or one bool; the others are written
// out. The order does not matter, but the number of entries is checked in FortyThreeCallbacks.
std::vector<CallbackCase> callback_cases() {
    return {
        {"navigation.navigate",
         [](SharedGlobals& g, Record r) {
             // Reports the page as its number. The expected "9" therefore fixes the numeric value
             // of AppPage::Wifi, and reordering the enum means changing this case.
             g.navigation.on_navigate([r](AppPage page) { r(QString::number(int(page))); });
         },
         [](SharedGlobals& g) {
             // Q_ARG also passes on the type's spelling as text, so the type is given here with
             // its full namespace.
             return QMetaObject::invokeMethod(&g.navigation, "navigate",
                                              Q_ARG(omek_ui::app_pages::AppPage, AppPage::Wifi));
         },
         QStringLiteral("9")},
        CALLBACK_0(navigation, back),
        CALLBACK_TEXT(keyboard, pressed),
        CALLBACK_0(run_view, abort),
        CALLBACK_0(run_view, confirm_ack),
        CALLBACK_0(run_view, finish),
        CALLBACK_0(run_view, skip),
        CALLBACK_0(program_list, create),
        CALLBACK_TEXT(program_list, open),
        CALLBACK_TEXT(program_list, remove),
        CALLBACK_TEXT(program_list, start),
        CALLBACK_0(program_editor, add_step),
        {"program_editor.adjust_value",
         [](SharedGlobals& g, Record r) {
             // Joins both arguments into one text, so "rate" and -1 must arrive as "rate -1":
             // order and sign are checked together.
             g.program_editor.on_adjust_value([r](const QString& field, int delta) {
                 r(field + u' ' + QString::number(delta));
             });
         },
         [](SharedGlobals& g) {
             return QMetaObject::invokeMethod(&g.program_editor, "adjust_value",
                                              Q_ARG(QString, QStringLiteral("rate")),
                                              Q_ARG(int, -1));
         },
         QStringLiteral("rate -1")},
        CALLBACK_TEXT(program_editor, commit_note),
        {"program_editor.commit_value",
         [](SharedGlobals& g, Record r) {
             // With "target" and "12,5" the result is "target=12,5"; swapped arguments would read
             // "12,5=target". The decimal comma shows that the text reaches the handler without
             // being parsed.
             g.program_editor.on_commit_value(
                 [r](const QString& field, const QString& value) { r(field + u'=' + value); });
         },
         [](SharedGlobals& g) {
             return QMetaObject::invokeMethod(&g.program_editor, "commit_value",
                                              Q_ARG(QString, QStringLiteral("target")),
                                              Q_ARG(QString, QStringLiteral("12,5")));
         },
         QStringLiteral("target=12,5")},
        CALLBACK_0(program_editor, duplicate_step),
        CALLBACK_0(program_editor, move_step_down),
        CALLBACK_0(program_editor, move_step_up),
        CALLBACK_0(program_editor, remove_step),
        CALLBACK_0(program_editor, save),
        {"program_editor.select_step",
         [](SharedGlobals& g, Record r) {
             g.program_editor.on_select_step([r](int index) { r(QString::number(index)); });
         },
         [](SharedGlobals& g) {
             return QMetaObject::invokeMethod(&g.program_editor, "select_step", Q_ARG(int, 3));
         },
         QStringLiteral("3")},
        CALLBACK_BOOL(program_editor, set_notify),
        CALLBACK_TEXT(program_editor, set_ramp_mode),
        CALLBACK_TEXT(program_editor, set_step_kind),
        CALLBACK_TEXT(program_editor, set_time_unit),
        CALLBACK_0(program_editor, unsaved_continue),
        CALLBACK_0(program_editor, unsaved_discard),
        CALLBACK_0(program_editor, unsaved_save),
        CALLBACK_TEXT(protocol_view, open),
        CALLBACK_0(settings_view, save),
        CALLBACK_0(wifi_view, connect),
        CALLBACK_0(wifi_view, disconnect),
        CALLBACK_0(wifi_view, forget),
        CALLBACK_0(wifi_view, scan),
        CALLBACK_TEXT(wifi_view, select),
        CALLBACK_BOOL(wifi_view, set_radio),
        CALLBACK_0(version_view, cancel_switch),
        CALLBACK_0(version_view, confirm_switch),
        CALLBACK_0(version_view, refresh),
        CALLBACK_0(version_view, request_switch),
        CALLBACK_TEXT(version_view, select_branch),
        CALLBACK_TEXT(version_view, select_commit),
        CALLBACK_TEXT(version_view, select_target),
    };
}

// The globals offer QML exactly the 43 callbacks, and nothing else to call.
TEST(Globals, FortyThreeCallbacks) {
    SharedGlobals globals;
    // A set of names, so overloads of one method would count once.
    std::set<std::string> invokables;
    for (QObject* global : all_globals(globals)) {
        const QMetaObject* meta = global->metaObject();
        // Starts after the inherited methods, so QObject's own, such as deleteLater, are not
        // counted.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // Method is the type of Q_INVOKABLE functions. The change signals of the properties
            // have the type Signal and are left out.
            if (method.methodType() == QMetaMethod::Method) {
                invokables.insert(short_name(global) + "." + method.name().toStdString());
            }
        }
    }
    EXPECT_EQ(invokables.size(), 43u);
    // Keeps the case table as long as the list of invokables. Adding a callback means adding a
    // case and raising both numbers.
    EXPECT_EQ(callback_cases().size(), 43u);
    // A sample of names, written with the class name as in short_name(), unlike the names in the
    // case table.
    for (const char* name :
         {"Navigation.navigate", "ProgramList.create", "ProgramEditor.set_step_kind",
          "WifiView.connect", "WifiView.disconnect", "VersionView.select_target"}) {
        EXPECT_TRUE(invokables.contains(name)) << name;
    }
}

// Reads every property of every global, as text, to see that nothing changed.
std::map<std::string, QVariant> snapshot(SharedGlobals& globals) {
    // The key is global and property, such as "RunView.active". A list property yields the pointer
    // to its model, so equality there means the same model object.
    std::map<std::string, QVariant> values;
    for (QObject* global : all_globals(globals)) {
        const QMetaObject* meta = global->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            values[short_name(global) + "." + meta->property(i).name()] =
                meta->property(i).read(global);
        }
    }
    return values;
}

// The cases share one SharedGlobals, so the final comparison covers the effect of all the calls
// together. Invoking must still succeed, since the method exists whether or not a handler is
// installed.
TEST(Globals, CallbackWithoutHandlerDoesNothing) {
    SharedGlobals globals;
    const auto before = snapshot(globals);
    for (const CallbackCase& callback : callback_cases()) {
        EXPECT_TRUE(callback.invoke(globals)) << callback.name;
    }
    EXPECT_EQ(snapshot(globals), before);
}

TEST(Globals, HandlerReceivesTheArgumentsBeforeTheCallReturns) {
    for (const CallbackCase& callback : callback_cases()) {
        // New globals for each case, so no handler from an earlier case can add to the record.
        SharedGlobals globals;
        QStringList calls;
        callback.install(globals, [&calls](const QString& arguments) { calls << arguments; });
        // Invoked from the thread the global lives in, the call is direct: no event loop runs
        // here, and a queued call would leave the record empty.
        ASSERT_TRUE(callback.invoke(globals)) << callback.name;
        // Expects exactly one entry. For callbacks without arguments that is a list with one empty
        // string, which differs from the empty list left when the handler did not run.
        EXPECT_EQ(calls, QStringList{callback.arguments}) << callback.name;
    }
}

TEST(Globals, InstallingAgainReplacesTheHandler) {
    for (const CallbackCase& callback : callback_cases()) {
        SharedGlobals globals;
        int first = 0;
        int second = 0;
        callback.install(globals, [&first](const QString&) { ++first; });
        // If handlers were collected instead of replaced, first would also reach 2 after the two
        // calls below.
        callback.install(globals, [&second](const QString&) { ++second; });
        callback.invoke(globals);
        callback.invoke(globals);
        EXPECT_EQ(first, 0) << callback.name;
        EXPECT_EQ(second, 2) << callback.name;
    }
}

// A handler that installs another handler while it runs finishes its own run.
TEST(Globals, HandlerMayReplaceItselfWhileRunning) {
    SharedGlobals globals;
    QStringList calls;
    // The outer handler replaces itself and then goes on using its capture of calls. The global
    // must therefore keep the running handler alive until it returns; destroying it on replacement
    // would leave the last statement with a dead capture.
    globals.navigation.on_back([&] {
        globals.navigation.on_back([&calls] { calls << QStringLiteral("second"); });
        calls << QStringLiteral("first");
    });
    globals.navigation.back();
    // The second call must reach the new handler, which gives the order "first", "second".
    globals.navigation.back();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

TEST(Globals, EmptyHandlerRemovesTheHandler) {
    SharedGlobals globals;
    int calls = 0;
    globals.run_view.on_abort([&calls] { ++calls; });
    // Passes an empty handler in place of the counting one. abort() must then do nothing, because
    // calling an empty std::function throws.
    globals.run_view.on_abort({});
    globals.run_view.abort();
    EXPECT_EQ(calls, 0);
}

// --- Computed members of ProgramEditor --------------------------------------------------

TEST(ProgramEditor, KindFlagsFollowTheStepKind) {
    struct Case {
        const char* kind;
        bool hold;
        bool marker;
        bool ramp;
    };
    // "start" and "end" show the marker, "heat" and "cool" the ramp, "hold" the hold fields. Any
    // other text shows none of them: the match is exact, so "Hold" and "hold " with a trailing
    // space fail, and "ramp" names a flag but is no kind.
    const Case cases[] = {
        {"", false, false, false},     {"start", false, true, false}, {"heat", false, false, true},
        {"hold", true, false, false},  {"cool", false, false, true},  {"end", false, true, false},
        {"Hold", false, false, false}, {"hold ", false, false, false}, {"ramp", false, false, false},
    };
    for (const Case& c : cases) {
        // A new editor per case, so no flag can be left over from the kind before.
        omek_ui::ProgramEditor editor(nullptr);
        editor.write_step_kind(QString::fromUtf8(c.kind));
        EXPECT_EQ(editor.show_hold(), c.hold) << c.kind;
        EXPECT_EQ(editor.show_marker(), c.marker) << c.kind;
        EXPECT_EQ(editor.show_ramp(), c.ramp) << c.kind;
        // Reads the same answers by property name, as QML does, to show that the property and the
        // C++ getter agree.
        EXPECT_EQ(editor.property("show_hold").toBool(), c.hold) << c.kind;
        EXPECT_EQ(editor.property("show_marker").toBool(), c.marker) << c.kind;
        EXPECT_EQ(editor.property("show_ramp").toBool(), c.ramp) << c.kind;
    }
}

TEST(ProgramEditor, UnitSuffixFollowsTheTimeUnit) {
    // Unknown, empty or differently capitalised units fall back to "min". That fallback is also
    // why the property table expects "min" from a new editor whose unit is still empty.
    const std::pair<const char*, const char*> cases[] = {
        {"seconds", "s"}, {"minutes", "min"}, {"hours", "h"},
        {"days", "min"},  {"", "min"},        {"Hours", "min"},
    };
    for (const auto& [unit, suffix] : cases) {
        omek_ui::ProgramEditor editor(nullptr);
        editor.set_step_time_unit(QString::fromUtf8(unit));
        EXPECT_EQ(editor.step_unit_suffix(), QString::fromUtf8(suffix)) << unit;
        EXPECT_EQ(editor.property("step_unit_suffix").toString(), QString::fromUtf8(suffix)) << unit;
    }
}

// Bindings to the computed members re-evaluate with their inputs.
TEST(ProgramEditor, ComputedMembersAnnounceTheirChanges) {
    omek_ui::ProgramEditor editor(nullptr);
    const QMetaObject* meta = editor.metaObject();
    // The flags have no signal of their own; they name the signal of the step kind as theirs. A
    // binding to show_hold is thus re-evaluated whenever the kind changes, even if the flag's
    // answer stays the same.
    for (const char* name : {"show_hold", "show_marker", "show_ramp"}) {
        EXPECT_EQ(meta->property(meta->indexOfProperty(name)).notifySignal().name(),
                  "step_kind_changed")
            << name;
    }
    EXPECT_EQ(meta->property(meta->indexOfProperty("step_unit_suffix")).notifySignal().name(),
              "step_time_unit_changed");
    // Connected before the write below, so the one change is recorded.
    QSignalSpy kind(&editor, &omek_ui::ProgramEditor::step_kind_changed);
    editor.write_step_kind(QStringLiteral("hold"));
    EXPECT_EQ(kind.count(), 1);
    EXPECT_TRUE(editor.show_hold());
}

// Deselecting: the kind becomes empty, the unit stays, and so do their answers.
TEST(ProgramEditor, DeselectingKeepsTheUnitSuffix) {
    omek_ui::ProgramEditor editor(nullptr);
    editor.write_step_kind(QStringLiteral("hold"));
    editor.set_step_time_unit(QStringLiteral("hours"));
    // A null string counts as the empty kind and switches off the hold flag set above.
    editor.write_step_kind(QString());
    EXPECT_FALSE(editor.show_hold());
    EXPECT_FALSE(editor.show_marker());
    EXPECT_FALSE(editor.show_ramp());
    // The suffix depends on the time unit alone, so it stays "h" and does not fall back to "min".
    EXPECT_EQ(editor.step_unit_suffix(), QStringLiteral("h"));
}

// --- Lists ------------------------------------------------------------------------------

TEST(Globals, ListsAreReplacedAsAWhole) {
    SharedGlobals globals;
    auto& list = globals.program_list;
    // The third text of a row is its name, as the check for "Gamma" below shows.
    list.set_programs({{QStringLiteral("2 Schritte"), QStringLiteral("a"), QStringLiteral("Alpha")},
                       {QStringLiteral("3 Schritte"), QStringLiteral("b"), QStringLiteral("Beta")}});
    ASSERT_EQ(list.programs().size(), 2u);
    // The C++ rows and the model that QML reads must agree after each replacement, so both are
    // checked.
    EXPECT_EQ(list.programs_model()->count(), 2);
    list.set_programs({{QStringLiteral("1 Schritt"), QStringLiteral("c"), QStringLiteral("Gamma")}});
    // Appending would give 3 rows here. The assertion also guards the access to the first row on
    // the next line.
    ASSERT_EQ(list.programs().size(), 1u);
    EXPECT_EQ(list.programs()[0].name, QStringLiteral("Gamma"));
    EXPECT_EQ(list.programs_model()->count(), 1);
    // An empty list is a valid replacement and clears the rows and the model alike.
    list.set_programs({});
    EXPECT_TRUE(list.programs().empty());
    EXPECT_EQ(list.programs_model()->count(), 0);
}

TEST(Globals, EveryListHasItsOwnModel) {
    SharedGlobals globals;
    // Collects the distinct model pointers, while lists counts the properties, so two properties
    // sharing a model make the two numbers differ.
    std::set<QObject*> models;
    int lists = 0;
    for (QObject* global : all_globals(globals)) {
        const QMetaObject* meta = global->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            if (std::string(meta->property(i).typeName()) == kList) {
                ++lists;
                models.insert(meta->property(i).read(global).value<QObject*>());
            }
        }
    }
    EXPECT_EQ(lists, 9);
    EXPECT_EQ(models.size(), 9u);
    // Needed beside the count: a single null pointer would be one distinct entry, and the set
    // would still hold 9.
    EXPECT_FALSE(models.contains(nullptr));
}

}  // namespace
