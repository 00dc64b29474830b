#pragma once

#include <QString>

#include <expected>
#include <memory>
#include <string>
#include <thread>

#include "omek_ui/bridge/window_port.hpp"
#include "omek_ui/globals/shared_globals.hpp"

class QQmlEngine;
class QQuickWindow;

namespace omek_ui {

// Why the main window could not be created or run, in the toolkit's words.
struct WindowError {
    std::string text;
    std::string message() const { return text; }
};

// Prepares a QML engine for the QML module Omek: makes the module importable and attaches
// `globals` (see SharedGlobals::attach). AppWindow does this for its own engine; tests that
// load single components use it for theirs.
void prepare_engine(QQmlEngine& engine, SharedGlobals& globals);

class AppWindow;

// The main window as the controller sees it: its globals, scale factor, device-pixel
// size, the request for a logical size and key-event dispatch. Owned by its window.
class AppWindowPort final : public bridge::WindowPort {
public:
    explicit AppWindowPort(AppWindow& window) : window_(window) {}

    SharedGlobals& globals() override;
    float scale_factor() const override;
    QSize physical_size() const override;
    void request_logical_size(std::uint32_t width, std::uint32_t height) override;
    void send_key_event(QKeyEvent& event) override;

private:
    AppWindow& window_;
};

// A weak handle of the main window: it gives the window back only on the thread that
// created the window and only while the window exists.
class WeakAppWindow {
public:
    WeakAppWindow() = default;

    // The window, or nullptr when it is gone or when called on another thread.
    std::shared_ptr<AppWindow> upgrade() const;

private:
    friend class AppWindow;
    WeakAppWindow(std::weak_ptr<AppWindow> window, std::thread::id owner)
        : window_(std::move(window)), owner_(owner) {}

    std::weak_ptr<AppWindow> window_;
    std::thread::id owner_;
};

// The program's one window: it owns the thirteen window globals, the QML engine and the
// window built from AppWindow.qml (the design canvas with header row, banner, page, bottom
// bar and overlays). Lives on the thread that created it, which must own the
// QGuiApplication.
class AppWindow : public std::enable_shared_from_this<AppWindow> {
    struct Token {};

public:
    // Creates the globals at their initial values, then the window with its element tree;
    // the window is not shown yet. Fails with the toolkit's error texts when there is no
    // QGuiApplication or the QML cannot be loaded.
    static std::expected<std::shared_ptr<AppWindow>, WindowError> create();

    explicit AppWindow(Token);
    ~AppWindow();
    AppWindow(const AppWindow&) = delete;
    AppWindow& operator=(const AppWindow&) = delete;

    // Shows the window, runs the UI event loop until the window is closed, then hides the
    // window. Fails when the event loop ends with an error code.
    std::expected<void, WindowError> run();

    // The toolkit's window: its size, scale factor and key-event dispatch.
    QQuickWindow* window() const { return window_.get(); }

    WeakAppWindow as_weak();

    // The title of the current page (`Navigation.page`), as the header row shows it.
    QString page_title() const;

    // The window as the controller sees it; lives as long as the window.
    bridge::WindowPort& port() { return port_; }

    // The window's globals; the controller writes them and installs the handlers.
    SharedGlobals& globals() { return globals_; }
    const SharedGlobals& globals() const { return globals_; }

private:
    // Declared in this order so the window goes first, then the engine, then the globals
    // the engine's singletons point to.
    SharedGlobals globals_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::thread::id owner_;
    AppWindowPort port_{*this};
};

}  // namespace omek_ui
