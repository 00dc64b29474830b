import QtQuick
import Omek

// A strip of option cells side by side for picking one of a few exclusive choices. The
// cell whose key equals `value` is shown as the current one. A tap only reports the
// tapped option's key; the control never writes `value` itself, so the highlight moves
// when the owner writes the accepted choice back. Pressing shows nothing.
Rectangle {
    id: control

    // One cell per option, left to right: objects { key, label }. The key is compared with
    // `value` and reported by a tap, never shown.
    property var options: []
    // Key of the current option; an option is current when its key equals it exactly.
    property string value: ""

    // A completed tap on a cell while the control is enabled, also on the current one.
    signal selected(string key)

    // Every cell's horizontal limits come from its label in the font it is drawn in (bold
    // for the current cell): preferred is the natural one-line width, minimum that or the
    // ellipsis, whichever is narrower. No stretch: spare width is shared equally, and
    // missing width is taken equally from every cell still above its minimum.
    readonly property var cells: options.map(option => {
        const metrics = option.key === value ? current_metrics : other_metrics
        // Reading the line height (notified with the font) makes the cells follow a
        // change of the scale; the measuring calls alone would not.
        const line_height = metrics.height
        const natural = Math.ceil(metrics.advanceWidth(option.label))
        return {
            minimum: Math.min(natural, Math.ceil(metrics.advanceWidth("…"))),
            preferred: natural,
            stretch: 0,
            line_height: line_height
        }
    })
    readonly property real inset: 2 * Metrics.scale
    readonly property var placements: BoxLayout.solve(cells, width, inset, inset)

    // Size requests for the placing layout: the cells' widths with padding and gaps, and
    // at least the compact control height, so that the cells are at least 40 × scale high.
    readonly property real minimum_width: BoxLayout.minimum_length(cells, inset, inset)
    readonly property real preferred_width: BoxLayout.preferred_length(cells, inset, inset)
    readonly property real preferred_height: Math.max(0, ...cells.map(c => c.line_height))
                                             + 2 * inset
    readonly property real minimum_height: Math.max(Metrics.control_height_compact,
                                                    preferred_height)

    implicitWidth: preferred_width
    implicitHeight: minimum_height

    color: Theme.background_alt
    border.width: 0
    radius: Metrics.radius

    Repeater {
        model: control.options

        delegate: Rectangle {
            id: cell

            required property var modelData
            required property int index

            readonly property bool current: modelData.key === control.value
            // The placements follow the options; until they have caught up with a grown
            // list, a new cell has none yet.
            readonly property var placement: control.placements[index]
                                             ?? { position: 0, size: 0 }

            objectName: "cell"
            x: placement.position
            y: control.inset
            width: placement.size
            height: Math.max(0, control.height - 2 * control.inset)
            border.width: 0
            radius: Metrics.radius
            color: current ? Theme.surface_selected : "transparent"

            MouseArea {
                objectName: "touch"
                x: 0
                y: 0
                width: cell.width
                height: cell.height
                enabled: control.enabled
                onClicked: control.selected(cell.modelData.key)
            }

            PlainText {
                objectName: "label"
                x: 0
                y: 0
                width: cell.width
                height: cell.height
                text: cell.modelData.label
                font.pixelSize: Math.round(Metrics.font_s)
                font.weight: cell.current ? 700 : 500
                color: !control.enabled ? Theme.text_disabled
                     : cell.current ? Theme.text
                     : Theme.text_muted
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
        }
    }

    // The two fonts of the labels, for measuring them.
    FontMetrics {
        id: current_metrics
        font.pixelSize: Math.round(Metrics.font_s)
        font.weight: 700
    }

    FontMetrics {
        id: other_metrics
        font.pixelSize: Math.round(Metrics.font_s)
        font.weight: 500
    }
}
