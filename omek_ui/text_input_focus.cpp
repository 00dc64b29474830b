#include "omek_ui/text_input_focus.hpp"

#include <QQuickItem>

namespace omek_ui {

TextInputFocus::TextInputFocus(QObject* parent) : QObject(parent) {}

void TextInputFocus::set_window(QQuickWindow* window) {
    if (window_ == window) {
        return;
    }
    disconnect(focus_connection_);
    window_ = window;
    if (window_ != nullptr) {
        focus_connection_ = connect(window_, &QQuickWindow::activeFocusItemChanged, this,
                                    &TextInputFocus::update);
    }
    Q_EMIT window_changed();
    update();
}

void TextInputFocus::update() {
    const QQuickItem* item = window_ != nullptr ? window_->activeFocusItem() : nullptr;
    const bool active =
        item != nullptr && item->flags().testFlag(QQuickItem::ItemAcceptsInputMethod);
    if (active == active_) {
        return;
    }
    active_ = active;
    Q_EMIT active_changed();
}

}  // namespace omek_ui
