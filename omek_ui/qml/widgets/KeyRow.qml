import QtQuick
import Omek

// A row of key caps built from a list of key strings, left to right in list order. While
// `shifted` is set every key shows, and sends, its upper case by the full Unicode mapping
// ("ü" gives "Ü", "ß" gives "SS", digits and punctuation stay). Each cap is its label's
// width plus an equal share of the width that is left.
Item {
    id: row

    // One key cap per entry.
    property var keys: []
    // Show and send the keys in upper case.
    property bool shifted: false

    // A tap on one of the keys, with that key's string as sent.
    signal pressed(string key)

    readonly property real spacing: Metrics.spacing_xs

    readonly property var cells: {
        void internal.caps_revision
        const list = []
        for (let i = 0; i < caps.count; ++i) {
            const cap = caps.itemAt(i)
            if (cap)
                list.push({ minimum: cap.minimum_width, preferred: cap.preferred_width,
                            stretch: 1 })
        }
        return list
    }
    readonly property var placements: BoxLayout.solve(cells, width, 0, spacing)

    // Size requests for the placing layout: the keys' widths and spacings across, the key
    // height up.
    readonly property real minimum_width: BoxLayout.minimum_length(cells, 0, spacing)
    readonly property real preferred_width: BoxLayout.preferred_length(cells, 0, spacing)
    readonly property real minimum_height: keys.length > 0 ? Metrics.control_height : 0

    implicitWidth: preferred_width
    implicitHeight: minimum_height

    QtObject {
        id: internal

        // Bumped whenever the repeater adds or removes a cap, so that the cells are
        // gathered again; the caps' own widths are tracked through the binding itself.
        property int caps_revision: 0
    }

    Repeater {
        id: caps
        model: row.keys
        onItemAdded: ++internal.caps_revision
        onItemRemoved: ++internal.caps_revision

        KeyCap {
            required property string modelData
            required property int index

            objectName: "keyCap"
            x: index < row.placements.length ? row.placements[index].position : 0
            y: 0
            width: index < row.placements.length ? row.placements[index].size : 0
            height: row.height
            label: row.shifted ? modelData.toUpperCase() : modelData
            onPressed: (key) => row.pressed(key)
        }
    }
}
