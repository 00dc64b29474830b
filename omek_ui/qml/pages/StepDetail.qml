import QtQuick
import Omek

// The panel of the selected step beside the editor's step list: a fixed heading and,
// below it, either the hint to pick a step or the scrolling body with the step's rows and,
// last, the confirmation check box. Everything it shows comes from `ProgramEditor`, and
// every touch only reports the wished change through its callbacks; a selector's or the
// check box's mark moves when the controller writes the stored value back.
//
// Every row is a Loader that exists only while its condition holds, so a row with a text
// input is destroyed, never hidden. The body's own condition is a selection alone, so it
// keeps its scroll position from one selected step to the next.
//
// Both vertical layouts are placed by arithmetic (BoxLayout): every row gets its preferred
// height, and height left over goes in equal shares to the rows of stretch 0, or all of it
// to the body.
Rectangle {
    id: panel

    // The options of the three selectors, in their order.
    readonly property var kind_options: [
        { key: "heat", label: "Heizen" },
        { key: "hold", label: "Halten" },
        { key: "cool", label: "Abkühlen" }
    ]
    readonly property var ramp_mode_options: [
        { key: "rate", label: "Rate" },
        { key: "duration", label: "Zeit" },
        { key: "auto", label: "Automatisch" }
    ]
    readonly property var time_unit_options: [
        { key: "seconds", label: "Sekunden" },
        { key: "minutes", label: "Minuten" },
        { key: "hours", label: "Stunden" }
    ]

    readonly property real padding: Metrics.spacing_m
    readonly property real spacing: Metrics.spacing_s

    readonly property real heading_height: heading.implicitHeight
    readonly property var cells: {
        const list = [{ minimum: heading_height, preferred: heading_height, stretch: 0 }]
        if (hint_slot.active) {
            const hint_height = hint_slot.item ? hint_slot.item.implicitHeight : 0
            list.push({ minimum: hint_height, preferred: hint_height, stretch: 0 })
        }
        if (body_slot.active) {
            // The list view's own minimum of 50 px does not scale.
            list.push({ minimum: 50, preferred: 50, stretch: 1 })
        }
        return list
    }
    readonly property var placements: BoxLayout.solve(cells, height, padding, spacing)

    implicitWidth: 2 * padding + Math.max(Math.ceil(heading.implicitWidth),
                                          hint_slot.item ? Math.ceil(hint_slot.item.implicitWidth) : 0,
                                          body_slot.active ? 50 : 0)
    implicitHeight: BoxLayout.preferred_length(cells, padding, spacing)

    color: Theme.surface
    radius: Metrics.radius
    border.width: 0

    PlainText {
        id: heading
        objectName: "heading"
        x: panel.padding
        y: panel.placements[0].position
        width: Math.max(0, panel.width - 2 * panel.padding)
        height: panel.placements[0].size
        text: "Ausgewählter Schritt"
        color: Theme.text_muted
        font.pixelSize: Math.round(Metrics.font_xs)
        font.weight: 700
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        wrapMode: Text.NoWrap
    }

    Loader {
        id: hint_slot
        objectName: "hintSlot"
        active: ProgramEditor.selected < 0
        visible: active
        x: panel.padding
        y: panel.placements.length > 1 ? panel.placements[1].position : 0
        width: Math.max(0, panel.width - 2 * panel.padding)
        height: panel.placements.length > 1 ? panel.placements[1].size : 0
        sourceComponent: Component {
            PlainText {
                objectName: "hint"
                text: "Links einen Schritt auswählen."
                color: Theme.text_muted
                font.pixelSize: Math.round(Metrics.font_s)
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.NoWrap
            }
        }
    }

    Loader {
        id: body_slot
        objectName: "bodySlot"
        active: ProgramEditor.selected >= 0
        visible: active
        x: panel.padding
        y: panel.placements.length > 1 ? panel.placements[1].position : 0
        width: Math.max(0, panel.width - 2 * panel.padding)
        height: panel.placements.length > 1 ? panel.placements[1].size : 0
        sourceComponent: Component {
            StepDetailBody {
                objectName: "body"
                kind_options: panel.kind_options
                ramp_mode_options: panel.ramp_mode_options
                time_unit_options: panel.time_unit_options
            }
        }
    }
}
