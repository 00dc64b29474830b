import QtQuick
import QtQuick.Controls.Basic
import Omek

// The page on which the operator follows a firing while it runs and after it ended: the
// program and its step, the kiln temperature and the heater, the run state and times, the
// temperature graph, the confirmation box while the run waits for the operator, and the
// buttons to stop, to skip a step and to leave. Everything shown comes from `RunView` and
// `GraphData`; every button only invokes a callback of `RunView`.
//
// One column, 8 × s between cells: header card, info card, graph, confirmation box (while it
// exists), button row. The graph takes all height the others leave. On a page too low for
// every cell's natural height (a low design canvas with the confirmation box shown) the
// graph gives up its height first, down to nothing, so that the buttons stay on the page
// and "Stop" stays within reach. When even that is not enough (a long message, a banner
// above the page) the confirmation box gives up height next, down to one line of its
// message: its button keeps its full height and the message scrolls inside the box. Last
// the info card gives up height and cuts off its rows.
Item {
    id: page

    readonly property real gaps: (ack_box_slot.active ? 4 : 3) * Metrics.spacing_s
    // The height the box can have with the graph at nothing: what the other cells and the
    // gaps between the five cells leave.
    readonly property real box_room: height - header_card.implicitHeight
                                     - info_card.implicitHeight - button_row.implicitHeight
                                     - gaps
    readonly property real box_height: Math.min(ack_box_slot.box_height,
                                                Math.max(ack_box_slot.box_minimum_height,
                                                         box_room))
    readonly property real info_height: Math.max(0, Math.min(info_card.implicitHeight,
        height - header_card.implicitHeight - (ack_box_slot.active ? box_height : 0)
        - button_row.implicitHeight - gaps))

    readonly property var cells: {
        const list = [
            { minimum: header_card.implicitHeight, preferred: header_card.implicitHeight },
            { minimum: page.info_height, preferred: page.info_height },
            { minimum: 0, preferred: graph.minimum_height, stretch: 1 }
        ]
        if (ack_box_slot.active)
            list.push({ minimum: page.box_height, preferred: page.box_height })
        list.push({ minimum: button_row.implicitHeight, preferred: button_row.implicitHeight })
        return list
    }
    readonly property var placements: BoxLayout.solve(cells, height, 0, Metrics.spacing_s)
    // Read from the placements alone, so that the cells never see the list of a moment
    // before the box came or went.
    readonly property var graph_placement: placements[2]
    readonly property var box_placement: placements.length > 4 ? placements[3]
                                                                : { position: 0, size: 0 }
    readonly property var button_placement: placements[placements.length - 1]

    Rectangle {
        id: header_card
        objectName: "headerCard"

        readonly property real padding: Metrics.spacing_m
        readonly property real left_height: program_name.implicitHeight + Metrics.spacing_xs
                                            + step_line.implicitHeight
        readonly property real right_height: temperature.implicitHeight + Metrics.spacing_xs
                                             + heater_line.implicitHeight
        // The left texts can shrink to their ellipsis; the right ones keep their natural
        // width, so the right column is as wide as the wider of the two.
        readonly property real left_preferred: Math.max(Math.ceil(program_name.implicitWidth),
                                                        Math.ceil(step_line.implicitWidth))
        readonly property real left_minimum: Math.min(Math.ceil(name_ellipsis.advanceWidth),
                                                      left_preferred)
        readonly property real right_width: Math.max(Math.ceil(temperature.implicitWidth),
                                                     Math.ceil(heater_line.implicitWidth))
        readonly property var placements: BoxLayout.solve([
            { minimum: left_minimum, preferred: left_preferred, stretch: 1 },
            { minimum: right_width, preferred: right_width }
        ], width, padding, padding)

        x: 0
        y: page.placements[0].position
        width: page.width
        height: page.placements[0].size
        implicitHeight: Math.max(left_height, right_height) + 2 * padding
        color: Theme.surface
        radius: Metrics.radius

        Item {
            id: left_column
            objectName: "leftColumn"

            readonly property var placements: BoxLayout.solve([
                { minimum: program_name.implicitHeight, preferred: program_name.implicitHeight },
                { minimum: step_line.implicitHeight, preferred: step_line.implicitHeight }
            ], height, 0, Metrics.spacing_xs)

            x: header_card.placements[0].position
            y: header_card.padding
            width: header_card.placements[0].size
            height: header_card.height - 2 * header_card.padding

            PlainText {
                id: program_name
                objectName: "programName"
                x: 0
                y: left_column.placements[0].position
                width: left_column.width
                height: left_column.placements[0].size
                text: RunView.program_name
                color: Theme.text
                font.pixelSize: Math.round(Metrics.font_l)
                font.weight: 700
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignTop
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }

            PlainText {
                id: step_line
                objectName: "stepLine"
                x: 0
                y: left_column.placements[1].position
                width: left_column.width
                height: left_column.placements[1].size
                text: RunView.step_text
                color: Theme.text_muted
                font.pixelSize: Math.round(Metrics.font_s)
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignTop
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }

            TextMetrics {
                id: name_ellipsis
                font: program_name.font
                text: "…"
            }
        }

        // The temperature and the heater line as one pair, centred vertically.
        Item {
            id: right_column
            objectName: "rightColumn"

            readonly property real pair_top: (height - header_card.right_height) / 2

            x: header_card.placements[1].position
            y: header_card.padding
            width: header_card.placements[1].size
            height: header_card.height - 2 * header_card.padding

            PlainText {
                id: temperature
                objectName: "temperature"
                x: 0
                y: right_column.pair_top
                width: right_column.width
                height: implicitHeight
                text: RunView.temperature
                color: Theme.measured
                font.pixelSize: Math.round(Metrics.font_xxl)
                font.weight: 700
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignTop
                wrapMode: Text.NoWrap
            }

            PlainText {
                id: heater_line
                objectName: "heaterLine"
                x: 0
                y: temperature.y + temperature.height + Metrics.spacing_xs
                width: right_column.width
                height: implicitHeight
                text: RunView.heater_on ? "Heizung an" : "Heizung aus"
                color: RunView.heater_on ? Theme.measured : Theme.text_muted
                font.pixelSize: Math.round(Metrics.font_xs)
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignTop
                wrapMode: Text.NoWrap
            }
        }
    }

    Rectangle {
        id: info_card
        objectName: "infoCard"

        readonly property real padding: Metrics.spacing_m

        x: 0
        y: page.placements[1].position
        width: page.width
        height: page.placements[1].size
        implicitHeight: 2 * padding + status_row.implicitHeight + Metrics.spacing_xs
                        + elapsed_row.implicitHeight
                        + (remaining_row_slot.item ? Metrics.spacing_xs
                                                     + remaining_row_slot.item.implicitHeight : 0)
        clip: height < implicitHeight
        color: Theme.surface
        radius: Metrics.radius

        InfoRow {
            id: status_row
            objectName: "statusRow"
            x: info_card.padding
            y: info_card.padding
            width: info_card.width - 2 * info_card.padding
            height: implicitHeight
            label: "Status"
            value: RunView.state_text
        }

        InfoRow {
            id: elapsed_row
            objectName: "elapsedRow"
            x: info_card.padding
            y: status_row.y + status_row.height + Metrics.spacing_xs
            width: info_card.width - 2 * info_card.padding
            height: implicitHeight
            label: "Laufzeit"
            value: RunView.elapsed
        }

        Loader {
            id: remaining_row_slot
            objectName: "remainingRowSlot"
            active: RunView.remaining !== ""
            visible: active
            x: info_card.padding
            y: elapsed_row.y + elapsed_row.height + Metrics.spacing_xs
            width: info_card.width - 2 * info_card.padding
            height: item ? item.implicitHeight : 0
            sourceComponent: Component {
                InfoRow {
                    objectName: "remainingRow"
                    label: "Schritt"
                    value: RunView.remaining
                }
            }
        }
    }

    TemperatureGraph {
        id: graph
        objectName: "graph"
        x: 0
        y: page.graph_placement.position
        width: page.width
        height: page.graph_placement.size
        title: "Verlauf"
        show_actual: true
    }

    Loader {
        id: ack_box_slot
        objectName: "ackBoxSlot"

        readonly property real box_height: item ? item.implicitHeight : 0
        // The box with one line of its message.
        readonly property real box_minimum_height: item ? Math.min(item.implicitHeight,
                                                                   item.minimum_height
                                                                   + item.line_height)
                                                        : 0

        active: RunView.show_ack
        visible: active
        x: 0
        y: page.box_placement.position
        width: page.width
        height: page.box_placement.size
        sourceComponent: Component {
            Rectangle {
                id: box
                objectName: "ackBox"

                readonly property real padding: Metrics.spacing_m
                // The box without its message: paddings, the gap and the button.
                readonly property real minimum_height: 2 * padding + Metrics.spacing_s
                                                       + confirm_button.minimum_height

                readonly property real line_height: Math.ceil(message_metrics.height)

                implicitHeight: minimum_height + message.implicitHeight
                color: Theme.surface_raised
                border.color: Theme.warning
                border.width: 2 * Metrics.border_width
                radius: Metrics.radius

                // The message at its full height while it fits; in a box that got less, it
                // scrolls (wheel and bar) in what the button leaves, and ends where the bar
                // begins.
                Flickable {
                    id: message_area
                    objectName: "ackMessageArea"
                    x: box.padding
                    y: box.padding
                    width: box.width - 2 * box.padding
                    height: Math.max(0, box.height - box.minimum_height)
                    clip: true
                    interactive: false
                    contentWidth: width
                    contentHeight: message.implicitHeight

                    ScrollBar.vertical: OverflowScrollBar {
                        id: message_bar
                        objectName: "ackScrollBar"
                    }

                    WheelScroller {
                        flickable: message_area
                    }

                    PlainText {
                        id: message
                        objectName: "ackMessage"
                        x: 0
                        y: 0
                        width: message_area.width - message_bar.occupied
                        height: implicitHeight
                        text: RunView.ack_text
                        color: Theme.warning
                        font.pixelSize: Math.round(Metrics.font_m)
                        font.weight: 600
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignTop
                        wrapMode: Text.WordWrap
                    }
                }

                FontMetrics {
                    id: message_metrics
                    font: message.font
                }

                TouchButton {
                    id: confirm_button
                    objectName: "confirmButton"
                    x: box.padding
                    y: message_area.y + message_area.height + Metrics.spacing_s
                    width: box.width - 2 * box.padding
                    height: minimum_height
                    text: "Bestätigen"
                    primary: true
                    onClicked: RunView.confirm_ack()
                }
            }
        }
    }

    // Each button gets its caption's width plus an equal share of the rest.
    Item {
        id: button_row
        objectName: "buttonRow"

        readonly property var placements: BoxLayout.solve([
            { minimum: stop_button.minimum_width, preferred: stop_button.preferred_width,
              stretch: stop_button.horizontal_stretch },
            { minimum: skip_button.minimum_width, preferred: skip_button.preferred_width,
              stretch: skip_button.horizontal_stretch },
            { minimum: menu_button.minimum_width, preferred: menu_button.preferred_width,
              stretch: menu_button.horizontal_stretch }
        ], width, 0, Metrics.spacing_s)

        x: 0
        y: page.button_placement.position
        width: page.width
        height: page.button_placement.size
        implicitHeight: Math.max(stop_button.minimum_height, skip_button.minimum_height,
                                 menu_button.minimum_height)

        TouchButton {
            id: stop_button
            objectName: "stopButton"
            x: button_row.placements[0].position
            width: button_row.placements[0].size
            height: button_row.height
            text: "Stop"
            danger: true
            onClicked: RunView.abort()
        }

        TouchButton {
            id: skip_button
            objectName: "skipButton"
            x: button_row.placements[1].position
            width: button_row.placements[1].size
            height: button_row.height
            text: "Schritt überspringen"
            enabled: RunView.can_skip
            onClicked: RunView.skip()
        }

        TouchButton {
            id: menu_button
            objectName: "menuButton"
            x: button_row.placements[2].position
            width: button_row.placements[2].size
            height: button_row.height
            text: "Zum Menü"
            onClicked: RunView.finish()
        }
    }
}
