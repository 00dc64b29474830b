import QtQuick
import Omek

// The note of a start or end step: the caption "Notiz" over a framed single-line input
// whose text is `ProgramEditor.step_note`, written back at every keystroke. The note goes
// to the controller when the input loses the focus ("Fertig" takes it away) or Return is
// pressed in it; typing alone raises nothing. Gaining the focus asks for the letters.
Item {
    id: group

    readonly property real gap: Metrics.spacing_xs
    readonly property real side_padding: Metrics.spacing_m
    readonly property real vertical_padding: Metrics.spacing_s
    readonly property real caption_height: caption.implicitHeight
    readonly property real frame_minimum_height: Metrics.control_height
    readonly property real frame_preferred_height: Math.max(frame_minimum_height,
                                                            Math.ceil(input.implicitHeight)
                                                            + 2 * vertical_padding)

    // Size requests for the placing layout.
    readonly property real minimum_width: Math.max(Math.ceil(caption.implicitWidth),
                                                   2 * side_padding)
    readonly property real minimum_height: caption_height + gap + frame_minimum_height

    implicitWidth: Math.max(Math.ceil(caption.implicitWidth),
                            2 * side_padding + Math.ceil(input.implicitWidth))
    implicitHeight: caption_height + gap + frame_preferred_height

    PlainText {
        id: caption
        objectName: "caption"
        x: 0
        y: 0
        width: group.width
        height: group.caption_height
        text: "Notiz"
        font.pixelSize: Math.round(Metrics.font_xs)
        font.weight: 600
        color: Theme.text_muted
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        wrapMode: Text.NoWrap
    }

    Rectangle {
        id: frame
        objectName: "frame"
        x: 0
        y: group.caption_height + group.gap
        width: group.width
        height: Math.max(0, group.height - y)
        color: Theme.background_alt
        radius: Metrics.radius
        border.width: Metrics.border_width
        border.color: input.activeFocus ? Theme.accent : Theme.border

        // The input's focus state as last seen; taken as it is at creation, so that only
        // changes count.
        QtObject {
            id: focus_watch
            property bool focused: false
            Component.onCompleted: focused = input.activeFocus
        }

        TextInput {
            id: input
            objectName: "noteInput"
            x: group.side_padding
            y: group.vertical_padding
            width: Math.max(0, frame.width - 2 * group.side_padding)
            height: Math.max(0, frame.height - 2 * group.vertical_padding)
            text: ProgramEditor.step_note
            font.pixelSize: Math.round(Metrics.font_m)
            color: Theme.text
            horizontalAlignment: TextInput.AlignLeft
            verticalAlignment: TextInput.AlignVCenter
            wrapMode: TextInput.NoWrap
            clip: true
            Accessible.role: Accessible.EditableText
            Accessible.editable: true
            onTextEdited: ProgramEditor.step_note = text
            onAccepted: ProgramEditor.commit_note(ProgramEditor.step_note)
            onActiveFocusChanged: {
                if (activeFocus === focus_watch.focused) {
                    return
                }
                focus_watch.focused = activeFocus
                if (activeFocus) {
                    Keyboard.numeric = false
                } else {
                    ProgramEditor.commit_note(ProgramEditor.step_note)
                }
            }
        }
    }
}
