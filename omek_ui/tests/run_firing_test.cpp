// A whole firing of the example program, offscreen, as an operator does it: from the main
// menu to the run-select page, "Start", every confirmation answered on the run page, the
// run followed on the graph with fast ticks, "Stop" after the end and "Zum Menü" back to
// the main menu. The window, the controller, the runner and the data directory are the
// real ones.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "omek_ui/app.hpp"
#include "omek_ui/app_window.hpp"
#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/tests/started_app.hpp"
#include "omek_ui/tests/window_harness.hpp"

namespace {

using omek_ui::AppPage;
using namespace omek_ui::testing;

const QColor kPlot("#151a1f");
const QColor kMeasured("#ff8a65");

// The touch buttons under `root` whose caption is `text`.
std::vector<QQuickItem*> buttons_with_text(QQuickItem* root, const QString& text) {
    std::vector<QQuickItem*> found;
    for (QQuickItem* item : find_items_of_class(root, "QQuickRectangle")) {
        if (item->property("primary").isValid() && item->property("text").toString() == text) {
            found.push_back(item);
        }
    }
    return found;
}

class Firing : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "omek-firing-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        data_ = pattern;
        // A fast simulation: every tick is 10 simulated seconds.
        std::ofstream(data_ / "settings.json") << R"({"sim_speed": 100})";

        start_app(data_, window_, controller_);
    }
    void TearDown() override {
        controller_.reset();
        window_.reset();
        std::filesystem::remove_all(data_);
    }

    QQuickWindow* window() { return window_->window(); }
    QQuickItem* item(QStringView name) { return find_item(window(), name); }
    omek_ui::RunView& view() { return window_->globals().run_view; }
    // Texts as UTF-8, so that a failure prints them readably.
    std::string text(QStringView name) {
        return item(name)->property("text").toString().toStdString();
    }
    std::string status() {
        return item(u"statusRow")->property("value").toString().toStdString();
    }

    void tap_item(QStringView name) {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toString().toStdString();
        tap(window(), centre(target));
    }

    // Ticks as the timer does, without waiting for it, until `done` holds; at most `limit`
    // ticks. Settles the window after each tick, so that the page shows every refresh.
    template <typename Done>
    bool tick_until(Done done, int limit = 5000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            controller_->tick();
            settle(window());
        }
        return done();
    }

    // The plot area's rectangle and the measured colour pixels in it, sampled from a grab.
    int measured_pixels() {
        const QRectF plot = scene_rect(item(u"plotArea"));
        const QImage image = grab(window());
        int count = 0;
        for (double y = plot.top() + 1; y < plot.bottom() - 1; y += 1) {
            for (double x = plot.left() + 1; x < plot.right() - 1; x += 2) {
                const QColor c = pixel(image, {x, y});
                if (c.red() > 0xe0 && c.green() > 0x70 && c.green() < 0xa0 && c.blue() < 0x80) {
                    ++count;
                }
            }
        }
        return count;
    }

    std::filesystem::path data_;
    std::shared_ptr<omek_ui::AppWindow> window_;
    std::shared_ptr<omek_ui::bridge::UiController> controller_;
};

TEST_F(Firing, ExampleProgramFromStartToTheMainMenu) {
    MessageLog log;

    // The main menu leads to the run-select page, which lists the example program.
    tap_item(u"runButton");
    ASSERT_EQ(window_->globals().navigation.page(), AppPage::RunSelect);
    QQuickItem* select_page = item(u"runSelectPage");
    ASSERT_NE(select_page, nullptr);
    const std::vector<QQuickItem*> start = buttons_with_text(select_page, "Start");
    ASSERT_EQ(start.size(), 1u);
    tap(window(), centre(start[0]));

    // The run page, waiting for the first confirmation.
    ASSERT_EQ(window_->globals().navigation.page(), AppPage::Run);
    ASSERT_NE(item(u"runPage"), nullptr);
    EXPECT_EQ(window_->globals().navigation.status_message(), "");
    EXPECT_EQ(text(u"programName"), "Beispiel Glasur");
    EXPECT_EQ(text(u"stepLine"), "Schritt 1 von 5: Start");
    EXPECT_EQ(status(), "Warte auf Bestätigung");
    ASSERT_NE(item(u"ackBox"), nullptr);
    EXPECT_EQ(text(u"ackMessage"), "Start: Ofen beladen");
    EXPECT_TRUE(item(u"skipButton")->isEnabled());
    // Nothing has run yet: the cursor stands at the plot area's left edge.
    ASSERT_NE(item(u"cursorLine"), nullptr);
    EXPECT_EQ(scene_rect(item(u"cursorLine")).left(), scene_rect(item(u"plotArea")).left());
    const double graph_waiting = scene_rect(item(u"graph")).height();

    tap_item(u"confirmButton");
    EXPECT_EQ(status(), "Läuft");
    EXPECT_EQ(item(u"ackBox"), nullptr);
    EXPECT_GT(scene_rect(item(u"graph")).height(), graph_waiting);

    // Heating: the heater is on and the measured curve and the cursor move to the right.
    ASSERT_TRUE(tick_until([&] { return view().heater_on(); }));
    EXPECT_EQ(text(u"heaterLine"), "Heizung an");
    EXPECT_EQ(item(u"heaterLine")->property("color").value<QColor>(), kMeasured);
    ASSERT_TRUE(tick_until(
        [&] { return view().step_text().endsWith("Heizen") && measured_pixels() > 20; }, 200));
    QQuickItem* cursor = item(u"cursorLine");
    ASSERT_NE(cursor, nullptr);
    const double cursor_early = scene_rect(cursor).left();
    const int curve_early = measured_pixels();
    EXPECT_GT(curve_early, 0);
    for (int i = 0; i < 5; ++i) controller_->tick();
    settle(window());
    EXPECT_GT(scene_rect(item(u"cursorLine")).left(), cursor_early);
    EXPECT_GT(measured_pixels(), curve_early);
    EXPECT_TRUE(text(u"temperature").ends_with(" °C")) << text(u"temperature");

    // The hold asks first, then shows its remaining time in the "Schritt" row.
    ASSERT_TRUE(tick_until([&] { return view().show_ack(); }));
    ASSERT_NE(item(u"ackBox"), nullptr);
    EXPECT_EQ(text(u"ackMessage"), "Schritt „Halten“ bestätigen");
    EXPECT_EQ(text(u"stepLine"), "Schritt 3 von 5: Halten");
    EXPECT_TRUE(item(u"skipButton")->isEnabled());
    tap_item(u"confirmButton");
    ASSERT_TRUE(tick_until([&] { return item(u"remainingRow") != nullptr; }, 20));
    EXPECT_EQ(item(u"remainingRow")->property("label").toString(), "Schritt");
    const QString remaining = item(u"remainingRow")->property("value").toString();
    EXPECT_TRUE(remaining == "Restzeit 1:00" || remaining.startsWith("Restzeit 0:"))
        << remaining.toStdString();

    // The natural cooling: heater off, no remaining time.
    ASSERT_TRUE(tick_until([&] { return view().step_text().endsWith("Abkühlen"); }, 50));
    EXPECT_EQ(item(u"remainingRow"), nullptr);
    ASSERT_TRUE(tick_until([&] { return !view().heater_on(); }, 50));
    EXPECT_EQ(text(u"heaterLine"), "Heizung aus");
    EXPECT_EQ(item(u"heaterLine")->property("color").value<QColor>(), QColor("#a3aeb7"));

    // The end step asks for its confirmation; after it the run is over.
    ASSERT_TRUE(tick_until([&] { return view().show_ack(); }));
    EXPECT_EQ(text(u"ackMessage"), "Ende: Fertig");
    tap_item(u"confirmButton");
    ASSERT_TRUE(tick_until([&] { return view().state_text() == "Fertig"; }, 20));
    EXPECT_EQ(status(), "Fertig");
    EXPECT_EQ(item(u"ackBox"), nullptr);
    EXPECT_FALSE(item(u"skipButton")->isEnabled());
    EXPECT_GT(measured_pixels(), curve_early);

    // "Stop" after the end keeps the finished run.
    tap_item(u"stopButton");
    EXPECT_EQ(status(), "Fertig");
    EXPECT_EQ(window_->globals().navigation.page(), AppPage::Run);

    // "Zum Menü" ends on the main menu.
    tap_item(u"menuButton");
    EXPECT_EQ(window_->globals().navigation.page(), AppPage::Menu);
    flush_deferred_deletes();
    settle(window());
    EXPECT_EQ(item(u"runPage"), nullptr);
    EXPECT_NE(item(u"menuPage"), nullptr);
    EXPECT_EQ(text(u"runButton"), "Programm ablaufen lassen");
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

}  // namespace
