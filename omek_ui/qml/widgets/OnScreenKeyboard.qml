import QtQuick
import Omek

// The on-screen keyboard: a framed panel with the numeric pad while `Keyboard.numeric` is
// true and the letter layout otherwise. It handles "shift" and "done" itself and reports
// every other key through `Keyboard.pressed`; it never refers to the text input being
// typed into. The frame has no touch area of its own: a touch between keys reaches
// whatever lies below the keyboard.
Rectangle {
    id: keyboard

    // Shift is active for the next key; starts false with every new keyboard.
    property bool shifted: false

    // A tapped key of either layout.
    function handle(key) {
        if (key === "shift") {
            shifted = !shifted
            return
        }
        if (key === "done") {
            shifted = false
            // Taking the focus away from the text input ends the entry; the window then
            // removes the keyboard, and the focus target with it.
            focus_target.forceActiveFocus()
            return
        }
        Keyboard.pressed(key)
        // The key has reached the text input by now, so shift covers exactly this key.
        shifted = false
    }

    color: Theme.surface_raised
    border.width: Metrics.border_width
    border.color: Theme.border
    radius: Metrics.radius

    FocusScope {
        id: focus_target
        objectName: "focusTarget"
        anchors.centerIn: parent
        width: 0
        height: 0
    }

    Loader {
        objectName: "numericPadSlot"
        active: Keyboard.numeric
        visible: active
        x: 0
        y: 0
        width: keyboard.width
        height: keyboard.height
        sourceComponent: Component {
            NumericPad {
                objectName: "numericPad"
                onPressed: (key) => keyboard.handle(key)
            }
        }
    }

    Loader {
        objectName: "letterLayoutSlot"
        active: !Keyboard.numeric
        visible: active
        x: 0
        y: 0
        width: keyboard.width
        height: keyboard.height
        sourceComponent: Component {
            LetterLayout {
                objectName: "letterLayout"
                shifted: keyboard.shifted
                onPressed: (key) => keyboard.handle(key)
            }
        }
    }
}
