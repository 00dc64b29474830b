import QtQuick
import QtQuick.Controls.Basic
import Omek

// The stored firing protocols, newest first, one row each with the program and its outcome
// over the start time and event count. A tap anywhere in a row asks the controller to open
// that protocol; the rows have no pressed or selected look of their own.
Item {
    id: page

    Rectangle {
        id: panel
        objectName: "listPanel"
        x: 0
        y: 0
        width: page.width
        height: page.height
        color: Theme.surface
        radius: Metrics.radius

        ListView {
            id: list
            objectName: "protocolList"
            x: 0
            y: 0
            width: panel.width
            height: panel.height
            clip: true
            interactive: false
            model: ProtocolView.protocols
            Accessible.role: Accessible.List

            ScrollBar.vertical: OverflowScrollBar { objectName: "verticalScrollBar" }

            delegate: Rectangle {
                id: row
                objectName: "protocolRow"

                required property var model

                // The title and details lines form one block centred in the row.
                readonly property real block_height: title.implicitHeight + Metrics.spacing_xs
                                                     + details.implicitHeight

                width: ListView.view.width
                height: 1.2 * Metrics.row_height
                color: "transparent"

                MouseArea {
                    objectName: "rowTouch"
                    x: 0
                    y: 0
                    width: row.width
                    height: row.height
                    onClicked: ProtocolView.open(row.model.id)

                    PlainText {
                        id: title
                        objectName: "title"
                        x: Metrics.spacing_m
                        y: (row.height - row.block_height) / 2
                        width: row.width - 2 * Metrics.spacing_m
                        height: implicitHeight
                        text: row.model.title
                        font.pixelSize: Math.round(Metrics.font_m)
                        font.weight: 600
                        color: Theme.text
                        horizontalAlignment: Text.AlignLeft
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                    }

                    PlainText {
                        id: details
                        objectName: "details"
                        x: Metrics.spacing_m
                        y: title.y + title.height + Metrics.spacing_xs
                        width: row.width - 2 * Metrics.spacing_m
                        height: implicitHeight
                        text: row.model.details
                        font.pixelSize: Math.round(Metrics.font_xs)
                        color: Theme.text_muted
                        horizontalAlignment: Text.AlignLeft
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                    }
                }
            }
        }

        WheelScroller {
            flickable: list
        }
    }
}
