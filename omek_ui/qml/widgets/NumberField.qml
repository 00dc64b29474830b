import QtQuick
import Omek

// One number edited as text: a caption above a row of "−", a framed text input with the
// unit, and "+". The field neither parses nor limits the number: it hands the typed text
// over when the input loses the focus or Return is pressed, and the buttons only ask for
// a step. Its text is the input's own; a page binds it to its text property and writes
// every edit back through `edited`, and whoever accepts a commit or a step writes the
// new text into that property, which replaces the shown text.
Rectangle {
    id: field

    property string label: ""
    property alias text: input.text
    property string unit: ""

    // The text is handed over: the input lost the focus, or Return was pressed in it.
    signal commit(string text)
    // "−" gives -1, "+" gives 1.
    signal step(int delta)
    // The operator changed the text (not the page writing it).
    signal edited(string text)

    readonly property real gap: Metrics.spacing_xs
    readonly property real row_spacing: Metrics.spacing_s
    readonly property real button_width: Metrics.number_button_width
    readonly property real side_padding: Metrics.spacing_m
    readonly property real vertical_padding: Metrics.spacing_s

    // Inside the frame: the input takes the width the unit leaves.
    readonly property var frame_cells: [
        { minimum: 0, preferred: Math.ceil(input.implicitWidth), stretch: 1 },
        { minimum: unit_width, preferred: unit_width, maximum: unit_width, stretch: 0 }
    ]
    readonly property real unit_width: Math.ceil(unit_text.implicitWidth)
    readonly property var frame_placements: BoxLayout.solve(frame_cells, frame.width,
                                                            side_padding, row_spacing)
    readonly property real frame_minimum_width: BoxLayout.minimum_length(frame_cells, side_padding,
                                                                         row_spacing)
    readonly property real frame_preferred_width: BoxLayout.preferred_length(frame_cells,
                                                                             side_padding,
                                                                             row_spacing)

    // The row: two fixed buttons and the frame, which takes the rest.
    readonly property var row_cells: [
        { minimum: button_width, preferred: button_width, maximum: button_width, stretch: 0 },
        { minimum: frame_minimum_width, preferred: frame_preferred_width, stretch: 1 },
        { minimum: button_width, preferred: button_width, maximum: button_width, stretch: 0 }
    ]
    readonly property var row_placements: BoxLayout.solve(row_cells, width, 0, row_spacing)
    readonly property real row_minimum_height: Math.max(Metrics.control_height,
                                                        minus.minimum_height,
                                                        plus.minimum_height)

    // Caption over row: the caption keeps its text height, the row takes the rest.
    readonly property real caption_height: caption.implicitHeight
    readonly property var column_cells: [
        { minimum: caption_height, preferred: caption_height, maximum: caption_height,
          stretch: 0 },
        { minimum: row_minimum_height, preferred: row_minimum_height, stretch: 1 }
    ]
    readonly property var column_placements: BoxLayout.solve(column_cells, height, 0, gap)
    readonly property real row_y: column_placements[1].position
    readonly property real row_height: column_placements[1].size

    // Size requests for the placing layout: the wider of caption and row, and the caption,
    // the gap and the row of at least the control height one under the other.
    readonly property real minimum_width: Math.max(Math.ceil(caption.implicitWidth),
                                                   BoxLayout.minimum_length(row_cells, 0,
                                                                            row_spacing))
    readonly property real preferred_width: Math.max(Math.ceil(caption.implicitWidth),
                                                     BoxLayout.preferred_length(row_cells, 0,
                                                                                row_spacing))
    readonly property real minimum_height: BoxLayout.minimum_length(column_cells, 0, gap)

    implicitWidth: preferred_width
    implicitHeight: minimum_height

    color: "transparent"

    // The input's focus state as last seen; taken as it is at creation, so that only
    // changes count.
    QtObject {
        id: focus_watch
        property bool focused: false
        Component.onCompleted: focused = input.activeFocus
    }

    PlainText {
        id: caption
        objectName: "caption"
        x: 0
        y: field.column_placements[0].position
        width: field.width
        height: field.column_placements[0].size
        text: field.label
        font.pixelSize: Math.round(Metrics.font_xs)
        font.weight: 600
        color: Theme.text_muted
        wrapMode: Text.NoWrap
    }

    TouchButton {
        id: minus
        objectName: "minusButton"
        x: field.row_placements[0].position
        y: field.row_y
        width: field.row_placements[0].size
        height: field.row_height
        text: "−"
        horizontal_stretch: 0
        onClicked: field.step(-1)
    }

    Rectangle {
        id: frame
        objectName: "frame"
        x: field.row_placements[1].position
        y: field.row_y
        width: field.row_placements[1].size
        height: field.row_height
        color: Theme.background_alt
        border.width: Metrics.border_width
        border.color: input.activeFocus ? Theme.accent : Theme.border
        radius: Metrics.radius

        TextInput {
            id: input
            objectName: "input"
            x: field.frame_placements[0].position
            y: field.vertical_padding
            width: field.frame_placements[0].size
            height: Math.max(0, frame.height - 2 * field.vertical_padding)
            font.pixelSize: Math.round(Metrics.font_l)
            font.weight: 700
            color: Theme.text
            verticalAlignment: TextInput.AlignVCenter
            horizontalAlignment: TextInput.AlignLeft
            // A number longer than the input scrolls inside it, keeping the cursor in view,
            // and is cut at the input's edges: never drawn over the buttons or the unit.
            clip: true
            // Room for the one-pixel cursor at the end, which the clip would cut off.
            rightPadding: 1
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            Accessible.role: Accessible.EditableText
            Accessible.editable: true
            // Both separators whatever the platform's number format: the numeric pad has
            // only ",", while texts written back by the controller use ".". Every beginning
            // of a number ("", "-", ",", ".") matches in full, so Return is never held
            // back as an unfinished input.
            validator: RegularExpressionValidator {
                regularExpression: /-?[0-9]*([.,][0-9]*)?/
            }
            // Gaining the focus asks for the numeric pad, losing it hands the text over. A
            // field destroyed while it has the focus hands nothing over.
            onActiveFocusChanged: {
                if (activeFocus === focus_watch.focused) {
                    return
                }
                focus_watch.focused = activeFocus
                if (activeFocus) {
                    Keyboard.numeric = true
                } else {
                    field.commit(input.text)
                }
            }
            onAccepted: field.commit(input.text)
            onTextEdited: field.edited(input.text)
        }

        PlainText {
            id: unit_text
            objectName: "unit"
            x: field.frame_placements[1].position
            y: field.vertical_padding
            width: field.frame_placements[1].size
            height: Math.max(0, frame.height - 2 * field.vertical_padding)
            text: field.unit
            font.pixelSize: Math.round(Metrics.font_s)
            color: Theme.text_muted
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.NoWrap
        }
    }

    TouchButton {
        id: plus
        objectName: "plusButton"
        x: field.row_placements[2].position
        y: field.row_y
        width: field.row_placements[2].size
        height: field.row_height
        text: "+"
        horizontal_stretch: 0
        onClicked: field.step(1)
    }
}
