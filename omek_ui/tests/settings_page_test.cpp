/*
 * Drives the settings page of a real application window and checks its layout, texts, input
 * handling and scrolling. Each test starts with open_settings, which builds the window, hooks up
 * recorders for navigation and save requests, and looks up the items the tests use most. From
 * there data runs both ways: a test writes a global and reads the items, or sends pointer, wheel
 * or key events and reads the global or the recorded requests. Since the page updates through the
 * event loop, settle has to run between a write to a global and a look at the items that show it.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QKeyEvent>
#include <QQuickItem>
#include <QTest>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using omek_ui::AppPage;
using namespace omek_ui::testing;

// Object names of the cards from top to bottom. The order matters: the layout test walks them by
// index, measures each card against the one before it, and pairs each with the heading at the same
// index.
const char16_t* const kCards[] = {u"simulationCard", u"displayCard", u"dataCard",
                                  u"networkCard", u"versionCard"};

// The main window on the settings page of a design canvas of `design` pixels, shown in a
// window of the same size.
struct SettingsWindow {
    // Keeps the window alive. The item pointers below are not owned here; they point into this
    // window's item tree and are of use only while it exists.
    std::shared_ptr<omek_ui::AppWindow> app;
    // Pages the UI asked for, in order. The handler that fills this only records, so a request
    // does not change the page and one test can press several buttons in a row.
    std::vector<AppPage> requested;
    int saves = 0;
    QQuickItem* page = nullptr;
    QQuickItem* area = nullptr;
    QQuickItem* bar = nullptr;
    QQuickItem* label = nullptr;
    QQuickItem* slider = nullptr;

    QQuickWindow* window() const { return app->window(); }
    omek_ui::SettingsView& view() const { return app->globals().settings_view; }
    QQuickItem* item(QStringView name) const { return find_item(window(), name); }
    // Properties are read by name through Qt's property system. A misspelt name still compiles and
    // yields an invalid QVariant, which reads as an empty string, 0 or false, so an expectation of
    // such a value cannot tell a missing property from a real one.
    QString label_text() const { return label->property("text").toString(); }
    double slider_value() const { return slider->property("value").toDouble(); }
    double content_y() const { return area->property("contentY").toDouble(); }
};

// Opens the window, sets the metrics, installs the recorders, switches to the settings page and
// lets it settle before looking up the items, in that order, because the items are searched for on
// the page being shown. Returns null if the window or one of the five main items is missing, so
// callers assert on the result before using it.
std::unique_ptr<SettingsWindow> open_settings(QSize design = QSize(1024, 800),
                                              float scale = 1.0f) {
    auto shown = std::make_unique<SettingsWindow>();
    // The window is the design size times the scale, rounded to whole pixels: 800 × 480 at 0.75
    // gives 600 × 360.
    shown->app = open_app_window(QSize(static_cast<int>(std::lround(float(design.width()) * scale)),
                                       static_cast<int>(std::lround(float(design.height()) * scale))));
    if (shown->app == nullptr) return nullptr;
    auto& globals = shown->app->globals();
    globals.metrics.set_design_width(float(design.width()));
    globals.metrics.set_design_height(float(design.height()));
    globals.metrics.set_scale(scale);
    // The handlers capture the plain pointer because the unique_ptr itself is moved out to the
    // caller. The object it points to stays where it is, so the captured address remains valid
    // after the return.
    SettingsWindow* raw = shown.get();
    // Installed before the page is switched, so a request or save raised merely by opening the
    // page would be recorded too and break the tests that expect none.
    globals.navigation.on_navigate([raw](AppPage page) { raw->requested.push_back(page); });
    globals.settings_view.on_save([raw] { ++raw->saves; });
    globals.navigation.set_page(AppPage::Settings);
    settle(shown->window());
    shown->page = shown->item(u"settingsPage");
    shown->area = shown->item(u"scrollArea");
    shown->bar = shown->item(u"verticalScrollBar");
    shown->label = shown->item(u"speedLabel");
    shown->slider = shown->item(u"speedSlider");
    if (!shown->page || !shown->area || !shown->bar || !shown->label || !shown->slider) {
        // ADD_FAILURE does not end the test by itself; the caller's ASSERT_NE on the null result
        // does.
        ADD_FAILURE() << "the settings page is incomplete";
        return nullptr;
    }
    return shown;
}

// Needs an item that was found: it dereferences the pointer without a check.
QString text_of(QQuickItem* item) { return item->property("text").toString(); }

TEST(SettingsPage, DefaultsAndTheFiveCardsFromTheTop) {
    // Created before the window, so that messages logged while the page loads count as well.
    MessageLog log;
    auto shown = open_settings();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->label_text(), "Geschwindigkeit: 10×");
    EXPECT_EQ(shown->slider_value(), 10);
    EXPECT_EQ(shown->slider->property("from").toDouble(), 1);
    EXPECT_EQ(shown->slider->property("to").toDouble(), 100);
    EXPECT_EQ(text_of(find_item(shown->item(u"resolutionRow"), u"value")), "");
    EXPECT_EQ(text_of(find_item(shown->item(u"dataDirRow"), u"value")), "");

    const QRectF page = scene_rect(shown->page);
    // Margins of 22 at both sides leave 1024 - 44 = 980. The page starts at 76 and ends at 706, so
    // 94 of the 800 pixels remain below it.
    EXPECT_EQ(page, QRectF(22, 76, 980, 630));
    const QImage picture = grab(shown->window());
    const QStringList headings = {"Simulation", "Anzeige", "Daten", "Netzwerk", "Version"};
    // Starts one gap above the page, at 76 - 8 = 68, so the spacing check in the loop also holds
    // for the first card, whose top must lie exactly on the page's top.
    double previous_bottom = page.top() - 8;
    for (int i = 0; i < 5; ++i) {
        QQuickItem* card = shown->item(kCards[i]);
        ASSERT_NE(card, nullptr);
        const QRectF rect = scene_rect(card);
        EXPECT_EQ(rect.left(), page.left());
        EXPECT_EQ(rect.width(), 980);
        EXPECT_NEAR(rect.top() - previous_bottom, 8, 1e-3) << i;
        previous_bottom = rect.bottom();
        EXPECT_EQ(card->property("color").value<QColor>(), QColor("#1e252c"));
        EXPECT_EQ(card->property("radius").toDouble(), 10);
        // No frame: the card's colour reaches its very edge.
        EXPECT_EQ(pixel(picture, QPointF(rect.left() + 0.5, rect.center().y())),
                  QColor("#1e252c"));

        QQuickItem* heading = find_item(card, u"heading");
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(text_of(heading), headings[i]);
        const QFont font = heading->property("font").value<QFont>();
        EXPECT_EQ(font.pixelSize(), 13);
        EXPECT_EQ(font.weight(), QFont::Bold);
        EXPECT_EQ(heading->property("color").value<QColor>(), QColor("#a3aeb7"));

        // Every element at 14 from the card's left, 952 wide, at its own height, 8 apart,
        // the first 14 below the card's top and the last 14 above its bottom.
        QQuickItem* body = find_item(card, u"body");
        ASSERT_NE(body, nullptr);
        // The same device as for the cards: 14 of padding less one gap of 8, so the first element
        // passes the common check for a gap of 8 when it starts 14 below the card's top.
        double element_bottom = rect.top() + 14 - 8;
        // Walks the children in their child order and skips none, so a child added to a body has
        // to fit this column: full width, its implicit height, and placed below the child before
        // it.
        for (QQuickItem* element : body->childItems()) {
            const QRectF r = scene_rect(element);
            EXPECT_NEAR(r.left() - rect.left(), 14, 1e-3) << element->objectName().toStdString();
            EXPECT_NEAR(r.width(), 952, 1e-3) << element->objectName().toStdString();
            EXPECT_NEAR(r.height(), element->implicitHeight(), 1e-3)
                << element->objectName().toStdString();
            EXPECT_NEAR(r.top() - element_bottom, 8, 1e-3) << element->objectName().toStdString();
            element_bottom = r.bottom();
        }
        EXPECT_NEAR(rect.bottom() - element_bottom, 14, 1e-3);
    }
    // The filler takes up the height the cards leave over, from one gap below the last card to the
    // page's bottom.
    const QRectF filler = scene_rect(shown->item(u"filler"));
    EXPECT_NEAR(filler.top() - previous_bottom, 8, 1e-3);
    EXPECT_NEAR(filler.bottom(), page.bottom(), 1e-3);
    // Everything fits the default canvas: nothing scrolls.
    EXPECT_FALSE(shown->bar->isVisible());
    // Equal to the page height of 630, so the wheel step that follows has no distance to scroll.
    EXPECT_EQ(shown->area->property("contentHeight").toDouble(), 630);
    wheel(shown->window(), centre(shown->page), QPoint(0, -120));
    EXPECT_EQ(shown->content_y(), 0);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(SettingsPage, ElementLooks) {
    auto shown = open_settings();
    ASSERT_NE(shown, nullptr);
    const QFont label_font = shown->label->property("font").value<QFont>();
    EXPECT_EQ(label_font.pixelSize(), 18);
    EXPECT_EQ(label_font.weight(), QFont::Normal);
    EXPECT_EQ(shown->label->property("color").value<QColor>(), QColor("#f2f5f8"));
    EXPECT_EQ(shown->slider->height(), shown->slider->implicitHeight());

    QQuickItem* note = shown->item(u"canvasNote");
    EXPECT_EQ(text_of(note),
              "Die Oberfläche wird für diese Auflösung gebaut und bei größeren Fenstern nur "
              "skaliert. Anpassbar in settings.json.");
    EXPECT_EQ(note->property("font").value<QFont>().pixelSize(), 13);
    EXPECT_EQ(note->property("color").value<QColor>(), QColor("#a3aeb7"));
    EXPECT_EQ(note->property("wrapMode").toInt(), 1);  // Text.WordWrap

    const struct {
        const char16_t* name;
        const char* label;
    } rows[] = {{u"resolutionRow", "Auflösung (Design-Canvas)"},
                {u"dataDirRow", "Verzeichnis"},
                {u"wifiRow", "WLAN"},
                {u"appVersionRow", "Anwendung"},
                {u"systemVersionRow", "System"}};
    for (const auto& row : rows) {
        QQuickItem* item = shown->item(row.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->property("label").toString(), row.label);
    }
    const struct {
        const char16_t* name;
        const char* caption;
    } buttons[] = {{u"wifiButton", "WLAN einrichten"}, {u"versionsButton", "Version wechseln"}};
    for (const auto& button : buttons) {
        QQuickItem* item = shown->item(button.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(text_of(item), button.caption);
        // Neither highlighted, nor marked as dangerous, nor small: both buttons use the plain
        // variant at the full height of 58.
        EXPECT_FALSE(item->property("primary").toBool());
        EXPECT_FALSE(item->property("danger").toBool());
        EXPECT_FALSE(item->property("compact").toBool());
        EXPECT_TRUE(item->isEnabled());
        EXPECT_EQ(item->height(), 58);
    }
}

struct SpeedCase {
    // Becomes part of the test's name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    std::string name;
    float speed;
    QString label;
    // Where the slider must stand: the speed limited to its range of 1 to 100, whereas the label
    // shows the rounded speed without that limit.
    double slider;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// SpeedCase. Without it, a failing case would be printed as raw bytes.
void PrintTo(const SpeedCase& c, std::ostream* out) { *out << c.name; }

class SpeedLabel : public testing::TestWithParam<SpeedCase> {};

// Pushes a speed through the global and checks three results that may differ: for 250 the label
// reads 250, the slider stands at 100 and the global still holds 250.
TEST_P(SpeedLabel, RoundsHalvesAwayFromZeroAndKeepsTheSpeed) {
    const SpeedCase& c = GetParam();
    MessageLog log;
    auto shown = open_settings();
    ASSERT_NE(shown, nullptr);
    shown->view().set_sim_speed(c.speed);
    settle(shown->window());
    EXPECT_EQ(shown->label_text(), "Geschwindigkeit: " + c.label + "×");
    EXPECT_NEAR(shown->slider_value(), c.slider, 1e-5);
    // Showing rounds nothing and clamps nothing in the global.
    EXPECT_EQ(shown->view().sim_speed(), c.speed);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// The halves are chosen to tell rounding rules apart. Rounding to even would turn 2.5 into 2 and
// 0.5 into 0, and JavaScript's Math.round would turn -2.5 into -2; the label must read 3, 1 and
// -3. The case -0.4 also makes sure that no "-0" appears.
INSTANTIATE_TEST_SUITE_P(
    Speeds, SpeedLabel,
    testing::Values(SpeedCase{"Half37", 37.5f, "38", 37.5}, SpeedCase{"Below37Half", 37.49f, "37", 37.49f},
                    SpeedCase{"Half2", 2.5f, "3", 2.5}, SpeedCase{"Half0", 0.5f, "1", 1},
                    SpeedCase{"Minimum", 1.0f, "1", 1}, SpeedCase{"Maximum", 100.0f, "100", 100},
                    SpeedCase{"AboveTheRange", 250.0f, "250", 100},
                    SpeedCase{"BelowOneHalf", 0.4f, "0", 1},
                    SpeedCase{"NegativeHalf", -2.5f, "-3", 1},
                    SpeedCase{"NegativeBelowHalf", -0.4f, "0", 1}),
    [](const testing::TestParamInfo<SpeedCase>& param_info) { return param_info.param.name; });

// The point of the slider's track at `fraction` of the handle's travel, and the value a
// press at `point` gives: the handle's centre travels from one end to the other.
struct Track {
    double left;
    double extent;
    double y;

    // Measures the slider as it is laid out now, so it must be built after the window has settled
    // and again after a change of size. The centre of the handle starts half a handle inside the
    // left padding and travels the available width less one handle: with 200 available and a
    // handle of 20, that is 180.
    explicit Track(QQuickItem* slider) {
        auto* handle = slider->property("handle").value<QQuickItem*>();
        const double handle_width = handle->width();
        left = scene_rect(slider).left() + slider->property("leftPadding").toDouble() +
               handle_width / 2;
        extent = slider->property("availableWidth").toDouble() - handle_width;
        y = centre(slider).y();
    }
    QPointF at(double fraction) const { return QPointF(left + fraction * extent, y); }
    double value_at(QPointF point) const {
        // Pointer events land on whole pixels, so x is rounded before it is converted; otherwise
        // the expected value would be off by up to half a pixel of travel. Points beyond the
        // travel count as its ends.
        const double position = std::clamp((std::round(point.x()) - left) / extent, 0.0, 1.0);
        // Maps 0 to 1 onto the slider's range of 1 to 100; the middle gives 50.5.
        return 1 + position * 99;
    }
};

TEST(SettingsPage, PointerValuesAreNotSnappedAndTheLabelFollowsLive) {
    auto shown = open_settings();
    ASSERT_NE(shown, nullptr);
    const Track track(shown->slider);
    // Near 1 + 0.373 × 99 = 37.9, moved slightly by the rounding to a pixel, hence the label 38
    // below.
    const QPointF point = track.at(0.373);
    const double expected = track.value_at(point);
    // Guards the premise: if the pixel happened to give almost a whole number, a slider that snaps
    // to whole steps would pass unnoticed.
    ASSERT_GT(std::abs(expected - std::round(expected)), 0.05);

    press(shown->window(), point);
    // Checked before the release: the press alone must already write the global.
    EXPECT_NEAR(shown->view().sim_speed(), expected, 1e-4);
    EXPECT_EQ(shown->label_text(), "Geschwindigkeit: 38×");
    const QPointF further = track.at(0.8);
    // Moves while the button is still down, so this is a drag, and the label has to change before
    // the release.
    QTest::mouseMove(shown->window(), further.toPoint());
    settle(shown->window());
    EXPECT_NEAR(shown->view().sim_speed(), track.value_at(further), 1e-4);
    EXPECT_EQ(shown->label_text(),
              "Geschwindigkeit: " + QString::number(std::lround(track.value_at(further))) + "×");
    release(shown->window(), further);
    EXPECT_NEAR(shown->view().sim_speed(), track.value_at(further), 1e-4);
    // The slider is no text input: the on-screen keyboard stays away.
    EXPECT_EQ(shown->item(u"onScreenKeyboard"), nullptr);

    // At the ends the label reads 1 and 100.
    tap(shown->window(), QPointF(scene_rect(shown->slider).left() + 1, track.y));
    EXPECT_EQ(shown->label_text(), "Geschwindigkeit: 1×");
    tap(shown->window(), QPointF(scene_rect(shown->slider).right() - 1, track.y));
    EXPECT_EQ(shown->label_text(), "Geschwindigkeit: 100×");
    // Still one value after the moves: a write of the global moves the handle back.
    shown->view().set_sim_speed(20.0f);
    settle(shown->window());
    EXPECT_EQ(shown->slider_value(), 20);
    EXPECT_EQ(shown->label_text(), "Geschwindigkeit: 20×");
    // Moving raises nothing and stores nothing.
    EXPECT_EQ(shown->saves, 0);
    EXPECT_TRUE(shown->requested.empty());
}

// A speed of 250 puts the handle at its right end without cutting the binding between global and
// slider. That the global itself keeps 250 is checked by the AboveTheRange case of SpeedLabel.
TEST(SettingsPage, PushedSpeedAboveTheRangeStaysUntilMoved) {
    auto shown = open_settings();
    ASSERT_NE(shown, nullptr);
    shown->view().set_sim_speed(250.0f);
    settle(shown->window());
    auto* handle = shown->slider->property("handle").value<QQuickItem*>();
    EXPECT_NEAR(scene_rect(handle).right(),
                scene_rect(shown->slider).right() -
                    shown->slider->property("rightPadding").toDouble(),
                1e-3);
    // The controller's next push still reaches the slider.
    shown->view().set_sim_speed(20.0f);
    settle(shown->window());
    EXPECT_EQ(shown->slider_value(), 20);
    EXPECT_EQ(shown->label_text(), "Geschwindigkeit: 20×");
    shown->view().set_sim_speed(250.0f);
    settle(shown->window());
    const Track track(shown->slider);
    // The first user input replaces the 250 with the value under the pointer, about 50.5.
    tap(shown->window(), track.at(0.5));
    EXPECT_NEAR(shown->view().sim_speed(), track.value_at(track.at(0.5)), 1e-4);
}

TEST(SettingsPage, ArrowKeysStepByOneWithinTheRange) {
    auto shown = open_settings();
    ASSERT_NE(shown, nullptr);
    // Key events go to the item with active focus; without this the slider would not receive them.
    shown->slider->forceActiveFocus();
    auto key = [&](Qt::Key k) {
        QTest::keyClick(shown->window(), k);
        settle(shown->window());
        return shown->view().sim_speed();
    };
    EXPECT_EQ(key(Qt::Key_Right), 11.0f);
    EXPECT_EQ(key(Qt::Key_Up), 12.0f);
    EXPECT_EQ(key(Qt::Key_Left), 11.0f);
    EXPECT_EQ(key(Qt::Key_Down), 10.0f);
    EXPECT_EQ(shown->label_text(), "Geschwindigkeit: 10×");
    EXPECT_EQ(shown->slider_value(), 10);

    // Steps are relative and do not snap to whole numbers: 37.5 becomes 38.5. At the ends they are
    // cut short: 1.5 goes to 1, not 0.5, and 100 stays.
    shown->view().set_sim_speed(37.5f);
    EXPECT_EQ(key(Qt::Key_Right), 38.5f);
    shown->view().set_sim_speed(100.0f);
    EXPECT_EQ(key(Qt::Key_Right), 100.0f);
    shown->view().set_sim_speed(1.5f);
    EXPECT_EQ(key(Qt::Key_Left), 1.0f);
    EXPECT_EQ(key(Qt::Key_Left), 1.0f);
    // A key moves the slider from where its handle stands.
    shown->view().set_sim_speed(250.0f);
    // The handle stands at 100 for a speed of 250, so one step down gives 99, not 249.
    EXPECT_EQ(key(Qt::Key_Left), 99.0f);
    EXPECT_EQ(shown->saves, 0);
}

// The values of the five rows, as the controller writes them.
void write_row_values(omek_ui::SharedGlobals& globals) {
    globals.settings_view.set_resolution("1024 × 800 px");
    globals.settings_view.set_data_dir("/home/omek/data");
    globals.wifi_view.set_connection("ausgeschaltet");
    globals.version_view.set_installed_app("v1.2 · 01.03.2026");
    globals.version_view.set_installed_system("unbekannt");
}

TEST(SettingsPage, RowsShowTheirGlobalsAndFollowRewrites) {
    auto shown = open_settings();
    ASSERT_NE(shown, nullptr);
    auto& globals = shown->app->globals();
    write_row_values(globals);
    settle(shown->window());
    // Looks the row up anew on each call and reads its inner item named "value", a name that
    // repeats in every row and therefore has to be searched for within the row.
    auto value = [&](const char16_t* row) { return text_of(find_item(shown->item(row), u"value")); };
    EXPECT_EQ(value(u"resolutionRow"), "1024 × 800 px");
    EXPECT_EQ(value(u"dataDirRow"), "/home/omek/data");
    EXPECT_EQ(value(u"wifiRow"), "ausgeschaltet");
    EXPECT_EQ(value(u"appVersionRow"), "v1.2 · 01.03.2026");
    EXPECT_EQ(value(u"systemVersionRow"), "unbekannt");

    // A second write shows that the rows stay bound to their globals and did not just copy the
    // first value.
    globals.wifi_view.set_connection("verbunden mit Werkstatt");
    globals.version_view.set_installed_app("v1.3 · 02.03.2026");
    globals.version_view.set_installed_system("nixos 24.05");
    settle(shown->window());
    EXPECT_EQ(value(u"wifiRow"), "verbunden mit Werkstatt");
    EXPECT_EQ(value(u"appVersionRow"), "v1.3 · 02.03.2026");
    EXPECT_EQ(value(u"systemVersionRow"), "nixos 24.05");
}

TEST(SettingsPage, ButtonsAskForTheWifiAndVersionsPages) {
    auto shown = open_settings();
    ASSERT_NE(shown, nullptr);
    tap(shown->window(), centre(shown->item(u"wifiButton")));
    tap(shown->window(), centre(shown->item(u"versionsButton")));
    EXPECT_EQ(shown->requested, (std::vector<AppPage>{AppPage::Wifi, AppPage::Versions}));
    // A button only asks for a page. Nothing here answers the request, so the settings page must
    // still be the current one.
    EXPECT_EQ(shown->app->globals().navigation.page(), AppPage::Settings);
    EXPECT_EQ(shown->saves, 0);
}

// Compares two windows of equal height, so every difference comes from the width. The extra lines
// must pass on in full: the note grows, its card grows by the same amount, and the next card moves
// down by it, while the card above stays put.
TEST(SettingsPage, NarrowPageRewrapsTheNoteAndMovesTheCardsBelow) {
    auto wide = open_settings();
    auto narrow = open_settings(QSize(500, 800));
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(narrow, nullptr);
    QQuickItem* wide_note = wide->item(u"canvasNote");
    QQuickItem* narrow_note = narrow->item(u"canvasNote");
    // 500 - 2 × 22 leaves a page of 456, and the card's padding of 14 at each side leaves 428 for
    // the note.
    EXPECT_EQ(narrow_note->width(), 456 - 28);
    const int wide_lines = wide_note->property("lineCount").toInt();
    const int narrow_lines = narrow_note->property("lineCount").toInt();
    EXPECT_GT(narrow_lines, wide_lines);
    const double grown = narrow_note->height() - wide_note->height();
    EXPECT_GT(grown, 0);
    EXPECT_NEAR(narrow->item(u"displayCard")->height() - wide->item(u"displayCard")->height(),
                grown, 1e-3);
    EXPECT_NEAR(narrow->item(u"dataCard")->y() - wide->item(u"dataCard")->y(), grown, 1e-3);
    EXPECT_NEAR(narrow->item(u"simulationCard")->y(), wide->item(u"simulationCard")->y(), 1e-3);
}

struct CanvasCase {
    std::string name;
    QSize design;
    // The design height less the 170 pixels above and below the page, 76 and 94: 600 gives 430 and
    // 480 gives 310.
    double page_height;
};

void PrintTo(const CanvasCase& c, std::ostream* out) { *out << c.name; }

class SmallCanvas : public testing::TestWithParam<CanvasCase> {};

// The cards are taller than the page area of these canvases: the page scrolls, so that
// "WLAN einrichten" and "Version wechseln" can be reached.
TEST_P(SmallCanvas, EveryCardCanBeReached) {
    const CanvasCase& c = GetParam();
    MessageLog log;
    auto shown = open_settings(c.design);
    ASSERT_NE(shown, nullptr);
    const QRectF page = scene_rect(shown->page);
    EXPECT_NEAR(page.height(), c.page_height, 1e-3);
    QQuickItem* versions = shown->item(u"versionsButton");
    QQuickItem* last_card = shown->item(u"versionCard");
    // Guards the premise: the button starts out below the visible area, so reaching it later
    // proves that scrolling works.
    EXPECT_GT(scene_rect(versions).bottom(), page.bottom());

    EXPECT_TRUE(shown->bar->isVisible());
    EXPECT_EQ(shown->bar->width(), 14);
    EXPECT_NEAR(scene_rect(shown->bar).right(), page.right(), 1e-3);
    // The cards keep their heights; the content ends with the last card.
    EXPECT_NEAR(shown->area->property("contentHeight").toDouble(),
                last_card->y() + last_card->height(), 1e-3);

    // Swiping does nothing; the wheel brings the last card's bottom to the page's bottom.
    drag(shown->window(), centre(shown->item(u"dataCard")),
         centre(shown->item(u"dataCard")) - QPointF(0, 200));
    EXPECT_EQ(shown->content_y(), 0);
    // Far more steps than needed, so this also checks that the content stops at its end instead of
    // running past it.
    for (int i = 0; i < 50; ++i) wheel(shown->window(), centre(shown->page), QPoint(0, -120));
    EXPECT_NEAR(scene_rect(last_card).bottom(), page.bottom(), 1e-3);
    // Both buttons are tapped without scrolling in between, so at the end position both must lie
    // within the page, even at a height of 310.
    tap(shown->window(), centre(versions));
    tap(shown->window(), centre(shown->item(u"wifiButton")));
    EXPECT_EQ(shown->requested, (std::vector<AppPage>{AppPage::Versions, AppPage::Wifi}));

    for (int i = 0; i < 50; ++i) wheel(shown->window(), centre(shown->page), QPoint(0, 120));
    EXPECT_EQ(shown->content_y(), 0);
    EXPECT_NEAR(scene_rect(shown->item(u"simulationCard")).top(), page.top(), 1e-3);
    // Clipped to the page area: nothing is drawn over the bottom bar.
    EXPECT_TRUE(shown->area->clip());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Canvases, SmallCanvas,
    testing::Values(CanvasCase{"Design1024x600", QSize(1024, 600), 430},
                    CanvasCase{"Design800x480", QSize(800, 480), 310}),
    [](const testing::TestParamInfo<CanvasCase>& param_info) { return param_info.param.name; });

}  // namespace

namespace {

// The status message makes the page shorter. Scrolled to the end in that state, the content has an
// offset that is too large once the message goes and the page grows again; the offset must shrink
// with it, or a gap would open below the last card.
TEST(SettingsPage, ContentStaysInBoundsWhenThePageGrows) {
    auto shown = open_settings(QSize(800, 480));
    ASSERT_NE(shown, nullptr);
    auto& navigation = shown->app->globals().navigation;
    navigation.set_status_message("Einstellungen gespeichert");
    settle(shown->window());
    const double shorter = shown->page->height();
    for (int i = 0; i < 50; ++i) wheel(shown->window(), centre(shown->page), QPoint(0, -120));
    navigation.set_status_message("");
    settle(shown->window());
    EXPECT_GT(shown->page->height(), shorter);
    QQuickItem* last_card = shown->item(u"versionCard");
    EXPECT_NEAR(scene_rect(last_card).bottom(), scene_rect(shown->page).bottom(), 1e-3);
}

// On the small canvas the cards scroll under a shown bar; their contents end where it
// begins, also at a scale whose padding is narrower than the bar, so the bar covers no
// value and a tap at the right edge of the slider and of both buttons reaches them.
TEST(SettingsPage, TheScrollBarCoversNoValueAndNoControl) {
  for (const float scale : {1.0f, 0.75f}) {
    // Adds the scale to each failure message, since both rounds run the same checks.
    SCOPED_TRACE(scale);
    MessageLog log;
    auto shown = open_settings(QSize(800, 480), scale);
    ASSERT_NE(shown, nullptr);
    auto& globals = shown->app->globals();
    // The rows need texts, because an empty value could not reach under the bar and the check for
    // covered text would prove nothing.
    write_row_values(globals);
    settle(shown->window());
    ASSERT_TRUE(shown->bar->isVisible());
    // Taken once for both scroll positions: scrolling moves the content, while the area itself
    // stays in place.
    const QRectF view = scene_rect(shown->area);
    for (const char16_t* card : kCards) {
        const QRectF body = scene_rect(find_item(shown->item(card), u"body"));
        EXPECT_LE(body.right(), scene_rect(shown->bar).left() + 1e-3);
    }
    // The assertions make sure the item is fully in view, so the tap cannot land outside the
    // visible area. They need a lambda without a return value, and a failure leaves only the
    // lambda, not the test.
    const auto tap_right_edge = [&](const char16_t* name) {
        const QRectF r = scene_rect(shown->item(name));
        ASSERT_GE(r.top(), view.top());
        ASSERT_LE(r.bottom(), view.bottom());
        tap(shown->window(), QPointF(r.right() - 1, r.center().y()));
    };
    expect_no_text_under_bar(shown->area, shown->bar, "settings, top");
    tap_right_edge(u"speedSlider");
    // The right edge means a value near 100. A bar lying over the slider would take the tap and
    // leave the speed at its default of 10.
    EXPECT_GT(globals.settings_view.sim_speed(), 90);
    // A single event of 30 wheel notches, 120 units each, is enough to reach the end of the
    // content.
    wheel(shown->window(), centre(shown->area), QPoint(0, -120 * 30));
    expect_no_text_under_bar(shown->area, shown->bar, "settings, end");
    tap_right_edge(u"wifiButton");
    tap_right_edge(u"versionsButton");
    EXPECT_EQ(shown->requested, (std::vector<AppPage>{AppPage::Wifi, AppPage::Versions}));
    EXPECT_EQ(log.messages(), QStringList());
  }
}

}  // namespace
