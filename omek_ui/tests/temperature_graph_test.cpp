/*
 * Checks the temperature graph card by loading it as QML in a real window, feeding it through the
 * GraphData global and comparing item rectangles, properties and screenshot pixels with computed
 * values. load_graph builds the card and returns it in a Graph, whose helpers find items by object
 * name, settle the window and take the picture. A test writes its data, settles and then measures,
 * since a change counts only once the window has settled. Expected colours are exact for opaque
 * areas and go through blend and near where something translucent or anti-aliased is drawn.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using omek_ui::GraphBand;
using omek_ui::GraphTick;
using namespace omek_ui::testing;

// Stands for a missing number in band widths and cursor positions. It compares false with
// everything, so a check like width < 1 does not catch it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The card surrounds the plot area, so a pixel in kCard means outside the plot and one in kPlot
// means inside with nothing drawn on it.
const QColor kCard("#1e252c");
const QColor kPlot("#151a1f");
const QColor kAccent("#64b5f6");
const QColor kMeasured("#ff8a65");

// A graph card at 10, 20 in a window of its own. The globals are set before the card is
// sized at `scale`, so the test sees what a change of GraphData does to a live card.
struct Graph {
    // The window owns the item tree and card only points into it. Moving a Graph keeps the pointer
    // good, since the window object itself stays where it is.
    std::unique_ptr<ComponentWindow> window;
    QQuickItem* card = nullptr;

    QQuickItem* find(QStringView name) const { return find_item(card, name); }
    // A missing item gives an empty rectangle at 0, 0 instead of a null dereference. Tests that
    // depend on the item's existence check find separately.
    QRectF rect(QStringView name) const {
        QQuickItem* item = find(name);
        return item == nullptr ? QRectF() : scene_rect(item);
    }
    omek_ui::GraphData& data() { return window->globals().graph_data; }
    // The full qualification is needed here and in grab: inside the struct the plain name would
    // find the member, which takes no argument.
    void settle() { omek_ui::testing::settle(window->window()); }
    QImage grab() { return omek_ui::testing::grab(window->window()); }
};

// Width and height are final window pixels and are not multiplied by scale, so a card at scale 2
// has to be given its doubled size. On a failed load card stays null, which is what the tests
// assert on.
Graph load_graph(double width, double height, float scale = 1.0f, bool show_actual = true,
                 const QByteArray& title = "Verlauf") {
    Graph g;
    // The QML source is put together from text. The title lands between single quotes, so it must
    // not contain a quote, a backslash or a line break.
    g.window = ComponentWindow::load(
        "import QtQuick\nimport Omek\n"
        "Item { width: 2200; height: 1400\n"
        "  TemperatureGraph { objectName: 'card'; x: 10; y: 20; width: " +
            QByteArray::number(width) + "; height: " + QByteArray::number(height) +
            "; title: '" + title + "'; show_actual: " + (show_actual ? "true" : "false") +
            " } }",
        QSize(2200, 1400));
    if (g.window == nullptr) return g;
    // The scale changes after loading, so the card's bindings have to follow it live. The card is
    // looked up only after settling.
    g.window->globals().metrics.set_scale(scale);
    g.settle();
    g.card = find_item(g.window->window(), u"card");
    return g;
}

// The colour `over` with its alpha, painted on the opaque `under`.
QColor blend(const QColor& over, const QColor& under) {
    // Plain source-over mixing. The heat fill e65100 with alpha 0x33 (51 / 255 = 0.2) on the plot
    // colour 151a1f gives red 230 × 0.2 + 21 × 0.8 = 62.8, green 37 and blue 24.8.
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

// The accessible name of an item, empty when it has no accessible interface.
QString accessible_name(QQuickItem* item) {
    // The query may return null for an item without accessibility support, so the pointer is
    // checked before its text is read.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face == nullptr ? QString() : face->text(QAccessible::Name);
}

// Colours equal within the rounding of blending.
::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 2) {
    // Compares channel by channel and ignores alpha. Curve checks pass up to 60, which still tells
    // a curve from bare plot: the accent colour differs from the plot by 79 in red, 155 in green
    // and 215 in blue.
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "colour " << actual.name().toStdString() << ", expected "
           << expected.name().toStdString();
}

// --- The card ---------------------------------------------------------------------------

TEST(TemperatureGraph, DefaultsShowAnEmptyPlotAndTheCaptionZeit) {
    // Installed before the card is loaded, so that QML warnings from creating it also fail the
    // test.
    MessageLog log;
    Graph g = load_graph(600, 300);
    ASSERT_NE(g.card, nullptr);
    EXPECT_EQ(g.find(u"timeLabel")->property("text").toString(), "Zeit");
    // These layers have an item for each list entry or for a valid cursor, so untouched data must
    // produce none at all, not hidden ones.
    for (const char16_t* layer : {u"band", u"horizontalGridLine", u"verticalGridLine",
                                  u"temperatureLabel", u"timeTickLabel", u"cursorLine"}) {
        EXPECT_EQ(g.find(layer), nullptr) << QString::fromUtf16(layer).toStdString();
    }
    // The curves are there, with nothing to draw: the plot area is its own colour.
    ASSERT_NE(g.find(u"plannedCurve"), nullptr);
    ASSERT_NE(g.find(u"measuredCurve"), nullptr);
    const QImage image = g.grab();
    const QRectF plot = g.rect(u"plotArea");
    // Nine points spread over the plot, all well away from its rounded corners, where the card's
    // colour would show.
    for (double fx : {0.1, 0.5, 0.9}) {
        for (double fy : {0.1, 0.5, 0.9}) {
            EXPECT_EQ(pixel(image, {plot.left() + fx * plot.width(), plot.top() + fy * plot.height()}),
                      kPlot);
        }
    }
    // 3 pixels in from the left lies within the card's 8 pixel padding, and the vertical centre
    // keeps clear of the rounded corners.
    EXPECT_EQ(pixel(image, {g.rect(u"card").left() + 3, g.rect(u"card").center().y()}), kCard);
    EXPECT_EQ(log.messages(), QStringList());
}

TEST(TemperatureGraph, FixedTextsAndTheirLooks) {
    Graph g = load_graph(600, 300);
    ASSERT_NE(g.card, nullptr);
    // One table for five labels, so that a difference in weight or colour stands out. Every text
    // shares the 13 pixel size at scale 1 and the plain text format, in which markup characters
    // are shown as they are.
    struct Look {
        const char16_t* name;
        const char* text;
        const char* colour;
        int weight;
    };
    for (const Look& look : {Look{u"title", "Verlauf", "#a3aeb7", QFont::Bold},
                             Look{u"plannedLegend", "Soll", "#64b5f6", QFont::Bold},
                             Look{u"measuredLegend", "Ist", "#ff8a65", QFont::Bold},
                             Look{u"unit", "°C", "#a3aeb7", QFont::Normal},
                             Look{u"timeLabel", "Zeit", "#a3aeb7", QFont::Normal}}) {
        QQuickItem* item = g.find(look.name);
        ASSERT_NE(item, nullptr) << look.text;
        EXPECT_EQ(item->property("text").toString(), QString::fromUtf8(look.text));
        EXPECT_EQ(item->property("color").value<QColor>(), QColor(look.colour)) << look.text;
        const QFont font = item->property("font").value<QFont>();
        EXPECT_EQ(font.pixelSize(), 13) << look.text;
        EXPECT_EQ(font.weight(), look.weight) << look.text;
        EXPECT_EQ(item->property("textFormat").toInt(), Qt::PlainText) << look.text;
    }
    // The unit lines up with the right-aligned temperature labels above it. The rectangle expected
    // below for the caption starts at 10 + 8 = 18 and is 600 - 2 × 8 = 584 wide.
    EXPECT_EQ(g.find(u"unit")->property("horizontalAlignment").toInt(), Qt::AlignRight);
    EXPECT_EQ(g.find(u"timeLabel")->property("horizontalAlignment").toInt(), Qt::AlignHCenter);
    // The caption is centred under the whole inner width, not only under the plot.
    EXPECT_EQ(g.rect(u"timeLabel"), QRectF(18, g.rect(u"timeLabel").top(), 584,
                                           g.find(u"timeLabel")->implicitHeight()));
}

// Sizes are real pixels with the scale already included: the scale 2 case of 1960 is a card of 980
// design units. Shared by the rectangle tests and the curve tests.
struct SizeCase {
    std::string name;
    double width;
    double height;
    float scale;
};

// GoogleTest finds this function by argument type and prints the name for a failing case instead
// of the raw bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

// Empty on purpose of the framework: TEST_P needs a class that carries the parameter type.
class GraphRectangles : public testing::TestWithParam<SizeCase> {};

// Every rectangle of the card relative to its top-left corner, against the table of the
// card's regions.
TEST_P(GraphRectangles, FollowTheCardSize) {
    const SizeCase& c = GetParam();
    Graph g = load_graph(c.width, c.height, c.scale);
    ASSERT_NE(g.card, nullptr);
    // Short names for the formulas below, in which every fixed length is multiplied by s while the
    // card's width and height are not.
    const double s = c.scale;
    const double wc = c.width;
    const double hc = c.height;
    // Text heights depend on the font in use, so they are read from the live items. The next
    // checks tie them to the implicit heights, so that a wrong row height cannot justify itself.
    const double h_head = g.find(u"headerRow")->height();
    const double h_cap = g.find(u"timeLabel")->height();
    EXPECT_EQ(h_head, std::max({g.find(u"title")->implicitHeight(),
                                g.find(u"plannedLegend")->implicitHeight(),
                                g.find(u"measuredLegend")->implicitHeight()}));
    EXPECT_EQ(h_cap, g.find(u"timeLabel")->implicitHeight());
    // What is left for the plot row. The 24 is 8 above the header, 4 between header and plot row,
    // 4 before the caption and 8 below it.
    const double r = hc - 24 * s - h_head - h_cap;
    // The bottom 26 × s of the row belong to the time ticks. Without more than that the plot would
    // have no height and the formulas would not apply.
    ASSERT_GT(r, 26 * s);

    // Takes off the card's position of 10, 20 in the window, so the expected values count from the
    // card's corner.
    auto relative = [&](QStringView name) { return g.rect(name).translated(-10, -20); };
    EXPECT_EQ(relative(u"card"), QRectF(0, 0, wc, hc));
    EXPECT_EQ(relative(u"headerRow"), QRectF(8 * s, 8 * s, wc - 16 * s, h_head));
    EXPECT_EQ(relative(u"plotRow"), QRectF(8 * s, 12 * s + h_head, wc - 16 * s, r));
    EXPECT_EQ(relative(u"timeLabel"), QRectF(8 * s, 16 * s + h_head + r, wc - 16 * s, h_cap));
    // The left column is split: labels beside the plot, and the unit in the lowest 26 × s, level
    // with the time ticks.
    EXPECT_EQ(relative(u"temperatureLabelStrip"),
              QRectF(8 * s, 12 * s + h_head, 46 * s, r - 26 * s));
    EXPECT_EQ(relative(u"unitStrip"), QRectF(8 * s, 12 * s + h_head + r - 26 * s, 46 * s, 26 * s));
    EXPECT_EQ(relative(u"unit"), relative(u"unitStrip"));
    // The left edge is 8 padding + 46 label column + 4 gap = 58, and 8 more of padding on the
    // right makes 66. A 980 wide card at scale 1 thus has a plot of 914 pixels.
    const QRectF plot(58 * s, 12 * s + h_head, wc - 66 * s, r - 26 * s);
    EXPECT_EQ(relative(u"plotArea"), plot);
    // Both curves cover exactly the plot area, which the curve tests rely on when they turn path
    // coordinates into pixels.
    EXPECT_EQ(relative(u"plannedCurve"), plot);
    EXPECT_EQ(relative(u"measuredCurve"), plot);
    EXPECT_EQ(relative(u"timeTickStrip"),
              QRectF(58 * s, 12 * s + h_head + r - 26 * s, wc - 66 * s, 26 * s));
    EXPECT_EQ(g.find(u"plotArea")->property("radius").toDouble(), 5 * s);
    EXPECT_EQ(g.card->property("radius").toDouble(), 10 * s);
    EXPECT_EQ(g.find(u"title")->property("font").value<QFont>().pixelSize(), std::round(13 * s));

    // The header row: title at the left end, "Soll" and "Ist" 14 × s apart at the right.
    const QRectF title = relative(u"title");
    const QRectF soll = relative(u"plannedLegend");
    const QRectF ist = relative(u"measuredLegend");
    EXPECT_EQ(title.left(), 8 * s);
    // Text cells are rounded up to whole pixels, so the legend's position is computed from the
    // rounded widths, starting at the right padding.
    EXPECT_EQ(title.width(), std::ceil(g.find(u"title")->implicitWidth()));
    EXPECT_EQ(ist.right(), wc - 8 * s);
    EXPECT_EQ(ist.width(), std::ceil(g.find(u"measuredLegend")->implicitWidth()));
    EXPECT_EQ(ist.left() - soll.right(), 14 * s);
    EXPECT_EQ(soll.width(), std::ceil(g.find(u"plannedLegend")->implicitWidth()));
    EXPECT_EQ(ist.height(), h_head);
    EXPECT_EQ(ist.top(), 8 * s);
}

// The generator turns the case name into part of the test name, so names must be unique and keep
// to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sizes, GraphRectangles,
    testing::Values(SizeCase{"run_page", 980, 300, 1.0f}, SizeCase{"narrow_and_tall", 420, 520, 1.0f},
                    SizeCase{"scale_2", 1960, 700, 2.0f}),
    [](const testing::TestParamInfo<SizeCase>& param_info) { return param_info.param.name; });

TEST(TemperatureGraph, ACardAtItsMinimumHasAPlotZeroHigh) {
    // The probe only supplies the font-dependent heights. Its own size does not matter as long as
    // it loads.
    Graph probe = load_graph(600, 300);
    ASSERT_NE(probe.card, nullptr);
    const double minimum = probe.card->property("minimum_height").toDouble();
    EXPECT_EQ(probe.card->implicitHeight(), minimum);
    const double h_head = probe.find(u"headerRow")->height();
    const double h_cap = probe.find(u"timeLabel")->height();
    // The four vertical spaces of 24, the two text rows and the 26 of the time ticks leave exactly
    // 0 for the plot.
    EXPECT_EQ(minimum, 24 + h_head + h_cap + 26);

    // 20 below the minimum would leave only 6 pixels for the plot row. It must keep its 26 all the
    // same, and the plot must stay at 0 rather than turn negative.
    for (double height : {minimum, minimum - 20}) {
        Graph g = load_graph(600, height);
        ASSERT_NE(g.card, nullptr);
        EXPECT_EQ(g.rect(u"plotArea").height(), 0) << height;
        EXPECT_EQ(g.rect(u"temperatureLabelStrip").height(), 0) << height;
        EXPECT_EQ(g.rect(u"plotRow").height(), 26) << height;
        EXPECT_EQ(g.rect(u"unitStrip").height(), 26) << height;
        EXPECT_EQ(g.rect(u"timeTickStrip").height(), 26) << height;
        // With a plot of no height the tick strip starts at the plot's own top edge.
        EXPECT_EQ(g.rect(u"timeTickStrip").top(), g.rect(u"plotArea").top()) << height;
    }
    // Only a card below its minimum cuts its content off.
    EXPECT_FALSE(load_graph(600, minimum).card->clip());
    // The temporary Graph lives until the end of the full expression, so its window still holds
    // the card while clip is called.
    EXPECT_TRUE(load_graph(600, minimum - 20).card->clip());
}

TEST(TemperatureGraph, WithoutShowActualNoMeasuredCurveLegendOrCursor) {
    MessageLog log;
    Graph g = load_graph(600, 300, 1.0f, false, "Soll-Profil");
    ASSERT_NE(g.card, nullptr);
    // Measured data and a valid cursor are supplied on purpose, so the layers are absent because
    // of show_actual and not for want of data.
    g.data().set_measured_path("M 0 200 L 1000 200");
    g.data().set_cursor(0.0f);
    g.data().set_planned_path("M 0 100 L 1000 100");
    g.settle();
    EXPECT_EQ(g.find(u"measuredLegend"), nullptr);
    EXPECT_EQ(g.find(u"measuredCurve"), nullptr);
    EXPECT_EQ(g.find(u"cursorLine"), nullptr);
    // Without "Ist" the legend "Soll" is the row's last cell, at its right end.
    EXPECT_EQ(g.rect(u"plannedLegend").right(), 10 + 600 - 8);
    const QImage image = g.grab();
    const QRectF plot = g.rect(u"plotArea");
    // The measured path runs at 200 of 400, half the plot height, so its line would cross this
    // very pixel.
    EXPECT_EQ(pixel(image, {plot.center().x(), plot.top() + 0.5 * plot.height()}), kPlot);
    // A cursor at 0 would cover the plot's left edge. 30 pixels below the centre keeps the sample
    // off the height of the measured path.
    EXPECT_EQ(pixel(image, {plot.left() + 0.5, plot.center().y() + 30}), kPlot);
    // The planned path at 100 of 400 lies at a quarter of the height. The wide tolerance allows
    // for a pixel that the thin line covers only in part.
    EXPECT_TRUE(near(pixel(image, {plot.center().x(), plot.top() + 0.25 * plot.height()}), kAccent, 40));

    // Switching it on creates all three.
    g.card->setProperty("show_actual", true);
    g.settle();
    EXPECT_NE(g.find(u"measuredLegend"), nullptr);
    EXPECT_NE(g.find(u"measuredCurve"), nullptr);
    // The cursor was set while the layer was switched off and is not set again, so the card has to
    // take it from GraphData when the layer appears.
    EXPECT_NE(g.find(u"cursorLine"), nullptr);
    EXPECT_EQ(log.messages(), QStringList());
}

// The two cards differ only in the title, so equal plot rectangles show that the legend texts
// alone hold up the header row.
TEST(TemperatureGraph, AnEmptyTitleKeepsTheHeaderRowHeight) {
    Graph titled = load_graph(600, 300);
    Graph untitled = load_graph(600, 300, 1.0f, true, "");
    ASSERT_NE(titled.card, nullptr);
    ASSERT_NE(untitled.card, nullptr);
    EXPECT_EQ(untitled.find(u"title")->width(), 0);
    EXPECT_GT(untitled.find(u"headerRow")->height(), 0);
    EXPECT_EQ(untitled.find(u"headerRow")->height(), titled.find(u"headerRow")->height());
    EXPECT_EQ(untitled.rect(u"plotArea"), titled.rect(u"plotArea"));
    // With a title of width 0 the legend must still sit at the right end: the card's x 10 plus
    // 600, less 8 of padding.
    EXPECT_EQ(untitled.rect(u"measuredLegend").right(), 10 + 600 - 8);
}

TEST(TemperatureGraph, TitleFollowsItsProperty) {
    Graph g = load_graph(600, 300);
    ASSERT_NE(g.card, nullptr);
    // The title is a property of the card itself, while the time caption comes from GraphData.
    // Both must reach the drawn text and the accessible name.
    g.card->setProperty("title", QStringLiteral("Soll-Profil"));
    g.data().set_time_label(QStringLiteral("Zeit (min)"));
    g.settle();
    EXPECT_EQ(g.find(u"title")->property("text").toString(), "Soll-Profil");
    EXPECT_EQ(accessible_name(g.find(u"title")), "Soll-Profil");
    EXPECT_EQ(accessible_name(g.find(u"timeLabel")), "Zeit (min)");
    EXPECT_EQ(g.find(u"timeLabel")->property("text").toString(), "Zeit (min)");
}

// --- The layers -------------------------------------------------------------------------

struct BandCase {
    // kind is passed to the card exactly as written, capitals and blanks included. name exists
    // only because the empty kind and one with a blank cannot serve as test names.
    std::string name;
    QString kind;
    QColor fill;
};

void PrintTo(const BandCase& c, std::ostream* out) { *out << c.name; }

class BandColours : public testing::TestWithParam<BandCase> {};

TEST_P(BandColours, KindChoosesTheFillExactly) {
    const BandCase& c = GetParam();
    Graph g = load_graph(600, 300);
    ASSERT_NE(g.card, nullptr);
    // The second value is the band's width and the third its left edge, both as fractions of the
    // plot. Here the band covers 0.25 to 0.75.
    g.data().set_bands({GraphBand{c.kind, 0.5f, 0.25f}});
    g.settle();
    QQuickItem* band = g.find(u"band");
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->property("color").value<QColor>(), c.fill);
    const QRectF plot = g.rect(u"plotArea");
    // In numbers: the plot is 534 wide and starts at 68, so the band runs from 201.5 over 267
    // pixels and fills the full height.
    EXPECT_EQ(scene_rect(band), QRectF(plot.left() + 0.25 * plot.width(), plot.top(),
                                       0.5 * plot.width(), plot.height()));
    const QImage image = g.grab();
    EXPECT_TRUE(near(pixel(image, plot.center()), blend(c.fill, kPlot)));
    // 0.2 and 0.8 lie just outside the band on either side, so a band that is too wide or shifted
    // is seen in the picture as well.
    EXPECT_EQ(pixel(image, {plot.left() + 0.2 * plot.width(), plot.center().y()}), kPlot);
    EXPECT_EQ(pixel(image, {plot.left() + 0.8 * plot.width(), plot.center().y()}), kPlot);
}

// Known kinds use alpha 0x33. Anything else, even heat with a capital or a trailing blank, falls
// back to grey with the fainter alpha 0x22.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BandColours,
    testing::Values(BandCase{"heat", "heat", QColor::fromRgb(0xe6, 0x51, 0x00, 0x33)},
                    BandCase{"hold", "hold", QColor::fromRgb(0xf0, 0xc6, 0x74, 0x33)},
                    BandCase{"cool", "cool", QColor::fromRgb(0x42, 0xa5, 0xf5, 0x33)},
                    BandCase{"start", "start", QColor::fromRgb(0x6b, 0x73, 0x7c, 0x22)},
                    BandCase{"end", "end", QColor::fromRgb(0x6b, 0x73, 0x7c, 0x22)},
                    BandCase{"capital_Heat", "Heat", QColor::fromRgb(0x6b, 0x73, 0x7c, 0x22)},
                    BandCase{"empty", "", QColor::fromRgb(0x6b, 0x73, 0x7c, 0x22)},
                    BandCase{"heat_with_blank", "heat ", QColor::fromRgb(0x6b, 0x73, 0x7c, 0x22)}),
    [](const testing::TestParamInfo<BandCase>& param_info) { return param_info.param.name; });

TEST(TemperatureGraph, ABandOfNoWidthIsOnePixelWide) {
    // At scale 2 the plot is 600 - 132 = 468 pixels wide, so the width 0.0001 comes to about 0.05
    // pixels and has to be raised to one, just like 0 and NaN.
    Graph g = load_graph(600, 300, 2.0f);
    ASSERT_NE(g.card, nullptr);
    g.data().set_bands({GraphBand{"heat", 0.0f, 0.25f}, GraphBand{"cool", kNaN, 0.5f},
                        GraphBand{"hold", 0.0001f, 0.75f}});
    g.settle();
    const std::vector<QQuickItem*> bands = find_items(g.card, u"band");
    // Stops the test before bands is indexed below. The loop also relies on the items coming back
    // in list order.
    ASSERT_EQ(bands.size(), 3u);
    const QRectF plot = g.rect(u"plotArea");
    const QImage image = g.grab();
    const double y = plot.center().y();
    struct Expected {
        double fraction;
        QColor fill;
    };
    int i = 0;
    for (const Expected& e : {Expected{0.25, QColor::fromRgb(0xe6, 0x51, 0x00, 0x33)},
                              Expected{0.5, QColor::fromRgb(0x42, 0xa5, 0xf5, 0x33)},
                              Expected{0.75, QColor::fromRgb(0xf0, 0xc6, 0x74, 0x33)}}) {
        QQuickItem* band = bands[std::size_t(i++)];
        // One pixel at any scale: hairlines never scale.
        EXPECT_EQ(band->width(), 1) << e.fraction;
        // The pixel column the band starts in. For the fraction 0.25 the edge is 126 + 117 = 243,
        // so 243.5 must be tinted and both 242.5 and 244.5 bare.
        const double left = std::floor(plot.left() + e.fraction * plot.width());
        EXPECT_EQ(scene_rect(band).left(), plot.left() + e.fraction * plot.width());
        EXPECT_TRUE(near(pixel(image, {left + 0.5, y}), blend(e.fill, kPlot))) << e.fraction;
        EXPECT_EQ(pixel(image, {left + 1.5, y}), kPlot) << e.fraction;
        EXPECT_EQ(pixel(image, {left - 0.5, y}), kPlot) << e.fraction;
    }
}

TEST(TemperatureGraph, GridLinesStayOnePixelAtScaleTwo) {
    Graph g = load_graph(800, 500, 2.0f);
    ASSERT_NE(g.card, nullptr);
    // Temperature ticks produce the horizontal lines and time ticks the vertical ones. Both
    // fractions count from the plot's top left corner.
    g.data().set_temp_ticks({GraphTick{"100", 0.5f}});
    g.data().set_time_ticks({GraphTick{"60", 0.5f}});
    g.settle();
    QQuickItem* horizontal = g.find(u"horizontalGridLine");
    QQuickItem* vertical = g.find(u"verticalGridLine");
    ASSERT_NE(horizontal, nullptr);
    ASSERT_NE(vertical, nullptr);
    const QRectF plot = g.rect(u"plotArea");
    // The position follows the scaled plot, but the thickness stays 1. An expected 2 here would
    // mean that the line scales like the lengths around it.
    EXPECT_EQ(scene_rect(horizontal), QRectF(plot.left(), plot.top() + 0.5 * plot.height(),
                                             plot.width(), 1));
    EXPECT_EQ(scene_rect(vertical), QRectF(plot.left() + 0.5 * plot.width(), plot.top(), 1,
                                           plot.height()));
    // White at alpha 0x18 is under a tenth opaque, so the line is only slightly lighter than the
    // plot. near with its small tolerance still tells the two apart.
    const QColor line = blend(QColor::fromRgb(0xff, 0xff, 0xff, 0x18), kPlot);
    const QImage image = g.grab();
    // A quarter along the line, well away from the crossing with the vertical line at one half,
    // where the two would blend twice.
    const double x = plot.left() + 0.25 * plot.width();
    const double y = std::floor(plot.top() + 0.5 * plot.height());
    EXPECT_TRUE(near(pixel(image, {x, y + 0.5}), line));
    EXPECT_EQ(pixel(image, {x, y + 1.5}), kPlot);
    EXPECT_EQ(pixel(image, {x, y - 0.5}), kPlot);
    const double vx = std::floor(plot.left() + 0.5 * plot.width());
    const double vy = plot.top() + 0.25 * plot.height();
    EXPECT_TRUE(near(pixel(image, {vx + 0.5, vy}), line));
    EXPECT_EQ(pixel(image, {vx + 1.5, vy}), kPlot);
}

// exists says whether a cursor item is expected at all, not merely whether it can be seen: at 1
// the item exists but is clipped away.
struct CursorCase {
    std::string name;
    float cursor;
    bool exists;
};

void PrintTo(const CursorCase& c, std::ostream* out) { *out << c.name; }

class CursorLine : public testing::TestWithParam<CursorCase> {};

TEST_P(CursorLine, ShownFromZeroOnwardsWithItsLeftEdgeAtTheFraction) {
    const CursorCase& c = GetParam();
    Graph g = load_graph(600, 300, 2.0f);
    ASSERT_NE(g.card, nullptr);
    g.data().set_cursor(c.cursor);
    g.settle();
    QQuickItem* line = g.find(u"cursorLine");
    // Covers both directions, an item that is missing and one that should not be there. After this
    // line is non-null whenever exists is true.
    ASSERT_EQ(line != nullptr, c.exists);
    const QRectF plot = g.rect(u"plotArea");
    const QImage image = g.grab();
    const double y = plot.center().y();
    if (!c.exists) {
        // The last sample is 0.999 and not 1, because the x of the right edge already belongs to
        // the card.
        for (double fx : {0.0, 0.25, 0.5, 0.999}) {
            EXPECT_EQ(pixel(image, {plot.left() + fx * plot.width(), y}), kPlot);
        }
        return;
    }
    // 2 pixels wide at scale 2, with the left edge and not the middle on the fraction: 0.5 gives
    // 126 + 234 = 360, so the columns 360 and 361 are covered and 362 is bare.
    EXPECT_EQ(scene_rect(line), QRectF(plot.left() + c.cursor * plot.width(), plot.top(), 2,
                                       plot.height()));
    EXPECT_EQ(line->property("color").value<QColor>(), kMeasured);
    const double left = plot.left() + c.cursor * plot.width();
    // At 1 the left edge falls on the plot's right edge, so there is no visible pixel of the line
    // to sample.
    if (c.cursor < 1.0f) {
        EXPECT_EQ(pixel(image, {left + 0.5, y}), kMeasured);
        EXPECT_EQ(pixel(image, {left + 1.5, y}), kMeasured);
        EXPECT_EQ(pixel(image, {left + 2.5, y}), kPlot);
    } else {
        // Wholly right of the plot area: the clip hides it.
        EXPECT_EQ(pixel(image, {left - 0.5, y}), kPlot);
        EXPECT_EQ(pixel(image, {left + 0.5, y}), kCard);
    }
}

// 0 is a valid position and must show the line. -1 and NaN both mean none; NaN needs its own case,
// as a test for less than 0 would let it through.
INSTANTIATE_TEST_SUITE_P(
    Values, CursorLine,
    testing::Values(CursorCase{"zero", 0.0f, true}, CursorCase{"middle", 0.5f, true},
                    CursorCase{"one", 1.0f, true}, CursorCase{"none", -1.0f, false},
                    CursorCase{"nan", kNaN, false}),
    [](const testing::TestParamInfo<CursorCase>& param_info) { return param_info.param.name; });

TEST(TemperatureGraph, TickLabelsAtTheEndsAreWholeAndUnclipped) {
    Graph g = load_graph(600, 300, 2.0f);
    ASSERT_NE(g.card, nullptr);
    // Ticks at 0 and 1 centre their labels on the very edges of the plot, so half of each label
    // hangs over its strip.
    g.data().set_temp_ticks({GraphTick{"1200", 0.0f}, GraphTick{"0", 1.0f}});
    g.data().set_time_ticks({GraphTick{"0", 0.0f}, GraphTick{"600", 1.0f}});
    g.settle();
    const QRectF strip = g.rect(u"temperatureLabelStrip");
    const QRectF plot = g.rect(u"plotArea");
    const std::vector<QQuickItem*> temperature = find_items(g.card, u"temperatureLabel");
    const std::vector<QQuickItem*> time = find_items(g.card, u"timeTickLabel");
    ASSERT_EQ(temperature.size(), 2u);
    ASSERT_EQ(time.size(), 2u);
    // At scale 2 a temperature label is 2 × 46 = 92 wide and 2 × 26 = 52 high, centred on its
    // tick, so it starts 26 above the strip's top.
    EXPECT_EQ(scene_rect(temperature[0]), QRectF(strip.left(), strip.top() - 26, 92, 52));
    EXPECT_EQ(scene_rect(temperature[1]), QRectF(strip.left(), strip.bottom() - 26, 92, 52));
    // Time labels are 96 wide and centred on the tick, hence 48 to each side. The first begins
    // left of the plot and the last ends right of it.
    EXPECT_EQ(scene_rect(time[0]), QRectF(plot.left() - 48, plot.bottom(), 96, 52));
    EXPECT_EQ(scene_rect(time[1]), QRectF(plot.right() - 48, plot.bottom(), 96, 52));
    for (QQuickItem* label : {temperature[0], temperature[1], time[0], time[1]}) {
        EXPECT_EQ(label->property("color").value<QColor>(), QColor("#a3aeb7"));
        EXPECT_EQ(label->property("font").value<QFont>().pixelSize(), 26);
        EXPECT_EQ(label->property("font").value<QFont>().weight(), QFont::Normal);
        EXPECT_EQ(label->property("elide").toInt(), Qt::ElideNone);
        // 0 is Text.NoWrap. Together with ElideNone it means that a long number may run over its
        // cell but is not broken or shortened.
        EXPECT_EQ(label->property("wrapMode").toInt(), 0);
        EXPECT_EQ(label->property("verticalAlignment").toInt(), Qt::AlignVCenter);
        EXPECT_FALSE(label->property("truncated").toBool());
        EXPECT_EQ(accessible_name(label), label->property("text").toString());
    }
    EXPECT_EQ(temperature[0]->property("horizontalAlignment").toInt(), Qt::AlignRight);
    EXPECT_EQ(time[0]->property("horizontalAlignment").toInt(), Qt::AlignHCenter);

    // "1200" is drawn in full across the strip's top edge: text pixels above and below it.
    const QImage image = g.grab();
    // Scans a region pixel by pixel for text. The label colour has red 0xa3, the card 0x1e and the
    // plot 0x15, so a limit of 0x60 counts pixels that the text covers by about half or more.
    auto has_text_pixels = [&](QRectF area) {
        for (double y = area.top(); y < area.bottom(); y += 1) {
            for (double x = area.left(); x < area.right(); x += 1) {
                const QColor c = pixel(image, {x, y});
                if (c.red() > 0x60 && c != kCard) return true;
            }
        }
        return false;
    };
    const QRectF top_label = scene_rect(temperature[0]);
    // The label's two 26 pixel halves are searched separately. Clipping at the strip's edge would
    // empty the upper one while the lower one still held text.
    EXPECT_TRUE(has_text_pixels({top_label.left(), top_label.top(), top_label.width(), 26}));
    EXPECT_TRUE(has_text_pixels({top_label.left(), top_label.top() + 26, top_label.width(), 26}));
    // "0" under the plot's left edge reaches left of the plot area into the label column.
    const QRectF zero = scene_rect(time[0]);
    EXPECT_TRUE(has_text_pixels({zero.left(), zero.top(), 48, zero.height()}));
}

// Runs on cards of very different shape, since an error in stretching shows only when the plot is
// not in the view box's own proportions.
class CurveProportions : public testing::TestWithParam<SizeCase> {};

// The view box is stretched in x and y separately: a line from the top-left to the
// bottom-right of the temperature range meets the same places in any plot proportions.
TEST_P(CurveProportions, PlannedAndMeasuredLinesMeetTheCorners) {
    const SizeCase& c = GetParam();
    Graph g = load_graph(c.width, c.height, c.scale);
    ASSERT_NE(g.card, nullptr);
    // The view box is 1000 × 400, so y 16 is 0.04 of the height and y 384 is 0.96. The two lines
    // are mirror images and cross in the middle.
    g.data().set_planned_path("M 0 16 L 1000 384");
    g.data().set_measured_path("M 0 384 L 1000 16");
    g.settle();
    const QRectF plot = g.rect(u"plotArea");
    const QImage image = g.grab();
    // Gives the window point on a line for a fraction of the width. At 0.25 the falling line is at
    // 0.04 + 0.23 = 0.27 of the height and the rising one at 0.73.
    auto on_line = [&](double fx, bool rising) {
        const double fy = rising ? 0.96 - 0.92 * fx : 0.04 + 0.92 * fx;
        return QPointF(plot.left() + fx * plot.width(), plot.top() + fy * plot.height());
    };
    // One half is left out, because there the lines cross and one colour hides the other. 0.02 and
    // 0.98 test the line close to its ends.
    for (double fx : {0.02, 0.25, 0.75, 0.98}) {
        EXPECT_TRUE(near(pixel(image, on_line(fx, false)), kAccent, 60)) << c.name << " " << fx;
        EXPECT_TRUE(near(pixel(image, on_line(fx, true)), kMeasured, 60)) << c.name << " " << fx;
        // Off the line by a few pixels: the plot area.
        const QPointF below = on_line(fx, false) + QPointF(0, 6 * c.scale);
        // On the tall card the steep slope lengthens the stroke's vertical cut, but it still
        // reaches less than 3 pixels below the line, so 6 × scale is clear of it.
        EXPECT_EQ(pixel(image, below), kPlot) << c.name << " " << fx;
    }
    // The stroke keeps its width whatever the stretch: about 2.5 × s pixels across.
    // Left of the crossing point of the two lines.
    const double x = plot.left() + 0.3 * plot.width();
    // Counts pixels of the planned curve down one column. High blue with low red fits only the
    // accent colour; the measured curve has red 0xff and blue 0x65.
    int covered = 0;
    for (double y = plot.top(); y < plot.bottom(); y += 1) {
        if (pixel(image, {x, y}).blue() > 0xb0 && pixel(image, {x, y}).red() < 0x90) ++covered;
    }
    // A vertical cut through a sloping stroke is longer than the stroke is wide, by the factor
    // hypot(1, slope). With a slope of 1 the 2.5 pixels become about 3.5. The tolerance of 2
    // covers the partly covered pixels at both edges.
    const double vertical_run =
        2.5 * c.scale * std::hypot(1.0, 0.92 * plot.height() / plot.width());
    EXPECT_NEAR(covered, vertical_run, 2.0) << c.name;
}

// The wide and the tall card stretch the view box in opposite directions, and the third adds the
// doubled pen width.
INSTANTIATE_TEST_SUITE_P(
    Proportions, CurveProportions,
    testing::Values(SizeCase{"wide", 980, 300, 1.0f}, SizeCase{"tall", 360, 640, 1.0f},
                    SizeCase{"scale_2", 1400, 800, 2.0f}),
    [](const testing::TestParamInfo<SizeCase>& param_info) { return param_info.param.name; });

// How a curve is stroked: a right angle, drawn with a 5-pixel pen at scale 2 on whole pixels.
// No fill inside the angle, flat ends where the points are, a sharp outer corner, soft edges.
TEST(TemperatureGraph, CurvesAreStrokedWithFlatEndsSharpCornersAndNoFill) {
    // A plot area exactly 1000 pixels wide: view-box x is a pixel offset.
    Graph g = load_graph(1132, 600, 2.0f);
    // 1132 - 66 × 2 = 1000 pixels of plot. The assertions after this line hold the test to that,
    // since the samples below depend on whole pixel positions.
    ASSERT_NE(g.card, nullptr);
    const QRectF plot = g.rect(u"plotArea");
    ASSERT_EQ(plot.width(), 1000);
    ASSERT_EQ(plot.left(), std::floor(plot.left()));
    ASSERT_EQ(plot.top(), std::floor(plot.top()));
    // Two rows on whole pixels, as view-box y.
    const double row_top = std::floor(plot.top() + 0.3 * plot.height());
    // Rounded down to a pixel edge, so that the pen's coverage of each pixel row is known exactly.
    const double row_bottom = std::floor(plot.top() + 0.8 * plot.height());
    // Turns a window row back into view box units, from 0 at the plot's top to 400 at its bottom.
    // Six decimals keep the point on the pixel edge once the card has scaled it up again.
    auto view_y = [&](double row) {
        return QString::number((row - plot.top()) / plot.height() * 400, 'f', 6);
    };
    // Across from x 200 to 600, then down.
    const QString path = QStringLiteral("M 200 %1 L 600 %1 L 600 %2")
                             .arg(view_y(row_top), view_y(row_bottom));
    // The two x values of the path as window positions, valid because one view box unit is one
    // pixel across here.
    const double left = plot.left() + 200;
    const double corner = plot.left() + 600;

    // One curve at a time, with the other path emptied, so that the second curve cannot cover up a
    // mistake in the first.
    for (bool measured : {false, true}) {
        g.data().set_planned_path(measured ? QString() : path);
        g.data().set_measured_path(measured ? path : QString());
        g.settle();
        const QColor stroke = measured ? kMeasured : kAccent;
        const char* which = measured ? "measured" : "planned";
        const QImage image = g.grab();
        // On the line.
        EXPECT_TRUE(near(pixel(image, {left + 100.5, row_top + 0.5}), stroke)) << which;
        // Inside the angle: not filled.
        EXPECT_EQ(pixel(image, {corner - 40.5, row_top + 0.3 * (row_bottom - row_top)}), kPlot)
            << which;
        // Flat ends: nothing beyond the first and the last point.
        EXPECT_EQ(pixel(image, {left - 1.5, row_top + 0.5}), kPlot) << which;
        // A square end would run on for half the pen, 2.5 pixels, and colour both this sample and
        // the one before the first point.
        EXPECT_EQ(pixel(image, {corner + 0.5, row_bottom + 1.5}), kPlot) << which;
        // The outer corner is mitred: the pixel 1 to 2 pixels out in both directions is
        // covered in full (a bevel or round join leaves it partly bare).
        EXPECT_TRUE(near(pixel(image, {corner + 1.5, row_top - 1.5}), stroke)) << which;
        // The pen's edge falls in the middle of a pixel row: anti-aliased, half covered.
        QColor half = stroke;
        // The pen reaches 2.5 pixels up from the line, so the row from 3 to 2 pixels above it is
        // covered by half, which equals the stroke colour at alpha 0.5.
        half.setAlphaF(0.5f);
        EXPECT_TRUE(near(pixel(image, {left + 100.5, row_top - 2.5}), blend(half, kPlot), 24))
            << which;
    }
    // The miter limit, which a right angle does not reach.
    QQuickItem* curve = g.find(u"plannedCurve");
    ASSERT_NE(curve, nullptr);
    // The path is no visual item, so it is searched for among the QObject children. The class name
    // is compared by its beginning, since QML can append a suffix to it.
    std::vector<QObject*> paths;
    for (QObject* child : curve->findChildren<QObject*>()) {
        if (QByteArray(child->metaObject()->className()).startsWith("QQuickShapePath")) {
            paths.push_back(child);
        }
    }
    ASSERT_EQ(paths.size(), 1u);
    // A right angle looks the same under other limits above its own ratio of about 1.4, so pixels
    // cannot show this value and the property is read instead.
    EXPECT_EQ(paths[0]->property("miterLimit").toDouble(), 4);
}

TEST(TemperatureGraph, FullWidthBandLeavesTheCornersInTheCardColour) {
    Graph g = load_graph(600, 300, 2.0f);
    ASSERT_NE(g.card, nullptr);
    // Width 1 from 0 on makes the band reach into all four corners, where only rounded clipping
    // can keep it inside the outline.
    g.data().set_bands({GraphBand{"heat", 1.0f, 0.0f}});
    g.settle();
    const QRectF plot = g.rect(u"plotArea");
    const QImage image = g.grab();
    const QColor fill = blend(QColor::fromRgb(0xe6, 0x51, 0x00, 0x33), kPlot);
    // The corner pixels themselves lie outside the rounded outline (radius 10 here).
    EXPECT_EQ(pixel(image, {plot.left() + 0.5, plot.top() + 0.5}), kCard);
    EXPECT_EQ(pixel(image, {plot.right() - 0.5, plot.top() + 0.5}), kCard);
    EXPECT_EQ(pixel(image, {plot.left() + 0.5, plot.bottom() - 0.5}), kCard);
    EXPECT_EQ(pixel(image, {plot.right() - 0.5, plot.bottom() - 0.5}), kCard);
    // The corner's circle is centred 10 pixels in. This point is 8.5 × √2, about 12, away from
    // that centre and so outside, while the point 5 pixels in is only about 7 away and inside.
    EXPECT_EQ(pixel(image, {plot.left() + 1.5, plot.top() + 1.5}), kCard);
    // Inside the outline, and along the straight edges, the band.
    EXPECT_TRUE(near(pixel(image, {plot.left() + 5, plot.top() + 5}), fill));
    EXPECT_TRUE(near(pixel(image, {plot.center().x(), plot.top() + 0.5}), fill));
    EXPECT_TRUE(near(pixel(image, {plot.left() + 0.5, plot.center().y()}), fill));
    EXPECT_TRUE(near(pixel(image, {plot.right() - 0.5, plot.center().y()}), fill));
    EXPECT_TRUE(near(pixel(image, {plot.center().x(), plot.bottom() - 0.5}), fill));
    // Outside the plot area, nothing of the band.
    EXPECT_EQ(pixel(image, {plot.center().x(), plot.top() - 0.5}), kCard);
    EXPECT_EQ(pixel(image, {plot.right() + 0.5, plot.center().y()}), kCard);
}

TEST(TemperatureGraph, EmptyListsDrawNoLayersButKeepTheFrameAndCurves) {
    Graph g = load_graph(600, 300);
    ASSERT_NE(g.card, nullptr);
    // The lists are filled first, so the test covers the removal of existing items and not just a
    // card that never had any.
    g.data().set_bands({GraphBand{"heat", 0.5f, 0.0f}});
    g.data().set_temp_ticks({GraphTick{"100", 0.5f}});
    g.data().set_time_ticks({GraphTick{"30", 0.5f}});
    g.data().set_planned_path("M 0 200 L 1000 200");
    g.settle();
    EXPECT_EQ(find_items(g.card, u"band").size(), 1u);
    g.data().set_bands({});
    g.data().set_temp_ticks({});
    g.data().set_time_ticks({});
    g.settle();
    // Items taken out of a layer may still await deletion and be found by name. Flushing makes
    // them go, and settling again brings the window up to date.
    flush_deferred_deletes();
    g.settle();
    for (const char16_t* layer : {u"band", u"horizontalGridLine", u"verticalGridLine",
                                  u"temperatureLabel", u"timeTickLabel"}) {
        EXPECT_EQ(g.find(layer), nullptr) << QString::fromUtf16(layer).toStdString();
    }
    const QRectF plot = g.rect(u"plotArea");
    const QImage image = g.grab();
    // Halfway down, at y 200 of 400, the planned curve must still be drawn although the lists
    // around it are empty.
    EXPECT_TRUE(near(pixel(image, {plot.left() + 0.75 * plot.width(), plot.center().y()}), kAccent, 60));
}

// GraphData is rewritten every 100 ms: equal lists keep their delegates, lists of the same
// length keep them too and only move them.
TEST(TemperatureGraph, RewritingTheListsKeepsTheDelegates) {
    Graph g = load_graph(600, 300);
    ASSERT_NE(g.card, nullptr);
    // Three bands and three ticks, each list with differing values, so that a mix-up of entries
    // would change what is shown.
    const std::vector<GraphBand> bands{{"start", 0.0f, 0.0f}, {"heat", 0.5f, 0.0f}, {"hold", 0.5f, 0.5f}};
    const std::vector<GraphTick> ticks{{"0", 0.96f}, {"500", 0.5f}, {"1000", 0.04f}};
    g.data().set_bands(bands);
    g.data().set_temp_ticks(ticks);
    g.data().set_time_ticks(ticks);
    g.settle();
    // A QPointer turns null by itself when its object is destroyed, so it tells a kept delegate
    // from a new one that happens to get the same address.
    std::vector<QPointer<QQuickItem>> before;
    for (const char16_t* layer : {u"band", u"horizontalGridLine", u"verticalGridLine",
                                  u"temperatureLabel", u"timeTickLabel"}) {
        for (QQuickItem* item : find_items(g.card, layer)) before.emplace_back(item);
    }
    // Three items in each of five layers. The temperature ticks feed the horizontal lines and
    // their labels, the time ticks the vertical lines and theirs.
    ASSERT_EQ(before.size(), 15u);

    g.data().set_bands(bands);
    g.data().set_temp_ticks(ticks);
    g.data().set_time_ticks(ticks);
    g.settle();
    // Has to come before the check: a delegate that is merely marked for deletion would still look
    // alive.
    flush_deferred_deletes();
    for (const QPointer<QQuickItem>& item : before) EXPECT_FALSE(item.isNull());

    // A changed tick of a list of the same length moves its delegate.
    std::vector<GraphTick> moved = ticks;
    // Both text and position change while the count stays 3, so the middle delegate has to be
    // updated in place.
    moved[1] = {"600", 0.25f};
    g.data().set_time_ticks(moved);
    g.settle();
    flush_deferred_deletes();
    for (const QPointer<QQuickItem>& item : before) EXPECT_FALSE(item.isNull());
    const std::vector<QQuickItem*> labels = find_items(g.card, u"timeTickLabel");
    ASSERT_EQ(labels.size(), 3u);
    // The label shows the new text, and its centre must be at a quarter of the plot: 68 + 0.25 ×
    // 534 = 201.5.
    EXPECT_EQ(labels[1]->property("text").toString(), "600");
    EXPECT_EQ(scene_rect(labels[1]).center().x(),
              g.rect(u"plotArea").left() + 0.25 * g.rect(u"plotArea").width());
}

TEST(TemperatureGraph, NoElementTakesTouchOrFocus) {
    Graph g = load_graph(600, 300);
    ASSERT_NE(g.card, nullptr);
    // Covers three ways of catching input: a mouse area somewhere inside, a stop in the tab order,
    // and buttons accepted by the card itself.
    EXPECT_TRUE(find_items_of_class(g.card, "QQuickMouseArea").empty());
    EXPECT_FALSE(g.card->activeFocusOnTab());
    EXPECT_EQ(g.card->acceptedMouseButtons(), Qt::NoButton);
}

// --- Tick labels on a low or narrow plot ------------------------------------------------

struct CrowdedCase {
    // Sizes are for scale 1. show_actual is set per case because the previews go without the
    // measured curve, its legend and the cursor.
    std::string name;
    double width;
    double height;
    bool show_actual;
    // Every tick label has room: all are drawn.
    bool all_drawn;
};

void PrintTo(const CrowdedCase& c, std::ostream* out) { *out << c.name; }

class CrowdedLabels : public testing::TestWithParam<CrowdedCase> {};

// Ticks as the controller makes them for a firing to 1200 °C over ten hours.
void write_firing_ticks(omek_ui::GraphData& data) {
    // Seven ticks from 0 to 1200 run upwards from 0.96 to 0.04 of the height in even steps: 0 lies
    // at 0.96, 600 at 0.5 and 1200 at 0.04.
    std::vector<GraphTick> temp;
    for (int i = 0; i <= 6; ++i) {
        temp.push_back(GraphTick{QString::number(200 * i), 0.96f - 0.92f * float(i) / 6});
    }
    std::vector<GraphTick> time;
    // Eleven ticks, one for each hour in minutes, from 0 at the left edge to 600 at the right,
    // each a tenth of the width apart.
    for (int i = 0; i <= 10; ++i) time.push_back(GraphTick{QString::number(60 * i), float(i) / 10});
    data.set_temp_ticks(temp);
    data.set_time_ticks(time);
    data.set_time_label("Zeit (min)");
    // Rises to y 16, the height of the 1200 tick, at half the time and stays there to the end, so
    // the curve agrees with the ticks.
    data.set_planned_path("M 0 384 L 500 16 L 1000 16");
}

// A tick label is drawn only where it does not overlap the one drawn before it: no two
// drawn tick labels overlap, none lies outside the card, and the grid lines stay.
TEST_P(CrowdedLabels, NoTwoDrawnLabelsOverlap) {
    const CrowdedCase& c = GetParam();
    MessageLog log;
    Graph g = load_graph(c.width, c.height, 1.0f, c.show_actual, "Vorschau");
    ASSERT_NE(g.card, nullptr);
    write_firing_ticks(g.data());
    g.settle();

    // The tick labels' painted texts, less half a pixel on each side: the side bearings of
    // two texts that touch may meet.
    std::vector<QRectF> drawn;
    // Runs parallel to drawn, so that the indices of an overlapping pair lead to the two texts in
    // the failure message.
    std::vector<std::string> names;
    for (const char16_t* layer : {u"temperatureLabel", u"timeTickLabel"}) {
        for (QQuickItem* text : find_items(g.card, layer)) {
            // A label without room is hidden but stays in the item tree, so it has to be sorted
            // out here.
            if (!text->isVisible()) continue;
            // The painted text is measured and not the label item, because the items are wider and
            // higher than their texts and may overlap without harm.
            drawn.push_back(painted_text_rect(text).adjusted(0.5, 0.5, -0.5, -0.5));
            names.push_back(text->property("text").toString().toStdString());
        }
    }
    // Each pair is compared once, and both layers are in one list, so the lowest temperature label
    // is also checked against the first time labels.
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        for (std::size_t j = i + 1; j < drawn.size(); ++j) {
            // An intersection is valid only with a positive width and height, so texts that merely
            // touch do not count.
            EXPECT_FALSE(drawn[i].intersected(drawn[j]).isValid())
                << '"' << names[i] << "\" and \"" << names[j] << '"';
        }
    }
    const QRectF card = g.rect(u"card");
    std::size_t temperature_drawn = 0;
    for (QQuickItem* label : find_items(g.card, u"temperatureLabel")) {
        if (!label->isVisible()) continue;
        ++temperature_drawn;
        // The topmost label is centred on a tick near the plot's upper edge, and on a low card its
        // text must not run out of the card.
        EXPECT_TRUE(card.contains(painted_text_rect(label)))
            << label->property("text").toString().toStdString();
    }
    std::size_t time_drawn = 0;
    // isVisible counts as 0 or 1, so the sum is the number of labels shown.
    for (QQuickItem* label : find_items(g.card, u"timeTickLabel")) time_drawn += label->isVisible();
    // Hiding a label must not take its grid line along: all 7 and 11 lines are there in every
    // case, even on a plot of no height.
    EXPECT_EQ(find_items(g.card, u"horizontalGridLine").size(), 7u);
    EXPECT_EQ(find_items(g.card, u"verticalGridLine").size(), 11u);
    if (c.all_drawn) {
        EXPECT_EQ(temperature_drawn, 7u);
        EXPECT_EQ(time_drawn, 11u);
    } else {
        // 18 is 7 + 11, so at least one label must be hidden. Which ones give way depends on the
        // font and is left open.
        EXPECT_LT(temperature_drawn + time_drawn, 18u);
    }
    // The first time label always has room.
    EXPECT_GE(time_drawn, 1u);
    EXPECT_EQ(log.messages(), QStringList());
}

// The narrow card has a plot of 260 - 66 = 194 pixels, which leaves 19.4 for each of the ten time
// steps, too little for three digits at 13 pixels. The 980 wide card has 914 pixels and 91.4 for
// each step. The previews are 128 and 76.8 pixels high, so there the temperature labels are short
// of room too.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CrowdedLabels,
    testing::Values(
        // The editor's preview, 0.16 × the design height: a plot about 46 px high on the
        // large design, none on the small one.
        CrowdedCase{"preview_large", 486, 0.16 * 800, false, false},
        CrowdedCase{"preview_small", 380, 0.16 * 480, false, false},
        // A narrow card: the time labels crowd.
        CrowdedCase{"narrow", 260, 300, true, false},
        // The run page's graph: every label has room.
        CrowdedCase{"run_page", 980, 300, true, true}),
    [](const testing::TestParamInfo<CrowdedCase>& param_info) { return param_info.param.name; });

}  // namespace
