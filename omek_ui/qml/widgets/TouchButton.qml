import QtQuick
import QtQuick.Layouts
import Omek

// The push button of the touch interface: a framed, rounded surface with a centred
// caption that reports a tap. It keeps no state beyond the pressed state of its touch
// area; what a tap means is decided by whoever places it. The touch area never takes
// the keyboard focus, so tapping a button does not end text entry.
Rectangle {
    id: button

    property string text: ""
    property bool primary: false
    property bool danger: false
    property bool compact: false
    // Share of spare width in a row; users that give the button a fixed width set 0.
    property real horizontal_stretch: 1

    signal clicked()

    // Size requests for the placing layout: the caption's widths, and a height of at
    // least the control height.
    readonly property real minimum_width: Math.min(Math.ceil(ellipsis.advanceWidth),
                                                   preferred_width)
    readonly property real preferred_width: Math.ceil(caption.implicitWidth)
    readonly property real minimum_height: Math.max(compact ? Metrics.control_height_compact
                                                            : Metrics.control_height,
                                                    caption.implicitHeight)
    readonly property bool pressed: touch.pressed

    implicitWidth: preferred_width
    implicitHeight: minimum_height
    Layout.minimumWidth: minimum_width
    Layout.minimumHeight: minimum_height

    color: !enabled ? Theme.surface
         : primary ? Theme.accent
         : touch.pressed ? Theme.surface_selected
         : Theme.surface_raised
    border.width: Metrics.border_width
    border.color: danger ? Theme.danger : Theme.border
    radius: Metrics.radius

    // Disabling the area while a finger is down releases its grab: the press ends
    // without a click.
    MouseArea {
        id: touch
        objectName: "touch"
        anchors.fill: parent
        enabled: button.enabled
        onClicked: button.clicked()
    }

    PlainText {
        id: caption
        objectName: "caption"
        anchors.fill: parent
        text: button.text
        font.pixelSize: Math.round(button.compact ? Metrics.font_s : Metrics.font_m)
        font.weight: 600
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        color: button.danger && button.enabled ? Theme.danger
             : !button.enabled ? Theme.text_disabled
             : button.primary ? Theme.background
             : Theme.text
    }

    TextMetrics {
        id: ellipsis
        font: caption.font
        text: "…"
    }
}
