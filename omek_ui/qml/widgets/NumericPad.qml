import QtQuick
import Omek

// The numeric pad of the on-screen keyboard: four rows, each a row of digit keys on the
// left and one special key on the right. Every row adds up to four stretch units, and
// "Fertig" takes twice the share of one digit key. No key of the pad changes its case.
// It takes its size from the keyboard panel and hands every tapped key on unchanged.
Item {
    id: pad

    // A tapped key: a digit, ",", "backspace", "left", "right" or "done".
    signal pressed(string key)

    readonly property real padding: Metrics.spacing_s
    readonly property real spacing: Metrics.spacing_xs

    readonly property var rows: [row_1, row_2, row_3, row_4]
    readonly property var row_cells: rows.map(r => ({ minimum: r.minimum_height,
                                                      preferred: r.minimum_height,
                                                      stretch: 1 }))
    readonly property var row_placements: BoxLayout.solve(row_cells, height, padding, spacing)

    // Size requests: those of the column of rows.
    readonly property real minimum_width: Math.max(...rows.map(r => r.minimum_width)) + 2 * padding
    readonly property real minimum_height: BoxLayout.minimum_length(row_cells, padding, spacing)

    implicitWidth: Math.max(...rows.map(r => r.preferred_width)) + 2 * padding
    implicitHeight: minimum_height

    // One row of the pad: the digit keys, then the special key, across the pad's width
    // less the padding, at the place the pad's column gives it.
    component PadRow: Item {
        id: pad_row

        required property var placement
        property alias keys: digits.keys
        property real keys_stretch: 3
        property alias label: special.label
        property alias key: special.key
        property alias special_stretch: special.horizontal_stretch
        property alias highlighted: special.highlighted

        signal pressed(string key)

        readonly property real padding: Metrics.spacing_s
        readonly property real spacing: Metrics.spacing_xs
        readonly property var cells: [
            { minimum: digits.minimum_width, preferred: digits.preferred_width,
              stretch: keys_stretch },
            { minimum: special.minimum_width, preferred: special.preferred_width,
              stretch: special.horizontal_stretch }
        ]
        readonly property var placements: BoxLayout.solve(cells, width, 0, spacing)
        readonly property real minimum_width: BoxLayout.minimum_length(cells, 0, spacing)
        readonly property real preferred_width: BoxLayout.preferred_length(cells, 0, spacing)
        readonly property real minimum_height: Math.max(digits.minimum_height,
                                                        special.minimum_height)

        x: padding
        y: placement.position
        width: parent.width - 2 * padding
        height: placement.size

        KeyRow {
            id: digits
            objectName: "keyRow"
            x: pad_row.placements[0].position
            y: 0
            width: pad_row.placements[0].size
            height: pad_row.height
            onPressed: (key) => pad_row.pressed(key)
        }

        KeyCap {
            id: special
            objectName: "specialKey"
            x: pad_row.placements[1].position
            y: 0
            width: pad_row.placements[1].size
            height: pad_row.height
            onPressed: (key) => pad_row.pressed(key)
        }
    }

    PadRow {
        id: row_1
        objectName: "row1"
        placement: pad.row_placements[0]
        keys: ["7", "8", "9"]
        label: "⌫"
        key: "backspace"
        onPressed: (key) => pad.pressed(key)
    }

    PadRow {
        id: row_2
        objectName: "row2"
        placement: pad.row_placements[1]
        keys: ["4", "5", "6"]
        label: "◀"
        key: "left"
        onPressed: (key) => pad.pressed(key)
    }

    PadRow {
        id: row_3
        objectName: "row3"
        placement: pad.row_placements[2]
        keys: ["1", "2", "3"]
        label: "▶"
        key: "right"
        onPressed: (key) => pad.pressed(key)
    }

    PadRow {
        id: row_4
        objectName: "row4"
        placement: pad.row_placements[3]
        keys: ["0", ","]
        keys_stretch: 2
        label: "Fertig"
        key: "done"
        special_stretch: 2
        highlighted: true
        onPressed: (key) => pad.pressed(key)
    }
}
