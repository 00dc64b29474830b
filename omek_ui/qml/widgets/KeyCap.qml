import QtQuick
import Omek

// One touch key of the on-screen keyboard: a framed cap with a centred label that reports
// its key string when tapped. It does not know what a key means. The touch area never
// takes the keyboard focus, so the text input being typed into keeps it.
Rectangle {
    id: cap

    // Text shown on the cap.
    property string label: ""
    // String reported by a tap; follows the label unless set, so a symbol can send a name.
    property string key: label
    // Lighter cap ("Fertig", the active shift key).
    property bool highlighted: false
    // Four times the share of spare width instead of one.
    property bool wide: false
    // Share of spare width in a row; a placing layout may set another value.
    property real horizontal_stretch: wide ? 4 : 1

    // A tap (press and release on the cap) with the current key.
    signal pressed(string key)

    // Size requests for the placing layout: the label's width, and a height of at least
    // the control height.
    readonly property real minimum_width: preferred_width
    readonly property real preferred_width: Math.ceil(label_text.implicitWidth)
    readonly property real minimum_height: Math.max(Metrics.control_height,
                                                    label_text.implicitHeight)

    implicitWidth: preferred_width
    implicitHeight: minimum_height

    color: touch.pressed ? Theme.surface_selected
         : highlighted ? Theme.surface
         : Theme.background_alt
    border.width: Metrics.border_width
    border.color: Theme.border
    radius: Metrics.radius

    MouseArea {
        id: touch
        objectName: "touch"
        anchors.fill: parent
        onClicked: cap.pressed(cap.key)
    }

    PlainText {
        id: label_text
        objectName: "label"
        anchors.fill: parent
        text: cap.label
        font.pixelSize: Math.round(Metrics.font_m)
        font.weight: 600
        color: Theme.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        elide: Text.ElideNone
    }
}
