import QtQuick
import QtQuick.Controls.Basic
import Omek

// The stored programs: a wide "Neues Programm" button over a rounded card with one row per
// program (name, details, "Bearbeiten" and "Löschen"). Every touch only hands the row's id
// to the controller; the page keeps no state and marks no program, and "Löschen" asks
// nothing first.
//
// Lengths are placed by arithmetic rather than layouts: most of them are fractional
// (a row is 67.2 × scale high) and layouts would snap them to whole pixels.
Item {
    id: page

    readonly property real s: Metrics.scale
    readonly property real gap: Metrics.spacing_s
    readonly property real create_height: Metrics.control_height
    readonly property real row_height: 1.2 * Metrics.row_height
    readonly property real row_inset: Metrics.spacing_m
    readonly property real row_padding: Metrics.spacing_xs
    readonly property real edit_width: 150 * s
    readonly property real remove_width: 130 * s
    readonly property real column_min_width: Math.max(Math.ceil(name_ellipsis.advanceWidth),
                                                      Math.ceil(details_ellipsis.advanceWidth))

    // A deletion makes the rows below slide up, and the banner it brings moves the whole
    // list down: a second tap meant for the deleted row would land on another program.
    // So after a deletion the rows take no tap until the list has stood still this long.
    Timer {
        id: settle_hold
        objectName: "settleHold"
        interval: 500
    }

    TouchButton {
        id: create_button
        objectName: "createButton"
        x: 0
        y: 0
        width: page.width
        height: page.create_height
        text: "Neues Programm"
        primary: true
        onClicked: ProgramList.create()
    }

    Rectangle {
        id: frame
        objectName: "listFrame"
        x: 0
        y: page.create_height + page.gap
        width: page.width
        // The list view's own minimum of 50 px does not scale.
        height: Math.max(50, page.height - y)
        color: Theme.surface
        radius: Metrics.radius

        ListView {
            id: list
            objectName: "programList"
            x: 0
            y: 0
            width: frame.width
            height: frame.height
            // Dragging the rows does not scroll; the scroll bars and the wheel do.
            interactive: false
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.HorizontalAndVerticalFlick
            // Rows are as wide as the list unless their minimum is wider: only then does
            // the list scroll sideways.
            contentWidth: Math.max(width, 2 * page.row_inset + 2 * page.gap + page.edit_width
                                          + page.remove_width + page.column_min_width)
            model: ProgramList.programs
            Accessible.role: Accessible.List

            ScrollBar.vertical: OverflowScrollBar { objectName: "verticalScrollBar" }
            ScrollBar.horizontal: OverflowScrollBar { objectName: "horizontalScrollBar" }

            WheelScroller {
                flickable: list
                content_height: list.count * page.row_height
            }
            WheelScroller {
                flickable: list
                orientation: Qt.Horizontal
            }

            // Moving again while held restarts the wait.
            onContentYChanged: if (settle_hold.running) settle_hold.restart()
            onContentXChanged: if (settle_hold.running) settle_hold.restart()
            onCountChanged: if (settle_hold.running) settle_hold.restart()

            delegate: Item {
                id: row
                objectName: "programRow"
                width: list.contentWidth
                height: page.row_height

                readonly property real column_height: page.row_height - 2 * page.row_padding
                readonly property real column_width: row.width - 2 * page.row_inset
                                                     - 2 * page.gap - page.edit_width
                                                     - page.remove_width

                Item {
                    id: text_column
                    objectName: "textColumn"
                    x: page.row_inset
                    y: page.row_padding
                    width: row.column_width
                    height: row.column_height

                    PlainText {
                        id: name_text
                        objectName: "name"
                        x: 0
                        y: (text_column.height - name_text.height - details_text.height) / 2
                        width: text_column.width
                        height: implicitHeight
                        text: model.name
                        color: Theme.text
                        font.pixelSize: Math.round(Metrics.font_m)
                        font.weight: 600
                        horizontalAlignment: Text.AlignLeft
                        verticalAlignment: Text.AlignTop
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                    }

                    PlainText {
                        id: details_text
                        objectName: "details"
                        x: 0
                        y: name_text.y + name_text.height
                        width: text_column.width
                        height: implicitHeight
                        text: model.details
                        color: Theme.text_muted
                        font.pixelSize: Math.round(Metrics.font_xs)
                        horizontalAlignment: Text.AlignLeft
                        verticalAlignment: Text.AlignTop
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                    }
                }

                TouchButton {
                    objectName: "editButton"
                    x: text_column.x + text_column.width + page.gap
                    y: page.row_padding
                    width: page.edit_width
                    height: row.column_height
                    text: "Bearbeiten"
                    compact: true
                    horizontal_stretch: 0
                    onClicked: ProgramList.open(model.id)
                }

                TouchButton {
                    objectName: "removeButton"
                    x: row.width - page.row_inset - page.remove_width
                    y: page.row_padding
                    width: page.remove_width
                    height: row.column_height
                    text: "Löschen"
                    compact: true
                    danger: true
                    horizontal_stretch: 0
                    onClicked: {
                        settle_hold.restart()
                        ProgramList.remove(model.id)
                    }
                }
            }
        }

        // Over the rows while they settle: swallows taps, lets the wheel through.
        MouseArea {
            objectName: "settleGuard"
            x: 0
            y: 0
            width: frame.width
            height: frame.height
            enabled: settle_hold.running
        }
    }

    TextMetrics {
        id: name_ellipsis
        font.pixelSize: Math.round(Metrics.font_m)
        font.weight: 600
        text: "…"
    }
    TextMetrics {
        id: details_ellipsis
        font.pixelSize: Math.round(Metrics.font_xs)
        text: "…"
    }
}
