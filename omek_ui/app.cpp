#include "omek_ui/app.hpp"

#include "omek_base/file.hpp"
#include "omek_base/text.hpp"
#include "omek_core/storage.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <QString>
#include <QtGlobal>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

namespace omek_ui::app {
namespace {

constexpr std::string_view kDataDir = "data";

// The design sides that the window shows; others give the default design.
constexpr std::uint32_t kMinDisplaySide = 320;
constexpr std::uint32_t kMaxDisplaySide = 8192;

// Writes the whole line to standard error, also when it is interrupted part-way.
void write_to_stderr(std::string_view line) {
    while (!line.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
        if (written <= 0) return;
        line.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The program's only output outside the window is the error line of a failed start: Qt's
// warnings are dropped, and a fatal message (QGuiApplication without a usable window
// system ends the process through qFatal) becomes that error line.
void handle_qt_message(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) return;
    report_failure(StartupError{message.toStdString()});
    std::_Exit(1);
}

// QGuiApplication keeps references to its arguments. The program takes no arguments of
// its own, so Qt sees only the program name.
int qt_argc = 1;
char qt_program_name[] = "omek";
char* qt_argv[] = {qt_program_name, nullptr};

}  // namespace

bridge::WindowHandle window_handle(AppWindow& window) {
    return bridge::WindowHandle([weak = window.as_weak()]() -> std::shared_ptr<bridge::WindowPort> {
        auto upgraded = weak.upgrade();
        if (!upgraded) return nullptr;
        // The port lives inside the window: sharing the window's ownership costs the tick
        // no allocation.
        bridge::WindowPort* port = &upgraded->port();
        return std::shared_ptr<bridge::WindowPort>(std::move(upgraded), port);
    });
}

omek_core::Program example_program() {
    using omek_core::HoldStep;
    using omek_core::MarkerStep;
    using omek_core::RampStep;
    using omek_core::Step;
    using omek_core::TimeUnit;

    omek_core::Program program = omek_core::Program::create("Beispiel Glasur");
    program.steps = {
        Step::start(MarkerStep{.notify = true, .note = "Ofen beladen"}),
        Step::heat(RampStep{.target_c = 200.0,
                            .rate_c_per_min = 60.0,
                            .duration_min = std::nullopt,
                            .time_unit = TimeUnit::Minutes,
                            .notify = false}),
        Step::hold(HoldStep{.duration_min = 1.0, .time_unit = TimeUnit::Minutes, .notify = true}),
        Step::cool(RampStep{.target_c = 80.0,
                            .rate_c_per_min = std::nullopt,
                            .duration_min = std::nullopt,
                            .time_unit = TimeUnit::Minutes,
                            .notify = false}),
        Step::end(MarkerStep{.notify = true, .note = "Fertig"}),
    };
    return program;
}

std::expected<StartData, StartupError> prepare_data(const std::filesystem::path& data_dir) {
    for (const char* sub : {"programs", "protocols"}) {
        const auto created = omek_base::create_directory_with_parents(data_dir / sub);
        if (!created) return std::unexpected(StartupError{created.error().message()});
    }
    StartData data{omek_core::AppSettings::load_or_default(data_dir),
                   omek_deploy::DeployConfig::load_or_default(data_dir)};

    const omek_core::ProgramStore store{omek_core::storage::programs_dir(data.settings.data_root)};
    // Saves killed between writing and renaming leave their temporaries; no save runs yet.
    store.remove_stale_temporaries();
    omek_core::ProtocolStore{omek_core::storage::protocols_dir(data.settings.data_root)}
        .remove_stale_temporaries();
    const auto programs = store.list();
    if (!programs) return std::unexpected(StartupError{programs.error().message()});
    if (programs->empty()) {
        const auto saved = store.save(example_program());
        if (!saved) return std::unexpected(StartupError{saved.error().message()});
    }
    return data;
}

omek_core::DisplaySettings usable_display(const omek_core::DisplaySettings& display) {
    const auto usable = [](std::uint32_t side) {
        return side >= kMinDisplaySide && side <= kMaxDisplaySide;
    };
    if (usable(display.width_px) && usable(display.height_px)) return display;
    return omek_core::DisplaySettings{};
}

void apply_display_settings(bridge::WindowPort& window, std::uint32_t width_px,
                            std::uint32_t height_px) {
    Metrics& metrics = window.globals().metrics;
    metrics.set_design_width(static_cast<float>(width_px));
    metrics.set_design_height(static_cast<float>(height_px));
    metrics.set_scale(1.0f);
    window.request_logical_size(width_px, height_px);
}

std::expected<void, StartupError> run() {
    qInstallMessageHandler(handle_qt_message);

    auto data = prepare_data(std::string(kDataDir));
    if (!data) return std::unexpected(data.error());

    // Made only now, so that without a window system the data directory and the example
    // program exist all the same.
    QGuiApplication application(qt_argc, qt_argv);

    auto window = AppWindow::create();
    if (!window) return std::unexpected(StartupError{window.error().message()});

    {
        const omek_core::DisplaySettings display = usable_display(data->settings.display);
        apply_display_settings((*window)->port(), display.width_px, display.height_px);
    }

    auto controller = bridge::UiController::create(window_handle(**window),
                                                   std::move(data->settings),
                                                   std::move(data->deploy_config));
    controller->install();

    const auto ran = (*window)->run();

    // The controller goes first; the window's globals then release their handlers with it.
    controller.reset();
    window->reset();
    if (!ran) return std::unexpected(StartupError{ran.error().message()});
    return {};
}

std::string error_line(const StartupError& error) {
    std::string line = "Fehler: ";
    const std::string text = error.message();
    std::string_view rest = text;
    bool first = true;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view part = omek_base::trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (part.empty()) continue;
        if (!first) line += ' ';
        line += part;
        first = false;
    }
    line += '\n';
    return line;
}

void report_failure(const StartupError& error) { write_to_stderr(error_line(error)); }

}  // namespace omek_ui::app
