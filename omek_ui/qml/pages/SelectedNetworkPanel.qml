import QtQuick
import Omek

// What can be done with the network selected in the Wi-Fi list: for a secured network
// without a saved connection a prompt and a masked password field, then "Verbinden",
// "Trennen" and "Vergessen". The panel draws nothing of its own and keeps no state: the
// typed password lives in WifiView.password, and the buttons only ask the controller.
Item {
    id: panel

    // The prompt and the field are there for a secured network that has no saved
    // connection.
    readonly property bool asks_password: WifiView.selected_secured && !WifiView.selected_saved
    readonly property bool buttons_enabled: WifiView.available && !WifiView.busy

    readonly property real gap: Metrics.spacing_xs
    readonly property real button_spacing: Metrics.spacing_s
    readonly property real field_padding: Metrics.spacing_m

    // One under the other: prompt and field while present, then the button row, which
    // takes any extra height.
    readonly property real prompt_height: prompt_slot.implicitHeight
    readonly property real button_row_height: Math.max(Metrics.control_height,
                                                       connect_button.minimum_height,
                                                       disconnect_button.minimum_height,
                                                       forget_button.minimum_height)
    readonly property var cells: asks_password
        ? [
            { minimum: prompt_height, preferred: prompt_height, maximum: prompt_height },
            { minimum: Metrics.control_height, preferred: Metrics.control_height,
              maximum: Metrics.control_height },
            { minimum: button_row_height, preferred: button_row_height, stretch: 1 }
          ]
        : [
            { minimum: button_row_height, preferred: button_row_height, stretch: 1 }
          ]
    // Each child's placement under its name; the prompt and the field have none while absent.
    readonly property var placements: {
        const solved = BoxLayout.solve(cells, height, 0, gap)
        return solved.length === 3
            ? { prompt: solved[0], field: solved[1], button_row: solved[2] }
            : { button_row: solved[0] }
    }
    function position(name) {
        const placement = placements[name]
        return placement ? placement.position : 0
    }
    function size(name) {
        const placement = placements[name]
        return placement ? placement.size : 0
    }

    // Size requests for the page's column.
    readonly property real minimum_height: BoxLayout.minimum_length(cells, 0, gap)
    readonly property real preferred_height: BoxLayout.preferred_length(cells, 0, gap)

    // The three buttons share the row in equal parts of what their captions leave.
    readonly property var button_placements: BoxLayout.solve([
        { minimum: connect_button.minimum_width, preferred: connect_button.preferred_width,
          stretch: 1 },
        { minimum: disconnect_button.minimum_width,
          preferred: disconnect_button.preferred_width, stretch: 1 },
        { minimum: forget_button.minimum_width, preferred: forget_button.preferred_width,
          stretch: 1 }
    ], width, 0, button_spacing)

    implicitHeight: preferred_height

    Loader {
        id: prompt_slot
        objectName: "passwordPromptSlot"
        active: panel.asks_password
        visible: active
        x: 0
        y: panel.position("prompt")
        width: panel.width
        height: panel.size("prompt")
        sourceComponent: Component {
            PlainText {
                objectName: "passwordPrompt"
                text: "Passwort für " + WifiView.selected_ssid
                font.pixelSize: Math.round(Metrics.font_xs)
                font.weight: 600
                color: Theme.text_muted
                wrapMode: Text.NoWrap
                elide: Text.ElideNone
            }
        }
    }

    Loader {
        objectName: "passwordFieldSlot"
        active: panel.asks_password
        visible: active
        x: 0
        y: panel.position("field")
        width: panel.width
        height: Metrics.control_height
        sourceComponent: Component {
            Rectangle {
                id: field
                objectName: "passwordField"
                color: Theme.background_alt
                border.width: Metrics.border_width
                border.color: input.activeFocus ? Theme.accent : Theme.border
                radius: Metrics.radius

                // The input's focus state as last seen; taken as it is at creation, so that
                // only changes count.
                QtObject {
                    id: focus_watch
                    property bool focused: false
                    Component.onCompleted: focused = input.activeFocus
                }

                TextInput {
                    id: input
                    objectName: "passwordInput"
                    x: panel.field_padding
                    y: 0
                    width: Math.max(0, field.width - 2 * panel.field_padding)
                    height: Metrics.control_height
                    text: WifiView.password
                    echoMode: TextInput.Password
                    font.pixelSize: Math.round(Metrics.font_m)
                    color: Theme.text
                    verticalAlignment: TextInput.AlignVCenter
                    horizontalAlignment: TextInput.AlignLeft
                    Accessible.role: Accessible.EditableText
                    Accessible.editable: true
                    Accessible.passwordEdit: true
                    // Tapping into the field asks for the letters, even when a number field
                    // left the pad showing; leaving it switches nothing back.
                    onActiveFocusChanged: {
                        if (activeFocus === focus_watch.focused) {
                            return
                        }
                        focus_watch.focused = activeFocus
                        if (activeFocus) {
                            Keyboard.numeric = false
                        }
                    }
                    // Written back, or the controller's clearing would not reach the field
                    // when the global still holds the empty text.
                    onTextEdited: WifiView.password = text
                }
            }
        }
    }

    Item {
        id: button_row
        objectName: "buttonRow"
        x: 0
        y: panel.position("button_row")
        width: panel.width
        height: panel.size("button_row")

        TouchButton {
            id: connect_button
            objectName: "connectButton"
            x: panel.button_placements[0].position
            y: 0
            width: panel.button_placements[0].size
            height: button_row.height
            text: "Verbinden"
            primary: true
            enabled: panel.buttons_enabled
            onClicked: WifiView.connect()
        }

        TouchButton {
            id: disconnect_button
            objectName: "disconnectButton"
            x: panel.button_placements[1].position
            y: 0
            width: panel.button_placements[1].size
            height: button_row.height
            text: "Trennen"
            enabled: panel.buttons_enabled
            onClicked: WifiView.disconnect()
        }

        TouchButton {
            id: forget_button
            objectName: "forgetButton"
            x: panel.button_placements[2].position
            y: 0
            width: panel.button_placements[2].size
            height: button_row.height
            text: "Vergessen"
            danger: true
            enabled: panel.buttons_enabled && WifiView.selected_saved
            onClicked: WifiView.forget()
        }
    }
}
