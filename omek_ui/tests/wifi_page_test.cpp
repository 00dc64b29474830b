/*
 * Drives the Wi-Fi page inside an application window and checks its layout, colours, enabled
 * states and the requests it sends. The tests stand in for the controller: they write state into
 * the WifiView global, let the window settle and then read the items back by name. open_wifi() is
 * the way in; it installs recording handlers, applies the test's setup and only then shows the
 * page. Taps and keys travel the other way and end in the counters and lists of WifiWindow, or in
 * the password of the global. A write is followed by settled() before items are read.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QMetaObject>
#include <QPoint>
#include <QQuickItem>
#include <QTest>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using omek_ui::AppPage;
using omek_ui::WifiListItem;
using omek_ui::WifiView;
using namespace omek_ui::testing;

// The expected palette, kept as strings that each check turns into a QColor. The accent marks both
// the banner while the tool is available and the frame of the focused password field, so a change
// of that colour touches tests in two sections.
constexpr const char* kAccent = "#64b5f6";
constexpr const char* kWarning = "#f0c674";
// The surface colour is checked on the connection card, the list card and the log box. It is also
// what a pixel probe finds in an unselected row, because such a row has a transparent background.
constexpr const char* kSurface = "#1e252c";
constexpr const char* kSelected = "#2f4a5e";
constexpr const char* kRaised = "#242b33";
constexpr const char* kText = "#f2f5f8";
constexpr const char* kMuted = "#a3aeb7";
constexpr const char* kSuccess = "#7cc47f";
constexpr const char* kBorder = "#313c46";

// The defaults describe a secured, unsaved, inactive network with two bars, so a test names only
// what it cares about. The details text follows `secured` alone and says 50 % whatever `bars` is;
// the two are independent here.
WifiListItem network(const QString& ssid, int bars = 2, bool active = false, bool saved = false,
                     bool secured = true) {
    // Designated initialisers must keep the order in which WifiListItem declares its members, so
    // `details` stays ahead of `ssid` although it is derived from the last parameter.
    return {.details = secured ? u"gesichert · 50 %"_qs : u"offen · 50 %"_qs,
            .ssid = ssid,
            .bars = bars,
            .active = active,
            .saved = saved,
            .secured = secured};
}

// `count` networks "Netz 1" … with falling bars.
std::vector<WifiListItem> networks(int count) {
    // Numbering starts at 1, so model row 0 is "Netz 1". Apart from the name each item takes the
    // defaults of network(), which means two bars for every one of them. A count of zero or less
    // gives an empty list.
    std::vector<WifiListItem> items;
    for (int i = 1; i <= count; ++i) items.push_back(network("Netz " + QString::number(i)));
    return items;
}

// The main window on the Wi-Fi page; every callback of WifiView is recorded and answered by
// nothing, so the page shows exactly what the test writes into the global. Qt and QML must
// print nothing while it is open.
struct WifiWindow {
    // Declared ahead of `app` so that it exists before the window is opened: messages printed
    // while the page is being built are then part of what the destructor checks.
    MessageLog log;
    std::shared_ptr<omek_ui::AppWindow> app;
    // One entry per request, in the order of the taps, holding the state that was asked for.
    // Comparing the whole vector therefore proves both the values and that no extra request came
    // in between.
    std::vector<bool> radio_requests;
    // Names exactly as the page passed them to the select handler, again in the order of the taps,
    // with a repeated tap giving a further entry.
    std::vector<QString> selects;
    // The four counters start at zero and are raised only by the handlers that open_wifi()
    // installs, so their value is the number of requests since the page was opened.
    int scans = 0;
    int connects = 0;
    int disconnects = 0;
    int forgets = 0;

    QQuickWindow* window() const { return app->window(); }
    WifiView& view() const { return app->globals().wifi_view; }
    // Searches the whole window and gives null when no item has the name. Tests use that null as
    // the proof that the banner, the panel or the keyboard does not exist, which is stronger than
    // being invisible.
    QQuickItem* item(QStringView name) const { return find_item(window(), name); }
    QQuickItem* page() const { return item(u"wifiPage"); }
    QQuickItem* list() const { return item(u"networkList"); }
    // The row that shows model row `index`, while it exists.
    QQuickItem* row(int index) const {
        QQuickItem* found = nullptr;
        // The list is asked through its invokable itemAtIndex(). A ListView creates items only for
        // rows in or near its visible part, so a row far down a long model gives null, and `found`
        // also stays null when the call itself fails. Callers check the result before they use it
        // where a missing row would crash the test.
        QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, found),
                                  Q_ARG(int, index));
        return found;
    }
    // Needed between a write to a global and the reading of items or geometry; most tests call it
    // straight after the setter.
    void settled() const { settle(window()); }

    // Declaring the deleted copy constructor removes the implicit default one, so it is asked for
    // explicitly. Copying is ruled out because the handlers keep the address of this object: a
    // copy would have lists and counters of its own that no handler ever fills.
    WifiWindow() = default;
    WifiWindow(const WifiWindow&) = delete;
    WifiWindow& operator=(const WifiWindow&) = delete;
    ~WifiWindow() {
        // The body runs before the members are destroyed, so the check covers everything up to
        // this point while the window is still held. It has to be an EXPECT: the ASSERT macros
        // return from the function, which a destructor does not allow.
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
};

// Builds the window in a fixed order: metrics, handlers, the test's setup, then the switch to the
// Wi-Fi page. The setup's values are thus in place before the page is shown, and any request
// caused by them would already be recorded. Returns null when the window or one of the two main
// items is missing, so each caller begins with ASSERT_NE on the result. The design height is in
// unscaled units while the window size is in pixels: scale 2 goes with 2048 × 1600 for a design of
// 1024 × 800.
std::unique_ptr<WifiWindow> open_wifi(const std::function<void(WifiView&)>& setup,
                                      float scale = 1.0f, QSize window_size = QSize(1024, 800),
                                      float design_height = 800.0f) {
    auto shown = std::make_unique<WifiWindow>();
    shown->app = open_app_window(window_size);
    if (shown->app == nullptr) return nullptr;
    auto& globals = shown->app->globals();
    globals.metrics.set_design_height(design_height);
    globals.metrics.set_scale(scale);
    WifiView& view = globals.wifi_view;
    // The handlers capture the plain address instead of the unique_ptr. It stays valid when the
    // pointer is returned, because moving a unique_ptr moves only the ownership and leaves the
    // object where it is on the heap.
    WifiWindow* raw = shown.get();
    view.on_set_radio([raw](bool on) { raw->radio_requests.push_back(on); });
    view.on_select([raw](const QString& ssid) { raw->selects.push_back(ssid); });
    view.on_scan([raw] { ++raw->scans; });
    view.on_connect([raw] { ++raw->connects; });
    view.on_disconnect([raw] { ++raw->disconnects; });
    view.on_forget([raw] { ++raw->forgets; });
    // An empty function is allowed and leaves the view at its initial values; calling it unchecked
    // would throw std::bad_function_call.
    if (setup) setup(view);
    globals.navigation.set_page(AppPage::Wifi);
    shown->settled();
    // Tests dereference page() and list() without checking them again, so an incomplete page is
    // turned into a failure and a null result here.
    if (shown->page() == nullptr || shown->list() == nullptr) {
        ADD_FAILURE() << "the Wi-Fi page is incomplete";
        return nullptr;
    }
    return shown;
}

// Available, radio on, idle, connected to "Haus" among three networks.
void usual(WifiView& view) {
    // Busy, feedback and the selection are left untouched. Tests that use this setup alone rely on
    // their initial values to get a page without banner and without panel.
    view.set_available(true);
    view.set_radio_on(true);
    view.set_connection("verbunden mit Haus");
    // Row 0 is the connected and saved network, row 1 a secured unknown one, row 2 an open one.
    // Several tests address the rows by these indices, so the order matters as much as the
    // content.
    view.set_networks({network("Haus", 3, true, true), network("Nachbar", 2),
                       network("Café", 1, false, false, false)});
}

QColor colour_of(const QQuickItem* item, const char* property = "color") {
    // A property that does not exist gives an invalid QVariant and from it an invalid QColor,
    // which differs from each colour of the palette. A misspelt property name therefore fails the
    // comparison instead of passing unnoticed. The item itself must not be null.
    return item->property(property).value<QColor>();
}

// Types `text` on the hardware keyboard into the focused item of the window.
void type_text(QQuickWindow* window, const char* text) {
    // Sends one key click per byte, so the text has to be ASCII; an umlaut would be split into the
    // two bytes of its UTF-8 form. The keys go to the window, which hands them to whatever has the
    // focus, so tests first tap the field and check its focus.
    for (const char* c = text; *c != '\0'; ++c) QTest::keyClick(window, *c);
    settle(window);
}

std::string messages(const MessageLog& log) {
    // One message per line, as std::string, because that is what a failed EXPECT can print.
    return log.messages().join(u'\n').toStdString();
}

// ---- page frame ---------------------------------------------------------------------------

struct FrameCase {
    // The name has two uses: PrintTo() shows it in failure reports and the generator of the suite
    // appends it to the test's name. GoogleTest accepts only letters, digits and underscores there
    // and wants each name to be unique within the suite.
    std::string name;
    float scale;
    // Grows with the scale, so the design stays 1024 × 800 and the page 980 units wide in each
    // case: 980 pixels at scale 1 and 1960 at scale 2.
    QSize window;
    bool feedback;
    // Besides selecting a network this also marks it as secured, so the panel comes with the
    // password prompt and the field.
    bool panel;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of its parameter type. Without it a failure would show the raw bytes of the struct. The other
// case types below follow the same pattern.
void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }

class WifiPageFrame : public testing::TestWithParam<FrameCase> {};

// Walks the page from both ends. `top` moves down past the banner, the radio row and the
// connection card, while `list_bottom` moves up past the log box and the panel. What lies between
// the two has to be exactly the list card, so a wrong height or gap in any block shows up there
// too.
TEST_P(WifiPageFrame, BlocksStackWithGapsAndTheListTakesTheRest) {
    const FrameCase& c = GetParam();
    const double s = c.scale;
    MessageLog log;
    auto shown = open_wifi(
        [&c](WifiView& view) {
            usual(view);
            if (c.feedback) view.set_feedback("3 Netze gefunden");
            if (c.panel) view.set_selected_ssid("Nachbar");
            view.set_selected_secured(c.panel);
        },
        c.scale, c.window);
    ASSERT_NE(shown, nullptr);

    const QRectF page = scene_rect(shown->page());
    EXPECT_NEAR(page.width(), 980 * s, 1e-3);
    double top = page.top();

    QQuickItem* banner = shown->item(u"feedbackBanner");
    if (c.feedback) {
        ASSERT_NE(banner, nullptr);
        const QRectF rect = scene_rect(banner);
        EXPECT_NEAR(rect.top(), top, 1e-3);
        EXPECT_NEAR(rect.width(), page.width(), 1e-3);
        EXPECT_NEAR(rect.height(), banner->implicitHeight(), 1e-3);
        // The next block begins one gap of 8 units below the banner; without a banner `top` stays
        // at the page's upper edge, so no empty gap may remain there.
        top = rect.bottom() + 8 * s;
    } else {
        EXPECT_EQ(banner, nullptr);
    }

    // Radio row: check box on the left, the 240 wide scan button at the right end.
    QQuickItem* check_box = shown->item(u"radioCheckBox");
    QQuickItem* scan = shown->item(u"scanButton");
    ASSERT_NE(check_box, nullptr);
    ASSERT_NE(scan, nullptr);
    const QRectF box_rect = scene_rect(check_box);
    const QRectF scan_rect = scene_rect(scan);
    EXPECT_NEAR(box_rect.top(), top, 1e-3);
    EXPECT_NEAR(box_rect.height(), 58 * s, 1e-3);
    EXPECT_NEAR(box_rect.left(), page.left(), 1e-3);
    // What the scan button and one gap leave over: 980 − 240 − 8 = 732 units.
    EXPECT_NEAR(box_rect.width(), (980 - 240 - 8) * s, 1e-3);
    EXPECT_NEAR(scan_rect.top(), top, 1e-3);
    EXPECT_NEAR(scan_rect.height(), 58 * s, 1e-3);
    EXPECT_NEAR(scan_rect.width(), 240 * s, 1e-3);
    EXPECT_NEAR(scan_rect.right(), page.right(), 1e-3);
    top = box_rect.bottom() + 8 * s;

    // Connection card: heading and status row inset 14 on a surface card.
    QQuickItem* card = shown->item(u"connectionCard");
    QQuickItem* heading = shown->item(u"connectionHeading");
    QQuickItem* status = shown->item(u"statusRow");
    ASSERT_NE(card, nullptr);
    const QRectF card_rect = scene_rect(card);
    EXPECT_NEAR(card_rect.top(), top, 1e-3);
    EXPECT_NEAR(card_rect.width(), page.width(), 1e-3);
    // The 28 is the inset of 14 above and below, and the 8 separates the two rows. The rows' own
    // heights come from their fonts, so they are read from the items instead of being written down
    // as numbers.
    EXPECT_NEAR(card_rect.height(),
                28 * s + heading->implicitHeight() + 8 * s + status->implicitHeight(), 1e-3);
    EXPECT_EQ(colour_of(card), QColor(kSurface));
    EXPECT_NEAR(card->property("radius").toDouble(), 10 * s, 1e-4);
    EXPECT_NEAR(scene_rect(heading).left() - card_rect.left(), 14 * s, 1e-3);
    EXPECT_NEAR(scene_rect(heading).top() - card_rect.top(), 14 * s, 1e-3);
    // The page width less an inset of 14 on both sides: 980 − 28 = 952.
    EXPECT_NEAR(scene_rect(heading).width(), 952 * s, 1e-3);
    EXPECT_NEAR(scene_rect(status).top() - scene_rect(heading).bottom(), 8 * s, 1e-3);
    EXPECT_NEAR(scene_rect(status).width(), 952 * s, 1e-3);
    top = card_rect.bottom() + 8 * s;

    // The log box ends the page, 78 high.
    QQuickItem* log_box = shown->item(u"logBox");
    ASSERT_NE(log_box, nullptr);
    const QRectF log_rect = scene_rect(log_box);
    EXPECT_NEAR(log_rect.bottom(), page.bottom(), 1e-3);
    EXPECT_NEAR(log_rect.height(), 78 * s, 1e-3);
    EXPECT_NEAR(log_rect.width(), page.width(), 1e-3);
    // From here on the position is worked out upwards, since the log box is tied to the lower end
    // of the page.
    double list_bottom = log_rect.top() - 8 * s;

    QQuickItem* panel = shown->item(u"selectedNetworkPanel");
    if (c.panel) {
        ASSERT_NE(panel, nullptr);
        // Looked up inside the panel, which also proves that the prompt is a descendant of it and
        // not merely somewhere on the page.
        QQuickItem* prompt = find_item(panel, u"passwordPrompt");
        ASSERT_NE(prompt, nullptr);
        const QRectF panel_rect = scene_rect(panel);
        EXPECT_NEAR(panel_rect.bottom(), list_bottom, 1e-3);
        EXPECT_NEAR(panel_rect.width(), page.width(), 1e-3);
        // Below the prompt come a gap of 4, the field of 58, another gap of 4 and the button row
        // of 58. That is 124 units, or 248 pixels at scale 2, plus the height of the prompt's
        // text.
        EXPECT_NEAR(panel_rect.height(), prompt->implicitHeight() + (4 + 58 + 4 + 58) * s, 1e-3);
        list_bottom = panel_rect.top() - 8 * s;
    } else {
        EXPECT_EQ(panel, nullptr);
    }

    QQuickItem* list_card = shown->item(u"networkListCard");
    ASSERT_NE(list_card, nullptr);
    const QRectF list_rect = scene_rect(list_card);
    EXPECT_NEAR(list_rect.top(), top, 1e-3);
    EXPECT_NEAR(list_rect.bottom(), list_bottom, 1e-3);
    EXPECT_NEAR(list_rect.width(), page.width(), 1e-3);
    // The list fills its card completely, without a margin, so the rows and the scroll bar reach
    // the card's edges.
    EXPECT_EQ(scene_rect(shown->list()), list_rect);
    EXPECT_EQ(colour_of(list_card), QColor(kSurface));
    EXPECT_NEAR(list_card->property("radius").toDouble(), 10 * s, 1e-4);
    EXPECT_TRUE(log.messages().isEmpty()) << messages(log);
}

// Both scales are run with and without the optional blocks, because the banner shifts everything
// below it down and the panel takes its height from the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, WifiPageFrame,
    testing::Values(FrameCase{"Scale1", 1.0f, QSize(1024, 800), false, false},
                    FrameCase{"Scale1FeedbackAndPanel", 1.0f, QSize(1024, 800), true, true},
                    FrameCase{"Scale2", 2.0f, QSize(2048, 1600), false, false},
                    FrameCase{"Scale2FeedbackAndPanel", 2.0f, QSize(2048, 1600), true, true}),
    [](const testing::TestParamInfo<FrameCase>& param_info) { return param_info.param.name; });

TEST(WifiPage, SelectingTakesThePanelsHeightAndOneGapFromTheList) {
    auto shown = open_wifi(usual);
    ASSERT_NE(shown, nullptr);
    QQuickItem* list_card = shown->item(u"networkListCard");
    // Measured before the selection; the same card item is read again afterwards, so the
    // difference is exactly what the panel took: 58 for the buttons and 8 for the gap, 66 in all.
    const double before = list_card->height();
    // Only the name is written. The panel stays without prompt because selected_secured still has
    // its initial value; the panel follows the selected_* values of the global and does not look
    // the network up in the list.
    shown->view().set_selected_ssid("Café");
    shown->settled();
    QQuickItem* panel = shown->item(u"selectedNetworkPanel");
    ASSERT_NE(panel, nullptr);
    // An open network: the panel is the button row alone.
    EXPECT_NEAR(panel->height(), 58, 1e-3);
    EXPECT_NEAR(list_card->height(), before - 58 - 8, 1e-3);
    EXPECT_NEAR(scene_rect(panel).top(), scene_rect(list_card).bottom() + 8, 1e-3);
    EXPECT_NEAR(scene_rect(shown->item(u"logBox")).top(), scene_rect(panel).bottom() + 8, 1e-3);
}

// With a design height of 400 the fixed parts alone ask for 58 + 78 + 124 + 36 + 40 = 336 units:
// radio row, log box, panel without its prompt, card insets and gap, and the five gaps between
// blocks. Text, banner and page frame come on top, so nothing is left for the list and its minimum
// height decides.
TEST(WifiPage, TheListKeepsFiftyPixelsAtAnyScaleWhenTheCanvasIsLow) {
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        auto shown = open_wifi(
            [](WifiView& view) {
                usual(view);
                view.set_feedback("3 Netze gefunden");
                view.set_selected_ssid("Nachbar");
                view.set_selected_secured(true);
            },
            scale, QSize(int(1024 * scale), int(400 * scale)), 400.0f);
        ASSERT_NE(shown, nullptr);
        // The minimum is 50 pixels and is not multiplied by the scale, unlike the sizes below: at
        // scale 2 the log box is 156 high and the list still 50.
        EXPECT_NEAR(shown->item(u"networkListCard")->height(), 50, 1e-3);
        // The other blocks keep their sizes and gaps.
        EXPECT_NEAR(shown->item(u"logBox")->height(), 78 * scale, 1e-3);
        EXPECT_NEAR(scene_rect(shown->item(u"selectedNetworkPanel")).top(),
                    scene_rect(shown->item(u"networkListCard")).bottom() + 8 * scale, 1e-3);
    }
}

struct BannerCase {
    std::string name;
    // Selects the colour: the accent while the tool is available, the warning colour when it is
    // not. The feedback text is the same in both cases, so only this flag can make the difference.
    bool available;
    const char* colour;
};

void PrintTo(const BannerCase& c, std::ostream* out) { *out << c.name; }

class WifiPageBanner : public testing::TestWithParam<BannerCase> {};

TEST_P(WifiPageBanner, ShowsTheFeedbackInTheToolsColour) {
    const BannerCase& c = GetParam();
    auto shown = open_wifi([&c](WifiView& view) {
        view.set_available(c.available);
        view.set_feedback("nmcli fehlt");
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* banner = shown->item(u"feedbackBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->property("text").toString(), "nmcli fehlt");
    EXPECT_EQ(colour_of(banner), QColor(c.colour));
    QQuickItem* message = find_item(banner, u"message");
    // Reads the drawn image in addition to the property. The point lies half a pixel below the
    // banner's upper edge and 20 to the right of its corner, so it hits the topmost line of the
    // banner away from the corner and from the message.
    EXPECT_EQ(pixel(grab(shown->window()), scene_rect(banner).topLeft() + QPointF(20, 0.5)),
              QColor(c.colour));
    EXPECT_EQ(colour_of(message), QColor(c.colour));
}

INSTANTIATE_TEST_SUITE_P(Cases, WifiPageBanner,
                         testing::Values(BannerCase{"Available", true, kAccent},
                                         BannerCase{"ToolMissing", false, kWarning}),
                         [](const testing::TestParamInfo<BannerCase>& param_info) {
                             return param_info.param.name;
                         });

TEST(WifiPage, TheBannerComesAndGoesWithTheFeedback) {
    auto shown = open_wifi(usual);
    ASSERT_NE(shown, nullptr);
    const QRectF page = scene_rect(shown->page());
    EXPECT_EQ(shown->item(u"feedbackBanner"), nullptr);
    EXPECT_NEAR(scene_rect(shown->item(u"radioCheckBox")).top(), page.top(), 1e-3);

    // Written while the page is already open, so this covers the banner being created later, not
    // just its presence at the start.
    shown->view().set_feedback(u"Suche nach Netzen …"_qs);
    shown->settled();
    QQuickItem* banner = shown->item(u"feedbackBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_NEAR(scene_rect(shown->item(u"radioCheckBox")).top(),
                scene_rect(banner).bottom() + 8, 1e-3);

    // A long text wraps and the banner grows by its extra lines.
    const double one_line = banner->height();
    // 28 characters repeated 12 times give 336, too many for one line of the page. The banner
    // found earlier is measured again, so the same item has to grow in place, and the radio row
    // has to follow its new lower edge.
    shown->view().set_feedback(QString("Fehler beim Lesen der Netze ").repeated(12));
    shown->settled();
    EXPECT_GT(banner->height(), one_line + 10);
    EXPECT_NEAR(scene_rect(shown->item(u"radioCheckBox")).top(),
                scene_rect(banner).bottom() + 8, 1e-3);

    // An empty text removes the banner altogether, and its gap with it: the radio row returns to
    // the page's upper edge.
    shown->view().set_feedback("");
    shown->settled();
    EXPECT_EQ(shown->item(u"feedbackBanner"), nullptr);
    EXPECT_NEAR(scene_rect(shown->item(u"radioCheckBox")).top(), page.top(), 1e-3);
}

// ---- radio row ----------------------------------------------------------------------------

struct ScanCase {
    std::string name;
    bool available;
    bool radio_on;
    bool busy;
    // The expected result, true only in the row with the tool available, the radio on and nothing
    // running. Each of the three conditions is missing alone in one case, and all of them together
    // in the last.
    bool enabled;
    // Depends on `busy` alone: a missing tool or a switched-off radio disables the button but
    // leaves its usual caption.
    const char* text;
};

void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.name; }

class WifiPageScanButton : public testing::TestWithParam<ScanCase> {};

TEST_P(WifiPageScanButton, EnabledOnlyWhenAvailableOnAndIdle) {
    const ScanCase& c = GetParam();
    auto shown = open_wifi([&c](WifiView& view) {
        view.set_available(c.available);
        view.set_radio_on(c.radio_on);
        view.set_busy(c.busy);
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* scan = shown->item(u"scanButton");
    EXPECT_EQ(scan->isEnabled(), c.enabled);
    EXPECT_EQ(scan->property("text").toString(), QString::fromUtf8(c.text));
    EXPECT_FALSE(scan->property("primary").toBool());
    EXPECT_FALSE(scan->property("danger").toBool());
    EXPECT_FALSE(scan->property("compact").toBool());
    // The button is tapped in the disabled cases too. The count then has to stay at 0, which shows
    // that the state blocks the request and is not only a matter of looks.
    tap(shown->window(), centre(scan));
    EXPECT_EQ(shown->scans, c.enabled ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WifiPageScanButton,
    testing::Values(ScanCase{"AvailableOnIdle", true, true, false, true, "Netze suchen"},
                    ScanCase{"RadioOff", true, false, false, false, "Netze suchen"},
                    ScanCase{"ToolMissing", false, true, false, false, "Netze suchen"},
                    ScanCase{"Busy", true, true, true, false, "Bitte warten …"},
                    ScanCase{"BusyRadioOffToolMissing", false, false, true, false,
                             "Bitte warten …"}),
    [](const testing::TestParamInfo<ScanCase>& param_info) { return param_info.param.name; });

// The box shows radio_on and nothing else. A tap sends the opposite of the shown state and leaves
// the mark alone, because the handler in this test only records. The mark changes once the test
// itself writes radio_on, as the controller would.
TEST(WifiPage, TheCheckBoxAsksForTheOtherStateAndWaitsForTheController) {
    auto shown = open_wifi([](WifiView& view) { view.set_available(true); });
    ASSERT_NE(shown, nullptr);
    QQuickItem* check_box = shown->item(u"radioCheckBox");
    EXPECT_EQ(check_box->property("text").toString(), "WLAN eingeschaltet");
    EXPECT_FALSE(check_box->property("checked").toBool());
    tap(shown->window(), centre(check_box));
    EXPECT_EQ(shown->radio_requests, std::vector<bool>{true});
    EXPECT_FALSE(check_box->property("checked").toBool());

    shown->view().set_radio_on(true);
    shown->settled();
    EXPECT_TRUE(check_box->property("checked").toBool());
    tap(shown->window(), centre(check_box));
    // The second tap was made with the box checked, so it asks for false; the first entry is still
    // there because the list is not reset between taps.
    EXPECT_EQ(shown->radio_requests, (std::vector<bool>{true, false}));
    // Still checked until the controller writes the new state.
    EXPECT_TRUE(check_box->property("checked").toBool());
}

// The two conditions that disable the scan button are both set here, and yet the check box has to
// answer. With the radio on the only request is for switching it off.
TEST(WifiPage, TheCheckBoxReactsWhileBusyAndWithoutTheTool) {
    auto shown = open_wifi([](WifiView& view) {
        view.set_available(false);
        view.set_radio_on(true);
        view.set_busy(true);
    });
    ASSERT_NE(shown, nullptr);
    tap(shown->window(), centre(shown->item(u"radioCheckBox")));
    EXPECT_EQ(shown->radio_requests, std::vector<bool>{false});
}

TEST(WifiPage, StatusRowShowsTheConnection) {
    auto shown = open_wifi(usual);
    ASSERT_NE(shown, nullptr);
    QQuickItem* heading = shown->item(u"connectionHeading");
    EXPECT_EQ(heading->property("text").toString(), "Verbindung");
    const QFont font = heading->property("font").value<QFont>();
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_EQ(font.weight(), 700);
    EXPECT_EQ(colour_of(heading), QColor(kMuted));
    QQuickItem* status = shown->item(u"statusRow");
    EXPECT_EQ(status->property("label").toString(), "Status");
    EXPECT_EQ(status->property("value").toString(), "verbunden mit Haus");
    // A second value is written while the page is open, so the row has to follow the global and
    // must not keep the text it was created with.
    shown->view().set_connection("nicht verbunden");
    shown->settled();
    EXPECT_EQ(status->property("value").toString(), "nicht verbunden");
}

// ---- network list -------------------------------------------------------------------------

TEST(WifiPageList, RowsAreFullWidthAndStackedWithoutGaps) {
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        const double s = scale;
        MessageLog log;
        auto shown = open_wifi(usual, scale, QSize(int(1024 * scale), int(800 * scale)));
        ASSERT_NE(shown, nullptr);
        const QRectF list = scene_rect(shown->list());
        // The rows end where the always shown vertical bar begins.
        QQuickItem* scroll_bar = shown->item(u"networkListScrollBar");
        const double visible_width = list.width() - scroll_bar->width();
        EXPECT_GT(scroll_bar->width(), 0);
        EXPECT_NEAR(scene_rect(scroll_bar).right(), list.right(), 1e-3);
        for (int i = 0; i < 3; ++i) {
            QQuickItem* row = shown->row(i);
            ASSERT_NE(row, nullptr);
            const QRectF rect = scene_rect(row);
            // Row i begins at i × 56 units: 0, 56 and 112 at scale 1. Any spacing between the rows
            // would add up and fail at the last one.
            EXPECT_NEAR(rect.top(), list.top() + i * 56 * s, 1e-3);
            EXPECT_NEAR(rect.left(), list.left(), 1e-3);
            EXPECT_NEAR(rect.width(), visible_width, 1e-3);
            EXPECT_NEAR(rect.height(), 56 * s, 1e-3);

            QQuickItem* name = find_item(row, u"name");
            QQuickItem* details = find_item(row, u"details");
            const QRectF name_rect = scene_rect(name);
            const QRectF details_rect = scene_rect(details);
            EXPECT_NEAR(name_rect.left() - rect.left(), 8 * s, 1e-3);
            // The 48 units taken from the row are 8 + 8 + 24 + 8: the left padding, the gap, the
            // bar column and the right padding.
            EXPECT_NEAR(name_rect.width(), visible_width - 48 * s, 1e-3);
            EXPECT_NEAR(details_rect.width(), visible_width - 48 * s, 1e-3);
            EXPECT_NEAR(details_rect.top(), name_rect.bottom(), 1e-3);
            // The space above the name equals the space below the details, so the pair of texts is
            // centred in the row without the test knowing the heights of the fonts.
            EXPECT_NEAR(name_rect.top() - rect.top(), rect.bottom() - details_rect.bottom(), 1e-3);
            const QFont name_font = name->property("font").value<QFont>();
            // Pixel sizes are whole numbers, hence the rounding of the scaled value.
            EXPECT_EQ(name_font.pixelSize(), qRound(15 * s));
            EXPECT_EQ(name_font.weight(), 600);
            EXPECT_EQ(colour_of(name), QColor(kText));
            const QFont details_font = details->property("font").value<QFont>();
            EXPECT_EQ(details_font.pixelSize(), qRound(13 * s));
            EXPECT_EQ(details_font.weight(), QFont::Normal);

            const QRectF bars = scene_rect(find_item(row, u"barColumn"));
            EXPECT_NEAR(bars.right(), rect.right() - 8 * s, 1e-3);
            EXPECT_NEAR(bars.width(), 24 * s, 1e-3);
            EXPECT_NEAR(bars.height(), 56 * s, 1e-3);
            // Heights in design units from the weakest bar to the strongest, growing by 4.5 each
            // time.
            const double heights[] = {6, 10.5, 15};
            for (int b = 0; b < 3; ++b) {
                QQuickItem* bar = find_item(row, QString("bar%1").arg(b));
                ASSERT_NE(bar, nullptr);
                const QRectF bar_rect = scene_rect(bar);
                // A bar is 5 wide and the next one starts 7 further on, which leaves 2 between
                // them. The third bar spans 14 to 19, so the column of 24 is wider than the bars
                // it holds.
                EXPECT_NEAR(bar_rect.left() - bars.left(), 7 * b * s, 1e-3);
                EXPECT_NEAR(bar_rect.width(), 5 * s, 1e-3);
                EXPECT_NEAR(bar_rect.height(), heights[b] * s, 1e-3);
                // Centred on the row's middle line.
                EXPECT_NEAR(bar_rect.center().y(), rect.center().y(), 1e-3);
                EXPECT_NEAR(bar->property("radius").toDouble(), s, 1e-4);
            }
        }
        // Row 0 is the active network of usual(), and its details are the ones in the success
        // colour; an inactive row keeps the muted colour.
        EXPECT_EQ(colour_of(find_item(shown->row(0), u"details")), QColor(kSuccess));
        EXPECT_EQ(colour_of(find_item(shown->row(1), u"details")), QColor(kMuted));
        EXPECT_EQ(find_item(shown->row(0), u"name")->property("text").toString(), "Haus");
        EXPECT_EQ(find_item(shown->row(2), u"details")->property("text").toString(),
                  u"offen · 50 %"_qs);
        EXPECT_TRUE(log.messages().isEmpty()) << messages(log);
    }
}

struct BarsCase {
    std::string name;
    int bars;
    // One expected state per bar, the shortest first. The test reads the entries 0 to 2 without a
    // bounds check, so each case has to supply three.
    std::vector<bool> lit;
};

void PrintTo(const BarsCase& c, std::ostream* out) { *out << c.name; }

class WifiPageBars : public testing::TestWithParam<BarsCase> {};

// Bar b is lit when the count is greater than b. A count of 2 lights bars 0 and 1, since 2 is
// greater than both, and leaves bar 2 in the raised colour. Counts outside 0 to 3 are tried as
// well: −1 lights none and 7 lights all three.
TEST_P(WifiPageBars, LightTheBarsUpToTheCount) {
    const BarsCase& c = GetParam();
    auto shown = open_wifi([&c](WifiView& view) { view.set_networks({network("Haus", c.bars)}); });
    ASSERT_NE(shown, nullptr);
    QQuickItem* row = shown->row(0);
    ASSERT_NE(row, nullptr);
    // One picture serves all three bars, as nothing changes during the loop. Comparing pixels as
    // well as properties shows that each bar is really visible at its place.
    const QImage image = grab(shown->window());
    for (int b = 0; b < 3; ++b) {
        QQuickItem* bar = find_item(row, QString("bar%1").arg(b));
        const QColor expected(c.lit[b] ? kText : kRaised);
        EXPECT_EQ(colour_of(bar), expected) << b;
        EXPECT_EQ(pixel(image, centre(bar)), expected) << b;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WifiPageBars,
    testing::Values(BarsCase{"Negative", -1, {false, false, false}},
                    BarsCase{"Zero", 0, {false, false, false}},
                    BarsCase{"One", 1, {true, false, false}},
                    BarsCase{"Two", 2, {true, true, false}},
                    BarsCase{"Three", 3, {true, true, true}},
                    BarsCase{"Seven", 7, {true, true, true}}),
    [](const testing::TestParamInfo<BarsCase>& param_info) { return param_info.param.name; });

struct HighlightCase {
    std::string name;
    QString selected;
    int highlighted;  // row index, or -1 for none
};

void PrintTo(const HighlightCase& c, std::ostream* out) { *out << c.name; }

class WifiPageHighlight : public testing::TestWithParam<HighlightCase> {};

// The three names differ only in the case of a letter or in a trailing blank, which is significant
// in an SSID. A comparison that ignores case or trims would highlight more than one row and fail.
TEST_P(WifiPageHighlight, OnlyTheRowWithExactlyTheSelectedName) {
    const HighlightCase& c = GetParam();
    auto shown = open_wifi([&c](WifiView& view) {
        view.set_networks({network("Haus"), network("haus"), network("Haus ")});
        view.set_selected_ssid(c.selected);
    });
    ASSERT_NE(shown, nullptr);
    const QImage image = grab(shown->window());
    for (int i = 0; i < 3; ++i) {
        QQuickItem* row = shown->row(i);
        ASSERT_NE(row, nullptr);
        const bool expected = i == c.highlighted;
        EXPECT_EQ(row->property("selected").toBool(), expected) << i;
        QQuickItem* background = find_item(row, u"background");
        if (expected) {
            EXPECT_EQ(colour_of(background), QColor(kSelected)) << i;
        } else {
            // Not selected means fully transparent, so only the alpha value is checked; the colour
            // behind it comes from the card.
            EXPECT_EQ(colour_of(background).alpha(), 0) << i;
        }
        // Between the texts and the bars, where only the background shows.
        const QPointF probe(scene_rect(find_item(row, u"barColumn")).left() - 4,
                            scene_rect(row).top() + 2);
        EXPECT_EQ(pixel(image, probe), QColor(expected ? kSelected : kSurface)) << i;
    }
}

// An empty selection and an unknown name both have to leave all rows plain, which is what −1
// stands for: it equals none of the indices in the loop.
INSTANTIATE_TEST_SUITE_P(
    Cases, WifiPageHighlight,
    testing::Values(HighlightCase{"Nothing", "", -1}, HighlightCase{"NotListed", "Nix", -1},
                    HighlightCase{"Exact", "Haus", 0}, HighlightCase{"LowerCase", "haus", 1},
                    HighlightCase{"TrailingBlank", "Haus ", 2}),
    [](const testing::TestParamInfo<HighlightCase>& param_info) { return param_info.param.name; });

// Selecting goes through the controller like the check box. A tap reports the name, and the
// highlight moves only when selected_ssid is written. Tapping the row that is already selected
// still sends its name, so the controller gets that request as well.
TEST(WifiPageList, ATapSelectsAlsoTheSelectedRowAndTheLookWaitsForTheController) {
    auto shown = open_wifi([](WifiView& view) {
        usual(view);
        view.set_selected_ssid("Haus");
    });
    ASSERT_NE(shown, nullptr);
    tap(shown->window(), centre(shown->row(1)));
    EXPECT_EQ(shown->selects, std::vector<QString>{"Nachbar"});
    // Nobody answered: the highlight stays where the global says.
    EXPECT_TRUE(shown->row(0)->property("selected").toBool());
    EXPECT_FALSE(shown->row(1)->property("selected").toBool());
    tap(shown->window(), centre(shown->row(0)));
    EXPECT_EQ(shown->selects, (std::vector<QString>{"Nachbar", "Haus"}));

    shown->view().set_selected_ssid("Nachbar");
    shown->settled();
    EXPECT_FALSE(shown->row(0)->property("selected").toBool());
    EXPECT_TRUE(shown->row(1)->property("selected").toBool());
}

// The lock is lifted again at the end and a row tapped once more. Without that second half the
// test would also pass if the taps missed the rows or the handler were never reached.
TEST(WifiPageList, TouchesDoNothingWhileBusy) {
    auto shown = open_wifi([](WifiView& view) {
        usual(view);
        view.set_busy(true);
    });
    ASSERT_NE(shown, nullptr);
    for (int i = 0; i < 3; ++i) tap(shown->window(), centre(shown->row(i)));
    EXPECT_TRUE(shown->selects.empty());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(shown->row(i)->property("selected").toBool());

    shown->view().set_busy(false);
    shown->settled();
    tap(shown->window(), centre(shown->row(2)));
    EXPECT_EQ(shown->selects, std::vector<QString>{u"Café"_qs});
}

// The long name of 210 characters and the short one stand in the same list, so the short row
// serves as the measure: its bar column has to begin at the same x as that of the long row.
TEST(WifiPageList, ALongNameIsElidedAndTheBarsKeepTheirPlace) {
    auto shown = open_wifi([](WifiView& view) {
        view.set_networks({network(QString("Sehr langer Netzname ").repeated(10)),
                           network("Kurz")});
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* long_row = shown->row(0);
    QQuickItem* short_row = shown->row(1);
    QQuickItem* name = find_item(long_row, u"name");
    EXPECT_TRUE(name->property("truncated").toBool());
    EXPECT_EQ(name->property("lineCount").toInt(), 1);
    // At scale 1 the name gets the row's width less the 48 of paddings, gap and bar column. Its
    // text is cut at that width and may not push the bars to the right.
    EXPECT_NEAR(scene_rect(name).width(),
                shown->list()->width() - shown->item(u"networkListScrollBar")->width() - 48, 1e-3);
    EXPECT_FALSE(find_item(short_row, u"name")->property("truncated").toBool());
    const QRectF long_bars = scene_rect(find_item(long_row, u"barColumn"));
    const QRectF short_bars = scene_rect(find_item(short_row, u"barColumn"));
    EXPECT_NEAR(long_bars.left(), short_bars.left(), 1e-3);
    EXPECT_NEAR(long_bars.width(), 24, 1e-3);
    EXPECT_NEAR(long_row->height(), 56, 1e-3);
}

// The text property returns the raw string whatever the format is, so it cannot show whether the
// markup was interpreted. The format value and the measured width of the name can. The same name
// is selected, which also puts it into the prompt and through the comparison for the highlight.
TEST(WifiPageList, MarkupInANameIsShownAsText) {
    auto shown = open_wifi([](WifiView& view) {
        view.set_networks({network("<b>x</b>")});
        view.set_selected_ssid("<b>x</b>");
        view.set_selected_secured(true);
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* name = find_item(shown->row(0), u"name");
    EXPECT_EQ(name->property("textFormat").toInt(), 0);  // Text.PlainText
    EXPECT_EQ(name->property("text").toString(), "<b>x</b>");
    EXPECT_TRUE(shown->row(0)->property("selected").toBool());
    QQuickItem* prompt = shown->item(u"passwordPrompt");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->property("textFormat").toInt(), 0);
    EXPECT_EQ(prompt->property("text").toString(), u"Passwort für <b>x</b>"_qs);
    // Plain text keeps the brackets: it is wider than the three letters alone.
    EXPECT_GT(name->implicitWidth(), prompt->implicitWidth() / 4);
}

TEST(WifiPageList, EmptyListLeavesAnEmptyCardWithItsScrollBar) {
    MessageLog log;
    auto shown = open_wifi([](WifiView& view) { view.set_available(true); });
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(find_items(shown->list(), u"networkRow").empty());
    // Any visible text in the card would be a placeholder or the rest of a row; the loop names it
    // in the failure. A card without any text item passes as well.
    for (QQuickItem* text : find_items_of_class(shown->item(u"networkListCard"), "QQuickText")) {
        EXPECT_FALSE(text->isVisible()) << text->property("text").toString().toStdString();
    }
    QQuickItem* bar = shown->item(u"networkListScrollBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // The two bars behave differently: the vertical one is shown even with nothing to scroll, the
    // horizontal one only when a row is wider than the list.
    EXPECT_FALSE(shown->item(u"networkListHorizontalScrollBar")->isVisible());
    EXPECT_TRUE(log.messages().isEmpty()) << messages(log);
}

TEST(WifiPageList, ScrollsByWheelAndBarButNotByDragging) {
    MessageLog log;
    auto shown = open_wifi([](WifiView& view) {
        view.set_available(true);
        // 30 rows of 56 make 1680 pixels of content, more than the window is high, so the list has
        // to scroll.
        view.set_networks(networks(30));
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* list = shown->list();
    EXPECT_FALSE(list->property("interactive").toBool());
    EXPECT_TRUE(list->property("clip").toBool());
    EXPECT_EQ(list->property("contentY").toDouble(), 0);
    QQuickItem* bar = shown->item(u"networkListScrollBar");
    EXPECT_TRUE(bar->isVisible());
    // The size is the visible share of the content, so a value below 1 says that there is
    // something to scroll.
    EXPECT_LT(bar->property("size").toDouble(), 1);

    // A finger dragged up over the rows moves nothing and selects nothing.
    const QRectF rect = scene_rect(list);
    drag(shown->window(), rect.center() + QPointF(0, 100), rect.center() - QPointF(0, 100));
    EXPECT_EQ(list->property("contentY").toDouble(), 0);

    // The wheel scrolls, and never past the end.
    wheel(shown->window(), rect.center(), QPoint(0, -120));
    const double after_one = list->property("contentY").toDouble();
    EXPECT_GT(after_one, 0);
    // A hundred notches are far more than the way to the end needs; the surplus checks that the
    // position stops there.
    for (int i = 0; i < 100; ++i) wheel(shown->window(), rect.center(), QPoint(0, -120));
    // The last position puts the end of the content on the lower edge of the list. originY is
    // included because a ListView may move the origin of its content away from 0 while it creates
    // and drops items.
    const double end = list->property("originY").toDouble() +
                       list->property("contentHeight").toDouble() - list->height();
    EXPECT_NEAR(list->property("contentY").toDouble(), end, 1e-3);
    EXPECT_NEAR(list->property("contentHeight").toDouble(), 30 * 56, 1e-3);
    for (int i = 0; i < 100; ++i) wheel(shown->window(), rect.center(), QPoint(0, 120));
    EXPECT_NEAR(list->property("contentY").toDouble(), list->property("originY").toDouble(),
                1e-3);

    // Dragging the bar's thumb scrolls.
    const QRectF thumb = scene_rect(bar);
    // The wheel has brought the list back to its beginning, so the thumb is at the upper end of
    // the bar. Pressing 10 pixels below that end takes hold of it, and the drag then pulls it down
    // by 100.
    drag(shown->window(), QPointF(thumb.center().x(), thumb.top() + 10),
         QPointF(thumb.center().x(), thumb.top() + 110));
    EXPECT_GT(list->property("contentY").toDouble(), 0);
    EXPECT_TRUE(log.messages().isEmpty()) << messages(log);
}

TEST(WifiPageList, ANarrowListScrollsSidewaysInsteadOfSqueezingTheRows) {
    auto shown = open_wifi(usual);
    ASSERT_NE(shown, nullptr);
    QQuickItem* horizontal = shown->item(u"networkListHorizontalScrollBar");
    EXPECT_FALSE(horizontal->isVisible());
    // A canvas only 100 wide leaves a page of 56: less than a row's paddings, gap, bar
    // column and two ellipses.
    shown->app->globals().metrics.set_design_width(100);
    shown->settled();
    EXPECT_TRUE(horizontal->isVisible());
    QQuickItem* row = shown->row(0);
    // The row keeps its minimum width and sticks out of the list, and the horizontal bar makes
    // that part reachable. The bar column keeps its full 24 units all the same.
    EXPECT_GT(row->width(), shown->list()->width());
    EXPECT_NEAR(find_item(row, u"barColumn")->width(), 24, 1e-3);
    EXPECT_GE(find_item(row, u"name")->width(), 1);
}

TEST(WifiPageList, ANewListReplacesTheRows) {
    auto shown = open_wifi(usual);
    ASSERT_NE(shown, nullptr);
    // The whole list is written at once, three networks giving way to one. Counting the row items
    // shows that the former ones are gone, and the name that the row left over shows new data.
    shown->view().set_networks({network("Neu", 1)});
    shown->settled();
    EXPECT_EQ(find_items(shown->list(), u"networkRow").size(), 1u);
    EXPECT_EQ(find_item(shown->row(0), u"name")->property("text").toString(), "Neu");
}

// ---- selected-network panel ---------------------------------------------------------------

struct PanelCase {
    std::string name;
    bool secured;
    bool saved;
    // Expected to be true only when the network is secured and not saved, since a saved one needs
    // no new password.
    bool prompt;
    // Follows `saved` alone; there is nothing to forget for a network that was never stored.
    bool forget_enabled;
};

void PrintTo(const PanelCase& c, std::ostream* out) { *out << c.name; }

class WifiPagePanel : public testing::TestWithParam<PanelCase> {};

// The panel takes its state from selected_secured and selected_saved. The row of "Nachbar" is
// marked as secured in the list in all four cases, yet no prompt may appear when selected_secured
// is false. Geometry, fonts, captions and taps are checked in the same window.
TEST_P(WifiPagePanel, PromptAndFieldOnlyForASecuredUnsavedNetwork) {
    const PanelCase& c = GetParam();
    MessageLog log;
    auto shown = open_wifi([&c](WifiView& view) {
        usual(view);
        view.set_selected_ssid("Nachbar");
        view.set_selected_secured(c.secured);
        view.set_selected_saved(c.saved);
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* panel = shown->item(u"selectedNetworkPanel");
    ASSERT_NE(panel, nullptr);
    const QRectF panel_rect = scene_rect(panel);
    QQuickItem* prompt = find_item(panel, u"passwordPrompt");
    QQuickItem* field = find_item(panel, u"passwordField");
    QQuickItem* row = find_item(panel, u"buttonRow");
    EXPECT_EQ(prompt != nullptr, c.prompt);
    EXPECT_EQ(field != nullptr, c.prompt);
    if (c.prompt) {
        // The comparisons above only record a mismatch and go on. These stop the test before a
        // missing item is dereferenced.
        ASSERT_NE(prompt, nullptr);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(prompt->property("text").toString(), u"Passwort für Nachbar"_qs);
        EXPECT_NEAR(scene_rect(prompt).top(), panel_rect.top(), 1e-3);
        EXPECT_NEAR(scene_rect(prompt).left(), panel_rect.left(), 1e-3);
        EXPECT_NEAR(scene_rect(prompt).width(), panel_rect.width(), 1e-3);
        EXPECT_NEAR(scene_rect(prompt).height(), prompt->implicitHeight(), 1e-3);
        const QFont font = prompt->property("font").value<QFont>();
        EXPECT_EQ(font.pixelSize(), 13);
        EXPECT_EQ(font.weight(), 600);
        EXPECT_EQ(colour_of(prompt), QColor(kMuted));

        const QRectF field_rect = scene_rect(field);
        EXPECT_NEAR(field_rect.top(), scene_rect(prompt).bottom() + 4, 1e-3);
        EXPECT_NEAR(field_rect.height(), 58, 1e-3);
        EXPECT_NEAR(field_rect.width(), panel_rect.width(), 1e-3);
        EXPECT_EQ(colour_of(field), QColor("#151a1f"));
        // The border is a grouped property, so it is read as an object first and its colour is
        // then taken from that object.
        EXPECT_EQ(field->property("border").value<QObject*>()->property("color").value<QColor>(),
                  QColor(kBorder));
        QQuickItem* input = find_item(field, u"passwordInput");
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->property("echoMode").toInt(), 2);  // TextInput.Password
        EXPECT_NEAR(scene_rect(input).left() - field_rect.left(), 14, 1e-3);
        // The input is inset by 14 on the left and on the right of the field, 28 in all, but uses
        // the field's full height, so a tap anywhere between those insets lands in it.
        EXPECT_NEAR(scene_rect(input).width(), field_rect.width() - 28, 1e-3);
        EXPECT_NEAR(scene_rect(input).height(), 58, 1e-3);
        EXPECT_EQ(input->property("font").value<QFont>().pixelSize(), 18);
        EXPECT_EQ(colour_of(input), QColor(kText));
        EXPECT_NEAR(scene_rect(row).top(), field_rect.bottom() + 4, 1e-3);
    } else {
        // Without prompt and field the button row moves up to the panel's upper edge and, with the
        // check of its lower edge below, is the whole panel.
        EXPECT_NEAR(scene_rect(row).top(), panel_rect.top(), 1e-3);
    }
    EXPECT_NEAR(scene_rect(row).height(), 58, 1e-3);
    EXPECT_NEAR(scene_rect(row).bottom(), panel_rect.bottom(), 1e-3);

    QQuickItem* connect = find_item(panel, u"connectButton");
    QQuickItem* disconnect = find_item(panel, u"disconnectButton");
    QQuickItem* forget = find_item(panel, u"forgetButton");
    EXPECT_EQ(connect->property("text").toString(), "Verbinden");
    EXPECT_TRUE(connect->property("primary").toBool());
    EXPECT_EQ(disconnect->property("text").toString(), "Trennen");
    EXPECT_FALSE(disconnect->property("primary").toBool());
    EXPECT_FALSE(disconnect->property("danger").toBool());
    EXPECT_EQ(forget->property("text").toString(), "Vergessen");
    EXPECT_TRUE(forget->property("danger").toBool());
    for (QQuickItem* button : {connect, disconnect, forget}) {
        EXPECT_FALSE(button->property("compact").toBool());
    }
    // Connect and Disconnect are both usable although the selected network is not the connected
    // one: the panel does not compare the two, it only looks at the tool and at a running action.
    EXPECT_TRUE(connect->isEnabled());
    EXPECT_TRUE(disconnect->isEnabled());
    EXPECT_EQ(forget->isEnabled(), c.forget_enabled);

    // The handlers only count, so the state stays as it is between the taps and the panel does not
    // change under the second and third.
    tap(shown->window(), centre(connect));
    tap(shown->window(), centre(disconnect));
    tap(shown->window(), centre(forget));
    EXPECT_EQ(shown->connects, 1);
    EXPECT_EQ(shown->disconnects, 1);
    EXPECT_EQ(shown->forgets, c.forget_enabled ? 1 : 0);
    EXPECT_TRUE(log.messages().isEmpty()) << messages(log);
}

// All four combinations of the two flags, so neither the prompt nor Forget can follow the wrong
// one without failing in some case.
INSTANTIATE_TEST_SUITE_P(
    Cases, WifiPagePanel,
    testing::Values(PanelCase{"Open", false, false, false, false},
                    PanelCase{"OpenSaved", false, true, false, true},
                    PanelCase{"SecuredUnsaved", true, false, true, false},
                    PanelCase{"SecuredSaved", true, true, false, true}),
    [](const testing::TestParamInfo<PanelCase>& param_info) { return param_info.param.name; });

TEST(WifiPagePanel, NoSelectionNoPanel) {
    auto shown = open_wifi(usual);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->item(u"selectedNetworkPanel"), nullptr);
    EXPECT_EQ(shown->item(u"connectButton"), nullptr);
    // With no panel the log box follows the list card after a single gap; an invisible block would
    // leave a second one.
    EXPECT_NEAR(scene_rect(shown->item(u"logBox")).top(),
                scene_rect(shown->item(u"networkListCard")).bottom() + 8, 1e-3);
}

// The row is 980 units wide with two gaps of 8, which leaves 964 for the buttons. Each gets the
// width its caption asks for plus a third of what remains. If the three asked for 364 together,
// each would receive 200 more. Longer captions thus keep wider buttons instead of all three being
// equal.
TEST(WifiPagePanel, TheButtonsShareTheRowFromTheirCaptionWidths) {
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        const double s = scale;
        auto shown = open_wifi(
            [](WifiView& view) {
                usual(view);
                view.set_selected_ssid("Haus");
            },
            scale, QSize(int(1024 * scale), int(800 * scale)));
        ASSERT_NE(shown, nullptr);
        QQuickItem* buttons[] = {shown->item(u"connectButton"), shown->item(u"disconnectButton"),
                                 shown->item(u"forgetButton")};
        double preferred = 0;
        for (QQuickItem* button : buttons) preferred += button->property("preferred_width").toDouble();
        const double share = (980 * s - 2 * 8 * s - preferred) / 3;
        // Carried along from button to button, so each has to begin exactly one gap after the end
        // of the one before.
        double x = scene_rect(shown->page()).left();
        for (QQuickItem* button : buttons) {
            const QRectF rect = scene_rect(button);
            EXPECT_NEAR(rect.left(), x, 1e-3);
            EXPECT_NEAR(rect.width(), button->property("preferred_width").toDouble() + share, 1e-3);
            EXPECT_NEAR(rect.height(), 58 * s, 1e-3);
            x = rect.right() + 8 * s;
        }
        EXPECT_NEAR(scene_rect(buttons[2]).right(), scene_rect(shown->page()).right(), 1e-3);
    }
}

struct PanelLockCase {
    std::string name;
    bool available;
    bool busy;
};

void PrintTo(const PanelLockCase& c, std::ostream* out) { *out << c.name; }

class WifiPagePanelLock : public testing::TestWithParam<PanelLockCase> {};

// The lock covers the buttons and not the input, so a password can be typed while an action runs
// or the tool is missing. The network is unsaved, which keeps Forget disabled here in any case;
// its own lock is covered by the test with the saved network.
TEST_P(WifiPagePanelLock, AllButtonsDisabledButTheFieldTakesTyping) {
    const PanelLockCase& c = GetParam();
    auto shown = open_wifi([&c](WifiView& view) {
        usual(view);
        view.set_available(c.available);
        view.set_busy(c.busy);
        view.set_selected_ssid("Nachbar");
        view.set_selected_secured(true);
        view.set_selected_saved(false);
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* panel = shown->item(u"selectedNetworkPanel");
    for (const char16_t* name : {u"connectButton", u"disconnectButton", u"forgetButton"}) {
        QQuickItem* button = find_item(panel, name);
        EXPECT_FALSE(button->isEnabled());
        tap(shown->window(), centre(button));
    }
    // The sum is enough since the counters never go down: it is 0 only if none of the three was
    // raised.
    EXPECT_EQ(shown->connects + shown->disconnects + shown->forgets, 0);

    QQuickItem* input = shown->item(u"passwordInput");
    tap(shown->window(), centre(input));
    // Stops here if the tap did not give the field the focus, because the keys would then go
    // elsewhere and the password check would fail for a misleading reason.
    ASSERT_TRUE(input->hasActiveFocus());
    type_text(shown->window(), "geheim");
    shown->settled();
    EXPECT_EQ(shown->view().password(), "geheim");
}

INSTANTIATE_TEST_SUITE_P(Cases, WifiPagePanelLock,
                         testing::Values(PanelLockCase{"Busy", true, true},
                                         PanelLockCase{"ToolMissing", false, false}),
                         [](const testing::TestParamInfo<PanelLockCase>& param_info) {
                             return param_info.param.name;
                         });

// Takes one saved network through three states: without the tool Forget is off, with it on, and
// during an action off again. As the network stays saved throughout, only the tool and the busy
// flag can cause the changes.
TEST(WifiPagePanel, ASavedNetworkKeepsForgetEnabledOnlyWithTheTool) {
    auto shown = open_wifi([](WifiView& view) {
        usual(view);
        view.set_available(false);
        view.set_selected_ssid("Haus");
        view.set_selected_saved(true);
    });
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->item(u"forgetButton")->isEnabled());
    shown->view().set_available(true);
    shown->settled();
    EXPECT_TRUE(shown->item(u"forgetButton")->isEnabled());
    shown->view().set_busy(true);
    shown->settled();
    EXPECT_FALSE(shown->item(u"forgetButton")->isEnabled());
}

// The panel with the password field for "Nachbar".
std::unique_ptr<WifiWindow> open_password_panel() {
    // selected_saved is left at its initial value; together with the secured flag that is what
    // brings up prompt and field.
    return open_wifi([](WifiView& view) {
        usual(view);
        view.set_selected_ssid("Nachbar");
        view.set_selected_secured(true);
    });
}

TEST(WifiPagePassword, TypingIsMaskedAndWrittenToTheGlobalWhichCanClearIt) {
    MessageLog log;
    auto shown = open_password_panel();
    ASSERT_NE(shown, nullptr);
    QQuickItem* input = shown->item(u"passwordInput");
    tap(shown->window(), centre(input));
    type_text(shown->window(), "geh eim");
    shown->settled();
    EXPECT_EQ(shown->view().password(), "geh eim");
    EXPECT_EQ(input->property("text").toString(), "geh eim");
    const QString shown_text = input->property("displayText").toString();
    // The mask has one sign per character, the blank included: "geh eim" gives 7. Looking for the
    // first letter then shows that the signs are not the text itself.
    EXPECT_EQ(shown_text.size(), 7);
    EXPECT_FALSE(shown_text.contains(u'g'));

    // The controller clears it (a new selection, a started connection).
    shown->view().set_password("");
    shown->settled();
    EXPECT_EQ(input->property("text").toString(), "");
    // And typing afresh goes on from the empty text.
    type_text(shown->window(), "x");
    shown->settled();
    EXPECT_EQ(shown->view().password(), "x");
    EXPECT_TRUE(log.messages().isEmpty()) << messages(log);
}

// The letter keyboard lies over the lower part of the page: while the password is typed
// the page is lifted just so far that the whole field is above the keyboard, the header
// and the bottom bar stay, and the page drops back when the keyboard goes.
TEST(WifiPagePassword, TheKeyboardNeverHidesTheField) {
    // The second size is a small, low screen, where the keyboard leaves much less room above it
    // than on the large one. The window is opened at 1024 × 800 both times and then given the new
    // design size and the same size in pixels, so the scale stays 1.
    for (const QSize design : {QSize(1024, 800), QSize(800, 480)}) {
        SCOPED_TRACE(std::to_string(design.width()) + " × " + std::to_string(design.height()));
        auto shown = open_password_panel();
        ASSERT_NE(shown, nullptr);
        auto& metrics = shown->app->globals().metrics;
        metrics.set_design_width(static_cast<float>(design.width()));
        metrics.set_design_height(static_cast<float>(design.height()));
        shown->window()->resize(design);
        shown->settled();
        QQuickItem* field = shown->item(u"passwordField");
        QQuickItem* input = shown->item(u"passwordInput");
        // The resting position, taken before the tap because the focus brings up the keyboard and
        // lifts the page. It serves twice: to show that the field would be covered, and as the
        // place it has to return to.
        const QRectF before = scene_rect(field);
        const QRectF title = scene_rect(shown->item(u"pageTitle"));
        const QRectF bar = scene_rect(shown->item(u"bottomBar"));

        tap(shown->window(), centre(input));
        ASSERT_TRUE(input->hasActiveFocus());
        QQuickItem* keyboard = shown->item(u"onScreenKeyboard");
        ASSERT_NE(keyboard, nullptr);
        const double keyboard_top = scene_rect(keyboard).top();
        ASSERT_GT(before.bottom(), keyboard_top);  // the keyboard would cover it
        const QRectF lifted = scene_rect(field);
        // Equality, not merely "above": the field's lower edge has to touch the keyboard's upper
        // edge, so the page is lifted no further than necessary.
        EXPECT_NEAR(lifted.bottom(), keyboard_top, 1e-3);
        EXPECT_NEAR(lifted.height(), before.height(), 1e-3);
        EXPECT_NEAR(lifted.left(), before.left(), 1e-3);
        EXPECT_EQ(scene_rect(shown->item(u"pageTitle")), title);
        EXPECT_EQ(scene_rect(shown->item(u"bottomBar")), bar);
        type_text(shown->window(), "geheim");
        EXPECT_EQ(shown->view().password(), "geheim");
        EXPECT_NEAR(scene_rect(field).bottom(), keyboard_top, 1e-3);

        QQuickItem* done = nullptr;
        // Several keys share the same item name, so the right one is found by its caption.
        for (QQuickItem* key : find_items(keyboard, u"specialKey")) {
            QQuickItem* text = find_item(key, u"label");
            if (text != nullptr && text->property("text").toString() == "Fertig") done = key;
        }
        ASSERT_NE(done, nullptr);
        tap(shown->window(), centre(done));
        EXPECT_EQ(shown->item(u"onScreenKeyboard"), nullptr);
        expect_near_rect(scene_rect(field), before, "after the keyboard");
        // The check is made in each pass while the window is still open, so a message is reported
        // under the size that SCOPED_TRACE names.
        EXPECT_TRUE(shown->log.messages().isEmpty()) << messages(shown->log);
    }
}

TEST(WifiPagePassword, FocusAsksForLettersOnceAndFramesTheField) {
    auto shown = open_password_panel();
    ASSERT_NE(shown, nullptr);
    auto& keyboard = shown->app->globals().keyboard;
    // Set before the tap so that the change made by the focus can be seen; if the pad were already
    // off, the test could not tell whether the field had asked for letters.
    keyboard.set_numeric(true);
    QQuickItem* field = shown->item(u"passwordField");
    QQuickItem* input = shown->item(u"passwordInput");
    QObject* border = field->property("border").value<QObject*>();
    EXPECT_EQ(border->property("color").value<QColor>(), QColor(kBorder));
    EXPECT_TRUE(keyboard.numeric());

    tap(shown->window(), centre(input));
    ASSERT_TRUE(input->hasActiveFocus());
    EXPECT_FALSE(keyboard.numeric());
    EXPECT_EQ(border->property("color").value<QColor>(), QColor(kAccent));
    EXPECT_NE(shown->item(u"onScreenKeyboard"), nullptr);
    // The cursor is one pixel wide.
    EXPECT_NEAR(input->property("cursorRectangle").toRectF().width(), 1, 1e-3);

    // While the field has the focus a number field could switch the pad on; leaving the
    // field does not switch it back.
    keyboard.set_numeric(true);
    input->setFocus(false);
    shown->settled();
    EXPECT_FALSE(input->hasActiveFocus());
    EXPECT_TRUE(keyboard.numeric());
    EXPECT_EQ(border->property("color").value<QColor>(), QColor(kBorder));
}

TEST(WifiPagePassword, ARecreatedFieldShowsTheKeptPassword) {
    auto shown = open_wifi([](WifiView& view) {
        usual(view);
        view.set_selected_ssid("Nachbar");
        view.set_selected_secured(true);
        view.set_password("abc");
    });
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->item(u"passwordInput")->property("text").toString(), "abc");
    // Saved after a connection: the field goes; the password stays in the global.
    shown->view().set_selected_saved(true);
    shown->settled();
    EXPECT_EQ(shown->item(u"passwordField"), nullptr);
    EXPECT_EQ(shown->item(u"passwordPrompt"), nullptr);
    shown->view().set_selected_saved(false);
    shown->settled();
    EXPECT_EQ(shown->item(u"passwordInput")->property("text").toString(), "abc");
    // Neither removing nor creating the field may write to the global; an input that starts empty
    // and reports that would wipe the password here.
    EXPECT_EQ(shown->view().password(), "abc");
}

TEST(WifiPagePassword, ALongNameInThePromptIsNeitherWrappedNorElided) {
    const QString name = QString("Netz mit Ümlauten & Zeichen ").repeated(6);
    auto shown = open_wifi([&name](WifiView& view) {
        view.set_available(true);
        view.set_networks({network(name)});
        view.set_selected_ssid(name);
        view.set_selected_secured(true);
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* prompt = shown->item(u"passwordPrompt");
    EXPECT_EQ(prompt->property("text").toString(), u"Passwort für "_qs + name);
    EXPECT_EQ(prompt->property("lineCount").toInt(), 1);
    EXPECT_FALSE(prompt->property("truncated").toBool());
    // The text needs more room than the prompt has and simply runs past its edge. The prompt
    // itself keeps the panel's width, so a long name does not make the panel wider or higher.
    EXPECT_GT(prompt->implicitWidth(), scene_rect(prompt).width());
}

// ---- log box ------------------------------------------------------------------------------

TEST(WifiPageLog, EmptyLogKeepsTheBoxHeight) {
    auto shown = open_wifi(usual);
    ASSERT_NE(shown, nullptr);
    QQuickItem* box = shown->item(u"logBox");
    EXPECT_NEAR(box->height(), 78, 1e-3);
    EXPECT_EQ(colour_of(box), QColor(kSurface));
    EXPECT_NEAR(box->property("radius").toDouble(), 10, 1e-4);
    EXPECT_FALSE(shown->item(u"logScrollBar")->isVisible());
}

TEST(WifiPageLog, ALongLogScrollsByWheelAndBarOnlyAndDoesNotFollow) {
    MessageLog log;
    QStringList lines;
    // Twelve lines are more than the box of 78 can show, so the bar appears and the view has
    // somewhere to scroll.
    for (int i = 1; i <= 12; ++i) lines << u"Zeile %1 …"_qs.arg(i);
    auto shown = open_wifi([&lines](WifiView& view) {
        usual(view);
        view.set_log(lines.join(u'\n'));
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* area = shown->item(u"logScrollArea");
    QQuickItem* text = shown->item(u"logText");
    QQuickItem* bar = shown->item(u"logScrollBar");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(area->property("interactive").toBool());
    EXPECT_EQ(area->property("contentY").toDouble(), 0);
    // The text has a margin of 8 above and below, 16 together, which scrolls along with it.
    EXPECT_NEAR(area->property("contentHeight").toDouble(), text->height() + 16, 1e-3);
    const QRectF box = scene_rect(shown->item(u"logBox"));
    EXPECT_NEAR(scene_rect(text).left() - box.left(), 8, 1e-3);
    EXPECT_NEAR(scene_rect(text).top() - box.top(), 8, 1e-3);
    // The text ends where the shown bar begins.
    EXPECT_NEAR(text->width(), 980 - 8 - 14, 1e-3);
    expect_no_text_under_bar(shown->item(u"logBox"), bar, "Wi-Fi log");
    EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), 13);
    EXPECT_EQ(colour_of(text), QColor(kMuted));
    EXPECT_EQ(text->property("wrapMode").toInt(), 1);  // Text.WordWrap

    // New lines do not move the view.
    lines << u"Zeile 13 …"_qs;
    shown->view().set_log(lines.join(u'\n'));
    shown->settled();
    // The view was at the top and stays there: the log does not jump to its newest line, so the
    // user decides what is in sight.
    EXPECT_EQ(area->property("contentY").toDouble(), 0);

    // The drag covers 40 pixels and stays inside the box of 78, so it begins and ends on the text
    // and still may not move it.
    drag(shown->window(), box.center() + QPointF(0, 20), box.center() - QPointF(0, 20));
    EXPECT_EQ(area->property("contentY").toDouble(), 0);
    wheel(shown->window(), box.center(), QPoint(0, -120));
    const double scrolled = area->property("contentY").toDouble();
    EXPECT_GT(scrolled, 0);
    // The position survives a new log text.
    lines << u"Zeile 14 …"_qs;
    shown->view().set_log(lines.join(u'\n'));
    shown->settled();
    // Compared exactly, since a new text must not touch the position at all, not even by rounding.
    EXPECT_EQ(area->property("contentY").toDouble(), scrolled);
    EXPECT_TRUE(log.messages().isEmpty()) << messages(log);
}

// The setup writes the radio state, the connection and the networks after the handlers were
// installed. A page that took such a write for a user's action would send a request back, and that
// request would be found here.
TEST(WifiPage, ShowsNothingByItselfAndInvokesNothingWhenShown) {
    MessageLog log;
    auto shown = open_wifi(usual);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->scans, 0);
    EXPECT_TRUE(shown->selects.empty());
    EXPECT_TRUE(shown->radio_requests.empty());
    EXPECT_EQ(find_item(shown->window(), u"pageTitle")->property("text").toString(), "WLAN");
    EXPECT_TRUE(log.messages().isEmpty()) << messages(log);
}

}  // namespace
