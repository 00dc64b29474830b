import QtQuick
import QtQuick.Controls.Basic
import Omek

// The whole text of the protocol opened last, on a card that scrolls it. The text wraps at
// the card's width less its padding; only a word too long for a line widens the content,
// which then scrolls sideways instead of being cut.
Item {
    id: page

    Rectangle {
        id: card
        objectName: "textCard"
        x: 0
        y: 0
        width: page.width
        height: page.height
        color: Theme.surface
        radius: Metrics.radius

        Flickable {
            id: scroll_area
            objectName: "scrollArea"
            x: 0
            y: 0
            width: card.width
            height: card.height
            clip: true
            interactive: false
            contentWidth: Math.max(width, protocol_text.contentWidth + 2 * Metrics.spacing_m)
            contentHeight: Math.max(height, protocol_text.height + 2 * Metrics.spacing_m)

            ScrollBar.vertical: OverflowScrollBar { objectName: "verticalScrollBar" }
            ScrollBar.horizontal: OverflowScrollBar { objectName: "horizontalScrollBar" }

            PlainText {
                id: protocol_text
                objectName: "protocolText"
                x: Metrics.spacing_m
                y: Metrics.spacing_m
                width: scroll_area.width - 2 * Metrics.spacing_m
                height: implicitHeight
                text: ProtocolView.detail_text
                font.pixelSize: Math.round(Metrics.font_s)
                color: Theme.text
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignTop
                wrapMode: Text.WordWrap
            }
        }

        WheelScroller {
            flickable: scroll_area
        }
        WheelScroller {
            flickable: scroll_area
            orientation: Qt.Horizontal
        }
    }
}
