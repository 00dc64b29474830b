import QtQuick
import Omek

// The form both modal dialogs share: a dim layer over the whole area that swallows every
// touch its buttons do not take, and a centred panel with a title, a wrapped message and
// the dialog's buttons below them. The dialog never closes itself; its user removes it.
// The buttons are the children given to it, placed in an area as wide as the panel's
// inner width and as high as the children reach.
Rectangle {
    id: dialog

    property string title: ""
    property string message: ""
    // Colour of the panel's frame and of the title.
    property color tint: Theme.warning
    default property alias buttons: button_area.data

    color: "#c0000000"

    // Nothing under the dialog may react while it is shown; the blocker has no action. A
    // MouseArea takes presses without a handler, but lets wheel events through unless one
    // accepts them.
    MouseArea {
        objectName: "touchBlocker"
        anchors.fill: parent
        onWheel: (wheel) => { wheel.accepted = true }
    }

    Rectangle {
        id: panel
        objectName: "panel"

        readonly property real inset: Metrics.spacing_l
        readonly property real inner_width: width - 2 * inset

        width: Math.min(560 * Metrics.scale, dialog.width - 2 * Metrics.spacing_l)
        height: 2 * inset + 2 * Metrics.spacing_m + title_text.implicitHeight
                + message_text.implicitHeight + button_area.implicitHeight
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        color: Theme.surface_raised
        border.width: 2 * Metrics.scale
        border.color: dialog.tint
        radius: Metrics.radius

        PlainText {
            id: title_text
            objectName: "title"
            x: panel.inset
            y: panel.inset
            width: panel.inner_width
            height: implicitHeight
            text: dialog.title
            color: dialog.tint
            font.pixelSize: Math.round(Metrics.font_l)
            font.weight: 700
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignTop
            wrapMode: Text.NoWrap
        }

        PlainText {
            id: message_text
            objectName: "message"
            x: panel.inset
            y: title_text.y + title_text.height + Metrics.spacing_m
            width: panel.inner_width
            height: implicitHeight
            text: dialog.message
            color: Theme.text
            font.pixelSize: Math.round(Metrics.font_m)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        Item {
            id: button_area
            objectName: "buttonArea"
            x: panel.inset
            y: message_text.y + message_text.height + Metrics.spacing_m
            width: panel.inner_width
            height: implicitHeight
            implicitHeight: childrenRect.height
        }
    }
}
