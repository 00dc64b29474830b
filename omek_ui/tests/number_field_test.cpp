/*
 * Tests the QML NumberField from outside, with real taps, key presses and screen grabs. A holder
 * item plays the page: it binds the field's text to its own property and records edits, commits
 * and steps, which the tests read back. The first half loads the field alone in a small window and
 * checks geometry, typing, binding and accessibility. The second half puts the same holder into
 * the main window, where focus also brings up the on-screen keyboard. In both, the helper returns
 * null items when loading fails, so a test has to assert the field before it uses anything else.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QtMath>
#include <QColor>
#include <QFont>
#include <QLocale>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>
#include <QVariantList>

#include <cmath>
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

// The frame's border has the accent colour while the input has the focus and the plain border
// colour otherwise. The tests use this as visible proof of the focus state.
constexpr const char* kAccent = "#64b5f6";
constexpr const char* kBorder = "#313c46";
constexpr const char* kFieldBackground = "#151a1f";

QStringList strings(const QQuickItem* holder, const char* name) {
    return holder->property(name).toStringList();
}

// QML numbers arrive as variants in a list, so each is converted to int to allow a plain vector
// comparison.
std::vector<int> numbers(const QQuickItem* holder, const char* name) {
    std::vector<int> result;
    for (const QVariant& value : holder->property(name).toList()) result.push_back(value.toInt());
    return result;
}

// A holder item with one number field whose text is bound to the holder's `value` and
// written back on every edit, as a page does. The holder records every commit, step and
// edit. `extra` goes into the holder (more fields, say).
QByteArray holder_item(const QByteArray& field_props, const QByteArray& extra = "") {
    // Each handler assigns a new array made by concat instead of changing the old one, so the
    // property itself changes. field_props comes last inside the NumberField and must not repeat a
    // property already set there, as QML rejects a second assignment of the same property.
    return "Item {\n"
           "  id: holder\n"
           "  anchors.fill: parent\n"
           "  property string value: '12'\n"
           "  property var commits: []\n"
           "  property var steps: []\n"
           "  property var edits: []\n"
           "  NumberField {\n"
           "    objectName: 'numberField'\n"
           "    x: 20; y: 30\n"
           "    label: 'Zieltemperatur'; unit: '°C'\n"
           "    text: holder.value\n"
           "    onEdited: (text) => { holder.edits = holder.edits.concat([text]);"
           " holder.value = text }\n"
           "    onCommit: (text) => holder.commits = holder.commits.concat([text])\n"
           "    onStep: (delta) => holder.steps = holder.steps.concat([delta])\n" +
           field_props + "\n  }\n" + extra + "\n}\n";
}

QByteArray holder_qml(const QByteArray& field_props, const QByteArray& extra = "") {
    return "import QtQuick\nimport Omek\n" + holder_item(field_props, extra);
}

// The field alone in a window of its own.
struct Field {
    // Keeps the window, and with it the items below, alive. The raw pointers own nothing and must
    // not be used after the Field is gone.
    std::unique_ptr<ComponentWindow> window;
    QQuickItem* holder = nullptr;
    QQuickItem* field = nullptr;
    QQuickItem* input = nullptr;
    QQuickItem* frame = nullptr;

    QQuickWindow* win() { return window->window(); }
    QStringList commits() const { return strings(holder, "commits"); }
    std::vector<int> steps() const { return numbers(holder, "steps"); }
    QString text() const { return input->property("text").toString(); }
};

// field_props has to bring the width, because the holder sets none. The holder fills a root of
// 1000 × 400, which leaves room for the 800 wide field of the geometry test at scale 2.
Field load_field(const QByteArray& field_props = "width: 400", float scale = 1.0f,
                 const QByteArray& extra = "") {
    Field f;
    f.window = ComponentWindow::load(
        "import QtQuick\nimport Omek\nItem { width: 1000; height: 400\n" +
        holder_item(field_props, extra) + "}");
    // A failed load returns with null items, which the callers catch by asserting f.field.
    if (f.window == nullptr) return f;
    // The scale is set after loading, so the sizes reach their values through re-evaluated
    // bindings. The settling afterwards lets the new layout take effect before anything is
    // measured.
    f.window->globals().metrics.set_scale(scale);
    settle(f.win());
    // The holder is the root's first child; value(0) gives null instead of failing when there is
    // none.
    f.holder = f.window->root()->childItems().value(0);
    f.field = find_item(f.win(), u"numberField");
    f.input = find_item(f.field, u"input");
    f.frame = find_item(f.field, u"frame");
    return f;
}

// Samples half a pixel in from the left edge, which lies within the border even when that is one
// pixel wide, and at half height, clear of the rounded corners.
QColor frame_border(QQuickWindow* window, QQuickItem* frame) {
    const QRectF rect = scene_rect(frame);
    return pixel(grab(window), QPointF(rect.left() + 0.5, rect.center().y()));
}

struct GeometryCase {
    std::string name;
    float scale;
};

// GoogleTest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const GeometryCase& c, std::ostream* out) { *out << c.name; }

class NumberFieldGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(NumberFieldGeometry, CaptionOverButtonsFrameAndUnit) {
    const float scale = GetParam().scale;
    const double s = scale;
    // Set up before the field is loaded, so that the check at the end of the test also covers what
    // is logged while loading, such as QML warnings.
    MessageLog log;
    // The width grows with the scale, 400 at scale 1 and 800 at scale 2, so the proportions are
    // the same in both cases.
    Field f = load_field("width: " + QByteArray::number(400 * s), scale);
    ASSERT_NE(f.field, nullptr);
    QQuickItem* caption = find_item(f.field, u"caption");
    QQuickItem* minus = find_item(f.field, u"minusButton");
    QQuickItem* plus = find_item(f.field, u"plusButton");
    QQuickItem* unit = find_item(f.field, u"unit");
    const QRectF field = scene_rect(f.field);

    // The caption, then 4 × scale, then the row of 58 × scale.
    const QRectF caption_rect = scene_rect(caption);
    EXPECT_EQ(caption_rect.topLeft(), field.topLeft());
    EXPECT_NEAR(caption_rect.width(), field.width(), 1e-3);
    // The caption's height depends on the font in use, so it is taken from the item and not
    // written as a number.
    EXPECT_NEAR(caption_rect.height(), caption->implicitHeight(), 1e-3);
    const QFont caption_font = caption->property("font").value<QFont>();
    EXPECT_EQ(caption_font.pixelSize(), static_cast<int>(std::round(13 * s)));
    EXPECT_EQ(caption_font.weight(), QFont::DemiBold);
    EXPECT_EQ(caption->property("color").value<QColor>(), QColor("#a3aeb7"));
    EXPECT_EQ(caption->property("text").toString(), "Zieltemperatur");
    const double row_top = caption_rect.bottom() + 4 * s;
    // At scale 1 the field is 62 higher than its caption: the gap of 4 and the row of 58.
    EXPECT_NEAR(field.height(), caption_rect.height() + 4 * s + 58 * s, 1e-3);

    // "−" and "+" of 64 × scale at the ends, the frame between them 8 × scale apart.
    const QRectF minus_rect = scene_rect(minus);
    const QRectF plus_rect = scene_rect(plus);
    const QRectF frame = scene_rect(f.frame);
    // The label is the real minus sign U+2212, not the hyphen of the keyboard, so a search for "-"
    // would not find this button.
    EXPECT_EQ(minus->property("text").toString(), QString(QChar(0x2212)));
    EXPECT_EQ(plus->property("text").toString(), "+");
    EXPECT_NEAR(minus_rect.left(), field.left(), 1e-3);
    EXPECT_NEAR(plus_rect.right(), field.right(), 1e-3);
    for (const QRectF& cell : {minus_rect, plus_rect, frame}) {
        EXPECT_NEAR(cell.top(), row_top, 1e-3);
        EXPECT_NEAR(cell.height(), 58 * s, 1e-3);
    }
    EXPECT_NEAR(minus_rect.width(), 64 * s, 1e-3);
    EXPECT_NEAR(plus_rect.width(), 64 * s, 1e-3);
    // At scale 1 the frame starts 64 + 8 = 72 from the field's left edge and is 400 − 2 × 72 = 256
    // wide.
    EXPECT_NEAR(frame.left(), minus_rect.right() + 8 * s, 1e-3);
    EXPECT_NEAR(frame.right(), plus_rect.left() - 8 * s, 1e-3);
    EXPECT_NEAR(f.frame->property("radius").toDouble(), 10 * s, 1e-6);
    // border is a grouped property, so its width is reached through the object behind it.
    EXPECT_NEAR(f.frame->property("border").value<QObject*>()->property("width").toDouble(), s,
                1e-6);
    // 5 × scale from the left is past the border of 1 × scale and short of the input at 14 ×
    // scale, so nothing but the background can be hit.
    EXPECT_EQ(pixel(grab(f.win()), QPointF(frame.left() + 5 * s, frame.center().y())),
              QColor(kFieldBackground));

    // Inside the frame: 14 × scale at the sides, 8 × scale above and below, 8 × scale
    // between the input and the unit, which keeps its text width.
    const QRectF input = scene_rect(f.input);
    const QRectF unit_rect = scene_rect(unit);
    EXPECT_NEAR(input.left(), frame.left() + 14 * s, 1e-3);
    EXPECT_NEAR(unit_rect.right(), frame.right() - 14 * s, 1e-3);
    // The text width is rounded up to a whole pixel, so the unit is not cut off by a fraction.
    EXPECT_NEAR(unit_rect.width(), std::ceil(unit->implicitWidth()), 1e-3);
    EXPECT_NEAR(unit_rect.left(), input.right() + 8 * s, 1e-3);
    for (const QRectF& cell : {input, unit_rect}) {
        EXPECT_NEAR(cell.top(), frame.top() + 8 * s, 1e-3);
        // 58 − 2 × 8 = 42 remains for the input and the unit.
        EXPECT_NEAR(cell.height(), 42 * s, 1e-3);
    }
    const QFont input_font = f.input->property("font").value<QFont>();
    EXPECT_EQ(input_font.pixelSize(), static_cast<int>(std::round(21 * s)));
    EXPECT_EQ(input_font.weight(), QFont::Bold);
    EXPECT_EQ(f.input->property("color").value<QColor>(), QColor("#f2f5f8"));
    EXPECT_EQ(f.input->property("verticalAlignment").toInt(), Qt::AlignVCenter);
    EXPECT_EQ(f.input->property("horizontalAlignment").toInt(), Qt::AlignLeft);
    EXPECT_EQ(f.text(), "12");
    const QFont unit_font = unit->property("font").value<QFont>();
    EXPECT_EQ(unit_font.pixelSize(), static_cast<int>(std::round(15 * s)));
    EXPECT_EQ(unit_font.weight(), QFont::Normal);
    EXPECT_EQ(unit->property("color").value<QColor>(), QColor("#a3aeb7"));
    EXPECT_EQ(unit->property("verticalAlignment").toInt(), Qt::AlignVCenter);
    EXPECT_EQ(unit->property("text").toString(), "°C");

    // Size requests: two buttons, two gaps and the frame's padding, gap and unit.
    EXPECT_NEAR(f.field->property("minimum_width").toDouble(),
                2 * 64 * s + 2 * 8 * s + 2 * 14 * s + 8 * s + std::ceil(unit->implicitWidth()),
                1e-3);
    EXPECT_NEAR(f.field->property("minimum_height").toDouble(), field.height(), 1e-3);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberFieldGeometry,
                         testing::Values(GeometryCase{"Scale1", 1.0f},
                                         GeometryCase{"Scale2", 2.0f}),
                         [](const testing::TestParamInfo<GeometryCase>& param_info) {
                             return param_info.param.name;
                         });

// A layout that makes the field higher gives the extra height to the row.
TEST(NumberField, ExtraHeightGoesToTheRow) {
    Field f = load_field("width: 400; height: 120");
    ASSERT_NE(f.field, nullptr);
    QQuickItem* caption = find_item(f.field, u"caption");
    // The caption and the gap of 4 keep their size and the row takes the rest. The input is a
    // further 16 lower, for the padding of 8 above and below it.
    const double row_height = 120 - caption->implicitHeight() - 4;
    EXPECT_NEAR(f.frame->height(), row_height, 1e-3);
    EXPECT_NEAR(find_item(f.field, u"plusButton")->height(), row_height, 1e-3);
    EXPECT_NEAR(f.input->height(), row_height - 16, 1e-3);
}

TEST(NumberField, ButtonsOnlyStep) {
    MessageLog log;
    Field f = load_field();
    ASSERT_NE(f.field, nullptr);
    tap(f.win(), centre(find_item(f.field, u"minusButton")));
    tap(f.win(), centre(find_item(f.field, u"plusButton")));
    tap(f.win(), centre(find_item(f.field, u"plusButton")));
    // The signs follow the order of the taps. The field reports a direction of one step and leaves
    // it to the page to work out the new value.
    EXPECT_EQ(f.steps(), (std::vector<int>{-1, 1, 1}));
    EXPECT_TRUE(f.commits().isEmpty());
    // A button that took the focus for the input would also switch the keyboard flag to numeric,
    // which the next line rules out.
    EXPECT_FALSE(f.input->hasActiveFocus());
    EXPECT_FALSE(f.window->globals().keyboard.numeric());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(NumberField, ReturnCommitsAndKeepsTheFocusLeavingCommitsAgain) {
    MessageLog log;
    // The second input exists to have something that can take the focus away from the number field
    // at the end.
    Field f = load_field("width: 400", 1.0f,
                         "TextInput { objectName: 'other'; x: 20; y: 200; width: 200; "
                         "height: 40 }");
    ASSERT_NE(f.field, nullptr);
    tap(f.win(), centre(f.input));
    ASSERT_TRUE(f.input->hasActiveFocus());
    EXPECT_TRUE(f.window->globals().keyboard.numeric());
    // The tap may leave the cursor anywhere in the text. End makes the result certain: "12"
    // followed by 5 gives "125".
    QTest::keyClick(f.win(), Qt::Key_End);
    QTest::keyClick(f.win(), '5');
    QTest::keyClick(f.win(), Qt::Key_Return);
    settle(f.win());
    EXPECT_EQ(f.commits(), QStringList{"125"});
    EXPECT_TRUE(f.input->hasActiveFocus());

    // Return again without an edit, and on a lone separator (a beginning that Return
    // must not hold back), then leaving.
    QTest::keyClick(f.win(), Qt::Key_Return);
    // Emptying the value from the page side makes room for the lone comma, which would otherwise
    // be added to "125".
    f.holder->setProperty("value", "");
    QTest::keyClick(f.win(), ',');
    // Key_Enter is the key of the number block and has to act like Key_Return.
    QTest::keyClick(f.win(), Qt::Key_Enter);
    tap(f.win(), centre(find_item(f.win(), u"other")));
    EXPECT_FALSE(f.input->hasActiveFocus());
    // The commits in order: Return after the edit, Return without an edit, Enter on the comma, and
    // the loss of focus. Repeated texts are not filtered, so a page must cope with receiving the
    // same text twice.
    EXPECT_EQ(f.commits(), (QStringList{"125", "125", ",", ","}));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// The page's property and the field stay one: an edit is written back, and a write of the
// property, also back to the value it had before the edit, replaces the shown text.
TEST(NumberField, BoundTextIsReplacedWhenThePropertyChanges) {
    MessageLog log;
    Field f = load_field();
    ASSERT_NE(f.field, nullptr);
    tap(f.win(), centre(f.input));
    QTest::keyClick(f.win(), Qt::Key_End);
    QTest::keyClick(f.win(), '3');
    EXPECT_EQ(f.text(), "123");
    // The field reports the edit and the holder's handler writes it back, so both sides hold "123"
    // without the field touching the page's property itself.
    EXPECT_EQ(f.holder->property("value").toString(), "123");
    EXPECT_EQ(strings(f.holder, "edits"), QStringList{"123"});

    // The page accepts 12 again (the text it had before the edit).
    f.holder->setProperty("value", "12");
    // Had typing replaced the binding by a plain value, the input would still show "123" here.
    EXPECT_EQ(f.text(), "12");
    f.holder->setProperty("value", "0.5");
    EXPECT_EQ(f.text(), "0.5");
    EXPECT_EQ(f.field->property("text").toString(), "0.5");
    // Writes by the page are not edits.
    EXPECT_EQ(strings(f.holder, "edits"), QStringList{"123"});
    // The binding still holds after further typing.
    QTest::keyClick(f.win(), Qt::Key_Backspace);
    // Backspace turned "0.5" into "0.", which is allowed as the beginning of a number and reaches
    // the page like any other edit.
    EXPECT_EQ(f.holder->property("value").toString(), "0.");
    f.holder->setProperty("value", "7");
    EXPECT_EQ(f.text(), "7");
    // Neither Return nor a loss of focus has happened, and edits alone never commit in this test.
    EXPECT_TRUE(f.commits().isEmpty());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// A number longer than the input scrolls inside it: nothing of it is drawn over the
// buttons, the frame's padding or the unit, and the cursor stays within the input, at
// the end where typing goes on as at the start after Home. Both scales.
TEST(NumberField, ALongNumberStaysInsideItsInputWithTheCursorInView) {
    for (const float s : {1.0f, 2.0f}) {
        MessageLog log;
        // At scale 1 the fixed parts take 180 of the 300 plus the unit, so the input gets less
        // than 120, far too little for 40 bold digits.
        Field f = load_field("width: " + QByteArray::number(300 * s), s);
        ASSERT_NE(f.field, nullptr);
        f.holder->setProperty("value", "");
        tap(f.win(), centre(f.input));
        ASSERT_TRUE(f.input->hasActiveFocus());
        // The reference picture is taken after the tap, so both pictures show the focused frame
        // and differ by the typed text alone.
        const QImage empty = grab(f.win());
        for (int i = 0; i < 40; ++i) QTest::keyClick(f.win(), char('0' + i % 10));
        settle(f.win());
        ASSERT_EQ(f.text().size(), 40);
        const QImage typed = grab(f.win());

        // Everything of the field outside the input looks as it did with no text.
        const QRectF input = scene_rect(f.input);
        const QRectF whole = scene_rect(f.field);
        // Scene positions are logical pixels and the grabbed image has device pixels, hence the
        // factor for each lookup.
        const double ratio = f.win()->devicePixelRatio();
        int differing = 0;
        // Rounding inwards keeps the scan to pixels that lie wholly inside the field.
        for (int y = qCeil(whole.top()); y < qFloor(whole.bottom()); ++y) {
            for (int x = qCeil(whole.left()); x < qFloor(whole.right()); ++x) {
                const QPointF at(x + 0.5, y + 0.5);
                // The input is where the digits belong, so it is left out, with one pixel around
                // it for edges that fall between pixels.
                if (input.adjusted(-1, -1, 1, 1).contains(at)) continue;
                const QPoint device = (at * ratio).toPoint();
                if (typed.pixel(device) != empty.pixel(device)) ++differing;
            }
        }
        EXPECT_EQ(differing, 0) << "scale " << s;

        // Captures by reference and reads the cursor afresh on each call, so the same check serves
        // before and after Home. The cursor rectangle is local to the input and is mapped to the
        // scene to compare it with the input's bounds.
        const auto cursor_in_view = [&] {
            const QRectF cursor = f.input->mapRectToScene(
                f.input->property("cursorRectangle").toRectF());
            return cursor.left() >= input.left() - 1e-3 && cursor.right() <= input.right() + 1e-3;
        };

        EXPECT_TRUE(cursor_in_view()) << "scale " << s << ", at the end";
        // Home moves the cursor to the first digit, which had scrolled out of view, so the input
        // has to scroll back.
        QTest::keyClick(f.win(), Qt::Key_Home);
        settle(f.win());
        EXPECT_TRUE(cursor_in_view()) << "scale " << s << ", at the start";
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
}

// One typing case: the keys pressed in order and the text that must remain once the refused ones
// are dropped.
struct EditCase {
    std::string name;
    const char* typed;
    const char* shown;
};

struct LocaleEditCase {
    EditCase edit;
    bool german;
};

void PrintTo(const LocaleEditCase& c, std::ostream* out) {
    *out << c.edit.name << (c.german ? "/German" : "/C");
}

class NumberFieldEdits : public testing::TestWithParam<LocaleEditCase> {
protected:
    void SetUp() override {
        // A default-constructed QLocale is the current default, so this has to run before the new
        // one is set. TearDown puts it back, as the default is shared by the whole process and
        // would leak into later tests.
        previous_ = QLocale();
        // German writes the decimal separator as a comma and the C locale as a point. The expected
        // texts are the same for both, so what the field accepts must not depend on the locale.
        QLocale::setDefault(GetParam().german ? QLocale(QLocale::German, QLocale::Germany)
                                              : QLocale::c());
    }
    void TearDown() override { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// Typed into an empty field on a hardware keyboard, one key at a time: every key that
// would make the text something other than the beginning of a number is refused.
TEST_P(NumberFieldEdits, TakesTheBeginningsOfNumbersOnly) {
    const EditCase& c = GetParam().edit;
    MessageLog log;
    Field f = load_field();
    ASSERT_NE(f.field, nullptr);
    // Removes the "12" the holder starts with, so the typed keys are judged from an empty text.
    f.holder->setProperty("value", "");
    tap(f.win(), centre(f.input));
    ASSERT_TRUE(f.input->hasActiveFocus());
    // One key press per byte, so the typed strings have to stay ASCII.
    for (const char* key = c.typed; *key != '\0'; ++key) QTest::keyClick(f.win(), *key);
    settle(f.win());
    EXPECT_EQ(f.text(), QString::fromUtf8(c.shown));
    // The page's copy must match too: a refused key may not reach it, not even for a moment that
    // leaves a trace.
    EXPECT_EQ(f.holder->property("value").toString(), QString::fromUtf8(c.shown));
    // Whatever was taken is handed over as it stands on Return.
    QTest::keyClick(f.win(), Qt::Key_Return);
    // Even a lone "-" is committed. The field checks the form while typing, and deciding whether
    // the text is a usable number is left to the page.
    EXPECT_EQ(f.commits(), QStringList{QString::fromUtf8(c.shown)});
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// A refused key drops out alone and the keys after it still count. In "1,5,3" the second comma is
// dropped and the 3 is taken, giving "1,53"; "1e3" becomes "13" in the same way. A minus is taken
// at the start only, so "12-" stays "12".
const EditCase kEdits[] = {
    {"Digits", "1250", "1250"},
    {"Comma", "1,5", "1,5"},
    {"Point", "0.1", "0.1"},
    {"LeadingMinus", "-12,5", "-12,5"},
    {"LoneMinus", "-", "-"},
    {"LoneComma", ",", ","},
    {"LonePoint", ".", "."},
    {"MinusComma", "-,", "-,"},
    {"FractionWithoutDigitsBefore", ",75", ",75"},
    {"LetterRefused", "1a2", "12"},
    {"ExponentRefused", "1e3", "13"},
    {"BlankRefused", "1 2", "12"},
    {"PlusRefused", "+5", "5"},
    {"SecondSeparatorRefused", "1,5,3", "1,53"},
    {"MixedSeparatorsRefused", "1.,5", "1.5"},
    {"MinusAfterDigitsRefused", "12-", "12"},
    {"SecondMinusRefused", "--3", "-3"},
};

// Pairs each of the 17 edits with both locales, which gives 34 cases.
std::vector<LocaleEditCase> locale_edit_cases() {
    std::vector<LocaleEditCase> cases;
    for (bool german : {false, true}) {
        for (const EditCase& edit : kEdits) cases.push_back({edit, german});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberFieldEdits, testing::ValuesIn(locale_edit_cases()),
                         [](const testing::TestParamInfo<LocaleEditCase>& param_info) {
                             // GoogleTest allows letters, digits and underscores in these names
                             // and needs them to be unique, so the locale is joined with an
                             // underscore here, unlike in PrintTo.
                             return param_info.param.edit.name +
                                    (param_info.param.german ? "_German" : "_C");
                         });

// The refusing is for edits only: a text written by the page is shown as it is.
TEST(NumberField, PageTextIsShownEvenWhenItIsNoNumber) {
    Field f = load_field();
    ASSERT_NE(f.field, nullptr);
    f.holder->setProperty("value", "—");
    EXPECT_EQ(f.text(), "—");
}

TEST(NumberField, CaptionUnitAndInputForAccessibility) {
    Field f = load_field();
    ASSERT_NE(f.field, nullptr);
    // Both texts must be exposed as static text under the words they show, so that a screen reader
    // can read out what the number means and its unit.
    for (const auto& [name, text] :
         {std::pair{u"caption", "Zieltemperatur"}, std::pair{u"unit", "°C"}}) {
        // Gives null for an item without accessibility information, hence the assertion before its
        // use.
        QAccessibleInterface* item =
            QAccessible::queryAccessibleInterface(find_item(f.field, name));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::StaticText);
        EXPECT_EQ(item->text(QAccessible::Name), QString::fromUtf8(text));
    }
    QAccessibleInterface* input = QAccessible::queryAccessibleInterface(f.input);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->role(), QAccessible::EditableText);
    EXPECT_TRUE(input->state().editable);
    EXPECT_FALSE(input->state().disabled);
    EXPECT_EQ(input->text(QAccessible::Value), "12");
    // An assistive "set value" replaces the text without handing it over.
    input->setText(QAccessible::Value, "7");
    settle(f.win());
    EXPECT_EQ(f.text(), "7");
    // Setting the value this way counts as neither Return nor leaving the field, so the page must
    // not receive a commit.
    EXPECT_TRUE(f.commits().isEmpty());
}

// --- In the main window, with the on-screen keyboard ---------------------------------

struct InWindow {
    // Members are destroyed in reverse order, so the controller's reference, declared after this
    // one, is released before that to the window it was created for.
    std::shared_ptr<omek_ui::AppWindow> app;
    std::shared_ptr<omek_ui::bridge::UiController> controller;
    QQuickWindow* window = nullptr;
    QQuickItem* holder = nullptr;
    QQuickItem* field = nullptr;
    QQuickItem* input = nullptr;
    QQuickItem* frame = nullptr;

    // Looked up on each call, because the keyboard comes and goes with the focus and a stored
    // pointer could dangle. Gives null when none is shown.
    QQuickItem* keyboard() const { return find_item(window, u"onScreenKeyboard"); }
    QStringList commits() const { return strings(holder, "commits"); }
    std::vector<int> steps() const { return numbers(holder, "steps"); }
    QString text() const { return input->property("text").toString(); }
    bool numeric() const { return app->globals().keyboard.numeric(); }

    // Taps the key of the current keyboard that shows `label`.
    void tap_key(const QString& label) {
        // A failing assertion in here leaves this helper but not the calling test, which runs on
        // to its own checks.
        QQuickItem* board = keyboard();
        ASSERT_NE(board, nullptr) << label.toStdString();
        std::vector<QQuickItem*> caps = find_items(board, u"keyCap");
        // The keys carry one of two object names, so both groups are searched, for example for "1"
        // and for "Fertig".
        for (QQuickItem* special : find_items(board, u"specialKey")) caps.push_back(special);
        for (QQuickItem* cap : caps) {
            // The label must match exactly, and the first match is tapped. Returning at once
            // matters, since the tap may change the keyboard and leave the remaining pointers
            // stale.
            if (cap->property("label").toString() == label) {
                tap(window, centre(cap));
                return;
            }
        }
        FAIL() << "no key " << label.toStdString();
    }
};

// The main window with the holder on its page area, below it a field for letters that
// asks for the letter layout, as the name field of a page does; optionally with the real
// controller, whose keyboard handler types the keys into the focused input.
InWindow open_in_window(bool with_controller = false) {
    InWindow w;
    w.app = open_app_window();
    // A null window is passed on as an InWindow with null items, which the tests catch by
    // asserting w.field.
    if (!w.app) return w;
    w.window = w.app->window();
    QQuickItem* content = find_item(w.window, u"contentArea");
    // Uses the window's own engine. QML singletons exist once per engine, so with another one the
    // Keyboard flag set here would not be the flag the window reads.
    QQmlComponent component(qmlEngine(w.window));
    component.setData(holder_qml("width: 400",
                                 "  TextInput {\n"
                                 "    objectName: 'nameField'; x: 20; y: 160; width: 400;"
                                 " height: 40\n"
                                 "    onActiveFocusChanged: if (activeFocus) Keyboard.numeric ="
                                 " false\n"
                                 "  }\n"),
                      QUrl());
    QObject* object = component.create();
    // create() gives null when the QML text has an error. The message is reported here, because
    // the caller would otherwise see just a null field.
    if (object == nullptr) {
        ADD_FAILURE() << component.errorString().toStdString();
        return w;
    }
    w.holder = qobject_cast<QQuickItem*>(object);
    // Both parents are needed: the QObject parent deletes the holder along with the page area, and
    // the parent item makes it part of the scene so that it is drawn and can be tapped.
    w.holder->setParent(content);
    w.holder->setParentItem(content);
    settle(w.window);
    w.field = find_item(w.holder, u"numberField");
    w.input = find_item(w.field, u"input");
    w.frame = find_item(w.field, u"frame");
    if (with_controller) {
        // The controller starts from default settings and a default configuration, so the test
        // does not depend on stored ones.
        w.controller = omek_ui::bridge::UiController::create(
            omek_ui::app::window_handle(*w.app), omek_core::AppSettings{},
            omek_deploy::DeployConfig{});
        w.controller->install();
    }
    return w;
}

TEST(NumberFieldInWindow, TapShowsThePadAndFertigCommitsOnce) {
    MessageLog log;
    InWindow w = open_in_window();
    ASSERT_NE(w.field, nullptr);
    EXPECT_EQ(frame_border(w.window, w.frame), QColor(kBorder));
    EXPECT_FALSE(w.numeric());

    tap(w.window, centre(w.input));
    ASSERT_TRUE(w.input->hasActiveFocus());
    EXPECT_TRUE(w.numeric());
    // A QPointer turns null when its object is deleted, which lets the test tell a destroyed
    // keyboard from one that is merely hidden.
    QPointer<QQuickItem> keyboard = w.keyboard();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_NE(find_item(keyboard, u"numericPad"), nullptr);
    EXPECT_EQ(frame_border(w.window, w.frame), QColor(kAccent));
    EXPECT_TRUE(w.commits().isEmpty());

    w.tap_key("Fertig");
    settle(w.window);
    // Objects released with deleteLater() are still there until their deferred deletion runs, so
    // isNull() would be false without this.
    flush_deferred_deletes();
    EXPECT_FALSE(w.input->hasActiveFocus());
    EXPECT_TRUE(keyboard.isNull());
    // "Fertig" ends the input by dropping the focus. Exactly one entry shows that the key and the
    // loss of focus do not each commit, and that an unedited text is committed as well.
    EXPECT_EQ(w.commits(), QStringList{"12"});
    EXPECT_EQ(frame_border(w.window, w.frame), QColor(kBorder));
    // The layout flag stays as it was; nothing resets it.
    EXPECT_TRUE(w.numeric());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(NumberFieldInWindow, PlusOverAnUncommittedTextStepsOnly) {
    MessageLog log;
    InWindow w = open_in_window();
    ASSERT_NE(w.field, nullptr);
    tap(w.window, centre(w.input));
    QTest::keyClick(w.window, Qt::Key_End);
    QTest::keyClick(w.window, '7');
    ASSERT_EQ(w.text(), "127");
    QPointer<QQuickItem> keyboard = w.keyboard();
    ASSERT_NE(keyboard, nullptr);

    // If the button took the focus, the input would commit "127" on losing it and the page would
    // get a commit in addition to the step. The checks below therefore look at steps, commits and
    // focus together.
    tap(w.window, centre(find_item(w.field, u"plusButton")));
    tap(w.window, centre(find_item(w.field, u"minusButton")));
    flush_deferred_deletes();
    EXPECT_EQ(w.steps(), (std::vector<int>{1, -1}));
    EXPECT_TRUE(w.commits().isEmpty());
    EXPECT_TRUE(w.input->hasActiveFocus());
    EXPECT_FALSE(keyboard.isNull());
    // The same object, not an equal one: the keyboard may not be closed and opened again between
    // the taps.
    EXPECT_EQ(w.keyboard(), keyboard.data());
    // The holder merely records steps, so the unfinished text has to stand as typed. A page that
    // applies them would write its property.
    EXPECT_EQ(w.text(), "127");
    EXPECT_EQ(frame_border(w.window, w.frame), QColor(kAccent));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(NumberFieldInWindow, FocusMovedToAnotherFieldCommits) {
    MessageLog log;
    InWindow w = open_in_window();
    ASSERT_NE(w.field, nullptr);
    tap(w.window, centre(w.input));
    QTest::keyClick(w.window, Qt::Key_End);
    QTest::keyClick(w.window, ',');
    QTest::keyClick(w.window, '5');
    ASSERT_TRUE(w.numeric());

    QQuickItem* name_field = find_item(w.holder, u"nameField");
    // Moving the focus does the work of Return here: the unfinished edit is handed over as "12,5"
    // without a further key.
    tap(w.window, centre(name_field));
    ASSERT_TRUE(name_field->hasActiveFocus());
    EXPECT_EQ(w.commits(), QStringList{"12,5"});
    // The other field asks for its own layout; the keyboard stays, with letters.
    EXPECT_FALSE(w.numeric());
    ASSERT_NE(w.keyboard(), nullptr);
    EXPECT_NE(find_item(w.keyboard(), u"letterLayout"), nullptr);
    EXPECT_EQ(frame_border(w.window, w.frame), QColor(kBorder));

    // Back to the number field: the pad again, no commit on the way in.
    tap(w.window, centre(w.input));
    // The input asks for the pad each time it gains the focus, so the letter layout left by the
    // other field does not stay.
    EXPECT_TRUE(w.numeric());
    EXPECT_EQ(w.commits(), QStringList{"12,5"});
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(NumberFieldInWindow, PadKeysTypeThroughTheController) {
    MessageLog log;
    InWindow w = open_in_window(true);
    ASSERT_NE(w.field, nullptr);
    // Starts from an empty text, so that the recorded edits show the keys one by one.
    w.holder->setProperty("value", "");
    tap(w.window, centre(w.input));
    for (const QString& key : {u"1"_qs, u","_qs, u"5"_qs}) w.tap_key(key);
    EXPECT_EQ(w.text(), "1,5");
    EXPECT_EQ(w.holder->property("value").toString(), "1,5");
    // Each key tap is an edit of its own, so the page also sees the unfinished "1,".
    EXPECT_EQ(strings(w.holder, "edits"), (QStringList{"1", "1,", "1,5"}));
    // A second "," is refused, "⌫" is taken.
    w.tap_key(",");
    w.tap_key("⌫");
    // From "1,5" the second comma changes nothing and "⌫" removes the 5. Had the comma been taken,
    // the text would still be "1,5".
    EXPECT_EQ(w.text(), "1,");
    w.tap_key("Fertig");
    settle(w.window);
    // The trailing comma is handed over unchanged; the field does not tidy the text before the
    // commit.
    EXPECT_EQ(w.commits(), QStringList{"1,"});
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// The field goes while it has the focus (its page is left): it hands nothing over, and
// the keyboard goes with the focus.
TEST(NumberFieldInWindow, DestroyedWhileFocusedCommitsNothing) {
    MessageLog log;
    InWindow w = open_in_window();
    ASSERT_NE(w.field, nullptr);
    QQmlComponent component(qmlEngine(w.window));
    // The commits are recorded on the Loader, the parent of the loaded field, so the record can
    // still be read after the field has been destroyed.
    component.setData("import QtQuick\nimport Omek\n"
                      "Loader {\n"
                      "  property var commits: []\n"
                      "  x: 20; y: 240; width: 400; active: true\n"
                      "  sourceComponent: Component { NumberField {\n"
                      "    objectName: 'doomedField'; text: '42'; width: 400\n"
                      "    onCommit: (text) => parent.commits = parent.commits.concat([text])\n"
                      "  } }\n"
                      "}\n",
                      QUrl());
    auto* slot = qobject_cast<QQuickItem*>(component.create());
    ASSERT_NE(slot, nullptr);
    // As with the holder, one call settles ownership and the other places the item in the scene.
    slot->setParent(w.holder);
    slot->setParentItem(w.holder);
    settle(w.window);
    // Watches the field so that its deletion can be proved below; a plain pointer could not show
    // it.
    QPointer<QQuickItem> doomed = find_item(slot, u"doomedField");
    ASSERT_FALSE(doomed.isNull());
    QQuickItem* input = find_item(doomed, u"input");
    tap(w.window, centre(input));
    ASSERT_TRUE(input->hasActiveFocus());
    ASSERT_NE(w.keyboard(), nullptr);

    // Switching the Loader off removes the field, the way leaving a page would, while its input
    // still has the focus.
    slot->setProperty("active", false);
    settle(w.window);
    // Runs the pending deletions before anything is checked. The second settling lets the window
    // react to the vanished focus, so that the keyboard is gone as well.
    flush_deferred_deletes();
    settle(w.window);
    EXPECT_TRUE(doomed.isNull());
    // Losing the focus normally commits, as the earlier tests show. Removal is the exception: "42"
    // must not reach a page that is being left.
    EXPECT_TRUE(slot->property("commits").toList().isEmpty());
    EXPECT_EQ(w.keyboard(), nullptr);
    // The holder's own number field never had the focus, so it must have stayed silent too.
    EXPECT_TRUE(w.commits().isEmpty());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

}  // namespace
