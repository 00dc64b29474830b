/*
 * Builds the main window from QML, runs the event loop for it and adapts it to the port that the
 * controller works with. AppWindow::create prepares an engine with the globals, loads the root
 * element and takes ownership of it; only after that succeeds can run and the port's size and key
 * methods reach a window. WeakAppWindow lets others refer to the window without keeping it alive.
 */
#include "omek_ui/app_window.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickWindow>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <charconv>

// The QML module Omek is a static plugin; this pulls it into every program that opens a
// window.
Q_IMPORT_QML_PLUGIN(OmekPlugin)

namespace omek_ui {
namespace {

// The module's files live under qrc:/Omek/.
constexpr auto kModuleRoot = "qrc:/";
constexpr auto kWindowUrl = "qrc:/Omek/AppWindow.qml";

// Qt's largest window side; a larger request would overflow its int sizes.
constexpr std::uint32_t kMaxWindowSide = (1u << 24) - 1;

// Puts one error on each line, with no line feed after the last; error_line in app.cpp later joins
// such lines with blanks.
std::string error_text(const QList<QQmlError>& errors) {
    QString text;
    for (const QQmlError& error : errors) {
        if (!text.isEmpty()) {
            text += u'\n';
        }
        text += error.toString();
    }
    return text.toStdString();
}

}  // namespace

void prepare_engine(QQmlEngine& engine, SharedGlobals& globals) {
    engine.addImportPath(QString::fromLatin1(kModuleRoot));
    globals.attach(engine);
}

SharedGlobals& AppWindowPort::globals() { return window_.globals(); }

float AppWindowPort::scale_factor() const {
    return static_cast<float>(window_.window()->devicePixelRatio());
}

QSize AppWindowPort::physical_size() const {
    const QQuickWindow* window = window_.window();
    const qreal ratio = window->devicePixelRatio();
    // Logical size times ratio, rounded because the ratio can be fractional: 1024 × 800 at 1.5
    // gives 1536 × 1200.
    return QSize(qRound(window->width() * ratio), qRound(window->height() * ratio));
}

void AppWindowPort::request_logical_size(std::uint32_t width, std::uint32_t height) {
    // The limit applies before the cast, since a value above the range of int would turn negative.
    window_.window()->resize(static_cast<int>(std::min(width, kMaxWindowSide)),
                             static_cast<int>(std::min(height, kMaxWindowSide)));
}

void AppWindowPort::send_key_event(QKeyEvent& event) {
    QCoreApplication::sendEvent(window_.window(), &event);
}

std::shared_ptr<AppWindow> WeakAppWindow::upgrade() const {
    // Checked before locking: a strong reference taken on another thread could become the last one
    // and destroy the window there.
    if (std::this_thread::get_id() != owner_) {
        return nullptr;
    }
    return window_.lock();
}

AppWindow::AppWindow(Token) : owner_(std::this_thread::get_id()) {}

// Defined here because the header only forward-declares the engine and window types, which
// unique_ptr needs complete to delete.
AppWindow::~AppWindow() = default;

std::expected<std::shared_ptr<AppWindow>, WindowError> AppWindow::create() {
    // The cast also yields null for a plain QCoreApplication, which cannot show windows.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return std::unexpected(WindowError{"Keine grafische Qt-Anwendung vorhanden"});
    }
    auto app_window = std::make_shared<AppWindow>(Token{});
    app_window->engine_ = std::make_unique<QQmlEngine>();
    prepare_engine(*app_window->engine_, app_window->globals_);

    QQmlComponent component(app_window->engine_.get(), QUrl(QString::fromLatin1(kWindowUrl)));
    if (component.isError()) {
        return std::unexpected(WindowError{error_text(component.errors())});
    }
    QObject* root = component.create();
    // Creation can still fail after the component has loaded without errors.
    if (root == nullptr) {
        return std::unexpected(WindowError{error_text(component.errors())});
    }
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (window == nullptr) {
        // The caller owns what create() returns, so a root of the wrong type must be deleted here.
        delete root;
        return std::unexpected(WindowError{"AppWindow.qml: Das oberste Element ist kein Fenster"});
    }
    app_window->window_.reset(window);
    return app_window;
}

std::expected<void, WindowError> AppWindow::run() {
    window_->show();
    const int code = QGuiApplication::exec();
    window_->hide();
    if (code != 0) {
        char digits[16];
        // Sixteen characters hold any 32-bit int with its sign; to_chars writes no terminator,
        // hence the string is built from the range.
        const auto end = std::to_chars(digits, digits + sizeof digits, code).ptr;
        return std::unexpected(
            WindowError{"Die Ereignisschleife endete mit Code " + std::string(digits, end)});
    }
    return {};
}

WeakAppWindow AppWindow::as_weak() { return WeakAppWindow(weak_from_this(), owner_); }

QString AppWindow::page_title() const {
    QVariant title;
    // If the call fails, title stays invalid and the result is an empty string.
    QMetaObject::invokeMethod(window_.get(), "page_title", Q_RETURN_ARG(QVariant, title));
    return title.toString();
}

}  // namespace omek_ui
