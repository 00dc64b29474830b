import QtQuick
import Omek

// A tinted message box with a word-wrapped text; it asks for the height of the wrapped
// text plus its padding.
Item {
    id: banner

    property string text: ""
    property color color: "#f0c674"

    implicitHeight: message.implicitHeight + 16 * Metrics.scale

    PlainText {
        id: message
        x: 8 * Metrics.scale
        y: 8 * Metrics.scale
        width: banner.width - 16 * Metrics.scale
        text: banner.text
        color: banner.color
        font.pixelSize: Math.round(15 * Metrics.scale)
        wrapMode: Text.WordWrap
    }
}
