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
            // The text keeps its padding from the card's edges, and at least the width of a
            // shown bar, so that no bar covers a character.
            readonly property real right_inset: Math.max(Metrics.spacing_m, vertical_bar.occupied)
            readonly property real bottom_inset: Math.max(Metrics.spacing_m,
                                                          horizontal_bar.occupied)

            contentWidth: Math.max(width, protocol_text.contentWidth + Metrics.spacing_m
                                          + right_inset)
            contentHeight: Math.max(height, protocol_text.height + Metrics.spacing_m
                                            + bottom_inset)

            ScrollBar.vertical: OverflowScrollBar {
                id: vertical_bar
                objectName: "verticalScrollBar"
            }
            ScrollBar.horizontal: OverflowScrollBar {
                id: horizontal_bar
                objectName: "horizontalScrollBar"
            }

            PlainText {
                id: protocol_text
                objectName: "protocolText"
                x: Metrics.spacing_m
                y: Metrics.spacing_m
                width: scroll_area.width - Metrics.spacing_m - scroll_area.right_inset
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
