/*
 * Opens the main window on the versions page and checks its geometry, colours, texts, enabled
 * states, taps, scrolling and confirmation dialog. open_versions builds the window, installs
 * callbacks that record what the page reports, lets the test fill the shared globals, and then
 * switches to the page, so the first layout already sees that data. From there a test plays the
 * controller: it writes to the version view, calls settle() and reads the items again by name. The
 * recorders do not write to the view, so a change that appears after a tap alone would come from
 * the page itself. Expected sizes are design pixels times the canvas scale.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QMetaObject>
#include <QQuickItem>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "omek_ui/tests/window_harness.hpp"

namespace {

using omek_ui::AppPage;
using omek_ui::BranchListItem;
using omek_ui::CommitListItem;
using namespace omek_ui::testing;

// The activate button shows one of these three captions. A running program wins over a switch in
// progress: with both flags set, the button is expected to read kLocked and not kApplying.
const QString kLocked = QString::fromUtf8("Wechsel gesperrt – Programm läuft");
const QString kApplying = QString::fromUtf8("Wird angewendet …");
const QString kActivate = "Ausgewählte Version aktivieren";

// `count` branches "branch-1" … with empty details, as the controller writes them.
std::vector<BranchListItem> branches(int count) {
    std::vector<BranchListItem> items;
    // Names count from 1 while rows count from 0, so branch_row(1) shows "branch-2". The
    // designated initialisers have to follow the order in which the struct declares its fields.
    for (int i = 1; i <= count; ++i) items.push_back({.details = "", .name = "branch-" + QString::number(i)});
    return items;
}

// `count` commits with the hashes "hash-1" … and the subjects "Commit 1" ….
std::vector<CommitListItem> commits(int count) {
    std::vector<CommitListItem> items;
    for (int i = 1; i <= count; ++i) {
        const QString n = QString::number(i);
        // The single arg() call fills both places marked %1: for n = 2 the details read "abc2 ·
        // 2026-03-02 · Ada", which the layout test compares literally.
        items.push_back({.details = QString::fromUtf8("abc%1 · 2026-03-0%1 · Ada").arg(n),
                         .hash = "hash-" + n,
                         .subject = "Commit " + n});
    }
    return items;
}

// Reads the QML property by name, so no C++ type for the item is needed. An item without that
// property yields an empty string; the item itself must not be null.
QString text_of(const QQuickItem* item) { return item->property("text").toString(); }
// Works for rectangles and texts alike, since both have a "color" property: for a row it is the
// tint behind the lines, for a text the colour of the letters.
QColor color_of(const QQuickItem* item) { return item->property("color").value<QColor>(); }

// The main window on the versions page; every callback of the page is recorded.
struct VersionsWindow {
    // Keeps the application window alive for as long as the test holds this struct. Items and rows
    // handed out below belong to that window and must not be used after it.
    std::shared_ptr<omek_ui::AppWindow> app;
    // Keys in the order in which the page reported them. Repeated taps are kept as repeated
    // entries, which is how tests see that tapping the current choice is reported again.
    std::vector<QString> targets;
    std::vector<QString> branch_taps;
    std::vector<QString> commit_taps;
    // Plain counters, because these callbacks carry no argument: a test compares the exact number
    // to catch both a lost tap and a double report.
    int refreshes = 0;
    int switch_requests = 0;
    int confirms = 0;
    int cancels = 0;

    QQuickWindow* window() const { return app->window(); }
    // The same object the page is bound to. After writing to it, call settle() before reading
    // items.
    omek_ui::VersionView& view() const { return app->globals().version_view; }
    // Searches again on every call and gives null when no such item exists. Tests use that to tell
    // a missing banner, dialog or page from a hidden one.
    QQuickItem* item(QStringView name) const { return find_item(window(), name); }
    // Scene coordinates make items with different parents comparable, and the centre of such a
    // rectangle can be passed straight to tap(). The named item has to exist.
    QRectF rect(QStringView name) const { return scene_rect(item(name)); }

    // The row that shows model row `index` of the list named `list`, while it exists.
    QQuickItem* row(QStringView list, int index) const {
        // Stays null when the list has no item for that index, either because the index is past
        // the end or because the row is outside the part the list has created. Tests that rely on
        // a row far down scroll to it first.
        QQuickItem* found = nullptr;
        // Calls the list's itemAtIndex by name through the meta-object, so the list's C++ class
        // need not be known here.
        QMetaObject::invokeMethod(item(list), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, found),
                                  Q_ARG(int, index));
        return found;
    }
    QQuickItem* branch_row(int index) const { return row(u"branchList", index); }
    QQuickItem* commit_row(int index) const { return row(u"commitList", index); }
    // 0 means the top; the value grows as the view moves down. It is read from the flickable
    // itself, so it works for both lists and for the log area.
    double content_y(QStringView flickable) const {
        return item(flickable)->property("contentY").toDouble();
    }
    // The qualified name is needed: inside the struct this member hides the free function, and a
    // plain settle(window()) would not compile.
    void settle() const { omek_ui::testing::settle(window()); }
};

// The design size is in unscaled pixels and the real window is design times scale: 1024 × 800 at
// scale 2 opens a window of 2048 × 1600.
struct Canvas {
    float scale = 1.0f;
    QSize design = QSize(1024, 800);
};

// Sets the globals before the page is shown, as the controller does on entering it.
template <typename Prepare>
std::unique_ptr<VersionsWindow> open_versions(Prepare prepare, Canvas canvas = {}) {
    // Lives on the heap because the callbacks below keep its raw address. Returning the unique_ptr
    // moves the pointer, not the struct, so that address stays valid for the test.
    auto shown = std::make_unique<VersionsWindow>();
    // Rounds to the nearest pixel instead of cutting off, so a product that lands just below a
    // whole number does not lose a pixel.
    const QSize window_size(
        static_cast<int>(std::lround(static_cast<float>(canvas.design.width()) * canvas.scale)),
        static_cast<int>(std::lround(static_cast<float>(canvas.design.height()) * canvas.scale)));
    shown->app = open_app_window(window_size);
    // Callers check the result with ASSERT_NE before they use it, so a null pointer ends the test
    // there.
    if (shown->app == nullptr) return nullptr;
    auto& globals = shown->app->globals();
    // The metrics are set before the page is selected, so the page is laid out for this canvas
    // from the start and needs no second pass to reach the expected sizes.
    globals.metrics.set_design_width(static_cast<float>(canvas.design.width()));
    globals.metrics.set_design_height(static_cast<float>(canvas.design.height()));
    globals.metrics.set_scale(canvas.scale);
    auto& view = globals.version_view;
    VersionsWindow* raw = shown.get();
    // The recorders copy the key and leave the view as it is. A test that needs an answer to a
    // request installs its own handler, which takes the place of the one set here.
    view.on_select_target([raw](const QString& key) { raw->targets.push_back(key); });
    view.on_select_branch([raw](const QString& name) { raw->branch_taps.push_back(name); });
    view.on_select_commit([raw](const QString& hash) { raw->commit_taps.push_back(hash); });
    view.on_refresh([raw] { ++raw->refreshes; });
    view.on_request_switch([raw] { ++raw->switch_requests; });
    view.on_confirm_switch([raw] { ++raw->confirms; });
    view.on_cancel_switch([raw] { ++raw->cancels; });
    // Runs after the metrics and callbacks are in place but before the page is selected. What it
    // writes is therefore the state the page starts with, not a later update.
    prepare(globals);
    globals.navigation.set_page(AppPage::Versions);
    // Item lookups and rectangles are meaningful after the pending creation and layout work has
    // been done.
    shown->settle();
    // Checks one item at the root and one at the bottom of the page, so a page that did not load
    // ends here and not in a null access later.
    if (shown->item(u"versionsPage") == nullptr || shown->item(u"activateButton") == nullptr) {
        // ASSERT macros need a function that returns void, so the failure is recorded by hand and
        // null is returned.
        ADD_FAILURE() << "the versions page is incomplete";
        return nullptr;
    }
    return shown;
}

// For a call with just a Canvas, the template would fit too, with Prepare deduced as Canvas. This
// overload is chosen because a non-template function wins over an equally good template.
std::unique_ptr<VersionsWindow> open_versions(Canvas canvas = {}) {
    return open_versions([](omek_ui::SharedGlobals&) {}, canvas);
}

// ---------------------------------------------------------------------------------------
// Layout

struct LayoutCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    std::string name;
    Canvas canvas;
    // Already multiplied by the scale, as written in the table: 13 at scale 1 and 26 at scale 2.
    // The test compares it without a further factor.
    int font;          // the headings' and the log's pixel size
    int title_font;    // the rows' title lines
};

// GoogleTest finds this overload by the argument's namespace and prints the case name in failure
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

// Adds nothing to the fixture; it binds the parameter type to the TEST_P below.
class VersionsLayout : public testing::TestWithParam<LayoutCase> {};

// Works inwards from both ends: first the cells anchored to the top of the page, then those
// anchored to the bottom, and then the lists row, which has to fill exactly what lies between
// them. Columns, rows and lines of text follow inside it.
TEST_P(VersionsLayout, CellsFromTopToBottomAndColumnsByStretch) {
    const LayoutCase& c = GetParam();
    // Every fixed size below is a design pixel count times this factor. The exceptions are the
    // fonts, which come from the table, and the lists' minimum width of 50.
    const double s = c.canvas.scale;
    // Declared ahead of the window, so messages logged while the page is being created can be
    // collected as well; the test demands at the end that there are none.
    MessageLog log;
    auto shown = open_versions(
        [](omek_ui::SharedGlobals& g) {
            g.version_view.set_branches(branches(2));
            g.version_view.set_commits(commits(2));
            g.version_view.set_installed_app("main · abc1234");
            g.version_view.set_installed_system("unbekannt");
        },
        c.canvas);
    ASSERT_NE(shown, nullptr);

    const QRectF page = shown->rect(u"versionsPage");
    // At scale 1 the page is 1024 − 44 = 980 wide, at scale 2 it is 1960, and on the 800 design it
    // is 756.
    EXPECT_NEAR(page.width(), (c.canvas.design.width() - 44) * s, 1e-3);
    // No hint was set, so the banner must not exist at all. That is why the selector can be
    // expected at the very top of the page.
    EXPECT_EQ(shown->item(u"hintBanner"), nullptr);

    // Selector row on top: the selector takes what the 200 × scale button leaves.
    const QRectF selector = shown->rect(u"targetSelector");
    const QRectF refresh = shown->rect(u"refreshButton");
    EXPECT_NEAR(selector.top(), page.top(), 1e-3);
    EXPECT_NEAR(selector.left(), page.left(), 1e-3);
    EXPECT_NEAR(selector.height(), 44 * s, 1e-3);
    EXPECT_NEAR(refresh.width(), 200 * s, 1e-3);
    EXPECT_NEAR(refresh.height(), 44 * s, 1e-3);
    EXPECT_NEAR(refresh.right(), page.right(), 1e-3);
    // Together with the checks on both outer edges this fixes the selector's width without naming
    // it: 980 − 200 − 8 = 772 at scale 1.
    EXPECT_NEAR(refresh.left() - selector.right(), 8 * s, 1e-3);
    EXPECT_EQ(text_of(find_item(shown->item(u"refreshButton"), u"caption")), "Aktualisieren");
    EXPECT_TRUE(shown->item(u"refreshButton")->property("compact").toBool());

    // Installed versions: padding, heading, two rows.
    QQuickItem* box = shown->item(u"installedBox");
    const QRectF box_rect = scene_rect(box);
    EXPECT_NEAR(box_rect.top() - selector.bottom(), 8 * s, 1e-3);
    EXPECT_NEAR(box_rect.width(), page.width(), 1e-3);
    EXPECT_EQ(color_of(box), QColor("#1e252c"));
    EXPECT_NEAR(box->property("radius").toDouble(), 10 * s, 1e-4);
    QQuickItem* heading = shown->item(u"installedHeading");
    QQuickItem* app_row = shown->item(u"installedAppRow");
    QQuickItem* system_row = shown->item(u"installedSystemRow");
    EXPECT_EQ(text_of(heading), "Aktuell aktiv");
    EXPECT_EQ(heading->property("font").value<QFont>().pixelSize(), c.font);
    EXPECT_EQ(heading->property("font").value<QFont>().weight(), 700);
    EXPECT_EQ(color_of(heading), QColor("#a3aeb7"));
    EXPECT_EQ(app_row->property("label").toString(), "Anwendung");
    EXPECT_EQ(app_row->property("value").toString(), "main · abc1234");
    EXPECT_EQ(system_row->property("label").toString(), "System");
    EXPECT_EQ(system_row->property("value").toString(), "unbekannt");
    // All three children share one left edge and one width, the box less 14 on either side: 980 −
    // 28 = 952 at scale 1.
    for (QQuickItem* child : {heading, app_row, system_row}) {
        EXPECT_NEAR(scene_rect(child).left() - box_rect.left(), 14 * s, 1e-3);
        EXPECT_NEAR(scene_rect(child).width(), page.width() - 28 * s, 1e-3);
    }
    EXPECT_NEAR(scene_rect(heading).top() - box_rect.top(), 14 * s, 1e-3);
    EXPECT_NEAR(scene_rect(app_row).top() - scene_rect(heading).bottom(), 8 * s, 1e-3);
    EXPECT_NEAR(scene_rect(system_row).top() - scene_rect(app_row).bottom(), 8 * s, 1e-3);
    // Top padding, gaps and bottom padding are all checked, so the box can have no height beyond
    // its content. Its total height is left out because it depends on the font.
    EXPECT_NEAR(box_rect.bottom() - scene_rect(system_row).bottom(), 14 * s, 1e-3);

    // Activate button at the bottom, the log box above it.
    const QRectF button = shown->rect(u"activateButton");
    const QRectF log_box = shown->rect(u"logBox");
    // From here the cells are measured from the bottom edge. At scale 1 the button, a gap, the log
    // and another gap take 58 + 8 + 120 + 8 = 194 pixels below the lists row.
    EXPECT_NEAR(button.bottom(), page.bottom(), 1e-3);
    EXPECT_NEAR(button.height(), 58 * s, 1e-3);
    EXPECT_NEAR(button.width(), page.width(), 1e-3);
    EXPECT_NEAR(button.top() - log_box.bottom(), 8 * s, 1e-3);
    EXPECT_NEAR(log_box.height(), 120 * s, 1e-3);
    EXPECT_NEAR(log_box.width(), page.width(), 1e-3);
    EXPECT_EQ(color_of(shown->item(u"logBox")), QColor("#1e252c"));
    EXPECT_NEAR(shown->item(u"logBox")->property("radius").toDouble(), 10 * s, 1e-4);

    // The lists row takes the rest.
    const QRectF lists = shown->rect(u"listsRow");
    // The row's height is not stated. The gaps above and below pin it between the installed box
    // and the log, which holds for every canvas in the table.
    EXPECT_NEAR(lists.top() - box_rect.bottom(), 8 * s, 1e-3);
    EXPECT_NEAR(log_box.top() - lists.bottom(), 8 * s, 1e-3);
    EXPECT_NEAR(lists.width(), page.width(), 1e-3);

    // Columns: each asks for its heading, or the list's 50 px when wider, and the rest of
    // the row goes to them 32 : 68.
    QQuickItem* branch_heading = shown->item(u"branchHeading");
    QQuickItem* commit_heading = shown->item(u"commitHeading");
    EXPECT_EQ(text_of(branch_heading), "Kanal");
    EXPECT_EQ(text_of(commit_heading), "Releases");
    // The heading's natural width may be fractional and is rounded up to whole pixels before the
    // rest is shared out; without ceil the columns would differ by more than the tolerance.
    const double branch_wants = std::max(50.0, std::ceil(branch_heading->implicitWidth()));
    const double commit_wants = std::max(50.0, std::ceil(commit_heading->implicitWidth()));
    // The list's 50 pixels do not grow with the scale, but the heading does. At scale 2 the text
    // "Kanal" has outgrown them and decides the column's minimum width.
    if (s == 1.0) {
        EXPECT_EQ(branch_wants, 50);  // "Kanal" is narrower than the list
    } else {
        EXPECT_GT(branch_wants, 50);
    }
    // If "Releases" asked for 60 pixels at scale 1, 980 − 8 − 50 − 60 = 862 would be left. The
    // columns would then be 50 + 275.84 = 325.84 and 60 + 586.16 = 646.16 wide, which with the gap
    // of 8 adds up to 980 again.
    const double spare = page.width() - 8 * s - branch_wants - commit_wants;
    const QRectF branch_column = shown->rect(u"branchColumn");
    const QRectF commit_column = shown->rect(u"commitColumn");
    EXPECT_NEAR(branch_column.width(), branch_wants + 0.32 * spare, 1e-3);
    EXPECT_NEAR(commit_column.width(), commit_wants + 0.68 * spare, 1e-3);
    EXPECT_NEAR(branch_column.left(), page.left(), 1e-3);
    EXPECT_NEAR(commit_column.left() - branch_column.right(), 8 * s, 1e-3);
    EXPECT_NEAR(commit_column.right(), page.right(), 1e-3);

    // Both columns follow the same naming pattern, so the prefix gives all four item names. The
    // QString built for a lookup lives until the end of that statement, long enough for the view
    // passed to item().
    for (const char16_t* side : {u"branch", u"commit"}) {
        const QString name = QString::fromUtf16(side);
        QQuickItem* column_heading = shown->item(QString(name + "Heading"));
        QQuickItem* frame = shown->item(QString(name + "Frame"));
        QQuickItem* list = shown->item(QString(name + "List"));
        const QRectF column = shown->rect(QString(name + "Column"));
        EXPECT_EQ(column_heading->property("font").value<QFont>().pixelSize(), c.font);
        EXPECT_EQ(column_heading->property("font").value<QFont>().weight(), 700);
        EXPECT_EQ(color_of(column_heading), QColor("#a3aeb7"));
        EXPECT_NEAR(scene_rect(column_heading).top(), lists.top(), 1e-3);
        EXPECT_NEAR(scene_rect(column_heading).width(), column.width(), 1e-3);
        // The heading keeps its natural height and the frame takes the remainder of the column,
        // down to the lower edge of the lists row.
        EXPECT_NEAR(scene_rect(column_heading).height(), column_heading->implicitHeight(), 1e-3);
        EXPECT_NEAR(scene_rect(frame).top() - scene_rect(column_heading).bottom(), 4 * s, 1e-3);
        EXPECT_NEAR(scene_rect(frame).bottom(), lists.bottom(), 1e-3);
        EXPECT_NEAR(scene_rect(frame).width(), column.width(), 1e-3);
        EXPECT_EQ(color_of(frame), QColor("#1e252c"));
        EXPECT_NEAR(frame->property("radius").toDouble(), 10 * s, 1e-4);
        EXPECT_EQ(scene_rect(list), scene_rect(frame));
        // Without clipping, rows that are scrolled partly out of view would be painted over the
        // heading and the cells below.
        EXPECT_TRUE(list->clip());
        // Turns off dragging and flicking by touch. The lists move by wheel and scroll bar
        // instead, as ListsScrollByBarAndWheelButNotByDragging checks.
        EXPECT_FALSE(list->property("interactive").toBool());
    }

    // Rows: 56 × scale, full width, stacked from the top, two lines centred as one block.
    for (int i = 0; i < 2; ++i) {
        for (QQuickItem* row : {shown->branch_row(i), shown->commit_row(i)}) {
            // Ends the test here when a row was not created, because the lines that follow
            // dereference it.
            ASSERT_NE(row, nullptr);
            const QRectF rect = scene_rect(row);
            // A ListView puts its rows into a content item, so three steps up lead from the row to
            // the content item, the list and then the frame.
            const QRectF frame = scene_rect(row->parentItem()->parentItem()->parentItem());
            EXPECT_NEAR(rect.height(), 56 * s, 1e-3);
            EXPECT_NEAR(rect.width(), frame.width(), 1e-3);
            EXPECT_NEAR(rect.left(), frame.left(), 1e-3);
            // Rows touch each other with no spacing: the second one starts 56 pixels below the
            // frame's top at scale 1 and 112 at scale 2.
            EXPECT_NEAR(rect.top(), frame.top() + i * 56 * s, 1e-3);
            QQuickItem* title = find_item(row, u"title");
            QQuickItem* details = find_item(row, u"details");
            for (QQuickItem* line : {title, details}) {
                EXPECT_NEAR(scene_rect(line).left() - rect.left(), 8 * s, 1e-3);
                EXPECT_NEAR(scene_rect(line).width(), rect.width() - 16 * s, 1e-3);
                EXPECT_NEAR(scene_rect(line).height(), line->implicitHeight(), 1e-3);
            }
            EXPECT_NEAR(scene_rect(details).top(), scene_rect(title).bottom(), 1e-3);
            // The space above the title equals the space below the details, so the pair is centred
            // as a block even though the two lines differ in height.
            EXPECT_NEAR(scene_rect(title).top() - rect.top(),
                        rect.bottom() - scene_rect(details).bottom(), 1e-3);
            const QFont title_font = title->property("font").value<QFont>();
            EXPECT_EQ(title_font.pixelSize(), c.title_font);
            EXPECT_EQ(title_font.weight(), 600);
            EXPECT_EQ(color_of(title), QColor("#f2f5f8"));
            const QFont details_font = details->property("font").value<QFont>();
            EXPECT_EQ(details_font.pixelSize(), c.font);
            EXPECT_EQ(details_font.weight(), QFont::Normal);
            EXPECT_EQ(color_of(details), QColor("#a3aeb7"));
        }
    }
    // Checks the second entry instead of the first, so a list that showed the same element in all
    // rows would be noticed.
    EXPECT_EQ(text_of(find_item(shown->branch_row(1), u"title")), "branch-2");
    EXPECT_EQ(text_of(find_item(shown->commit_row(1), u"title")), "Commit 2");
    EXPECT_EQ(text_of(find_item(shown->commit_row(1), u"details")),
              QString::fromUtf8("abc2 · 2026-03-02 · Ada"));

    // The log's text, inset 8 × scale.
    QQuickItem* log_text = shown->item(u"logText");
    EXPECT_NEAR(scene_rect(log_text).left() - log_box.left(), 8 * s, 1e-3);
    EXPECT_NEAR(scene_rect(log_text).top() - log_box.top(), 8 * s, 1e-3);
    EXPECT_NEAR(scene_rect(log_text).width(), log_box.width() - 16 * s, 1e-3);
    EXPECT_EQ(log_text->property("font").value<QFont>().pixelSize(), c.font);
    EXPECT_EQ(color_of(log_text), QColor("#a3aeb7"));

    // The bars exist even when they are not needed and are merely hidden. Two rows of 56 fit into
    // the frame and the log is empty, so nothing overflows on any of these canvases.
    for (const char16_t* bar : {u"branchScrollBar", u"commitScrollBar", u"logScrollBar"}) {
        EXPECT_FALSE(shown->item(bar)->isVisible()) << QString::fromUtf16(bar).toStdString();
    }
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Compared with the default canvas, each other case changes one thing: the scale, the height or
// the width. The font sizes follow the scale alone, 13 and 15 becoming 26 and 30.
INSTANTIATE_TEST_SUITE_P(
    Canvases, VersionsLayout,
    testing::Values(LayoutCase{"DefaultCanvas", {1.0f, QSize(1024, 800)}, 13, 15},
                    LayoutCase{"Scale2", {2.0f, QSize(1024, 800)}, 26, 30},
                    LayoutCase{"TallerPage", {1.0f, QSize(1024, 1000)}, 13, 15},
                    LayoutCase{"NarrowerPage", {1.0f, QSize(800, 800)}, 13, 15}),
    [](const testing::TestParamInfo<LayoutCase>& param_info) { return param_info.param.name; });

// Compares two live windows with each other, where the layout test compares one window with fixed
// numbers.
TEST(VersionsPage, ScaleTwoDoublesEverySize) {
    auto one = open_versions();
    auto two = open_versions(Canvas{2.0f, QSize(1024, 800)});
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NEAR(two->rect(u"refreshButton").width(), 400, 1e-3);
    EXPECT_NEAR(two->rect(u"logBox").height(), 240, 1e-3);
    EXPECT_NEAR(two->item(u"logBox")->property("radius").toDouble(), 20, 1e-4);
    // Every cell doubles except the lists row, whose height is what the others leave.
    for (const char16_t* name : {u"targetSelector", u"installedBox", u"logBox", u"activateButton"}) {
        // Offsets are taken from the page's own top so that its position in the window does not
        // matter. The tolerance is 2 pixels because text heights need not double exactly, and each
        // cell below the installed box inherits such a difference.
        EXPECT_NEAR(two->rect(name).top() - two->rect(u"versionsPage").top(),
                    2 * (one->rect(name).top() - one->rect(u"versionsPage").top()), 2)
            << QString::fromUtf16(name).toStdString();
    }
}

// Extra height has a single taker. What lies above the lists row must stay in place, what lies
// below must move down without changing its size.
TEST(VersionsPage, TallerOrShorterPageChangesOnlyTheListsRow) {
    auto normal = open_versions();
    auto taller = open_versions(Canvas{1.0f, QSize(1024, 1000)});
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(taller, nullptr);
    const double grown = taller->rect(u"versionsPage").height() - normal->rect(u"versionsPage").height();
    // The two designs are 800 and 1000 high, so all 200 additional pixels reach the page at scale
    // 1.
    EXPECT_NEAR(grown, 200, 1e-3);
    EXPECT_NEAR(taller->rect(u"listsRow").height() - normal->rect(u"listsRow").height(), grown, 1e-3);
    for (const char16_t* name : {u"targetSelector", u"refreshButton", u"installedBox"}) {
        // These cells lie above the growing row, so position and size can be compared exactly,
        // without a tolerance.
        EXPECT_EQ(taller->rect(name), normal->rect(name)) << QString::fromUtf16(name).toStdString();
    }
    for (const char16_t* name : {u"logBox", u"activateButton"}) {
        EXPECT_EQ(taller->rect(name).size(), normal->rect(name).size());
        EXPECT_NEAR(taller->rect(name).top() - normal->rect(name).top(), grown, 1e-3);
    }
    // A narrower page keeps the refresh button's width.
    auto narrower = open_versions(Canvas{1.0f, QSize(800, 800)});
    ASSERT_NE(narrower, nullptr);
    EXPECT_NEAR(narrower->rect(u"refreshButton").width(), 200, 1e-3);
    // The selector absorbs the whole difference of 1024 − 800 = 224 pixels: it shrinks from 772 to
    // 548 while the button beside it stays at 200.
    EXPECT_NEAR(normal->rect(u"targetSelector").width() - narrower->rect(u"targetSelector").width(),
                224, 1e-3);
}

// ---------------------------------------------------------------------------------------
// Hint banner

TEST(VersionsPage, HintInsertsTheBannerAtTheTop) {
    MessageLog log;
    // Configured from the start, so the first hint appears in the blue variant and the amber one
    // can be provoked later by clearing the flag.
    auto shown = open_versions([](omek_ui::SharedGlobals& g) { g.version_view.set_configured(true); });
    ASSERT_NE(shown, nullptr);
    const QRectF page = shown->rect(u"versionsPage");
    // Rectangles are copies, so they keep the positions without a banner. They serve both for
    // measuring the shift and for checking at the end that the page returns to the same state.
    const QRectF selector_before = shown->rect(u"targetSelector");
    const QRectF box_before = shown->rect(u"installedBox");
    const QRectF lists_before = shown->rect(u"listsRow");
    const QRectF log_before = shown->rect(u"logBox");
    const QRectF button_before = shown->rect(u"activateButton");

    shown->view().set_hint("Branches werden geladen …");
    shown->settle();
    QQuickItem* banner = shown->item(u"hintBanner");
    ASSERT_NE(banner, nullptr);
    const QRectF banner_rect = scene_rect(banner);
    EXPECT_NEAR(banner_rect.top(), page.top(), 1e-3);
    EXPECT_NEAR(banner_rect.width(), page.width(), 1e-3);
    EXPECT_NEAR(banner_rect.height(), banner->implicitHeight(), 1e-3);
    EXPECT_EQ(banner->property("text").toString(), "Branches werden geladen …");
    EXPECT_EQ(banner->property("color").value<QColor>(), QColor("#64b5f6"));
    // The banner brings its own height plus one gap of 8. A banner 40 pixels high would push the
    // selector and the installed box down by 48 and shorten the lists row by the same 48.
    const double moved = banner_rect.height() + 8;
    EXPECT_NEAR(shown->rect(u"targetSelector").top() - selector_before.top(), moved, 1e-3);
    EXPECT_NEAR(shown->rect(u"installedBox").top() - box_before.top(), moved, 1e-3);
    EXPECT_NEAR(lists_before.height() - shown->rect(u"listsRow").height(), moved, 1e-3);
    // The lists row pays for the banner alone, so the log and the button must not move by even a
    // fraction of a pixel.
    EXPECT_EQ(shown->rect(u"logBox"), log_before);
    EXPECT_EQ(shown->rect(u"activateButton"), button_before);

    // Amber while nothing is configured; a longer hint wraps and grows the banner.
    shown->view().set_configured(false);
    // Six repetitions make a text far wider than the 980 pixels of the page, so it cannot fit on
    // one line.
    shown->view().set_hint(QString("Keine Quelle für die Anwendung eingetragen. ").repeated(6));
    shown->settle();
    // Looked up again, so the test does not depend on whether the page kept the item or built a
    // new one for the changed hint.
    banner = shown->item(u"hintBanner");
    EXPECT_EQ(banner->property("color").value<QColor>(), QColor("#f0c674"));
    // A margin of 10 pixels rules out rounding and shows that at least one more line of text was
    // added.
    EXPECT_GT(scene_rect(banner).height(), banner_rect.height() + 10);
    EXPECT_NEAR(shown->rect(u"targetSelector").top() - scene_rect(banner).bottom(), 8, 1e-3);
    EXPECT_EQ(shown->rect(u"logBox"), log_before);

    // Blanks count as a text; the empty text removes the banner and the space.
    shown->view().set_hint(" ");
    shown->settle();
    EXPECT_NE(shown->item(u"hintBanner"), nullptr);
    shown->view().set_hint("");
    shown->settle();
    EXPECT_EQ(shown->item(u"hintBanner"), nullptr);
    // The layout must come back exactly, with no gap left where the banner was.
    EXPECT_EQ(shown->rect(u"targetSelector"), selector_before);
    EXPECT_EQ(shown->rect(u"listsRow"), lists_before);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Here the hint is written before the page exists, while the previous test sets it on a page that
// is already shown. Both ways must lead to a banner.
TEST(VersionsPage, HintIsShownFromTheFirstFrameAndAsPlainText) {
    auto shown = open_versions([](omek_ui::SharedGlobals& g) {
        g.version_view.set_hint("<b>3 Branches</b> geladen");
        g.version_view.set_configured(true);
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* message = find_item(shown->item(u"hintBanner"), u"message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(text_of(message), "<b>3 Branches</b> geladen");
    // The text property gives back the string as it was set, whatever the format, so comparing it
    // does not prove that the tags are drawn literally. The format has to be checked on its own.
    EXPECT_EQ(message->property("textFormat").toInt(), 0);  // Text.PlainText
}

// ---------------------------------------------------------------------------------------
// States of the controls

struct StateCase {
    std::string name;
    bool run_active;
    bool busy;
    bool configured;
    bool can_switch;
    bool selector_enabled;
    bool refresh_enabled;
    bool activate_enabled;
    QString activate_text;
};

void PrintTo(const StateCase& c, std::ostream* out) { *out << c.name; }

class VersionsStates : public testing::TestWithParam<StateCase> {};

// Checks every row of the table twice over: once through the properties of the controls and once
// through real taps, since a control could look disabled and still report.
TEST_P(VersionsStates, EnabledStatesTextsAndTaps) {
    const StateCase& c = GetParam();
    MessageLog log;
    // Capturing the case by reference is fine here, because open_versions runs the function before
    // it returns.
    auto shown = open_versions([&c](omek_ui::SharedGlobals& g) {
        g.run_view.set_active(c.run_active);
        g.version_view.set_busy(c.busy);
        g.version_view.set_configured(c.configured);
        g.version_view.set_can_switch(c.can_switch);
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* selector = shown->item(u"targetSelector");
    QQuickItem* refresh = shown->item(u"refreshButton");
    QQuickItem* activate = shown->item(u"activateButton");
    EXPECT_EQ(selector->isEnabled(), c.selector_enabled);
    EXPECT_EQ(refresh->isEnabled(), c.refresh_enabled);
    EXPECT_EQ(activate->isEnabled(), c.activate_enabled);
    EXPECT_EQ(text_of(find_item(activate, u"caption")), c.activate_text);
    // The refresh button keeps its caption in every state; the activate button alone explains why
    // it is locked.
    EXPECT_EQ(text_of(find_item(refresh, u"caption")), "Aktualisieren");
    EXPECT_TRUE(activate->property("primary").toBool());

    // A tap reaches the controller exactly while the control is enabled.
    const QRectF system_cell = scene_rect(find_items(selector, u"cell").at(1));
    // All three controls are tapped whatever their state. The recorders change nothing in the
    // view, so the second and third tap still meet the same state as the first, and no dialog
    // opens to cover the page.
    tap(shown->window(), system_cell.center());
    tap(shown->window(), shown->rect(u"refreshButton").center());
    tap(shown->window(), shown->rect(u"activateButton").center());
    EXPECT_EQ(shown->targets, c.selector_enabled ? std::vector<QString>{"system"}
                                                 : std::vector<QString>{});
    EXPECT_EQ(shown->refreshes, c.refresh_enabled ? 1 : 0);
    EXPECT_EQ(shown->switch_requests, c.activate_enabled ? 1 : 0);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// The table reads as rules. The selector needs no switch in progress; refreshing also needs a
// configured source; activating needs can_switch, no switch in progress and no running program.
// RunningAndBusy fixes the priority of the captions, and RunningConfigured shows that a running
// program blocks neither the selector nor the refresh button.
INSTANTIATE_TEST_SUITE_P(
    FourInputs, VersionsStates,
    testing::Values(
        StateCase{"NothingConfigured", false, false, false, false, true, false, false, kActivate},
        StateCase{"ConfiguredNothingSelected", false, false, true, false, true, true, false, kActivate},
        StateCase{"ConfiguredAndSelected", false, false, true, true, true, true, true, kActivate},
        StateCase{"BusyConfigured", false, true, true, true, false, false, false, kApplying},
        StateCase{"BusyUnconfigured", false, true, false, false, false, false, false, kApplying},
        StateCase{"RunningConfigured", true, false, true, true, true, true, false, kLocked},
        StateCase{"RunningUnconfigured", true, false, false, false, true, false, false, kLocked},
        StateCase{"RunningAndBusy", true, true, true, true, false, false, false, kLocked}),
    [](const testing::TestParamInfo<StateCase>& param_info) { return param_info.param.name; });

// The states above are set before the page opens. This test changes them on a visible page and
// keeps using the same button pointer, so the existing item has to follow the flags.
TEST(VersionsPage, ControlsFollowBusyWithoutAnyAction) {
    auto shown = open_versions([](omek_ui::SharedGlobals& g) {
        g.version_view.set_configured(true);
        g.version_view.set_can_switch(true);
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* activate = shown->item(u"activateButton");
    // Goes through busy, idle and running in turn. The return to idle in the middle proves that
    // the controls recover and are not merely switched off once.
    shown->view().set_busy(true);
    shown->settle();
    EXPECT_FALSE(activate->isEnabled());
    EXPECT_EQ(text_of(find_item(activate, u"caption")), kApplying);
    // The selector's labels turn grey.
    for (QQuickItem* label : find_items(shown->item(u"targetSelector"), u"label")) {
        EXPECT_EQ(color_of(label), QColor("#6b757e"));
    }
    shown->view().set_busy(false);
    shown->settle();
    EXPECT_TRUE(activate->isEnabled());
    EXPECT_TRUE(shown->item(u"refreshButton")->isEnabled());
    EXPECT_TRUE(shown->item(u"targetSelector")->isEnabled());
    EXPECT_EQ(text_of(find_item(activate, u"caption")), kActivate);
    // This flag belongs to another view of the shared globals, so the page has to listen to the
    // run state as well as to its own.
    shown->app->globals().run_view.set_active(true);
    shown->settle();
    EXPECT_FALSE(activate->isEnabled());
    EXPECT_EQ(text_of(find_item(activate, u"caption")), kLocked);
}

TEST(VersionsPage, TargetSelectorShowsTheTargetAndReportsEveryTap) {
    auto shown = open_versions([](omek_ui::SharedGlobals& g) { g.version_view.set_target("system"); });
    ASSERT_NE(shown, nullptr);
    const auto cells = find_items(shown->item(u"targetSelector"), u"cell");
    // Ends the test before the cells are indexed if their number is not two.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(text_of(find_item(cells[0], u"label")), "Anwendung");
    EXPECT_EQ(text_of(find_item(cells[1], u"label")), "System");
    EXPECT_EQ(color_of(cells[1]), QColor("#2f4a5e"));
    // The alpha value is compared alone, because the other channels of a fully transparent colour
    // have no visible effect.
    EXPECT_EQ(color_of(cells[0]).alpha(), 0);
    // The current option again, then the other: both reported, nothing changed by the page.
    tap(shown->window(), centre(cells[1]));
    tap(shown->window(), centre(cells[0]));
    EXPECT_EQ(shown->targets, (std::vector<QString>{"system", "app"}));
    // The recorder does not store the key, so the target must still be the old one. The page
    // reports a wish and the tint waits for set_target.
    EXPECT_EQ(shown->view().target(), "system");
    EXPECT_EQ(color_of(cells[1]), QColor("#2f4a5e"));
    shown->view().set_target("app");
    shown->settle();
    EXPECT_EQ(color_of(cells[0]), QColor("#2f4a5e"));
    EXPECT_EQ(color_of(cells[1]).alpha(), 0);
}

// ---------------------------------------------------------------------------------------
// Lists

TEST(VersionsPage, HighlightIsExactTextEquality) {
    MessageLog log;
    auto shown = open_versions([](omek_ui::SharedGlobals& g) {
        g.version_view.set_branches({{.details = "", .name = "main"},
                                     {.details = "", .name = "Main"},
                                     {.details = "", .name = "main "}});
        auto listed = commits(3);
        // A subject equal to the selected hash must not count: only the hash is compared.
        listed[0].subject = "hash-2";
        g.version_view.set_commits(listed);
        g.version_view.set_selected_branch("Main");
        g.version_view.set_selected_commit("hash-2");
    });
    ASSERT_NE(shown, nullptr);
    auto highlighted = [](QQuickItem* row) { return color_of(row) == QColor("#2f4a5e"); };
    auto transparent = [](QQuickItem* row) { return color_of(row).alpha() == 0; };
    EXPECT_TRUE(transparent(shown->branch_row(0)));
    EXPECT_TRUE(highlighted(shown->branch_row(1)));
    EXPECT_TRUE(transparent(shown->branch_row(2)));
    EXPECT_TRUE(transparent(shown->commit_row(0)));
    EXPECT_TRUE(highlighted(shown->commit_row(1)));
    EXPECT_TRUE(transparent(shown->commit_row(2)));
    // The tint is drawn over the frame.
    const QImage image = grab(shown->window());
    // The names are short and start at the left, so a point 40 pixels right of the centre shows
    // the tint and no part of a letter.
    EXPECT_EQ(pixel(image, centre(shown->branch_row(1)) + QPointF(40, 0)), QColor("#2f4a5e"));
    // This point lies above the title line and, 30 pixels in from the side, clear of the frame's
    // rounded corner of radius 10. A transparent row shows the frame's colour there.
    EXPECT_EQ(pixel(image, scene_rect(shown->branch_row(0)).topRight() + QPointF(-30, 3)),
              QColor("#1e252c"));

    // The highlight follows a new selection and a new list at once.
    shown->view().set_selected_branch("main ");
    // An empty selection equals none of the listed hashes, so the highlight disappears from the
    // commits completely.
    shown->view().set_selected_commit("");
    shown->settle();
    EXPECT_TRUE(transparent(shown->branch_row(1)));
    EXPECT_TRUE(highlighted(shown->branch_row(2)));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(transparent(shown->commit_row(i)));
    // The selection stays "main " while its element moves from index 2 to index 1. The highlight
    // has to move along, which shows that it is tied to the name and not to a position.
    shown->view().set_branches({{.details = "", .name = "main"}, {.details = "", .name = "main "}});
    shown->settle();
    EXPECT_TRUE(highlighted(shown->branch_row(1)));
    // A selection that names no listed element highlights nothing.
    shown->view().set_selected_branch("gone");
    shown->settle();
    EXPECT_TRUE(transparent(shown->branch_row(0)));
    EXPECT_TRUE(transparent(shown->branch_row(1)));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Taps on rows are reported with the branch's name or the commit's hash, also when that row is the
// selected one already. While a switch is in progress they are dropped.
TEST(VersionsPage, RowTapsReportTheKeyOnlyWhileNotBusy) {
    auto shown = open_versions([](omek_ui::SharedGlobals& g) {
        g.version_view.set_branches(branches(2));
        g.version_view.set_commits(commits(2));
        g.version_view.set_selected_branch("branch-1");
    });
    ASSERT_NE(shown, nullptr);
    // The selected branch again, then a commit, and the same commit again.
    tap(shown->window(), centre(shown->branch_row(0)));
    // Two opposite corners, a few pixels inside, show that the whole row takes the tap and not
    // just its text.
    tap(shown->window(), scene_rect(shown->commit_row(1)).bottomRight() + QPointF(-3, -2));
    tap(shown->window(), scene_rect(shown->commit_row(1)).topLeft() + QPointF(2, 2));
    EXPECT_EQ(shown->branch_taps, std::vector<QString>{"branch-1"});
    EXPECT_EQ(shown->commit_taps, (std::vector<QString>{"hash-2", "hash-2"}));
    // The row does not highlight itself: only the controller's answer moves the tint.
    EXPECT_EQ(color_of(shown->commit_row(1)).alpha(), 0);
    shown->view().set_selected_commit("hash-2");
    shown->settle();
    EXPECT_EQ(color_of(shown->commit_row(1)), QColor("#2f4a5e"));

    shown->view().set_busy(true);
    shown->settle();
    // Taken after settle(), so the picture already contains the look of the busy page. A
    // difference after the two taps could then only come from the taps.
    const QImage before = grab(shown->window());
    tap(shown->window(), centre(shown->branch_row(1)));
    tap(shown->window(), centre(shown->commit_row(0)));
    // The sizes are still those from before the page became busy: one branch tap and two commit
    // taps.
    EXPECT_EQ(shown->branch_taps.size(), 1u);
    EXPECT_EQ(shown->commit_taps.size(), 2u);
    EXPECT_EQ(grab(shown->window()), before);

    shown->view().set_busy(false);
    shown->settle();
    // The same row that was ignored a moment ago must report again, so the lock does not outlast
    // the flag.
    tap(shown->window(), centre(shown->branch_row(1)));
    EXPECT_EQ(shown->branch_taps.back(), "branch-2");
    // Below the last row nothing is touched.
    tap(shown->window(), QPointF(centre(shown->branch_row(1)).x(),
                                 scene_rect(shown->branch_row(1)).bottom() + 20));
    EXPECT_EQ(shown->branch_taps.size(), 2u);
}

TEST(VersionsPage, RowLooksTheSameWhileTouched) {
    auto shown = open_versions([](omek_ui::SharedGlobals& g) { g.version_view.set_branches(branches(2)); });
    ASSERT_NE(shown, nullptr);
    const QPointF point = centre(shown->branch_row(0));
    const QImage before = grab(shown->window());
    // Press and release are sent separately here so that a picture can be taken while the row is
    // held down.
    press(shown->window(), point);
    EXPECT_EQ(grab(shown->window()), before);
    release(shown->window(), point);
    // Proves that the press did hit the row. Without this check the two equal pictures could also
    // come from a press that landed elsewhere.
    EXPECT_EQ(shown->branch_taps, std::vector<QString>{"branch-1"});
}

TEST(VersionsPage, LongTextsAreElidedAndTheRowKeepsItsHeight) {
    auto shown = open_versions([](omek_ui::SharedGlobals& g) {
        g.version_view.set_branches({{.details = "", .name = QString("feature/sehr-lang-").repeated(10)}});
        // The second commit keeps its short text and serves as the counterpart: it must not be
        // cut, and its position shows whether the long row above has grown.
        auto listed = commits(2);
        listed[0].subject = QString("Ein sehr langer Commit-Betreff ").repeated(10);
        listed[0].details = QString("Details ").repeated(60);
        g.version_view.set_commits(listed);
    });
    ASSERT_NE(shown, nullptr);
    for (QQuickItem* row : {shown->branch_row(0), shown->commit_row(0)}) {
        QQuickItem* title = find_item(row, u"title");
        // The property is true when the text did not fit and was cut. Together with a line count
        // of one it tells eliding apart from wrapping.
        EXPECT_TRUE(title->property("truncated").toBool());
        EXPECT_EQ(title->property("lineCount").toInt(), 1);
        EXPECT_NEAR(row->height(), 56, 1e-3);
        // The title has to end before the inset of 8 pixels at the right edge; the small addition
        // allows for floating-point error.
        EXPECT_LE(scene_rect(title).right(), scene_rect(row).right() - 8 + 1e-3);
    }
    EXPECT_TRUE(find_item(shown->commit_row(0), u"details")->property("truncated").toBool());
    EXPECT_FALSE(find_item(shown->commit_row(1), u"title")->property("truncated").toBool());
    EXPECT_NEAR(scene_rect(shown->commit_row(1)).top(), scene_rect(shown->commit_row(0)).bottom(), 1e-3);
}

// Subjects, log output and version texts come from outside the page, so tags in them must appear
// as characters and not be interpreted as formatting.
TEST(VersionsPage, MarkupInASubjectIsShownLiterally) {
    auto shown = open_versions([](omek_ui::SharedGlobals& g) {
        auto listed = commits(1);
        listed[0].subject = "<b>x</b>";
        g.version_view.set_commits(listed);
        g.version_view.set_log("<b>x</b>");
        g.version_view.set_installed_app("<b>x</b>");
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* title = find_item(shown->commit_row(0), u"title");
    EXPECT_EQ(title->property("textFormat").toInt(), 0);  // Text.PlainText
    EXPECT_EQ(text_of(title), "<b>x</b>");
    EXPECT_EQ(shown->item(u"logText")->property("textFormat").toInt(), 0);
    EXPECT_EQ(text_of(shown->item(u"logText")), "<b>x</b>");
    QQuickItem* installed = find_item(shown->item(u"installedAppRow"), u"value");
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->property("textFormat").toInt(), 0);
    EXPECT_EQ(text_of(installed), "<b>x</b>");
    // Drawn as typed: the tags take room that a bold "x" would not.
    auto plain = open_versions([](omek_ui::SharedGlobals& g) {
        auto listed = commits(1);
        listed[0].subject = "x";
        g.version_view.set_commits(listed);
    });
    ASSERT_NE(plain, nullptr);
    // The implicit width is the text's natural width, independent of the column. The tags add
    // seven characters to the "x", which is well over the 20 pixels asked for here.
    EXPECT_GT(title->implicitWidth(), find_item(plain->commit_row(0), u"title")->implicitWidth() + 20);
}

// Uses a list of releases instead of commits: one channel without details, and entries whose hash
// field holds a version number.
TEST(VersionsPage, ReleaseRowsKeepTheirEmptyDetailsLine) {
    MessageLog log;
    auto shown = open_versions([](omek_ui::SharedGlobals& g) {
        g.version_view.set_configured(true);
        g.version_view.set_branches({{.details = "", .name = "releases"}});
        g.version_view.set_selected_branch("releases");
        g.version_view.set_commits(
            {{.details = QString::fromUtf8("1.4.0 · 2026-03-01T10:00:00Z · CDN"),
              .hash = "1.4.0",
              .subject = "omek-1.4.0.tar.gz"},
             {.details = QString::fromUtf8("1.3.2 · 2026-02-11T08:30:00Z · CDN"),
              .hash = "1.3.2",
              .subject = "omek-1.3.2.tar.gz"}});
        g.version_view.set_hint("2 Release(s) vom CDN");
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* branch = shown->branch_row(0);
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(color_of(branch), QColor("#2f4a5e"));
    QQuickItem* title = find_item(branch, u"title");
    QQuickItem* details = find_item(branch, u"details");
    EXPECT_EQ(text_of(title), "releases");
    EXPECT_EQ(text_of(details), "");
    // The empty line keeps its height, so the title sits above the centre as on every row.
    EXPECT_TRUE(details->isVisible());
    // An empty text still takes the height of one line of its font. If it collapsed to zero, the
    // title would move to the middle and this row would look different from the others.
    EXPECT_GT(details->height(), 10);
    const QRectF row = scene_rect(branch);
    // The centred block includes the empty line, so the two outer gaps are equal although the
    // visible text sits too high; the next check measures that offset.
    EXPECT_NEAR(scene_rect(title).top() - row.top(), row.bottom() - scene_rect(details).bottom(), 1e-3);
    EXPECT_LT(scene_rect(title).center().y(), row.center().y() - 4);
    // The list has one element, so asking for the second row gives null.
    EXPECT_EQ(shown->branch_row(1), nullptr);

    EXPECT_EQ(text_of(find_item(shown->commit_row(0), u"title")), "omek-1.4.0.tar.gz");
    EXPECT_EQ(text_of(find_item(shown->commit_row(0), u"details")),
              QString::fromUtf8("1.4.0 · 2026-03-01T10:00:00Z · CDN"));
    EXPECT_EQ(text_of(shown->item(u"commitHeading")), "Releases");
    tap(shown->window(), centre(shown->commit_row(1)));
    // The key that is reported comes from the hash field, here "1.3.2", and not from the file name
    // in the subject.
    EXPECT_EQ(shown->commit_taps, std::vector<QString>{"1.3.2"});
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

TEST(VersionsPage, EmptyListsKeepTheirFramesAndHeadings) {
    auto shown = open_versions();
    ASSERT_NE(shown, nullptr);
    for (const char16_t* name : {u"branchFrame", u"commitFrame"}) {
        EXPECT_TRUE(shown->item(name)->isVisible());
        // The frame's height comes from the lists row and not from its content, so it stays tall
        // with no rows at all.
        EXPECT_GT(shown->rect(name).height(), 100);
    }
    EXPECT_TRUE(find_items(shown->item(u"branchList"), u"branchRow").empty());
    EXPECT_TRUE(find_items(shown->item(u"commitList"), u"commitRow").empty());
    EXPECT_TRUE(shown->item(u"branchHeading")->isVisible());
    EXPECT_TRUE(shown->item(u"commitHeading")->isVisible());
    EXPECT_FALSE(shown->item(u"branchScrollBar")->isVisible());
    EXPECT_FALSE(shown->item(u"commitScrollBar")->isVisible());
    // No placeholder: no visible text in the frames.
    for (const char16_t* name : {u"branchFrame", u"commitFrame"}) {
        // Searches by the class behind QML's Text. Hidden texts may exist in the frames, so
        // visibility is what counts.
        for (QQuickItem* text : find_items_of_class(shown->item(name), "QQuickText")) {
            EXPECT_FALSE(text->isVisible());
        }
    }
}

// Thirty branches need 30 × 56 = 1680 pixels and overflow the frame, while three commits need 168
// and fit. One list therefore has a bar and the other has none.
TEST(VersionsPage, ListsScrollByBarAndWheelButNotByDragging) {
    MessageLog log;
    auto shown = open_versions([](omek_ui::SharedGlobals& g) {
        g.version_view.set_branches(branches(30));
        g.version_view.set_commits(commits(3));
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* bar = shown->item(u"branchScrollBar");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(shown->item(u"commitScrollBar")->isVisible());
    const QRectF frame = shown->rect(u"branchFrame");
    const QRectF bar_rect = scene_rect(bar);
    EXPECT_NEAR(bar_rect.right(), frame.right(), 1e-3);
    EXPECT_NEAR(bar_rect.top(), frame.top(), 1e-3);
    // Beside the rows, which end where it begins.
    EXPECT_NEAR(scene_rect(shown->branch_row(0)).width(), frame.width() - 14, 1e-3);

    const QPointF middle = frame.center();
    // An upward drag would scroll an interactive list. Here it must not scroll, and it must not
    // count as a tap on the row where it started either.
    drag(shown->window(), middle, middle - QPointF(0, 200));
    EXPECT_EQ(shown->content_y(u"branchList"), 0);
    EXPECT_TRUE(shown->branch_taps.empty());

    // 120 units are one notch of a common mouse wheel; a negative value moves the view down the
    // list.
    wheel(shown->window(), middle, QPoint(0, -120));
    EXPECT_GT(shown->content_y(u"branchList"), 0);
    // Far more notches than the list needs, so the view has to stop at the end by itself: at 1680
    // less the height of the frame.
    for (int i = 0; i < 100; ++i) wheel(shown->window(), middle, QPoint(0, -120));
    EXPECT_NEAR(shown->content_y(u"branchList"), 30 * 56 - frame.height(), 1e-3);
    // Fetched after scrolling, because a row this far down may not exist while the list is at the
    // top.
    QQuickItem* last = shown->branch_row(29);
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(scene_rect(last).bottom(), frame.bottom(), 1e-3);
    EXPECT_NEAR(scene_rect(last).height(), 56, 1e-3);
    for (int i = 0; i < 100; ++i) wheel(shown->window(), middle, QPoint(0, 120));
    EXPECT_NEAR(shown->content_y(u"branchList"), 0, 1e-6);

    // Pressing the track far below the thumb pages down.
    tap(shown->window(), QPointF(bar_rect.center().x(), bar_rect.bottom() - 5));
    const double paged_to = shown->content_y(u"branchList");
    EXPECT_GT(paged_to, 0);
    EXPECT_EQ(shown->content_y(u"commitList"), 0);
    // The wheel over the commit list leaves the branch list alone.
    const QPointF commits_middle = shown->rect(u"commitFrame").center();
    // Turned upwards on purpose: the branch list stands below its top and could move up. If the
    // commit list, which has nothing to scroll, passed the wheel on, the position would change.
    for (int i = 0; i < 5; ++i) wheel(shown->window(), commits_middle, QPoint(0, 120));
    EXPECT_EQ(shown->content_y(u"branchList"), paged_to);
    EXPECT_EQ(shown->content_y(u"commitList"), 0);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// 2000 rows would be 112000 pixels high. The list may create the rows in view and a few more,
// while its count still reports the whole model.
TEST(VersionsPage, OnlyTheRowsInViewAreCreated) {
    auto shown = open_versions([](omek_ui::SharedGlobals& g) { g.version_view.set_commits(commits(2000)); });
    ASSERT_NE(shown, nullptr);
    EXPECT_LT(find_items(shown->item(u"commitList"), u"commitRow").size(), 30u);
    EXPECT_EQ(shown->item(u"commitList")->property("count").toInt(), 2000);
}

TEST(VersionsPage, ListAndRowTextsForAssistiveTechnology) {
    auto shown = open_versions([](omek_ui::SharedGlobals& g) { g.version_view.set_commits(commits(1)); });
    ASSERT_NE(shown, nullptr);
    // Returns null when the item offers no accessible interface, so this also checks that the list
    // has one.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(shown->item(u"commitList"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    for (const char16_t* name : {u"title", u"details"}) {
        QQuickItem* text = find_item(shown->commit_row(0), name);
        QAccessibleInterface* label = QAccessible::queryAccessibleInterface(text);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->role(), QAccessible::StaticText);
        // The name that is read out must be the text on the screen, for both lines of the row.
        EXPECT_EQ(label->text(QAccessible::Name), text_of(text));
    }
}

// ---------------------------------------------------------------------------------------
// Log

QString long_log(int lines) {
    QStringList all;
    for (int i = 1; i <= lines; ++i) {
        all << QString("$ git fetch --prune origin: Zeile %1 mit einem recht langen Text, der "
                       "über die ganze Breite des Kastens hinausgeht und deshalb an einer Wortgrenze "
                       "umbrechen muss, bevor er weitergeht")
                   .arg(i);
    }
    return all.join(u'\n');
}

TEST(VersionsPage, EmptyLogKeepsTheBoxAndShowsNothing) {
    auto shown = open_versions();
    ASSERT_NE(shown, nullptr);
    // The box keeps its fixed height of 120 with no text inside, so the lists above do not jump
    // when the first output arrives.
    EXPECT_NEAR(shown->rect(u"logBox").height(), 120, 1e-3);
    EXPECT_EQ(text_of(shown->item(u"logText")), "");
    EXPECT_FALSE(shown->item(u"logScrollBar")->isVisible());
}

TEST(VersionsPage, LongLogWrapsScrollsVerticallyAndDoesNotFollow) {
    MessageLog log;
    auto shown = open_versions([](omek_ui::SharedGlobals& g) { g.version_view.set_log(long_log(40)); });
    ASSERT_NE(shown, nullptr);
    QQuickItem* text = shown->item(u"logText");
    QQuickItem* area = shown->item(u"logArea");
    // The property counts lines after wrapping. With 40 lines in the text, a larger number means
    // that some of them were broken.
    EXPECT_GT(text->property("lineCount").toInt(), 40);
    EXPECT_TRUE(shown->item(u"logScrollBar")->isVisible());
    // The content is exactly as wide as the visible area, so there is no room to scroll sideways.
    EXPECT_NEAR(area->property("contentWidth").toDouble(), area->width(), 1e-6);
    EXPECT_NEAR(shown->rect(u"logBox").height(), 120, 1e-3);

    const QPointF middle = shown->rect(u"logBox").center();
    drag(shown->window(), middle, middle - QPointF(0, 80));
    EXPECT_EQ(shown->content_y(u"logArea"), 0);
    for (int i = 0; i < 3; ++i) wheel(shown->window(), middle, QPoint(0, -120));
    // A position in the middle of the log, neither at the top nor at the end, so that both jumping
    // back and following new output would be noticed.
    const double left_at = shown->content_y(u"logArea");
    EXPECT_GT(left_at, 0);
    // A sideways wheel moves nothing.
    wheel(shown->window(), middle, QPoint(-120, 0));
    EXPECT_EQ(area->property("contentX").toDouble(), 0);

    // New lines arrive: the view stays where the operator left it, also at the top.
    shown->view().set_log(long_log(41));
    shown->settle();
    // Compared exactly: adding a line must not shift the view at all.
    EXPECT_EQ(shown->content_y(u"logArea"), left_at);
    for (int i = 0; i < 300; ++i) wheel(shown->window(), middle, QPoint(0, -120));
    const double end = area->property("contentHeight").toDouble() - area->height();
    EXPECT_NEAR(shown->content_y(u"logArea"), end, 1e-3);
    // The content is the text plus an inset of 8 above and below, seen through a window of 120. A
    // text 1300 pixels high could be scrolled by 1300 + 16 − 120 = 1196.
    EXPECT_NEAR(end, text->height() + 16 - 120, 1e-3);
    for (int i = 0; i < 300; ++i) wheel(shown->window(), middle, QPoint(0, 120));
    shown->view().set_log(long_log(42));
    shown->settle();
    EXPECT_EQ(shown->content_y(u"logArea"), 0);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// The 400 letters offer no blank at which to wrap, so the break has to fall inside the word.
TEST(VersionsPage, AWordWiderThanTheLogBreaksInsteadOfScrollingSideways) {
    auto shown = open_versions([](omek_ui::SharedGlobals& g) {
        g.version_view.set_log("https://example.invalid/" + QString("x").repeated(400));
    });
    ASSERT_NE(shown, nullptr);
    QQuickItem* text = shown->item(u"logText");
    QQuickItem* area = shown->item(u"logArea");
    EXPECT_GT(text->property("lineCount").toInt(), 1);
    // Measures the width that is really painted, which would exceed the item if the word ran on
    // past its edge.
    EXPECT_LE(text->property("contentWidth").toDouble(), text->width() + 1e-3);
    EXPECT_NEAR(area->property("contentWidth").toDouble(), area->width(), 1e-6);
}

// ---------------------------------------------------------------------------------------
// Visits and the confirmation

TEST(VersionsPage, NewVisitStartsAtTheTop) {
    auto shown = open_versions([](omek_ui::SharedGlobals& g) {
        g.version_view.set_branches(branches(30));
        g.version_view.set_commits(commits(30));
        g.version_view.set_log(long_log(40));
        g.version_view.set_selected_commit("hash-3");
    });
    ASSERT_NE(shown, nullptr);
    for (const char16_t* name : {u"branchFrame", u"commitFrame", u"logBox"}) {
        for (int i = 0; i < 5; ++i) wheel(shown->window(), shown->rect(name).center(), QPoint(0, -120));
    }
    EXPECT_GT(shown->content_y(u"commitList"), 0);
    auto& navigation = shown->app->globals().navigation;
    navigation.set_page(AppPage::Settings);
    shown->settle();
    // The page is removed when another one is shown, so item pointers taken before this point must
    // not be used afterwards. The checks below look their items up again.
    EXPECT_EQ(shown->item(u"versionsPage"), nullptr);
    navigation.set_page(AppPage::Versions);
    shown->settle();
    for (const char16_t* name : {u"branchList", u"commitList", u"logArea"}) {
        EXPECT_EQ(shown->content_y(name), 0) << QString::fromUtf16(name).toStdString();
    }
    // The stored selection is highlighted at once.
    EXPECT_EQ(color_of(shown->commit_row(2)), QColor("#2f4a5e"));
}

// Plays the whole exchange: the page sends a request, the controller answers through the view, and
// the dialog appears or goes away with that answer.
TEST(VersionsPage, ActivateButtonLeadsToTheWindowsConfirmation) {
    MessageLog log;
    auto shown = open_versions([](omek_ui::SharedGlobals& g) {
        g.version_view.set_configured(true);
        g.version_view.set_branches(branches(1));
        g.version_view.set_commits(commits(1));
        g.version_view.set_selected_branch("branch-1");
        g.version_view.set_selected_commit("hash-1");
        g.version_view.set_can_switch(true);
    });
    ASSERT_NE(shown, nullptr);
    // The controller's part, as it answers a request: the question, then the dialog.
    auto& view = shown->view();
    VersionsWindow* raw = shown.get();
    // Takes the place of the counting recorder installed by open_versions, so it has to count for
    // itself. The text is set before the dialog is shown, so the dialog opens with its question
    // already in place.
    view.on_request_switch([raw] {
        ++raw->switch_requests;
        raw->view().set_confirm_text(QString::fromUtf8("Anwendung auf branch-1 · abc1 · Commit 1 setzen?"));
        raw->view().set_show_confirm(true);
    });
    view.on_cancel_switch([raw] {
        ++raw->cancels;
        raw->view().set_show_confirm(false);
    });
    EXPECT_EQ(shown->item(u"confirmDialog"), nullptr);
    tap(shown->window(), shown->rect(u"activateButton").center());
    EXPECT_EQ(shown->switch_requests, 1);
    QQuickItem* dialog = shown->item(u"confirmDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text_of(find_item(dialog, u"title")), "Version wechseln");
    EXPECT_EQ(text_of(find_item(dialog, u"message")),
              QString::fromUtf8("Anwendung auf branch-1 · abc1 · Commit 1 setzen?"));
    // The buttons are found by their side: the right one confirms and the left one cancels. The
    // captions are checked so that a swap would be noticed.
    QQuickItem* confirm = find_item(dialog, u"rightButton");
    QQuickItem* cancel = find_item(dialog, u"leftButton");
    EXPECT_EQ(text_of(find_item(confirm, u"caption")), "Jetzt wechseln");
    EXPECT_EQ(text_of(find_item(cancel, u"caption")), "Abbrechen");

    // The dialog covers the page: a tap on a row beneath it reaches nothing.
    tap(shown->window(), centre(shown->branch_row(0)));
    // The tap must not close the dialog either, because the cancel button is used right after it
    // and exactly one cancellation is expected.
    EXPECT_TRUE(shown->branch_taps.empty());

    tap(shown->window(), centre(cancel));
    EXPECT_EQ(shown->cancels, 1);
    EXPECT_EQ(shown->item(u"confirmDialog"), nullptr);

    tap(shown->window(), shown->rect(u"activateButton").center());
    // Cancelling removed the first dialog, so the old pointer is no longer valid and the new
    // dialog has to be fetched.
    dialog = shown->item(u"confirmDialog");
    ASSERT_NE(dialog, nullptr);
    tap(shown->window(), centre(find_item(dialog, u"rightButton")));
    // The confirm callback is still the plain recorder. It counts and leaves show_confirm set,
    // which is why the dialog is expected to stay open.
    EXPECT_EQ(shown->confirms, 1);
    // Only the controller closes it.
    EXPECT_NE(shown->item(u"confirmDialog"), nullptr);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
}

// Shown bars cover no row and no character, on both designs: a tap at a row's right edge
// selects it, and the lines of the log end where its bar begins.
TEST(VersionsPage, ShownBarsCoverNoRowAndNoCharacter) {
    for (const QSize design : {QSize(1024, 800), QSize(800, 480)}) {
        // Adds the design's width to failure messages, so that the two rounds of the loop can be
        // told apart.
        SCOPED_TRACE(design.width());
        MessageLog log;
        auto shown = open_versions(
            [](omek_ui::SharedGlobals& g) {
                // Enough data to overflow both lists and the log on either design, since the
                // checks below need all three bars to be shown.
                g.version_view.set_branches(branches(30));
                g.version_view.set_commits(commits(30));
                g.version_view.set_log(long_log(40));
            },
            Canvas{.design = design});
        ASSERT_NE(shown, nullptr);
        // Naming std::pair lets each string literal turn into a pointer, so both entries have the
        // same type although the names differ in length.
        for (const auto& [list, bar_name] : {std::pair{u"branchList", u"branchScrollBar"},
                                             std::pair{u"commitList", u"commitScrollBar"}}) {
            QQuickItem* bar = shown->item(bar_name);
            expect_no_text_under_bar(shown->item(list), bar, "versions list");
            QQuickItem* first = shown->row(list, 0);
            ASSERT_NE(first, nullptr);
            const QRectF r = scene_rect(first);
            // The row ends where the bar begins, with a tiny allowance for floating-point error.
            EXPECT_LE(r.right(), scene_rect(bar).left() + 1e-6);
            // One pixel inside the right edge, the spot closest to the bar. Had the bar's touch
            // area reached over the row, this tap would scroll instead of select.
            tap(shown->window(), QPointF(r.right() - 1, r.center().y()));
        }
        // One entry per list: the tap beside each bar reached the first row of its own list and
        // nothing else.
        EXPECT_EQ(shown->branch_taps, (std::vector<QString>{"branch-1"}));
        EXPECT_EQ(shown->commit_taps, (std::vector<QString>{"hash-1"}));
        expect_no_text_under_bar(shown->item(u"logArea"), shown->item(u"logScrollBar"), "log");
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    }
}

}  // namespace
