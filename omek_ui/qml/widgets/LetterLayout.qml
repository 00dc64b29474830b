import QtQuick
import Omek

// The letter layout of the on-screen keyboard, German QWERTZ: a digit row, two letter
// rows with the umlauts, a row with shift, the last letters, "-", "ß" and backspace, and
// a row with the space bar and "Fertig". The letter rows and the shift key follow
// `shifted`; the digit row never changes. It takes its size from the keyboard panel and
// hands every tapped key on unchanged.
Item {
    id: letters

    // The keyboard's shift state.
    property bool shifted: false

    // A tapped key: a character as shown, "shift", "backspace", "space" or "done".
    signal pressed(string key)

    readonly property real padding: Metrics.spacing_s
    readonly property real spacing: Metrics.spacing_xs

    readonly property var rows: [digit_row, upper_row, middle_row, lower_row, space_row]
    readonly property var row_cells: rows.map(r => ({ minimum: r.minimum_height,
                                                      preferred: r.minimum_height,
                                                      stretch: 1 }))
    readonly property var row_placements: BoxLayout.solve(row_cells, height, padding, spacing)

    // Size requests: those of the column of rows.
    readonly property real minimum_width: Math.max(...rows.map(r => r.minimum_width)) + 2 * padding
    readonly property real minimum_height: BoxLayout.minimum_length(row_cells, padding, spacing)

    implicitWidth: Math.max(...rows.map(r => r.preferred_width)) + 2 * padding
    implicitHeight: minimum_height

    // A row of several cells, each placed across the row by its stretch; the cells are
    // its children, given with their stretches by the instance. It spans the layout's
    // width less the padding, at the place the layout's column gives it.
    component CellRow: Item {
        required property var placement
        // The cells from left to right, and their stretches.
        property var cells_items: []
        property var stretches: []

        readonly property real padding: Metrics.spacing_s
        readonly property real spacing: Metrics.spacing_xs
        readonly property var cells: cells_items.map((item, i) => ({
            minimum: item.minimum_width, preferred: item.preferred_width,
            stretch: stretches[i] }))
        readonly property var placements: BoxLayout.solve(cells, width, 0, spacing)
        readonly property real minimum_width: BoxLayout.minimum_length(cells, 0, spacing)
        readonly property real preferred_width: BoxLayout.preferred_length(cells, 0, spacing)
        readonly property real minimum_height: Math.max(...cells_items.map(
                                                            item => item.minimum_height))

        x: padding
        y: placement.position
        width: parent.width - 2 * padding
        height: placement.size
    }

    // A row that is one key row spanning the whole row.
    component SingleRow: KeyRow {
        required property var placement

        objectName: "keyRow"
        x: Metrics.spacing_s
        y: placement.position
        width: parent.width - 2 * Metrics.spacing_s
        height: placement.size
    }

    SingleRow {
        id: digit_row
        placement: letters.row_placements[0]
        keys: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ",", "."]
        onPressed: (key) => letters.pressed(key)
    }

    SingleRow {
        id: upper_row
        placement: letters.row_placements[1]
        keys: ["q", "w", "e", "r", "t", "z", "u", "i", "o", "p", "ü"]
        shifted: letters.shifted
        onPressed: (key) => letters.pressed(key)
    }

    SingleRow {
        id: middle_row
        placement: letters.row_placements[2]
        keys: ["a", "s", "d", "f", "g", "h", "j", "k", "l", "ö", "ä"]
        shifted: letters.shifted
        onPressed: (key) => letters.pressed(key)
    }

    CellRow {
        id: lower_row
        objectName: "lowerRow"
        placement: letters.row_placements[3]
        cells_items: [shift_key, lower_keys, backspace_key]
        stretches: [shift_key.horizontal_stretch, 9, backspace_key.horizontal_stretch]

        KeyCap {
            id: shift_key
            objectName: "specialKey"
            x: lower_row.placements[0].position
            y: 0
            width: lower_row.placements[0].size
            height: lower_row.height
            label: "⇧"
            key: "shift"
            highlighted: letters.shifted
            onPressed: (key) => letters.pressed(key)
        }

        KeyRow {
            id: lower_keys
            objectName: "keyRow"
            x: lower_row.placements[1].position
            y: 0
            width: lower_row.placements[1].size
            height: lower_row.height
            keys: ["y", "x", "c", "v", "b", "n", "m", "-", "ß"]
            shifted: letters.shifted
            onPressed: (key) => letters.pressed(key)
        }

        KeyCap {
            id: backspace_key
            objectName: "specialKey"
            x: lower_row.placements[2].position
            y: 0
            width: lower_row.placements[2].size
            height: lower_row.height
            label: "⌫"
            key: "backspace"
            onPressed: (key) => letters.pressed(key)
        }
    }

    CellRow {
        id: space_row
        objectName: "spaceRow"
        placement: letters.row_placements[4]
        cells_items: [space_key, done_key]
        stretches: [space_key.horizontal_stretch, done_key.horizontal_stretch]

        KeyCap {
            id: space_key
            objectName: "specialKey"
            x: space_row.placements[0].position
            y: 0
            width: space_row.placements[0].size
            height: space_row.height
            label: "Leerzeichen"
            key: "space"
            wide: true
            onPressed: (key) => letters.pressed(key)
        }

        KeyCap {
            id: done_key
            objectName: "specialKey"
            x: space_row.placements[1].position
            y: 0
            width: space_row.placements[1].size
            height: space_row.height
            label: "Fertig"
            key: "done"
            highlighted: true
            onPressed: (key) => letters.pressed(key)
        }
    }
}
