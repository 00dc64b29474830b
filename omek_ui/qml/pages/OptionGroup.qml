import QtQuick
import Omek

// A caption over a segmented control, as the step panel's "Vorgabe" and "Zeiteinheit":
// the caption keeps its one-line height, the control takes the rest. A tap on a cell only
// reports its key.
Item {
    id: group

    property string label: ""
    // The control's options, { key, label } each, and the key of the current one.
    property var options: []
    property string value: ""

    signal selected(string key)

    readonly property real gap: Metrics.spacing_xs
    readonly property real caption_height: caption.implicitHeight

    // Size requests for the placing layout.
    readonly property real minimum_width: Math.max(Math.ceil(caption.implicitWidth),
                                                   control.minimum_width)
    readonly property real preferred_width: Math.max(Math.ceil(caption.implicitWidth),
                                                     control.preferred_width)
    readonly property real minimum_height: caption_height + gap + control.minimum_height

    implicitWidth: preferred_width
    implicitHeight: minimum_height

    PlainText {
        id: caption
        objectName: "caption"
        x: 0
        y: 0
        width: group.width
        height: group.caption_height
        text: group.label
        font.pixelSize: Math.round(Metrics.font_xs)
        font.weight: 600
        color: Theme.text_muted
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        wrapMode: Text.NoWrap
    }

    SegmentedControl {
        id: control
        objectName: "selector"
        x: 0
        y: group.caption_height + group.gap
        width: group.width
        height: Math.max(0, group.height - y)
        options: group.options
        value: group.value
        onSelected: (key) => group.selected(key)
    }
}
