/*
 * Passes the keys of an on-screen keyboard to the window as Qt key events. A key name becomes a
 * text, the text a Qt key code, and both go out as a press followed by a release. forward_keys
 * connects this path to the keyboard's pressed callback.
 */
#include "omek_ui/bridge/keys.hpp"

#include "omek_ui/bridge/controller.hpp"
#include "omek_ui/bridge/guarded.hpp"

#include <QKeyEvent>
#include <QList>

namespace omek_ui::bridge {
namespace {

// The toolkit's key texts of the keys that type no character.
constexpr char16_t kLeftArrowText = u'\uF702';
constexpr char16_t kRightArrowText = u'\uF703';
constexpr char16_t kDeleteText = u'\u007F';
constexpr char16_t kBackspaceText = u'\u0008';

}  // namespace

QString key_event_text(const QString& key) {
    if (key == u"left") return QString(QChar(kLeftArrowText));
    if (key == u"right") return QString(QChar(kRightArrowText));
    if (key == u"space") return QStringLiteral(" ");
    if (key == u"delete") return QString(QChar(kDeleteText));
    if (key == u"backspace") return QString(QChar(kBackspaceText));
    return key;
}

int qt_key_for_text(const QString& text) {
    // The special texts must be matched first; the general rule below would return their bare code
    // points instead of Qt's key codes.
    if (text.size() == 1) {
        switch (text.front().unicode()) {
            case kLeftArrowText: return Qt::Key_Left;
            case kRightArrowText: return Qt::Key_Right;
            case kDeleteText: return Qt::Key_Delete;
            case kBackspaceText: return Qt::Key_Backspace;
            case u' ': return Qt::Key_Space;
            default: break;
        }
    }
    // Counted in code points, so a character stored as a surrogate pair still counts as one. An
    // empty text ends here as unknown too.
    const QList<uint> code_points = text.toUcs4();
    if (code_points.size() != 1) return Qt::Key_unknown;
    // "a" gives 0x41, which is Qt::Key_A.
    return static_cast<int>(QChar::toUpper(code_points.front()));
}

void send_key(WindowPort& window, const QString& key) {
    const QString text = key_event_text(key);
    const int code = qt_key_for_text(text);
    // Qt's own events for the arrow keys carry no text, and a text input would otherwise
    // take the private-use character for something to type.
    const bool arrow = code == Qt::Key_Left || code == Qt::Key_Right;
    const QString event_text = arrow ? QString() : text;
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, event_text);
    window.send_key_event(press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, event_text);
    window.send_key_event(release);
}

void forward_keys(Keyboard& keyboard, const WindowHandle& window) {
    // Captures a copy of the handle, as the callback outlives the reference passed in.
    keyboard.on_pressed([window_handle = window](const QString& key) {
        guarded([&] {
            if (auto target = window_handle.upgrade()) send_key(*target, key);
        });
    });
}

}  // namespace omek_ui::bridge
