import QtQuick
import Omek

// A box of the step panel that shows a text from the controller in full: the band summary,
// or with `warning` the amber-framed warning. The text wraps at word boundaries within
// the box, and the box asks for the wrapped text's height plus its padding, so that a
// text of several lines pushes the rows below it down instead of being cut off.
Rectangle {
    id: box

    property string text: ""
    property bool warning: false

    readonly property real padding: Metrics.spacing_s

    // Size requests for the placing layout: the padding around nothing at least, the
    // text's one-line width, and the text wrapped to the box's width.
    readonly property real minimum_width: 2 * padding
    readonly property real preferred_width: Math.ceil(label.implicitWidth) + 2 * padding
    readonly property real minimum_height: Math.ceil(label.contentHeight) + 2 * padding

    implicitWidth: preferred_width
    implicitHeight: minimum_height

    color: Theme.surface_raised
    radius: Metrics.radius
    border.width: warning ? Metrics.border_width : 0
    border.color: Theme.warning

    PlainText {
        id: label
        objectName: "text"
        x: box.padding
        y: box.padding
        width: Math.max(0, box.width - 2 * box.padding)
        height: Math.max(0, box.height - 2 * box.padding)
        text: box.text
        color: box.warning ? Theme.warning : Theme.text
        font.pixelSize: Math.round(Metrics.font_s)
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        wrapMode: Text.WordWrap
    }
}
