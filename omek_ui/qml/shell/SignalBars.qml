import QtQuick
import Omek

// Signal strength as three bars of rising height standing on one bottom line, centred
// vertically; bar i is lit while connected and `bars` reaches its level i + 1.
Rectangle {
    id: signal

    // Number of lit bars, 0 to 3; a value above 3 lights all, a negative one none.
    property int bars: 0
    // A network interface is up; when false no bar is lit.
    property bool connected: false

    readonly property real bar_width: 5 * Metrics.scale
    readonly property real bar_gap: 2 * Metrics.scale
    readonly property real row_height: Metrics.font_s

    color: "transparent"
    implicitWidth: 22 * Metrics.scale

    Item {
        id: bar_row
        objectName: "barRow"
        width: 22 * Metrics.scale
        height: signal.row_height
        y: (signal.height - height) / 2

        Repeater {
            model: [1, 2, 3]

            delegate: Item {
                id: bar
                required property int index
                required property int modelData
                // Computed in double precision and stored as a single-precision length,
                // like the other lengths of the interface.
                readonly property real bar_height: Math.fround(signal.row_height * (0.4 + 0.3 * index))

                objectName: "bar" + index
                // The three bars and their gaps, centred in the row.
                x: (bar_row.width - 3 * signal.bar_width - 2 * signal.bar_gap) / 2
                   + index * (signal.bar_width + signal.bar_gap)
                width: signal.bar_width
                height: signal.row_height

                Rectangle {
                    objectName: "spacer"
                    color: "transparent"
                    width: parent.width
                    height: parent.height - bar.bar_height
                }

                Rectangle {
                    objectName: "level"
                    y: parent.height - bar.bar_height
                    width: parent.width
                    height: bar.bar_height
                    radius: 1 * Metrics.scale
                    color: signal.connected && signal.bars >= bar.modelData ? Theme.success
                                                                            : Theme.surface_raised
                }
            }
        }
    }
}
