/*
 * Drives the run page by writing the RunView values a controller would write, settling the window,
 * and reading back geometry, properties and callback counts by object name. Tests that need only
 * the page load it alone through load_page(), while those on scale, low designs, long messages and
 * page changes open the whole app window and set its metrics and navigation globals. Settling
 * comes between writing and reading, because conditional items such as the confirmation box and
 * the remaining-time row are created and removed, not just hidden. Many tests also hold a
 * MessageLog from their start and expect it empty at the end, so a logged message fails them even
 * when the layout is right.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QQuickItem>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using omek_ui::AppPage;
using omek_ui::GraphBand;
using omek_ui::GraphTick;
using omek_ui::RunView;
using namespace omek_ui::testing;

// Counts the four callbacks of the page.
struct Calls {
    int abort = 0;
    int confirm_ack = 0;
    int finish = 0;
    int skip = 0;
};

// The callbacks keep a reference to `calls`, so the object has to stay alive for as long as a tap
// can reach the page. The tests declare it in their own body and tap only from there.
void count_calls(RunView& view, Calls& calls) {
    view.on_abort([&calls] { ++calls.abort; });
    view.on_confirm_ack([&calls] { ++calls.confirm_ack; });
    view.on_finish([&calls] { ++calls.finish; });
    view.on_skip([&calls] { ++calls.skip; });
}

// A run page at 10, 20 in a window of its own, sized like the main window's page area.
struct Page {
    // Owns the window and with it the item tree that `page` points into. Moving a Page keeps
    // `page` valid, since only the owning pointer changes hands.
    std::unique_ptr<ComponentWindow> window;
    QQuickItem* page = nullptr;

    QQuickItem* find(QStringView name) const { return find_item(page, name); }
    // Maps scene coordinates back to page coordinates by undoing the 10, 20 offset, so a header at
    // scene 10, 20 reads as 0, 0. An absent item gives a null rectangle, which a test has to rule
    // out before it trusts the numbers.
    QRectF rect(QStringView name) const {
        QQuickItem* item = find(name);
        return item == nullptr ? QRectF() : scene_rect(item).translated(-10, -20);
    }
    // The item must exist when this is called, so ackMessage is read this way only while show_ack
    // is set.
    QString text(QStringView name) const { return find(name)->property("text").toString(); }
    RunView& view() { return window->globals().run_view; }
    void settle() { omek_ui::testing::settle(window->window()); }
    // Taps the window at the item's centre instead of calling the item, so a disabled button shows
    // up as a callback that was not counted.
    void tap(QStringView name) { omek_ui::testing::tap(window->window(), centre(find(name))); }
};

// The default 980 × 702 is the page size that the app window gives on its 1024 × 800 design, which
// FreshWindowShowsEmptyTextsHeaterOffAndNoBox checks. Layout numbers found here therefore hold for
// the real window too.
Page load_page(double width = 980, double height = 702) {
    Page p;
    p.window = ComponentWindow::load("import QtQuick\nimport Omek\n"
                                     "Item { width: 1200; height: 1000\n"
                                     "  RunPage { objectName: 'page'; x: 10; y: 20; width: " +
                                         QByteArray::number(width) +
                                         "; height: " + QByteArray::number(height) + " } }",
                                     QSize(1200, 1000));
    // Leaves `page` null when the window did not load, so the single ASSERT_NE on `page` in the
    // tests covers a failed load as well as a missing item.
    if (p.window == nullptr) return p;
    p.page = find_item(p.window->window(), u"page");
    return p;
}

// A running firing as the controller writes it.
void write_running(RunView& view) {
    // Sets neither the remaining time nor the confirmation values. On a fresh page that means no
    // remaining-time row and no box, and the tests that want them set them separately. Calling
    // this again on the same view writes equal values, which UnchangedTicksKeepTheElements relies
    // on.
    view.set_program_name("Beispiel Glasur");
    view.set_temperature("412 °C");
    view.set_step_text("Schritt 2 von 5: Heizen");
    view.set_elapsed("1:02:03");
    view.set_heater_on(true);
    view.set_state_text("Läuft");
    view.set_can_skip(true);
    view.set_active(true);
}

// An item without an accessibility interface yields an empty name, so comparing the result with a
// non-empty caption also proves that the interface exists.
QString accessible_name(QQuickItem* item) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face == nullptr ? QString() : face->text(QAccessible::Name);
}

// --- What each state shows --------------------------------------------------------------

struct StateCase {
    // Becomes the suffix of the test's name, so it has to be unique within the suite and consist
    // of letters, digits and underscores.
    std::string name;
    // UTF-8 bytes, because the state texts contain umlauts; the test converts them with
    // QString::fromUtf8 both when writing and when comparing.
    const char* state_text;
    bool show_ack;
    bool can_skip;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

class RunStates : public testing::TestWithParam<StateCase> {};

TEST_P(RunStates, StatusBoxAndButtons) {
    const StateCase& c = GetParam();
    MessageLog log;
    Page p = load_page();
    ASSERT_NE(p.page, nullptr);
    Calls calls;
    count_calls(p.view(), calls);
    // Starts from the running values and then overrides what the case changes. The order matters:
    // called after the setters below, write_running() would put can_skip and active back to true
    // and the state text back to "Läuft".
    write_running(p.view());
    p.view().set_state_text(QString::fromUtf8(c.state_text));
    p.view().set_show_ack(c.show_ack);
    p.view().set_ack_text(c.show_ack ? "Ofen beladen" : "");
    p.view().set_can_skip(c.can_skip);
    p.view().set_active(c.can_skip);
    p.settle();

    EXPECT_EQ(p.find(u"statusRow")->property("label").toString(), "Status");
    EXPECT_EQ(p.find(u"statusRow")->property("value").toString(), QString::fromUtf8(c.state_text));
    // Compares existence, not visibility: without a pending confirmation the box must not be in
    // the item tree at all.
    EXPECT_EQ(p.find(u"ackBox") != nullptr, c.show_ack);
    if (c.show_ack) {
        EXPECT_EQ(p.text(u"ackMessage"), "Ofen beladen");
    }
    EXPECT_EQ(p.find(u"skipButton")->isEnabled(), c.can_skip);
    EXPECT_TRUE(p.find(u"stopButton")->isEnabled());
    EXPECT_TRUE(p.find(u"menuButton")->isEnabled());

    // "Stop" and "Zum Menü" answer in every state, "Schritt überspringen" only while skipping
    // is possible.
    p.tap(u"skipButton");
    // The tap is sent even when the button is disabled, so the count shows that the button really
    // ignores it: "waiting" expects 1, "finished" expects 0.
    EXPECT_EQ(calls.skip, c.can_skip ? 1 : 0);
    p.tap(u"stopButton");
    EXPECT_EQ(calls.abort, 1);
    p.tap(u"menuButton");
    EXPECT_EQ(calls.finish, 1);
    if (c.show_ack) {
        p.tap(u"confirmButton");
        EXPECT_EQ(calls.confirm_ack, 1);
    }
    // Checked outside the branch as well: in the four states without a box the taps on the other
    // three buttons must not have confirmed anything, so the count stays 0.
    EXPECT_EQ(calls.confirm_ack, c.show_ack ? 1 : 0);
    EXPECT_EQ(log.messages(), QStringList());
}

// The cases separate the two flags: "running" can skip without a box, "waiting" can skip with one,
// and the other three have neither. The last argument names each test after its case, for example
// States/RunStates.StatusBoxAndButtons/waiting.
INSTANTIATE_TEST_SUITE_P(
    States, RunStates,
    testing::Values(StateCase{"idle", "Bereit", false, false},
                    StateCase{"running", "Läuft", false, true},
                    StateCase{"waiting", "Warte auf Bestätigung", true, true},
                    StateCase{"finished", "Fertig", false, false},
                    StateCase{"aborted", "Abgebrochen", false, false}),
    [](const testing::TestParamInfo<StateCase>& param_info) { return param_info.param.name; });

TEST(RunPage, ButtonCaptionsAndLooks) {
    Page p = load_page();
    ASSERT_NE(p.page, nullptr);
    EXPECT_EQ(p.find(u"stopButton")->property("text").toString(), "Stop");
    EXPECT_EQ(p.find(u"skipButton")->property("text").toString(), "Schritt überspringen");
    EXPECT_EQ(p.find(u"menuButton")->property("text").toString(), "Zum Menü");
    EXPECT_TRUE(p.find(u"stopButton")->property("danger").toBool());
    // "Stop" stands out by its danger look alone. The primary look belongs to "Bestätigen" in the
    // confirmation box, which ConfirmationBoxLayoutAndLooks checks.
    for (const char16_t* name : {u"stopButton", u"skipButton", u"menuButton"}) {
        EXPECT_FALSE(p.find(name)->property("primary").toBool());
        EXPECT_FALSE(p.find(name)->property("compact").toBool());
    }
    EXPECT_FALSE(p.find(u"skipButton")->property("danger").toBool());
    EXPECT_FALSE(p.find(u"menuButton")->property("danger").toBool());
    EXPECT_EQ(p.find(u"graph")->property("title").toString(), "Verlauf");
    EXPECT_TRUE(p.find(u"graph")->property("show_actual").toBool());
}

// Each button gets its caption's width plus an equal share of the rest, 8 apart.
TEST(RunPage, ButtonRowSharesTheSpareWidthEqually) {
    Page p = load_page();
    ASSERT_NE(p.page, nullptr);
    const QRectF stop = p.rect(u"stopButton");
    const QRectF skip = p.rect(u"skipButton");
    const QRectF menu = p.rect(u"menuButton");
    EXPECT_EQ(stop.left(), 0);
    // The shares are fractional.
    EXPECT_DOUBLE_EQ(menu.right(), 980);
    // A third of the spare width is seldom a whole number, so the edges carry rounding errors and
    // the gaps are compared with a tolerance.
    EXPECT_NEAR(skip.left() - stop.right(), 8, 1e-9);
    EXPECT_NEAR(menu.left() - skip.right(), 8, 1e-9);
    auto natural = [&](QStringView name) {
        return p.find(name)->property("preferred_width").toDouble();
    };
    // The 16 are the two gaps of 8 between three buttons. With caption widths of 60, 180 and 100
    // the share would be (964 - 340) / 3 = 208, giving buttons of 268, 388 and 308, which add up
    // to 964 again.
    const double share = (980 - 16 - natural(u"stopButton") - natural(u"skipButton") -
                          natural(u"menuButton")) / 3;
    EXPECT_NEAR(stop.width(), natural(u"stopButton") + share, 1e-6);
    EXPECT_NEAR(skip.width(), natural(u"skipButton") + share, 1e-6);
    EXPECT_NEAR(menu.width(), natural(u"menuButton") + share, 1e-6);
    // Equal shares keep the captions' differences: the button with the longer caption stays the
    // wider one. Three equally wide buttons would fail here.
    EXPECT_GT(skip.width(), stop.width());
    for (const QRectF& button : {stop, skip, menu}) {
        EXPECT_EQ(button.height(), 58);
        EXPECT_EQ(button.bottom(), 702);
    }
}

// --- The column -------------------------------------------------------------------------

TEST(RunPage, ColumnOfCardsWithTheGraphTakingTheRest) {
    MessageLog log;
    Page p = load_page();
    ASSERT_NE(p.page, nullptr);
    write_running(p.view());
    p.settle();
    const QRectF header = p.rect(u"headerCard");
    const QRectF info = p.rect(u"infoCard");
    const QRectF graph = p.rect(u"graph");
    const QRectF buttons = p.rect(u"buttonRow");
    EXPECT_EQ(header.topLeft(), QPointF(0, 0));
    EXPECT_EQ(header.width(), 980);
    // Four cells have three gaps of 8, so with the 58 high button row the graph is left with 702 -
    // 58 - 24 = 620 less the header and info cards. Checking the chain of edges down to 702 pins
    // that sum without naming the font-dependent heights.
    EXPECT_EQ(info.top(), header.bottom() + 8);
    EXPECT_EQ(graph.top(), info.bottom() + 8);
    EXPECT_EQ(buttons.top(), graph.bottom() + 8);
    EXPECT_EQ(buttons.bottom(), 702);
    EXPECT_EQ(buttons.height(), 58);
    for (const QRectF& cell : {header, info, graph, buttons}) {
        EXPECT_EQ(cell.left(), 0);
        EXPECT_EQ(cell.width(), 980);
    }
    // Holds because no box is shown here and the page has its full height. On a low page the graph
    // may fall below this minimum.
    EXPECT_GT(graph.height(), p.find(u"graph")->property("minimum_height").toDouble());
    // Cards: surface colour, rounded.
    for (const char16_t* card : {u"headerCard", u"infoCard"}) {
        EXPECT_EQ(p.find(card)->property("color").value<QColor>(), QColor("#1e252c"));
        EXPECT_EQ(p.find(card)->property("radius").toDouble(), 10);
    }

    // The info card: two rows 4 apart inside a 14 padding.
    const QRectF status = p.rect(u"statusRow");
    const QRectF elapsed = p.rect(u"elapsedRow");
    EXPECT_EQ(status.topLeft(), info.topLeft() + QPointF(14, 14));
    EXPECT_EQ(status.width(), 980 - 28);
    EXPECT_EQ(elapsed.top(), status.bottom() + 4);
    EXPECT_EQ(elapsed.left(), 14);
    EXPECT_EQ(info.bottom(), elapsed.bottom() + 14);
    EXPECT_EQ(p.find(u"elapsedRow")->property("label").toString(), "Laufzeit");
    EXPECT_EQ(p.find(u"elapsedRow")->property("value").toString(), "1:02:03");
    // write_running() leaves the remaining time empty, and an empty text means no row at all. That
    // is why the card's bottom above follows directly from the elapsed row.
    EXPECT_EQ(p.find(u"remainingRow"), nullptr);
    EXPECT_EQ(log.messages(), QStringList());
}

TEST(RunPage, RemainingRowAndBoxShrinkTheGraph) {
    MessageLog log;
    Page p = load_page();
    ASSERT_NE(p.page, nullptr);
    write_running(p.view());
    p.settle();
    // The heights without the optional parts are the baseline. Each later step is checked as a
    // difference from it, which keeps the test independent of the font's line height.
    const double plain = p.rect(u"graph").height();
    const double info = p.rect(u"infoCard").height();

    p.view().set_remaining("Restzeit 12:00");
    p.settle();
    QQuickItem* row = p.find(u"remainingRow");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->property("label").toString(), "Schritt");
    EXPECT_EQ(row->property("value").toString(), "Restzeit 12:00");
    const QRectF remaining = p.rect(u"remainingRow");
    EXPECT_EQ(remaining.top(), p.rect(u"elapsedRow").bottom() + 4);
    EXPECT_EQ(remaining.left(), 14);
    EXPECT_EQ(remaining.width(), 952);
    EXPECT_EQ(remaining.height(), row->implicitHeight());
    // The row costs its own height plus one gap of 4 inside the card, and the graph below loses
    // exactly that amount. With a row 20 high the card grows by 24 and the graph shrinks by 24.
    EXPECT_EQ(p.rect(u"infoCard").height(), info + remaining.height() + 4);
    EXPECT_EQ(p.rect(u"graph").height(), plain - remaining.height() - 4);
    const double with_row = p.rect(u"graph").height();

    p.view().set_show_ack(true);
    p.view().set_ack_text("Ofen beladen");
    p.settle();
    const QRectF box = p.rect(u"ackBox");
    ASSERT_FALSE(box.isNull());
    EXPECT_EQ(box.top(), p.rect(u"graph").bottom() + 8);
    EXPECT_EQ(p.rect(u"buttonRow").top(), box.bottom() + 8);
    EXPECT_EQ(box.left(), 0);
    EXPECT_EQ(box.width(), 980);
    // The box is a cell of the column, so it costs its height plus a column gap of 8, taken from
    // the height the graph still had with the row present.
    EXPECT_EQ(p.rect(u"graph").height(), with_row - box.height() - 8);

    // Both gone: the graph has its height back.
    p.view().set_show_ack(false);
    p.view().set_remaining("");
    p.settle();
    EXPECT_EQ(p.find(u"ackBox"), nullptr);
    EXPECT_EQ(p.find(u"remainingRow"), nullptr);
    // Exact equality shows that the removed parts take their gaps with them; a leftover 4 or 8
    // would show up here.
    EXPECT_EQ(p.rect(u"graph").height(), plain);
    EXPECT_EQ(log.messages(), QStringList());
}

// --- The header ---------------------------------------------------------------------------

TEST(RunPage, HeaderPlacesNameAndStepLeftAndTheTemperaturePairRight) {
    Page p = load_page();
    ASSERT_NE(p.page, nullptr);
    write_running(p.view());
    p.settle();
    const QRectF header = p.rect(u"headerCard");
    const QRectF name = p.rect(u"programName");
    const QRectF step = p.rect(u"stepLine");
    const QRectF temperature = p.rect(u"temperature");
    const QRectF heater = p.rect(u"heaterLine");
    QQuickItem* temperature_item = p.find(u"temperature");
    QQuickItem* heater_item = p.find(u"heaterLine");

    EXPECT_EQ(p.text(u"programName"), "Beispiel Glasur");
    EXPECT_EQ(p.text(u"stepLine"), "Schritt 2 von 5: Heizen");
    EXPECT_EQ(p.text(u"temperature"), "412 °C");
    EXPECT_EQ(name.topLeft(), QPointF(14, 14));
    EXPECT_EQ(step.left(), 14);
    // Only a lower bound, since the right-hand pair may be the taller column and then sets the
    // header's height, as the maximum further down shows.
    EXPECT_GE(step.top(), name.top() + p.find(u"programName")->implicitHeight() + 4);
    // The right column is as wide as its wider text; the left one takes the rest.
    const double right_width = std::max(std::ceil(temperature_item->implicitWidth()),
                                        std::ceil(heater_item->implicitWidth()));
    EXPECT_EQ(temperature.right(), 980 - 14);
    EXPECT_EQ(temperature.width(), right_width);
    EXPECT_EQ(heater.right(), 980 - 14);
    // From 980 go twice the padding of 14, the gap of 14 between the columns and the right column.
    // A right column 160 wide would leave 778 for the name.
    EXPECT_EQ(name.width(), 980 - 28 - 14 - right_width);
    EXPECT_EQ(temperature_item->property("horizontalAlignment").toInt(), Qt::AlignRight);
    EXPECT_EQ(heater_item->property("horizontalAlignment").toInt(), Qt::AlignRight);
    // The pair is centred in the column, 4 apart.
    EXPECT_EQ(heater.top(), temperature.bottom() + 4);
    // The column is the header less its padding of 14 at top and bottom. Centred means that the
    // space above the temperature equals the space below the heater line, which is zero on both
    // sides when this pair is the taller column.
    const double column_top = header.top() + 14;
    const double column_bottom = header.bottom() - 14;
    EXPECT_NEAR(temperature.top() - column_top, column_bottom - heater.bottom(), 1e-6);
    // The taller of the two columns, each with its inner gap of 4, decides the height, and 28 is
    // the padding at top and bottom. Columns of 47 and 60 would give a header of 88.
    EXPECT_EQ(header.height(),
              std::max(p.find(u"programName")->implicitHeight() + 4 +
                           p.find(u"stepLine")->implicitHeight(),
                       temperature_item->implicitHeight() + 4 + heater_item->implicitHeight()) +
                  28);

    struct Look {
        const char16_t* name;
        int size;
        int weight;
        const char* colour;
    };
    for (const Look& look : {Look{u"programName", 21, QFont::Bold, "#f2f5f8"},
                             Look{u"stepLine", 15, QFont::Normal, "#a3aeb7"},
                             Look{u"temperature", 34, QFont::Bold, "#ff8a65"}}) {
        QQuickItem* item = p.find(look.name);
        const QFont font = item->property("font").value<QFont>();
        EXPECT_EQ(font.pixelSize(), look.size);
        EXPECT_EQ(font.weight(), look.weight);
        EXPECT_EQ(item->property("color").value<QColor>(), QColor(look.colour));
    }
    // The heater line is not in the table above because its colour depends on the heater state;
    // HeaterLineTextAndColour covers that.
    EXPECT_EQ(heater_item->property("font").value<QFont>().pixelSize(), 13);
    EXPECT_EQ(heater_item->property("font").value<QFont>().weight(), QFont::Normal);
}

TEST(RunPage, HeaterLineTextAndColour) {
    Page p = load_page();
    ASSERT_NE(p.page, nullptr);
    QQuickItem* heater = p.find(u"heaterLine");
    // A fresh page shows the heater as off, so starting with true makes the first step a real
    // change. The sequence then covers switching off and on again.
    for (bool on : {true, false, true}) {
        p.view().set_heater_on(on);
        p.settle();
        EXPECT_EQ(heater->property("text").toString(), on ? "Heizung an" : "Heizung aus");
        EXPECT_EQ(heater->property("color").value<QColor>(), QColor(on ? "#ff8a65" : "#a3aeb7"));
        EXPECT_EQ(accessible_name(heater), on ? "Heizung an" : "Heizung aus");
    }
}

TEST(RunPage, LongNameAndStepAreElidedButTheTemperatureNeverCut) {
    Page p = load_page(500, 702);
    ASSERT_NE(p.page, nullptr);
    write_running(p.view());
    p.view().set_program_name("Steinzeug reduzierend mit langer Haltezeit und Abkühlung");
    p.view().set_step_text("Schritt 12 von 14: Abkühlen, gesteuert und sehr, sehr langsam");
    p.view().set_temperature("1234.5 °C");
    p.settle();
    QQuickItem* name = p.find(u"programName");
    QQuickItem* step = p.find(u"stepLine");
    QQuickItem* temperature = p.find(u"temperature");
    EXPECT_TRUE(name->property("truncated").toBool());
    EXPECT_TRUE(step->property("truncated").toBool());
    // A single line together with the truncated flag means the text was cut with an ellipsis and
    // not wrapped, which would have made the header higher.
    EXPECT_EQ(name->property("lineCount").toInt(), 1);
    EXPECT_EQ(step->property("lineCount").toInt(), 1);
    EXPECT_FALSE(temperature->property("truncated").toBool());
    // The temperature gets at least its natural width, and the name ends one gap of 14 before it,
    // so on a narrow page only the left column gives way.
    EXPECT_GE(temperature->width(), temperature->implicitWidth());
    EXPECT_EQ(p.rect(u"programName").right() + 14, p.rect(u"temperature").left());
    EXPECT_EQ(p.rect(u"temperature").right(), 500 - 14);
    // The header keeps its one-line height.
    Page short_texts = load_page(500, 702);
    // The second page has the same width and temperature, so its right column is identical. Any
    // difference in header height could come only from the long name and step.
    write_running(short_texts.view());
    short_texts.view().set_temperature("1234.5 °C");
    short_texts.settle();
    EXPECT_EQ(p.rect(u"headerCard").height(), short_texts.rect(u"headerCard").height());
}

TEST(RunPage, TextsAreShownLiterally) {
    Page p = load_page();
    ASSERT_NE(p.page, nullptr);
    write_running(p.view());
    p.view().set_program_name("<b>x</b>");
    p.view().set_show_ack(true);
    p.view().set_ack_text("<i>Deckel</i> &amp; schließen");
    p.settle();
    EXPECT_EQ(p.text(u"programName"), "<b>x</b>");
    Page plain = load_page();
    plain.view().set_program_name("x");
    plain.settle();
    // The text property returns the source string however it is drawn, so the width has to prove
    // the literal display. Interpreted as markup the name would be one bold x, about as wide as
    // the plain one; shown literally it has eight characters.
    EXPECT_GT(p.find(u"programName")->implicitWidth(),
              4 * plain.find(u"programName")->implicitWidth());
    // The box is shown before this loop so that its texts exist and are checked along with the
    // rest. Each text has to be plain and to offer exactly its visible string as its accessible
    // name.
    for (QQuickItem* text : find_items_of_class(p.page, "QQuickText")) {
        EXPECT_EQ(text->property("textFormat").toInt(), Qt::PlainText)
            << text->objectName().toStdString();
        EXPECT_EQ(accessible_name(text), text->property("text").toString())
            << text->objectName().toStdString();
    }
}

// --- The confirmation box -------------------------------------------------------------------

TEST(RunPage, ConfirmationBoxLayoutAndLooks) {
    Page p = load_page();
    ASSERT_NE(p.page, nullptr);
    write_running(p.view());
    p.view().set_show_ack(true);
    p.view().set_ack_text("Ofen beladen");
    p.settle();
    QQuickItem* box = p.find(u"ackBox");
    QQuickItem* message = p.find(u"ackMessage");
    QQuickItem* confirm = p.find(u"confirmButton");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->property("color").value<QColor>(), QColor("#242b33"));
    // The border is a grouped property, so it is read as an object first and its colour and width
    // are then read from that object.
    EXPECT_EQ(box->property("border").value<QObject*>()->property("color").value<QColor>(),
              QColor("#f0c674"));
    EXPECT_EQ(box->property("border").value<QObject*>()->property("width").toDouble(), 2);
    EXPECT_EQ(box->property("radius").toDouble(), 10);
    EXPECT_EQ(message->property("color").value<QColor>(), QColor("#f0c674"));
    const QFont font = message->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), 18);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    EXPECT_EQ(message->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
    EXPECT_EQ(confirm->property("text").toString(), "Bestätigen");
    EXPECT_TRUE(confirm->property("primary").toBool());

    const QRectF b = p.rect(u"ackBox");
    const QRectF m = p.rect(u"ackMessage");
    const QRectF c = p.rect(u"confirmButton");
    EXPECT_EQ(m.topLeft(), b.topLeft() + QPointF(14, 14));
    EXPECT_EQ(m.width(), 980 - 28);
    EXPECT_EQ(m.height(), message->implicitHeight());
    EXPECT_EQ(c.top(), m.bottom() + 8);
    EXPECT_EQ(c.left(), 14);
    EXPECT_EQ(c.width(), 980 - 28);
    EXPECT_EQ(c.height(), 58);
    // Together with the lines above this fixes the box's height as 14 + message + 8 + 58 + 14. A
    // message 22 high gives a box of 116.
    EXPECT_EQ(b.bottom(), c.bottom() + 14);
}

TEST(RunPage, EmptyMessageStillShowsTheBoxAndItsButton) {
    Page p = load_page();
    ASSERT_NE(p.page, nullptr);
    Calls calls;
    count_calls(p.view(), calls);
    // The message is deliberately left unset: show_ack alone decides whether the box appears, so a
    // step without a note can still be confirmed.
    p.view().set_show_ack(true);
    p.settle();
    ASSERT_NE(p.find(u"ackBox"), nullptr);
    EXPECT_EQ(p.text(u"ackMessage"), "");
    EXPECT_EQ(p.rect(u"ackBox").height(),
              28 + p.find(u"ackMessage")->implicitHeight() + 8 + 58);
    p.tap(u"confirmButton");
    EXPECT_EQ(calls.confirm_ack, 1);
}

TEST(RunPage, LongMessageWrapsAndTheBoxGrows) {
    Page p = load_page();
    ASSERT_NE(p.page, nullptr);
    p.view().set_show_ack(true);
    p.view().set_ack_text("Ofen beladen");
    p.settle();
    const double one_line = p.rect(u"ackBox").height();
    const double graph = p.rect(u"graph").height();
    QQuickItem* message = p.find(u"ackMessage");
    // Taken while the message has one line, this serves as the unit for the wrapped text below. It
    // has to be read before the long text is set.
    const double line_height = message->implicitHeight();

    p.view().set_ack_text(
        "Bitte die Glasur prüfen, die Platten einsetzen, den Deckel schließen und den "
        "Abzug öffnen, bevor der Brand weitergeht; danach die Tür verriegeln.");
    p.settle();
    const int lines = message->property("lineCount").toInt();
    EXPECT_GE(lines, 2);
    EXPECT_FALSE(message->property("truncated").toBool());
    // Allows one pixel of rounding per line: three lines of 22 may come out anywhere from 63 to
    // 69.
    EXPECT_NEAR(message->implicitHeight(), lines * line_height, lines);
    EXPECT_EQ(p.rect(u"ackBox").height(), one_line + message->implicitHeight() - line_height);
    // The box grows only by the additional lines, and the graph pays for exactly that growth. The
    // buttons therefore keep their place while the message gets longer.
    EXPECT_EQ(p.rect(u"graph").height(), graph - (message->implicitHeight() - line_height));
    EXPECT_EQ(p.rect(u"ackMessage").width(), 952);
}

// --- Lifecycle ---------------------------------------------------------------------------

TEST(RunPage, FreshWindowShowsEmptyTextsHeaterOffAndNoBox) {
    MessageLog log;
    auto app = open_app_window();
    ASSERT_NE(app, nullptr);
    app->globals().navigation.set_page(AppPage::Run);
    settle(app->window());
    QQuickItem* page = find_item(app->window(), u"runPage");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(scene_rect(page), QRectF(22, 76, 980, 702));
    // The run page has no bottom bar under it, which is why it can reach down to 76 + 702 = 778,
    // leaving 22 to the window's lower edge of 800.
    EXPECT_EQ(find_item(app->window(), u"bottomBar"), nullptr);
    for (const char16_t* name : {u"programName", u"stepLine", u"temperature"}) {
        EXPECT_EQ(find_item(page, name)->property("text").toString(), "");
    }
    EXPECT_EQ(find_item(page, u"statusRow")->property("value").toString(), "");
    EXPECT_EQ(find_item(page, u"elapsedRow")->property("value").toString(), "");
    EXPECT_EQ(find_item(page, u"heaterLine")->property("text").toString(), "Heizung aus");
    EXPECT_EQ(find_item(page, u"heaterLine")->property("color").value<QColor>(), QColor("#a3aeb7"));
    EXPECT_EQ(find_item(page, u"remainingRow"), nullptr);
    EXPECT_EQ(find_item(page, u"ackBox"), nullptr);
    EXPECT_FALSE(find_item(page, u"skipButton")->isEnabled());
    EXPECT_EQ(find_item(page, u"timeLabel")->property("text").toString(), "Zeit");
    EXPECT_EQ(find_item(page, u"cursorLine"), nullptr);
    EXPECT_EQ(scene_rect(find_item(page, u"buttonRow")).bottom(), 76 + 702);

    // Leaving the page destroys it.
    QPointer<QQuickItem> kept(page);
    app->globals().navigation.set_page(AppPage::Menu);
    settle(app->window());
    // Items are destroyed by a deferred delete, so settling alone need not remove the old page.
    // The QPointer turns null only once the object is really gone.
    flush_deferred_deletes();
    EXPECT_TRUE(kept.isNull());
    EXPECT_EQ(log.messages(), QStringList());
}

TEST(RunPage, ScaleTwoDoublesEveryLength) {
    MessageLog log;
    auto app = open_app_window(QSize(2048, 1600));
    ASSERT_NE(app, nullptr);
    // The window is twice 1024 × 800, so at scale 2 the design keeps its size and each length can
    // be checked as the double of its value at scale 1.
    app->globals().metrics.set_scale(2.0f);
    write_running(app->globals().run_view);
    app->globals().run_view.set_remaining("Restzeit 12:00");
    app->globals().run_view.set_show_ack(true);
    app->globals().navigation.set_page(AppPage::Run);
    settle(app->window());
    QQuickItem* page = find_item(app->window(), u"runPage");
    ASSERT_NE(page, nullptr);
    const QRectF area = scene_rect(page);
    EXPECT_EQ(area, QRectF(44, 152, 1960, 1404));
    // Measures from the page's corner, so the expected numbers are the page's own lengths doubled:
    // the padding of 14 becomes 28 and the gap of 8 becomes 16.
    auto rect = [&](QStringView name) {
        return scene_rect(find_item(page, name)).translated(-area.topLeft());
    };
    EXPECT_EQ(rect(u"programName").topLeft(), QPointF(28, 28));
    EXPECT_EQ(rect(u"temperature").right(), 1960 - 28);
    EXPECT_EQ(find_item(page, u"temperature")->property("font").value<QFont>().pixelSize(), 68);
    EXPECT_EQ(rect(u"infoCard").top(), rect(u"headerCard").bottom() + 16);
    EXPECT_EQ(rect(u"statusRow").topLeft(), rect(u"infoCard").topLeft() + QPointF(28, 28));
    EXPECT_EQ(rect(u"remainingRow").top(), rect(u"elapsedRow").bottom() + 8);
    EXPECT_EQ(rect(u"graph").top(), rect(u"infoCard").bottom() + 16);
    EXPECT_EQ(rect(u"ackBox").top(), rect(u"graph").bottom() + 16);
    EXPECT_EQ(rect(u"ackMessage").topLeft(), rect(u"ackBox").topLeft() + QPointF(28, 28));
    EXPECT_EQ(rect(u"confirmButton").height(), 116);
    EXPECT_EQ(rect(u"buttonRow").top(), rect(u"ackBox").bottom() + 16);
    EXPECT_EQ(rect(u"buttonRow").height(), 116);
    EXPECT_EQ(rect(u"buttonRow").bottom(), 1404);
    EXPECT_EQ(rect(u"skipButton").left() - rect(u"stopButton").right(), 16);
    EXPECT_EQ(find_item(page, u"ackBox")->property("border").value<QObject*>()->property("width").toDouble(), 4);

    // Back to 1: the page follows at once.
    app->globals().metrics.set_scale(1.0f);
    settle(app->window());
    // Compared relative to the page, because the large window now holds a design at scale 1 and
    // the page's own position is not what is tested here.
    EXPECT_EQ(scene_rect(find_item(page, u"programName")).left() - scene_rect(page).left(), 14);
    EXPECT_EQ(log.messages(), QStringList());
}

// On an 800 × 480 design the page is 382 high. With the box shown, the cells' natural heights
// add up to more than that; the graph gives up its height so that the buttons stay on the
// page.
TEST(RunPage, OnALowDesignTheGraphYieldsAndTheButtonsStayOnThePage) {
    MessageLog log;
    auto app = open_app_window(QSize(800, 480));
    ASSERT_NE(app, nullptr);
    // The design size has to follow the window size. The page then gets 480 - 76 - 22 = 382, the
    // height asserted below.
    app->globals().metrics.set_design_width(800.0f);
    app->globals().metrics.set_design_height(480.0f);
    Calls calls;
    count_calls(app->globals().run_view, calls);
    write_running(app->globals().run_view);
    app->globals().run_view.set_show_ack(true);
    app->globals().run_view.set_ack_text("Ofen beladen");
    app->globals().navigation.set_page(AppPage::Run);
    settle(app->window());
    QQuickItem* page = find_item(app->window(), u"runPage");
    ASSERT_NE(page, nullptr);
    const QRectF area = scene_rect(page);
    ASSERT_EQ(area.height(), 382);

    // Implicit heights are what the cells ask for, not what the column gave them. That makes it
    // possible to compute the overflow and compare it with the actual layout.
    auto height = [&](QStringView name) { return find_item(page, name)->implicitHeight(); };
    const double graph_minimum = find_item(page, u"graph")->property("minimum_height").toDouble();
    // Five cells have four gaps of 8. The graph enters with its minimum height, as that is the
    // least it would normally take.
    const double natural = height(u"headerCard") + height(u"infoCard") + graph_minimum +
                           height(u"ackBox") + height(u"buttonRow") + 4 * 8;
    EXPECT_GT(natural, area.height());  // the fault: the row would end past the canvas

    const QRectF buttons = scene_rect(find_item(page, u"buttonRow"));
    EXPECT_EQ(buttons.bottom(), area.bottom());
    EXPECT_EQ(buttons.height(), 58);
    const QRectF graph = scene_rect(find_item(page, u"graph"));
    // The whole overflow is taken from the graph. With natural heights of 430 and a minimum of 120
    // the overflow is 48, and the graph ends up 72 high.
    EXPECT_EQ(graph.height(), graph_minimum - (natural - area.height()));
    EXPECT_LT(graph.height(), graph_minimum);
    // The other cells keep their heights.
    EXPECT_EQ(scene_rect(find_item(page, u"ackBox")).height(), height(u"ackBox"));
    EXPECT_EQ(scene_rect(find_item(page, u"infoCard")).height(), height(u"infoCard"));
    // The card cuts off what no longer fits in it.
    EXPECT_TRUE(find_item(page, u"graph")->clip());
    // Tapping at the buttons' centres shows that they are reachable at their squeezed positions
    // and that the graph's content does not take the tap.
    tap(app->window(), centre(find_item(page, u"stopButton")));
    EXPECT_EQ(calls.abort, 1);
    tap(app->window(), centre(find_item(page, u"confirmButton")));
    EXPECT_EQ(calls.confirm_ack, 1);

    // With the remaining-time row too the graph goes down to nothing, never below.
    app->globals().run_view.set_remaining("Restzeit 12:00");
    app->globals().run_view.set_ack_text("Platten einsetzen, Deckel schließen und den Abzug öffnen, dann bestätigen");
    settle(app->window());
    EXPECT_EQ(scene_rect(find_item(page, u"graph")).height(), 0);
    // A graph of height 0 is still a cell of the column, so both of its gaps of 8 remain between
    // the info card and the box.
    EXPECT_EQ(scene_rect(find_item(page, u"ackBox")).top(),
              scene_rect(find_item(page, u"infoCard")).bottom() + 16);
    EXPECT_EQ(log.messages(), QStringList());
}

TEST(RunPage, OnTheDefaultDesignTheGraphKeepsMoreThanItsMinimum) {
    auto app = open_app_window();
    ASSERT_NE(app, nullptr);
    write_running(app->globals().run_view);
    app->globals().run_view.set_remaining("Restzeit 12:00");
    app->globals().run_view.set_show_ack(true);
    app->globals().run_view.set_ack_text("Ofen beladen");
    app->globals().navigation.set_page(AppPage::Run);
    settle(app->window());
    QQuickItem* page = find_item(app->window(), u"runPage");
    ASSERT_NE(page, nullptr);
    auto height = [&](QStringView name) { return find_item(page, name)->implicitHeight(); };
    const double others = height(u"headerCard") + height(u"infoCard") + height(u"ackBox") +
                          height(u"buttonRow") + 4 * 8;
    // The sum of the others already contains the four gaps, so the graph gets exactly the rest of
    // the 702. The next check makes sure that this case never reaches the squeezed layout.
    EXPECT_EQ(scene_rect(find_item(page, u"graph")).height(), 702 - others);
    EXPECT_GT(702 - others, find_item(page, u"graph")->property("minimum_height").toDouble());
    // Clipping belongs to the squeezed graph only;
    // OnALowDesignTheGraphYieldsAndTheButtonsStayOnThePage checks the opposite case.
    EXPECT_FALSE(find_item(page, u"graph")->clip());
}

// The controller rewrites RunView and GraphData every 100 ms: equal values keep every element,
// a new remaining time keeps the row, and the graph's delegates stay.
TEST(RunPage, UnchangedTicksKeepTheElements) {
    Page p = load_page();
    ASSERT_NE(p.page, nullptr);
    // Writes the complete set of values each time, changed or not. The flush at its end matters:
    // an element that was replaced would otherwise linger until its deferred delete and look as if
    // it had been kept.
    auto tick = [&](const QString& remaining) {
        write_running(p.view());
        p.view().set_remaining(remaining);
        p.view().set_show_ack(true);
        p.view().set_ack_text("Ofen beladen");
        omek_ui::GraphData& graph = p.window->globals().graph_data;
        graph.set_bands({GraphBand{"heat", 0.5f, 0.0f}, GraphBand{"hold", 0.5f, 0.5f}});
        graph.set_temp_ticks({GraphTick{"0", 0.96f}, GraphTick{"500", 0.5f}});
        graph.set_time_ticks({GraphTick{"0", 0.0f}, GraphTick{"60", 0.5f}});
        graph.set_planned_path("M 0 384 L 500 16 L 1000 16");
        graph.set_measured_path("M 0 384 L 250 200");
        graph.set_cursor(0.25f);
        p.settle();
        flush_deferred_deletes();
    };
    tick("Restzeit 12:00");
    std::vector<QPointer<QQuickItem>> kept;
    for (const char16_t* name : {u"remainingRow", u"ackBox", u"measuredCurve", u"cursorLine",
                                 u"measuredLegend", u"plannedCurve"}) {
        kept.emplace_back(p.find(name));
    }
    for (const char16_t* layer : {u"band", u"horizontalGridLine", u"verticalGridLine",
                                  u"temperatureLabel", u"timeTickLabel"}) {
        for (QQuickItem* item : find_items(p.page, layer)) kept.emplace_back(item);
    }
    // Six named items plus two for each of the five layers: bands, horizontal and vertical grid
    // lines, temperature labels and time labels. A wrong count means that a delegate is missing,
    // which the checks below could not notice.
    ASSERT_EQ(kept.size(), 16u);
    // A pointer that is null from the start would look like a destroyed element later, so a
    // missing item has to stop the test here.
    for (const QPointer<QQuickItem>& item : kept) ASSERT_FALSE(item.isNull());

    // The first repeat writes equal values throughout, the second changes only the remaining time.
    // Neither may recreate an element.
    tick("Restzeit 12:00");
    tick("Restzeit 11:59");
    for (const QPointer<QQuickItem>& item : kept) EXPECT_FALSE(item.isNull());
    EXPECT_EQ(p.find(u"remainingRow")->property("value").toString(), "Restzeit 11:59");
}

// --- A confirmation message of any length -------------------------------------------------

struct LongNoteCase {
    std::string name;
    QSize design;
    int lines;
    // Also sets a navigation status message before the page opens, so each length is tried with
    // and without one.
    bool banner;
};

void PrintTo(const LongNoteCase& c, std::ostream* out) { *out << c.name; }

class RunPageLongNote : public testing::TestWithParam<LongNoteCase> {};

// Joins the lines with explicit line breaks, so the message has at least the requested number of
// lines whatever the font. One line gives a text without any break.
QString note_of_lines(int lines) {
    QStringList list;
    for (int i = 1; i <= lines; ++i) list.append(QStringLiteral("Zeile %1 der Anweisung").arg(i));
    return list.join(u'\n');
}

// However long the message and however low the page, the three buttons and "Bestätigen" lie
// wholly on the page and answer a tap; a message that does not fit scrolls inside the box.
TEST_P(RunPageLongNote, TheButtonsStayOnThePage) {
    const LongNoteCase& c = GetParam();
    MessageLog log;
    auto app = open_app_window(c.design);
    ASSERT_NE(app, nullptr);
    app->globals().metrics.set_design_width(static_cast<float>(c.design.width()));
    app->globals().metrics.set_design_height(static_cast<float>(c.design.height()));
    RunView& view = app->globals().run_view;
    Calls calls;
    count_calls(view, calls);
    // Leaves can_skip true, which the tap on "Schritt überspringen" below needs in order to be
    // counted.
    write_running(view);
    view.set_state_text("Warte auf Bestätigung");
    view.set_show_ack(true);
    view.set_ack_text(note_of_lines(c.lines));
    if (c.banner) app->globals().navigation.set_status_message("Speichern: Datei nicht gefunden");
    app->globals().navigation.set_page(AppPage::Run);
    settle(app->window());
    QQuickItem* page = find_item(app->window(), u"runPage");
    ASSERT_NE(page, nullptr);
    // Read from the scene and not written as a number, because the cases differ in design size and
    // status message. Everything below is judged against the page as it was actually laid out.
    const QRectF area = scene_rect(page);

    for (const char16_t* name : {u"stopButton", u"skipButton", u"menuButton", u"confirmButton"}) {
        const QRectF button = scene_rect(find_item(page, name));
        EXPECT_TRUE(area.contains(button)) << QString::fromUtf16(name).toStdString();
        // Guards against saving space at the buttons' expense: they may not shrink below their
        // usual height of 58, even when the message is far too long.
        EXPECT_GE(button.height(), 58) << QString::fromUtf16(name).toStdString();
    }
    tap(app->window(), centre(find_item(page, u"stopButton")));
    tap(app->window(), centre(find_item(page, u"skipButton")));
    tap(app->window(), centre(find_item(page, u"menuButton")));
    tap(app->window(), centre(find_item(page, u"confirmButton")));
    EXPECT_EQ(calls.abort, 1);
    EXPECT_EQ(calls.skip, 1);
    EXPECT_EQ(calls.finish, 1);
    EXPECT_EQ(calls.confirm_ack, 1);

    // The message is shown whole or scrolls; no part of it lies outside its box.
    QQuickItem* message = find_item(page, u"ackMessage");
    QQuickItem* message_area = find_item(page, u"ackMessageArea");
    QQuickItem* bar = find_item(page, u"ackScrollBar");
    const QRectF box = scene_rect(find_item(page, u"ackBox"));
    EXPECT_TRUE(area.contains(box));
    // Decided from the actual layout and not from the case's line count, so the test does not
    // depend on how many lines a given font fits into the box.
    const bool fits = message->height() <= message_area->height();
    EXPECT_EQ(bar->isVisible(), !fits);
    if (fits) {
        // A message that fits must not be squeezed: the box then has its full natural height and
        // nothing needs scrolling.
        EXPECT_EQ(box.height(), find_item(page, u"ackBox")->implicitHeight());
    } else {
        // The lines end where the bar begins, and the wheel brings the last line into view.
        EXPECT_LE(scene_rect(message).right(), scene_rect(bar).left());
        EXPECT_GT(message_area->height(), 0);
        // A wheel notch is 120 units and a negative value scrolls down. A hundred notches are
        // meant to overshoot the longest message, so that the position stops at its limit, the
        // message's height less the visible height: 880 in an area of 200 stops at 680.
        wheel(app->window(), centre(message_area), QPoint(0, -120 * 100));
        EXPECT_DOUBLE_EQ(message_area->property("contentY").toDouble(),
                         message->height() - message_area->height());
    }
    EXPECT_EQ(log.messages(), QStringList());
}

// Combines three message lengths with two design sizes, each with and without the status message,
// twelve cases in all. The small design with 40 lines and a status message is the tightest of
// them.
INSTANTIATE_TEST_SUITE_P(
    Notes, RunPageLongNote,
    testing::Values(LongNoteCase{"large_1", QSize(1024, 800), 1, false},
                    LongNoteCase{"large_7", QSize(1024, 800), 7, false},
                    LongNoteCase{"large_40", QSize(1024, 800), 40, false},
                    LongNoteCase{"large_1_banner", QSize(1024, 800), 1, true},
                    LongNoteCase{"large_7_banner", QSize(1024, 800), 7, true},
                    LongNoteCase{"large_40_banner", QSize(1024, 800), 40, true},
                    LongNoteCase{"small_1", QSize(800, 480), 1, false},
                    LongNoteCase{"small_7", QSize(800, 480), 7, false},
                    LongNoteCase{"small_40", QSize(800, 480), 40, false},
                    LongNoteCase{"small_1_banner", QSize(800, 480), 1, true},
                    LongNoteCase{"small_7_banner", QSize(800, 480), 7, true},
                    LongNoteCase{"small_40_banner", QSize(800, 480), 40, true}),
    [](const testing::TestParamInfo<LongNoteCase>& param_info) { return param_info.param.name; });

}  // namespace
