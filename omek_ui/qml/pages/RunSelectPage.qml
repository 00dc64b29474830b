import QtQuick
import QtQuick.Controls.Basic
import Omek

// The page on which a stored program is chosen and started: a muted instruction line and,
// below it, a rounded card with one row per program (name, details and a "Start" button).
// A tap on "Start" hands the row's id to the controller; the page keeps no state and marks
// no program.
//
// Lengths are placed by arithmetic rather than layouts: most of them are fractional
// (a row is 67.2 × scale high) and layouts would snap them to whole pixels.
Item {
    id: page

    readonly property real s: Metrics.scale
    // The gap between the heading and the card.
    readonly property real gap: Metrics.spacing_s
    readonly property real row_height: 1.2 * Metrics.row_height
    // The text column has the row less its paddings, the gap and the button.
    readonly property real row_inset: Metrics.spacing_m
    readonly property real row_padding: Metrics.spacing_xs
    readonly property real button_width: 140 * s
    readonly property real column_min_width: Math.max(Math.ceil(name_ellipsis.advanceWidth),
                                                      Math.ceil(details_ellipsis.advanceWidth))

    PlainText {
        id: heading
        objectName: "heading"
        x: 0
        y: 0
        width: page.width
        height: implicitHeight
        text: "Programm zum Starten wählen"
        color: Theme.text_muted
        font.pixelSize: Math.round(Metrics.font_s)
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        wrapMode: Text.NoWrap
    }

    Rectangle {
        id: frame
        objectName: "listFrame"
        x: 0
        y: heading.height + page.gap
        width: page.width
        // The list view's own minimum of 50 px does not scale.
        height: Math.max(50, page.height - heading.height - page.gap)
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
            contentWidth: Math.max(width, 2 * page.row_inset + page.gap + page.button_width
                                          + page.column_min_width)
            model: ProgramList.programs
            Accessible.role: Accessible.List

            ScrollBar.vertical: ScrollBar {
                objectName: "verticalScrollBar"
                policy: ScrollBar.AlwaysOn
                visible: size < 1
            }
            ScrollBar.horizontal: ScrollBar {
                objectName: "horizontalScrollBar"
                policy: ScrollBar.AlwaysOn
                visible: size < 1
            }

            // A wheel handler reacts to one direction only: one for each.
            WheelHandler {
                objectName: "wheel"
                target: null
                onWheel: (event) => {
                    const top = list.originY
                    // The rows' count and height give the content's end exactly; the
                    // list's own content height is an estimate from the rows made so far.
                    const bottom = Math.max(top, top + list.count * page.row_height - list.height)
                    list.contentY = Math.min(bottom, Math.max(top,
                        list.contentY - event.angleDelta.y / 120 * page.row_height))
                }
            }
            WheelHandler {
                objectName: "sidewaysWheel"
                target: null
                orientation: Qt.Horizontal
                onWheel: (event) => {
                    const left = list.originX
                    const right = Math.max(left, left + list.contentWidth - list.width)
                    list.contentX = Math.min(right, Math.max(left,
                        list.contentX - event.angleDelta.x / 120 * page.row_height))
                }
            }

            delegate: Item {
                id: row
                objectName: "programRow"
                width: list.contentWidth
                height: page.row_height

                readonly property real column_height: page.row_height - 2 * page.row_padding

                Item {
                    id: text_column
                    objectName: "textColumn"
                    x: page.row_inset
                    y: page.row_padding
                    width: row.width - 2 * page.row_inset - page.gap - page.button_width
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
                    objectName: "startButton"
                    x: row.width - page.row_inset - page.button_width
                    y: page.row_padding
                    width: page.button_width
                    height: row.column_height
                    text: "Start"
                    primary: true
                    compact: true
                    horizontal_stretch: 0
                    onClicked: ProgramList.start(model.id)
                }
            }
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
