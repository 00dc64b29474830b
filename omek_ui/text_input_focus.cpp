/*
 * Tests whether a window's active focus item accepts input-method events, then uses the answer to
 * end an entry or to publish a bindable flag. Ending an entry clears the item's focus. The flag is
 * recomputed on focus changes and window swaps.
 */
#include "omek_ui/text_input_focus.hpp"

#include <QQuickItem>

namespace omek_ui {

bool is_text_input(const QQuickItem* item) {
    return item != nullptr && item->flags().testFlag(QQuickItem::ItemAcceptsInputMethod);
}

void end_text_entry(const QQuickItem* item) {
    const QQuickWindow* window = item != nullptr ? item->window() : nullptr;
    QQuickItem* focused = window != nullptr ? window->activeFocusItem() : nullptr;
    if (is_text_input(focused)) {
        // Clearing the focus moves the active focus to the input's focus scope and
        // delivers the focus change at once.
        focused->setFocus(false);
    }
}

TextEntry::TextEntry(QObject* parent) : QObject(parent) {}

void TextEntry::end(QQuickItem* item) const { end_text_entry(item); }

TextInputFocus::TextInputFocus(QObject* parent) : QObject(parent) {}

void TextInputFocus::set_window(QQuickWindow* window) {
    if (window_ == window) {
        return;
    }
    // Otherwise focus changes in the former window would still call update().
    disconnect(focus_connection_);
    window_ = window;
    if (window_ != nullptr) {
        focus_connection_ = connect(window_, &QQuickWindow::activeFocusItemChanged, this,
                                    &TextInputFocus::update);
    }
    Q_EMIT window_changed();
    // The new window may already have a text input focused, and no focus signal would report that.
    update();
}

void TextInputFocus::update() {
    const bool active = is_text_input(window_ != nullptr ? window_->activeFocusItem() : nullptr);
    if (active == active_) {
        return;
    }
    active_ = active;
    Q_EMIT active_changed();
}

}  // namespace omek_ui
