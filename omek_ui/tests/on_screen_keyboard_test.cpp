/*
 * Exercises the on-screen keyboard at three depths: alone in a small QML scene, in the main window
 * where it comes and goes with the focus of a text input, and with the real controller turning
 * keys into key events. Each depth has its own builder, and a builder that fails leaves null
 * pointers that the tests check before going on. The tests tap keys or call the QML function
 * directly, then read focus, geometry and text back from the items. Pointers to the keyboard have
 * to be fetched after the focus is set, because the main window creates and destroys it on demand.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "omek_core/settings.hpp"
#include "omek_deploy/config.hpp"
#include "omek_ui/app.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/tests/window_harness.hpp"

namespace {

using namespace omek_ui::testing;

// Calls OnScreenKeyboard::handle, as the layouts do for a tapped key.
void handle(QQuickItem* keyboard, const QString& key) {
    // The argument travels as a QVariant because an untyped QML function parameter has that type
    // in its C++ signature; a plain QString argument would not match. The assertion returns from
    // this helper alone, so the calling test runs on after a failure.
    ASSERT_TRUE(QMetaObject::invokeMethod(keyboard, "handle", Q_ARG(QVariant, key)));
}

// Searches the ordinary caps first and then the special ones, and returns the first whose label
// matches exactly, or null. Case counts: "Q" is found while shift is on, "q" while it is off, so
// the lookup also tells which state the keys are showing.
QQuickItem* cap_labelled(QQuickItem* root, const QString& label) {
    std::vector<QQuickItem*> caps = find_items(root, u"keyCap");
    for (QQuickItem* special : find_items(root, u"specialKey")) caps.push_back(special);
    for (QQuickItem* cap : caps) {
        if (cap->property("label").toString() == label) return cap;
    }
    return nullptr;
}

// A text field and, below it, the keyboard; behind the keyboard a touch area that counts
// the touches reaching it.
const QByteArray kFieldAndKeyboard =
    "import QtQuick\nimport Omek\n"
    "Item {\n"
    "  property int touches_below: 0\n"
    "  width: 1024; height: 800\n"
    "  TextInput { objectName: 'field'; x: 22; y: 100; width: 400; height: 40 }\n"
    "  MouseArea {\n"
    "    x: 0; y: 400; width: 1024; height: 400\n"
    "    onClicked: parent.touches_below++\n"
    "  }\n"
    "  OnScreenKeyboard { objectName: 'keyboard'; x: 22; y: 442; width: 980; height: 336 }\n"
    "}\n";

// Every key that reached Keyboard.pressed, and whether shift was still on while it did.
struct Reported {
    // In the order of arrival, as the strings the handler was given, not as the labels on the
    // caps.
    QStringList keys;
    // Runs parallel to `keys`: entry i holds the shift state at the moment key i was reported.
    std::vector<bool> shifted_during;
};

// Owns the window; `keyboard` is a borrowed pointer into it and stays null when loading or the
// lookup fails, which is why the tests assert on it first.
struct Loaded {
    std::unique_ptr<ComponentWindow> loaded;
    QQuickItem* keyboard = nullptr;
    // Shared with the handler installed in load_keyboard, so both see the same record after this
    // struct has been moved out to the test.
    std::shared_ptr<Reported> reported = std::make_shared<Reported>();
};

Loaded load_keyboard() {
    Loaded result;
    result.loaded = ComponentWindow::load(kFieldAndKeyboard);
    if (!result.loaded) return result;
    result.keyboard = find_item(result.loaded->window(), u"keyboard");
    // The handler reads the shift state from inside the report. That is what lets a test tell
    // "shift cleared after the key" from "shift cleared before it"; a check made after the call
    // would see false in both cases.
    result.loaded->globals().keyboard.on_pressed(
        [reported = result.reported, keyboard = QPointer<QQuickItem>(result.keyboard)](
            const QString& key) {
            reported->keys.append(key);
            reported->shifted_during.push_back(keyboard->property("shifted").toBool());
        });
    return result;
}

TEST(OnScreenKeyboard, FrameAndFocusTarget) {
    // The log is created before the keyboard is loaded, so that warnings raised while the QML is
    // being built count as well as those from the later scale change.
    MessageLog log;
    Loaded k = load_keyboard();
    ASSERT_NE(k.keyboard, nullptr);
    EXPECT_EQ(k.keyboard->property("color").value<QColor>(), QColor("#242b33"));
    // The border is a grouped QML property, so it is fetched as an object and its colour and width
    // are read from that object.
    QObject* border = k.keyboard->property("border").value<QObject*>();
    EXPECT_EQ(border->property("color").value<QColor>(), QColor("#313c46"));
    EXPECT_EQ(border->property("width").toReal(), 1.0);
    EXPECT_EQ(k.keyboard->property("radius").toReal(), 10.0);
    EXPECT_FALSE(k.keyboard->property("shifted").toBool());

    QQuickItem* target = find_item(k.keyboard, u"focusTarget");
    ASSERT_NE(target, nullptr);
    // The keyboard stands at (22, 442) and measures 980 by 336, so half of each side, 490 and 168,
    // leads to its centre. The item there has no size: it serves to hold the focus and has no area
    // of its own to touch.
    EXPECT_EQ(scene_rect(target), QRectF(22 + 490, 442 + 168, 0, 0));
    // A disabled item cannot hold active focus in Qt Quick, so "done" would have nowhere to move
    // the focus to.
    EXPECT_TRUE(target->isEnabled());

    // Scaling happens on the live keyboard, which shows that width and radius are bound to the
    // metrics and not read once: 1 becomes 2 and 10 becomes 20.
    k.loaded->globals().metrics.set_scale(2.0f);
    settle(k.loaded->window());
    EXPECT_EQ(border->property("width").toReal(), 2.0);
    EXPECT_EQ(k.keyboard->property("radius").toReal(), 20.0);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// One row of the table below: `keys` are passed to the keyboard in order, the other fields are
// what must come out. The name becomes part of the test's name, so it has to be unique and free of
// spaces and punctuation.
struct HandleCase {
    std::string name;
    QStringList keys;
    QStringList reported;
    // One entry for each expected report, not for each key passed in; "shift" and "done" are not
    // reported and get none.
    std::vector<bool> shifted_during;
    bool shifted_after;
};

// GoogleTest picks this up by argument-dependent lookup and prints the case's name instead of a
// dump of the struct's bytes.
void PrintTo(const HandleCase& c, std::ostream* out) { *out << c.name; }

class OnScreenKeyboardHandle : public testing::TestWithParam<HandleCase> {};

TEST_P(OnScreenKeyboardHandle, ShiftDoneAndOtherKeys) {
    const HandleCase& c = GetParam();
    // Each case loads its own keyboard, so shift starts off and no report from an earlier case is
    // left in the record.
    Loaded k = load_keyboard();
    ASSERT_NE(k.keyboard, nullptr);
    for (const QString& key : c.keys) handle(k.keyboard, key);
    EXPECT_EQ(k.reported->keys, c.reported);
    EXPECT_EQ(k.reported->shifted_during, c.shifted_during);
    EXPECT_EQ(k.keyboard->property("shifted").toBool(), c.shifted_after);
}

// Shift serves a single key. In NamedKeysPassUnchanged it is set again before each of the four
// keys, hence four times true and off at the end; in ShiftShiftThenKey the second press has
// already cancelled it, so "a" arrives with false. The last two cases show that a string is passed
// on whole, whatever its length.
INSTANTIATE_TEST_SUITE_P(
    Keys, OnScreenKeyboardHandle,
    testing::Values(
        HandleCase{"ShiftTurnsShiftOn", {"shift"}, {}, {}, true},
        HandleCase{"ShiftTwiceTurnsItOff", {"shift", "shift"}, {}, {}, false},
        // Shift is still on while the key is typed and off once it is.
        HandleCase{"KeyAfterShiftClearsIt", {"shift", "A"}, {"A"}, {true}, false},
        HandleCase{"ShiftShiftThenKey", {"shift", "shift", "a"}, {"a"}, {false}, false},
        HandleCase{"NamedKeysPassUnchanged",
                   {"shift", "backspace", "shift", "left", "shift", "right", "shift", "space"},
                   {"backspace", "left", "right", "space"},
                   {true, true, true, true},
                   false},
        HandleCase{"DoneReportsNothingAndClearsShift", {"shift", "done"}, {}, {}, false},
        HandleCase{"UnknownStringIsTyped", {"xyz"}, {"xyz"}, {false}, false},
        HandleCase{"StringsOfSeveralCharacters", {"shift", "SS"}, {"SS"}, {true}, false}),
    [](const testing::TestParamInfo<HandleCase>& param_info) { return param_info.param.name; });

TEST(OnScreenKeyboard, DoneTakesTheFocusFromTheTextInput) {
    Loaded k = load_keyboard();
    ASSERT_NE(k.keyboard, nullptr);
    QQuickItem* field = find_item(k.loaded->window(), u"field");
    field->forceActiveFocus();
    // Without this check the test could pass on a field that never had the focus to lose.
    ASSERT_TRUE(field->hasActiveFocus());

    handle(k.keyboard, "done");
    EXPECT_FALSE(field->hasActiveFocus());
    // The focus is handed to a specific item inside the keyboard and not merely dropped.
    EXPECT_EQ(k.loaded->window()->activeFocusItem(), find_item(k.keyboard, u"focusTarget"));
    EXPECT_TRUE(k.reported->keys.isEmpty());
}

TEST(OnScreenKeyboard, TappingKeysLeavesTheFocusWithTheTextInput) {
    Loaded k = load_keyboard();
    ASSERT_NE(k.keyboard, nullptr);
    QQuickItem* field = find_item(k.loaded->window(), u"field");
    field->forceActiveFocus();
    // The order matters. Shift comes first because the cap reads "Q" only while it is on, and four
    // taps give three reports because shift itself is not reported. The labels on the caps differ
    // from the names sent: "Leerzeichen" arrives as "space" and "⌫" as "backspace".
    for (const QString& label : {u"⇧"_qs, u"Q"_qs, u"Leerzeichen"_qs, u"⌫"_qs}) {
        QQuickItem* cap = cap_labelled(k.keyboard, label);
        ASSERT_NE(cap, nullptr) << label.toStdString();
        tap(k.loaded->window(), centre(cap));
        EXPECT_TRUE(field->hasActiveFocus()) << label.toStdString();
    }
    EXPECT_EQ(k.reported->keys, (QStringList{"Q", "space", "backspace"}));
}

TEST(OnScreenKeyboard, TouchesBetweenKeysReachWhatLiesBelow) {
    Loaded k = load_keyboard();
    ASSERT_NE(k.keyboard, nullptr);
    QQuickItem* q = cap_labelled(k.keyboard, "q");
    QQuickItem* w = cap_labelled(k.keyboard, "w");
    ASSERT_TRUE(q && w);
    const QRectF left = scene_rect(q), right = scene_rect(w);
    // The first tap aims at the middle of this gap. With more than 2 px between the keys the point
    // lies over 1 px away from both of them, so rounding cannot move it onto a key.
    ASSERT_GT(right.left() - left.right(), 2.0);
    // The gap between two keys, and the frame's padding above the top row.
    tap(k.loaded->window(), QPointF((left.right() + right.left()) / 2, left.center().y()));
    // The keyboard's top edge is at 442, so this point is 4 px inside the frame and still above
    // the first row. The touch area covers y 400 to 800 and therefore lies beneath both taps.
    tap(k.loaded->window(), QPointF(left.center().x(), 442 + 4));
    EXPECT_TRUE(k.reported->keys.isEmpty());
    EXPECT_EQ(k.loaded->root()->property("touches_below").toInt(), 2);
}

TEST(OnScreenKeyboard, ShowsTheLayoutThatNumericNames) {
    Loaded k = load_keyboard();
    ASSERT_NE(k.keyboard, nullptr);
    EXPECT_NE(find_item(k.keyboard, u"letterLayout"), nullptr);
    EXPECT_EQ(find_item(k.keyboard, u"numericPad"), nullptr);
    // The change is made while the keyboard exists. The checks on both sides of it ask for one
    // layout to be present and the other to be absent from the tree, so the two must not exist
    // side by side.
    k.loaded->globals().keyboard.set_numeric(true);
    settle(k.loaded->window());
    EXPECT_EQ(find_item(k.keyboard, u"letterLayout"), nullptr);
    EXPECT_NE(find_item(k.keyboard, u"numericPad"), nullptr);
}

// The main window with two text fields on its page, as a page would place them: one that
// asks for the numeric pad and one that asks for letters, and an item that takes the focus
// without being a text input.
struct Fields {
    // Keeps the window alive; the plain pointers below point into it and are valid no longer than
    // it is.
    std::shared_ptr<omek_ui::AppWindow> app;
    QQuickWindow* window = nullptr;
    QQuickItem* number_field = nullptr;
    QQuickItem* name_field = nullptr;
    QQuickItem* plain_item = nullptr;

    // Looked up on each call and not stored, because the keyboard is created and destroyed as the
    // focus moves. Null means that there is none at the moment.
    QQuickItem* keyboard() const { return find_item(window, u"onScreenKeyboard"); }
};

Fields open_window_with_fields(QSize window_size = QSize(1024, 800), float design_width = 1024,
                               float design_height = 800, float scale = 1.0f) {
    Fields fields;
    fields.app = open_app_window(window_size);
    // On failure the struct comes back partly filled: without a window everything is null, and if
    // the page cannot be built the field pointers are. A test that asserts on one field pointer
    // therefore covers both.
    if (!fields.app) return fields;
    fields.window = fields.app->window();
    omek_ui::Metrics& metrics = fields.app->globals().metrics;
    metrics.set_design_width(design_width);
    metrics.set_design_height(design_height);
    metrics.set_scale(scale);

    QQuickItem* content = find_item(fields.window, u"contentArea");
    // Uses the window's own engine, so that `Keyboard.numeric` in the page writes to the same
    // object the window's keyboard reads.
    QQmlComponent component(qmlEngine(fields.window));
    component.setData(
        "import QtQuick\nimport Omek\n"
        "Item {\n"
        "  anchors.fill: parent\n"
        "  TextInput {\n"
        "    objectName: 'numberField'; x: 0; y: 0; width: 200; height: 40; text: '12'\n"
        "    onActiveFocusChanged: if (activeFocus) Keyboard.numeric = true\n"
        "  }\n"
        "  TextInput {\n"
        "    objectName: 'nameField'; x: 0; y: 60; width: 400; height: 40\n"
        "    onActiveFocusChanged: if (activeFocus) Keyboard.numeric = false\n"
        "  }\n"
        "  Item { objectName: 'plainItem'; x: 0; y: 120; width: 40; height: 40 }\n"
        "}\n",
        QUrl());
    QObject* object = component.create();
    if (object == nullptr) {
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded here and the function returns by hand.
        ADD_FAILURE() << component.errorString().toStdString();
        return fields;
    }
    auto* page = qobject_cast<QQuickItem*>(object);
    // The two parents do different jobs. The QObject parent takes ownership, so the page is
    // deleted with the content area; the visual parent puts it on screen and gives `anchors.fill:
    // parent` something to fill.
    page->setParent(content);
    page->setParentItem(content);
    settle(fields.window);
    fields.number_field = find_item(page, u"numberField");
    fields.name_field = find_item(page, u"nameField");
    fields.plain_item = find_item(page, u"plainItem");
    return fields;
}

TEST(AppWindowKeyboard, ExistsWhileATextInputHasTheFocus) {
    MessageLog log;
    Fields f = open_window_with_fields();
    ASSERT_NE(f.name_field, nullptr);
    EXPECT_EQ(f.keyboard(), nullptr);

    // A touch on the field gives it the focus.
    tap(f.window, centre(f.name_field));
    ASSERT_TRUE(f.name_field->hasActiveFocus());
    // A QPointer turns null when the object is destroyed, which lets the test below tell a deleted
    // keyboard from one that is only hidden.
    QPointer<QQuickItem> keyboard = f.keyboard();
    ASSERT_NE(keyboard, nullptr);
    // Creating the keyboard leaves the focus where it was.
    EXPECT_TRUE(f.name_field->hasActiveFocus());
    EXPECT_FALSE(keyboard->property("shifted").toBool());

    // The focus moves to something that is not a text input.
    f.plain_item->forceActiveFocus();
    settle(f.window);
    // The deletion may be deferred, so pending deletes are carried out before the pointer is
    // examined.
    flush_deferred_deletes();
    EXPECT_TRUE(keyboard.isNull());
    EXPECT_EQ(f.keyboard(), nullptr);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(AppWindowKeyboard, MovingTheFocusBetweenFieldsKeepsTheKeyboard) {
    Fields f = open_window_with_fields();
    ASSERT_NE(f.name_field, nullptr);
    tap(f.window, centre(f.number_field));
    QPointer<QQuickItem> keyboard = f.keyboard();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_NE(find_item(keyboard, u"numericPad"), nullptr);
    // The bottom edge is at 474 + 304 = 778, which is 22 above the window's lower edge, the same
    // distance as on the left.
    EXPECT_EQ(scene_rect(keyboard), QRectF(22, 474, 420, 304));
    // Marks this instance by hand. A keyboard rebuilt on the way to the other field would start
    // with shift off and give itself away.
    keyboard->setProperty("shifted", true);

    // The keyboard's slot never goes inactive on the way from one field to the other.
    QSignalSpy slot_changes(find_item(f.window, u"keyboardSlot"), SIGNAL(activeChanged()));
    // A spy on a signal that does not exist would also count 0, and the final check would then
    // prove nothing.
    ASSERT_TRUE(slot_changes.isValid());
    tap(f.window, centre(f.name_field));
    settle(f.window);
    flush_deferred_deletes();
    ASSERT_FALSE(keyboard.isNull());
    EXPECT_EQ(f.keyboard(), keyboard.data());
    EXPECT_NE(find_item(keyboard, u"letterLayout"), nullptr);
    EXPECT_EQ(find_item(keyboard, u"numericPad"), nullptr);
    EXPECT_EQ(scene_rect(keyboard), QRectF(22, 442, 980, 336));
    // Shift lives as long as the keyboard does.
    EXPECT_TRUE(keyboard->property("shifted").toBool());
    EXPECT_EQ(slot_changes.count(), 0);
}

TEST(AppWindowKeyboard, FertigEndsTheEntryAndRemovesTheKeyboard) {
    MessageLog log;
    Fields f = open_window_with_fields();
    ASSERT_NE(f.number_field, nullptr);
    // The two fields bring up different layouts, the pad first and the letters second, so "Fertig"
    // is tried on both.
    for (QQuickItem* field : {f.number_field, f.name_field}) {
        SCOPED_TRACE(field->objectName().toStdString());
        tap(f.window, centre(field));
        QPointer<QQuickItem> keyboard = f.keyboard();
        ASSERT_NE(keyboard, nullptr);
        QQuickItem* done = cap_labelled(keyboard, "Fertig");
        ASSERT_NE(done, nullptr);
        tap(f.window, centre(done));
        settle(f.window);
        flush_deferred_deletes();
        EXPECT_FALSE(field->hasActiveFocus());
        EXPECT_TRUE(keyboard.isNull());
        EXPECT_EQ(f.keyboard(), nullptr);
        // No element keeps the focus: not the keyboard's slot either, which held the focus
        // target.
        EXPECT_EQ(f.window->activeFocusItem(), f.window->contentItem());
        EXPECT_FALSE(find_item(f.window, u"keyboardSlot")->hasActiveFocus());
    }

    // The next touch on a field brings a fresh keyboard, shift off.
    tap(f.window, centre(f.name_field));
    ASSERT_NE(f.keyboard(), nullptr);
    EXPECT_FALSE(f.keyboard()->property("shifted").toBool());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// The design size is in unscaled units while the window and the expected rectangles are in window
// pixels: 1024 × 800 at scale 1.25 fills a window of 1280 × 1000.
struct PlacementCase {
    std::string name;
    QSize window;
    float design_width;
    float design_height;
    float scale;
    QRectF letters;
    QRectF pad;
    // The canvas is high enough for the whole keyboard.
    bool fits = true;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class AppWindowKeyboardPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(AppWindowKeyboardPlacement, LowerLeftOfTheCanvas) {
    const PlacementCase& c = GetParam();
    Fields f = open_window_with_fields(c.window, c.design_width, c.design_height, c.scale);
    ASSERT_NE(f.name_field, nullptr);
    const QRectF canvas = scene_rect(find_item(f.window, u"canvas"));

    for (bool numeric : {false, true}) {
        SCOPED_TRACE(numeric ? "pad" : "letters");
        QQuickItem* field = numeric ? f.number_field : f.name_field;
        // The focus is set directly because a tap might not reach the field: in VeryLowDesign the
        // letter layout spans y 0 to 322 of a window only 300 high, and it is still up when the
        // pad's turn comes.
        field->forceActiveFocus();
        settle(f.window);
        QQuickItem* keyboard = f.keyboard();
        ASSERT_NE(keyboard, nullptr);
        const QRectF rect = scene_rect(keyboard);
        const QRectF expected = numeric ? c.pad : c.letters;
        EXPECT_NEAR(rect.x(), expected.x(), 1e-3);
        EXPECT_NEAR(rect.y(), expected.y(), 1e-3);
        EXPECT_NEAR(rect.width(), expected.width(), 1e-3);
        EXPECT_NEAR(rect.height(), expected.height(), 1e-3);

        // The keyboard never starts above the canvas, and where the canvas is high enough
        // every key, "Fertig" included, lies on it.
        EXPECT_GE(rect.top(), canvas.top());
        QQuickItem* done = cap_labelled(keyboard, "Fertig");
        ASSERT_NE(done, nullptr);
        // In VeryLowDesign the letter layout is taller than the canvas, so its last row has to run
        // over the lower edge.
        if (c.fits) {
            EXPECT_LE(scene_rect(done).bottom(), canvas.bottom());
        }
    }
}

// The keyboard keeps a margin of 22 × scale. For 800 × 480 the letters are 800 - 44 = 756 wide and
// start at 480 - 22 - 322 = 136, the pad at 480 - 22 - 260 = 198. At a height of 300 the letters
// would start at 300 - 22 - 322 = -44 and are held at 0, while the pad still finds room at 18.
INSTANTIATE_TEST_SUITE_P(
    Designs, AppWindowKeyboardPlacement,
    testing::Values(
        PlacementCase{"DefaultDesign", QSize(1024, 800), 1024, 800, 1.0f,
                      QRectF(22, 442, 980, 336), QRectF(22, 474, 420, 304)},
        // 0.42 × 480 and 0.38 × 480 would be lower than the rows need.
        PlacementCase{"LowDesign800x480", QSize(800, 480), 800, 480, 1.0f,
                      QRectF(22, 136, 756, 322), QRectF(22, 198, 420, 260)},
        PlacementCase{"DefaultDesignAtScale1_25", QSize(1280, 1000), 1024, 800, 1.25f,
                      QRectF(27.5, 552.5, 1225, 420), QRectF(27.5, 592.5, 525, 380)},
        // So low that the keyboard reaches the canvas top and goes no higher.
        PlacementCase{"VeryLowDesign", QSize(800, 300), 800, 300, 1.0f,
                      QRectF(22, 0, 756, 322), QRectF(22, 18, 420, 260), false}),
    [](const testing::TestParamInfo<PlacementCase>& param_info) {
        return param_info.param.name;
    });

// The main window with the fields and the real controller, whose keyboard handler turns
// every key into a key press and release sent to the window.
struct Typing : Fields {
    // Held here for the length of the test. As a member of the derived struct it is destroyed
    // before the base, so the controller goes before the window it works on.
    std::shared_ptr<omek_ui::bridge::UiController> controller;

    // Taps the key of the current keyboard that shows `label`.
    void tap_key(const QString& label) {
        // Keyboard and cap are looked up for each tap, since shift changes the labels and a change
        // of field changes the layout.
        QQuickItem* board = keyboard();
        ASSERT_NE(board, nullptr) << label.toStdString();
        QQuickItem* cap = cap_labelled(board, label);
        ASSERT_NE(cap, nullptr) << label.toStdString();
        tap(window, centre(cap));
    }
};

Typing open_typing() {
    Typing typing;
    // Fills just the base part; the controller is added afterwards, once it is certain that there
    // is a window for it.
    static_cast<Fields&>(typing) = open_window_with_fields();
    if (!typing.app) return typing;
    typing.controller = omek_ui::bridge::UiController::create(
        omek_ui::app::window_handle(*typing.app), omek_core::AppSettings{},
        omek_deploy::DeployConfig{});
    typing.controller->install();
    return typing;
}

QString text_of(const QQuickItem* field) { return field->property("text").toString(); }

TEST(KeyboardTyping, LetterKeysEditTheFocusedField) {
    MessageLog log;
    Typing t = open_typing();
    ASSERT_NE(t.name_field, nullptr);
    tap(t.window, centre(t.name_field));
    for (const QString& label : {u"⇧"_qs, u"H"_qs, u"a"_qs, u"l"_qs, u"l"_qs, u"o"_qs,
                                 u"⌫"_qs, u"Leerzeichen"_qs, u"ß"_qs, u"⇧"_qs, u"SS"_qs,
                                 u"."_qs}) {
        // The text grows to "Hallo", backspace makes it "Hall", then come the space and "ß". Shift
        // turns the cap of "ß" into "SS", which has to enter both characters from one tap. The
        // lowercase "a" after "H" is found only because shift has cleared itself.
        t.tap_key(label);
    }
    EXPECT_EQ(text_of(t.name_field), u"Hall ßSS."_qs);
    EXPECT_TRUE(t.name_field->hasActiveFocus());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(KeyboardTyping, PadKeysMoveTheCursorAndEditTheField) {
    Typing t = open_typing();
    ASSERT_NE(t.number_field, nullptr);
    tap(t.window, centre(t.number_field));
    // The tap may have put the cursor anywhere in "12", so it is set to the end to give the keys a
    // known start.
    t.number_field->setProperty("cursorPosition", 2);
    for (const QString& label : {u"◀"_qs, u"3"_qs, u"▶"_qs, u","_qs, u"4"_qs, u"5"_qs,
                                 u"⌫"_qs}) {
        // From "12" with the cursor at 2: left to 1, "3" gives "132", right to the end, then ",45"
        // and a backspace leave "132,4".
        t.tap_key(label);
    }
    EXPECT_EQ(text_of(t.number_field), u"132,4"_qs);

    // "Fertig" ends the entry; the text stays.
    t.tap_key(u"Fertig"_qs);
    settle(t.window);
    flush_deferred_deletes();
    EXPECT_FALSE(t.number_field->hasActiveFocus());
    EXPECT_EQ(t.keyboard(), nullptr);
    EXPECT_EQ(text_of(t.number_field), u"132,4"_qs);
}

TEST(KeyboardTyping, AKeyIsInTheFieldWhenHandleReturns) {
    Typing t = open_typing();
    ASSERT_NE(t.name_field, nullptr);
    t.name_field->forceActiveFocus();
    settle(t.window);
    QQuickItem* board = t.keyboard();
    ASSERT_NE(board, nullptr);
    board->setProperty("shifted", true);
    // No event is processed between the call and the checks.
    handle(board, "A");
    // Reading the text right away shows that the key event is delivered inside the call and not
    // queued. After "A", a space and "b", the cursor steps left of the "b" and backspace removes
    // the space, giving "Ab".
    EXPECT_EQ(text_of(t.name_field), u"A"_qs);
    handle(board, "space");
    handle(board, "b");
    handle(board, "left");
    handle(board, "backspace");
    EXPECT_EQ(text_of(t.name_field), u"Ab"_qs);
    EXPECT_FALSE(board->property("shifted").toBool());
}

TEST(KeyboardTyping, HardwareKeysGoStraightToTheFieldAndTheKeyboardStays) {
    Typing t = open_typing();
    ASSERT_NE(t.name_field, nullptr);
    tap(t.window, centre(t.name_field));
    QPointer<QQuickItem> board = t.keyboard();
    ASSERT_NE(board, nullptr);
    // These events go to the window, which passes them to the item with the focus; the on-screen
    // keyboard takes no part and must not be replaced because of them.
    QTest::keyClick(t.window, 'o');
    QTest::keyClick(t.window, 'k');
    settle(t.window);
    EXPECT_EQ(text_of(t.name_field), u"ok"_qs);
    EXPECT_FALSE(board.isNull());
    EXPECT_EQ(t.keyboard(), board.data());
}

}  // namespace
