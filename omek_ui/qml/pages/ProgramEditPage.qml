import QtQuick
import QtQuick.Controls.Basic
import Omek

// The editor of one program: the name box and the total time on top; below, the step list
// with its five buttons beside the panel of the selected step; at the bottom the planned
// profile. Everything shown comes from `ProgramEditor` and `GraphData`; every touch goes
// to a `ProgramEditor` callback, after ending the entry going on in a text input
// (TextEntry), so a value typed but not ended reaches the step it was typed for.
//
// Placed by arithmetic rather than layouts: the two columns of the main row are equal and
// stay put whatever the panel's rows ask, and the five buttons share their row equally.
Item {
    id: page

    readonly property real s: Metrics.scale
    readonly property real spacing: Metrics.spacing_s
    readonly property real button_spacing: Metrics.spacing_xs
    readonly property real compact_height: Metrics.control_height_compact
    readonly property real graph_height: 0.16 * Metrics.design_height * s

    readonly property real total_width: Math.ceil(total_text.implicitWidth)
    readonly property real header_height: Math.max(compact_height, total_text.implicitHeight)
    readonly property real main_y: header_height + spacing
    readonly property real main_height: Math.max(0, height - header_height - graph_height
                                                    - 2 * spacing)
    readonly property real column_width: Math.max(0, (width - spacing) / 2)
    readonly property real list_height: Math.max(50, main_height - spacing - compact_height)

    readonly property var button_cells: [
        { minimum: 0, preferred: 0, stretch: 1 },
        { minimum: 0, preferred: 0, stretch: 1 },
        { minimum: 0, preferred: 0, stretch: 1 },
        { minimum: 0, preferred: 0, stretch: 1 },
        { minimum: 0, preferred: 0, stretch: 1 }
    ]
    readonly property var button_placements: BoxLayout.solve(button_cells, column_width, 0,
                                                             button_spacing)

    Rectangle {
        id: name_box
        objectName: "nameBox"
        x: 0
        y: (page.header_height - height) / 2
        width: Math.max(0, page.width - page.spacing - page.total_width)
        height: page.compact_height
        color: Theme.surface
        radius: Metrics.radius
        border.width: Metrics.border_width
        border.color: name_input.activeFocus ? Theme.accent : Theme.border

        // The input's focus state as last seen; taken as it is at creation, so that only
        // changes count.
        QtObject {
            id: name_focus_watch
            property bool focused: false
            Component.onCompleted: focused = name_input.activeFocus
        }

        TextInput {
            id: name_input
            objectName: "nameInput"
            x: Metrics.spacing_m
            y: 0
            width: Math.max(0, name_box.width - 2 * Metrics.spacing_m)
            height: name_box.height
            text: ProgramEditor.name
            font.pixelSize: Math.round(Metrics.font_m)
            font.weight: 600
            color: Theme.text
            horizontalAlignment: TextInput.AlignLeft
            verticalAlignment: TextInput.AlignVCenter
            clip: true
            Accessible.role: Accessible.EditableText
            Accessible.editable: true
            onTextEdited: ProgramEditor.name = text
            onActiveFocusChanged: {
                if (activeFocus === name_focus_watch.focused) {
                    return
                }
                name_focus_watch.focused = activeFocus
                if (activeFocus) {
                    Keyboard.numeric = false
                }
            }
        }
    }

    PlainText {
        id: total_text
        objectName: "totalText"
        x: name_box.width + page.spacing
        y: 0
        width: page.total_width
        height: page.header_height
        text: ProgramEditor.total_text
        color: Theme.text_muted
        font.pixelSize: Math.round(Metrics.font_s)
        font.weight: 600
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
    }

    Rectangle {
        id: list_box
        objectName: "listBox"
        x: 0
        y: page.main_y
        width: page.column_width
        height: page.list_height
        color: Theme.surface
        radius: Metrics.radius
        border.width: 0

        ListView {
            id: list
            objectName: "stepList"
            x: 0
            y: 0
            width: list_box.width
            height: list_box.height
            // Dragging the rows does not scroll; the scroll bars and the wheel do.
            interactive: false
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: ProgramEditor.steps
            Accessible.role: Accessible.List

            readonly property real row_height: Metrics.row_height
            // The position y kept within the content. The rows' count and height give the
            // content's end exactly; the list's own content height is an estimate from the
            // rows made so far. Read afresh on every call, also while the count changes.
            function clamped(y) {
                const last = Math.max(originY, originY + count * row_height - height)
                return Math.min(last, Math.max(originY, y))
            }

            // A new step count replaces the model's rows as a whole, and the view then
            // jumps to the top while it handles that. Keep the position the operator had:
            // note it before the replacement and put it back, clamped to the new end,
            // whenever the view moves or recounts until the replacement is over.
            property real kept_y: 0
            property bool restoring: false
            function restore() {
                const y = clamped(kept_y)
                if (contentY !== y) {
                    contentY = y
                }
            }
            Connections {
                target: ProgramEditor.steps
                function onModelAboutToBeReset() {
                    list.kept_y = list.contentY
                    list.restoring = true
                }
                function onModelReset() {
                    list.restore()
                    Qt.callLater(() => { list.restoring = false })
                }
            }
            onContentYChanged: if (restoring) restore()
            onCountChanged: if (restoring) restore()

            // Always shown on the step list, 14 px thick at every scale like the others.
            ScrollBar.vertical: ScrollBar {
                id: step_list_bar
                objectName: "verticalScrollBar"
                policy: ScrollBar.AlwaysOn
                implicitWidth: 14
            }
            ScrollBar.horizontal: OverflowScrollBar { objectName: "horizontalScrollBar" }

            WheelScroller {
                flickable: list
                content_height: list.count * list.row_height
            }

            delegate: StepRow {
                objectName: "stepRow"
                // The rows end where the bar begins, so that it covers no badge.
                width: Math.max(0, list.width - step_list_bar.width)
                height: implicitHeight
                // The role `index` hides the row number: this is the step's own index.
                item: ({ title: model.title, details: model.details, kind: model.kind,
                         index: model.index, editable: model.editable, notify: model.notify })
                selected: Math.abs(model.index - ProgramEditor.selected) < 1e-6
            }
        }
    }

    Item {
        id: button_row
        objectName: "buttonRow"
        x: 0
        y: list_box.y + list_box.height + page.spacing
        width: page.column_width
        height: page.compact_height

        TouchButton {
            objectName: "addButton"
            x: page.button_placements[0].position
            y: 0
            width: page.button_placements[0].size
            height: button_row.height
            compact: true
            text: "Neu"
            onClicked: {
                TextEntry.end(page)
                ProgramEditor.add_step()
            }
        }
        TouchButton {
            objectName: "copyButton"
            x: page.button_placements[1].position
            y: 0
            width: page.button_placements[1].size
            height: button_row.height
            compact: true
            enabled: ProgramEditor.selected_editable
            text: "Kopie"
            onClicked: {
                TextEntry.end(page)
                ProgramEditor.duplicate_step()
            }
        }
        TouchButton {
            objectName: "upButton"
            x: page.button_placements[2].position
            y: 0
            width: page.button_placements[2].size
            height: button_row.height
            compact: true
            enabled: ProgramEditor.selected_editable
            text: "▲"
            onClicked: {
                TextEntry.end(page)
                ProgramEditor.move_step_up()
            }
        }
        TouchButton {
            objectName: "downButton"
            x: page.button_placements[3].position
            y: 0
            width: page.button_placements[3].size
            height: button_row.height
            compact: true
            enabled: ProgramEditor.selected_editable
            text: "▼"
            onClicked: {
                TextEntry.end(page)
                ProgramEditor.move_step_down()
            }
        }
        TouchButton {
            objectName: "removeButton"
            x: page.button_placements[4].position
            y: 0
            width: page.button_placements[4].size
            height: button_row.height
            compact: true
            danger: true
            enabled: ProgramEditor.selected_editable
            text: "Löschen"
            onClicked: {
                TextEntry.end(page)
                ProgramEditor.remove_step()
            }
        }
    }

    StepDetail {
        objectName: "stepDetail"
        x: page.column_width + page.spacing
        y: page.main_y
        width: page.column_width
        height: page.main_height
    }

    TemperatureGraph {
        objectName: "graph"
        x: 0
        y: page.height - height
        width: page.width
        height: page.graph_height
        title: "Soll-Profil"
        show_actual: false
    }
}
