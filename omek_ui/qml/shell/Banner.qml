import QtQuick
import Omek

// A framed, tinted message box with a word-wrapped text. Its width comes from whoever
// places it; it asks for the height of the wrapped text plus its padding, so it grows by
// one line height per extra line.
Item {
    id: banner

    property string text: ""
    // Tint of the frame and of the text; the background stays the same.
    property color color: Theme.warning

    implicitWidth: message.implicitWidth + 2 * Metrics.spacing_s
    implicitHeight: message.implicitHeight + 2 * Metrics.spacing_s

    Rectangle {
        objectName: "frame"
        anchors.fill: parent
        color: Theme.surface_raised
        border.width: Metrics.border_width
        border.color: banner.color
        radius: Metrics.radius
    }

    PlainText {
        id: message
        objectName: "message"
        x: Metrics.spacing_s
        y: Metrics.spacing_s
        width: banner.width - 2 * Metrics.spacing_s
        height: banner.height - 2 * Metrics.spacing_s
        text: banner.text
        color: banner.color
        font.pixelSize: Math.round(Metrics.font_s)
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        clip: true
    }
}
