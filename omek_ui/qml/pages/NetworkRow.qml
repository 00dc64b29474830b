import QtQuick
import Omek

// One network of the Wi-Fi list: its name over its details line, and three signal bars at
// the right end. The row shows the selection it is given; a tap only asks the controller to
// select the network, which then marks this row through `selected`. While a Wi-Fi task
// runs the row ignores touches.
Item {
    id: row

    // The shown network: a `WifiListItem` (ssid, details, bars, active) of the list model.
    property var item: null
    // This row's network is the selected one.
    property bool selected: false

    // Levels of the bars from left to right; a bar is lit while `item.bars` reaches it.
    readonly property var bar_levels: [1.0, 2.0, 3.0]

    readonly property real padding: Metrics.spacing_s
    readonly property real spacing: Metrics.spacing_s
    readonly property real bar_column_width: 24 * Metrics.scale
    readonly property real bar_width: 5 * Metrics.scale
    readonly property real bar_gap: 2 * Metrics.scale
    readonly property real text_width: Math.max(0, width - 2 * padding - spacing
                                                   - bar_column_width)
    // The two lines form one block centred in the row.
    readonly property real text_block_height: name.implicitHeight + details.implicitHeight

    height: Metrics.row_height

    Rectangle {
        objectName: "background"
        x: 0
        y: 0
        width: row.width
        height: row.height
        color: row.selected ? Theme.surface_selected : "transparent"
    }

    MouseArea {
        objectName: "touch"
        x: 0
        y: 0
        width: row.width
        height: row.height
        enabled: !WifiView.busy
        onClicked: WifiView.select(row.item.ssid)
    }

    PlainText {
        id: name
        objectName: "name"
        x: row.padding
        y: (row.height - row.text_block_height) / 2
        width: row.text_width
        height: implicitHeight
        text: row.item ? row.item.ssid : ""
        font.pixelSize: Math.round(Metrics.font_s)
        font.weight: 600
        color: Theme.text
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }

    PlainText {
        id: details
        objectName: "details"
        x: row.padding
        y: name.y + name.height
        width: row.text_width
        height: implicitHeight
        text: row.item ? row.item.details : ""
        font.pixelSize: Math.round(Metrics.font_xs)
        color: row.item && row.item.active ? Theme.success : Theme.text_muted
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }

    Item {
        id: bar_column
        objectName: "barColumn"
        x: row.width - row.padding - width
        y: 0
        width: row.bar_column_width
        height: row.height

        Repeater {
            model: row.bar_levels

            delegate: Rectangle {
                required property int index
                required property real modelData
                // Computed in double precision and stored as a single-precision length,
                // like the other lengths of the interface.
                readonly property real bar_height: Math.fround(15 * Metrics.scale
                                                               * (0.4 + 0.3 * index))

                objectName: "bar" + index
                // Centred on the row's middle line, not standing on a common bottom.
                x: index * (row.bar_width + row.bar_gap)
                y: (bar_column.height - bar_height) / 2
                width: row.bar_width
                height: bar_height
                radius: 1 * Metrics.scale
                color: row.item && modelData <= row.item.bars ? Theme.text : Theme.surface_raised
            }
        }
    }
}
