import QtQuick
import QtQuick.Shapes
import Omek

// An on/off option for the touch screen: a box with a check mark and a label, in a row
// that reacts to a tap anywhere on it. It shows `checked` as given and only asks for the
// opposite state; the box changes when its user writes `checked`.
Rectangle {
    id: check_box

    property bool checked: false
    property string text: ""

    // A tap on the row; `state` is the state asked for, the opposite of `checked`.
    signal toggled(bool state)

    readonly property real box_size: 30 * Metrics.scale
    readonly property real spacing: Metrics.spacing_m
    readonly property real end_padding: Metrics.spacing_xs

    // The box keeps its size; the label takes all width the box, the gap and the end
    // padding leave, and wraps within it.
    readonly property var cells: [
        { minimum: box_size, preferred: box_size, maximum: box_size, stretch: 0 },
        { minimum: 0, preferred: Math.ceil(label.implicitWidth), stretch: 1 }
    ]
    readonly property var placements: BoxLayout.solve(cells, Math.max(0, width - end_padding),
                                                      0, spacing)

    // Size requests for the placing layout: at least the control height, or the label's
    // wrapped height at its width; the box, the gap and the end padding, plus the label's
    // one-line width when there is room.
    readonly property real minimum_width: BoxLayout.minimum_length(cells, 0, spacing) + end_padding
    readonly property real preferred_width: BoxLayout.preferred_length(cells, 0, spacing)
                                            + end_padding
    // The label's wrapped height at its width; its own height is the row's and does not
    // feed back.
    readonly property real minimum_height: Math.max(Metrics.control_height, label.contentHeight)

    implicitWidth: preferred_width
    implicitHeight: minimum_height

    color: "transparent"

    MouseArea {
        id: touch
        objectName: "touch"
        x: 0
        y: 0
        width: check_box.width
        height: check_box.height
        onClicked: check_box.toggled(!check_box.checked)
    }

    Rectangle {
        id: box
        objectName: "box"
        x: check_box.placements[0].position
        y: (check_box.height - height) / 2
        width: check_box.box_size
        height: check_box.box_size
        color: check_box.checked ? Theme.accent
             : touch.pressed ? Theme.surface_selected
             : Theme.background_alt
        border.width: 2 * Metrics.scale
        border.color: check_box.checked ? Theme.accent : Theme.border
        radius: 5 * Metrics.scale

        Loader {
            objectName: "markSlot"
            active: check_box.checked
            visible: active
            // Centred in the box: 0.6 of its 30.
            x: 6 * Metrics.scale
            y: 6 * Metrics.scale
            width: 18 * Metrics.scale
            height: 18 * Metrics.scale
            sourceComponent: Component {
                // A short stroke down to the right, then a long one up, drawn in a 20 × 20
                // view box stretched to the mark's size; the stroke width does not stretch.
                Shape {
                    id: mark
                    objectName: "mark"
                    antialiasing: true
                    ShapePath {
                        scale: Qt.size(mark.width / 20, mark.height / 20)
                        strokeColor: Theme.background
                        strokeWidth: 3 * Metrics.scale
                        fillColor: "transparent"
                        capStyle: ShapePath.FlatCap
                        joinStyle: ShapePath.MiterJoin
                        miterLimit: 4
                        startX: 2
                        startY: 11
                        PathLine { x: 8; y: 17 }
                        PathLine { x: 18; y: 3 }
                    }
                }
            }
        }
    }

    PlainText {
        id: label
        objectName: "label"
        x: check_box.placements[1].position
        y: 0
        width: check_box.placements[1].size
        height: check_box.height
        text: check_box.text
        font.pixelSize: Math.round(Metrics.font_s)
        color: Theme.text
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
    }
}
