import QtQuick
import QtQuick.Layouts
import Omek

// One read-only fact on one line: a muted label at the left edge and an emphasised value
// at the right edge. A spacer between them takes the spare width; when the row is too
// narrow, the label keeps its width and the value gives up the missing width and elides.
Rectangle {
    id: row

    property string label: ""
    property string value: ""

    readonly property var cells: [
        { minimum: label_width, preferred: label_width, stretch: 0 },
        { minimum: 0, preferred: 0, stretch: 1 },
        { minimum: value_minimum_width, preferred: value_width, stretch: 0 }
    ]
    readonly property var placements: BoxLayout.solve(cells, width, 0, Metrics.spacing_s)

    readonly property real label_width: Math.ceil(label_text.implicitWidth)
    readonly property real value_width: Math.ceil(value_text.implicitWidth)
    readonly property real value_minimum_width: Math.min(Math.ceil(ellipsis.advanceWidth),
                                                         value_width)

    // Size requests for the placing layout: label, both spacings and the value's minimum or
    // natural width; the taller line height of the two texts.
    readonly property real minimum_width: BoxLayout.minimum_length(cells, 0, Metrics.spacing_s)

    color: "transparent"
    implicitWidth: BoxLayout.preferred_length(cells, 0, Metrics.spacing_s)
    implicitHeight: Math.max(label_text.implicitHeight, value_text.implicitHeight)
    Layout.minimumWidth: minimum_width
    Layout.minimumHeight: implicitHeight

    PlainText {
        id: label_text
        objectName: "label"
        x: row.placements[0].position
        width: row.placements[0].size
        height: row.height
        text: row.label
        font.pixelSize: Math.round(Metrics.font_s)
        color: Theme.text_muted
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
    }

    Item {
        objectName: "spacer"
        x: row.placements[1].position
        width: row.placements[1].size
        height: row.height
    }

    PlainText {
        id: value_text
        objectName: "value"
        x: row.placements[2].position
        width: row.placements[2].size
        height: row.height
        text: row.value
        font.pixelSize: Math.round(Metrics.font_s)
        font.weight: 600
        color: Theme.text
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }

    TextMetrics {
        id: ellipsis
        font: value_text.font
        text: "…"
    }
}
