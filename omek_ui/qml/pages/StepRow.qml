import QtQuick
import Omek

// One row of the editor's step list: a bar in the colour of the step's kind, the numbered
// title over the details line, and the badge "Bestätigung" while the step asks for a
// confirmation. A tap anywhere asks the controller to select the step, also when it is
// selected already; the highlight follows `selected`, which the list binds, so it moves
// only once the controller has written the new selection.
Rectangle {
    id: row

    // The step shown: a StepListItem record { title, details, kind, index, editable, notify }.
    property var item: ({ title: "", details: "", kind: "", index: 0, editable: false,
                          notify: false })
    // The row is the selected step.
    property bool selected: false

    readonly property real s: Metrics.scale
    readonly property real padding: Metrics.spacing_s
    readonly property real spacing: Metrics.spacing_s
    readonly property real bar_width: 5 * s
    readonly property real badge_width: badge_slot.item ? Math.ceil(badge_slot.item.implicitWidth) : 0

    // Exact, case-sensitive keys; anything else is a marker's grey.
    function kind_colour(kind) {
        switch (kind) {
        case "heat": return Theme.step_heat
        case "hold": return Theme.step_hold
        case "cool": return Theme.step_cool
        }
        return Theme.step_marker
    }

    implicitHeight: Metrics.row_height
    color: selected ? Theme.surface_selected : "transparent"
    border.width: 0
    radius: 0

    MouseArea {
        objectName: "touch"
        x: 0
        y: 0
        width: row.width
        height: row.height
        onClicked: {
            TextEntry.end(row)
            ProgramEditor.select_step(row.item.index)
        }
    }

    Rectangle {
        objectName: "kindBar"
        x: row.padding
        y: 0
        width: row.bar_width
        height: row.height
        radius: 2 * row.s
        border.width: 0
        color: row.kind_colour(row.item.kind)
    }

    Item {
        id: text_column
        objectName: "textColumn"
        x: row.padding + row.bar_width + row.spacing
        y: 0
        // All the width that the bar, the badge, the paddings and the gaps leave.
        width: Math.max(0, row.width - x - row.padding
                           - (badge_slot.active ? row.spacing + row.badge_width : 0))
        height: row.height

        PlainText {
            id: title_text
            objectName: "title"
            x: 0
            y: (text_column.height - title_text.height - details_text.height) / 2
            width: text_column.width
            height: implicitHeight
            text: row.item.title
            color: Theme.text
            font.pixelSize: Math.round(Metrics.font_s)
            font.weight: 600
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignTop
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }

        PlainText {
            id: details_text
            objectName: "details"
            x: 0
            y: title_text.y + title_text.height
            width: text_column.width
            height: implicitHeight
            text: row.item.details
            color: Theme.text_muted
            font.pixelSize: Math.round(Metrics.font_xs)
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignTop
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
    }

    Loader {
        id: badge_slot
        objectName: "badgeSlot"
        active: row.item.notify === true
        visible: active
        x: row.width - row.padding - row.badge_width
        y: 0
        width: row.badge_width
        height: row.height
        sourceComponent: Component {
            PlainText {
                objectName: "badge"
                text: "Bestätigung"
                color: Theme.warning
                font.pixelSize: Math.round(Metrics.font_xs)
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.NoWrap
            }
        }
    }
}
