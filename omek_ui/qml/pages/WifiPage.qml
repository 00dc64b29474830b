import QtQuick
import QtQuick.Controls.Basic
import Omek

// Wi-Fi set-up: the outcome of the last task, the radio switch and the scan button, the
// connection state, the scanned networks, what to do with the selected one, and the log of
// the Wi-Fi tasks, one block under the other. The page keeps no state beyond its scroll
// positions: it shows WifiView and asks the controller through its callbacks. It starts
// nothing by being shown; the controller reads the networks when the page is entered.
//
// The column is placed by explicit arithmetic: the network list takes the height the other
// blocks leave, and absent blocks (the banner without feedback, the panel without a
// selection) take neither room nor a gap.
Item {
    id: page

    readonly property real gap: Metrics.spacing_s
    readonly property real card_inset: Metrics.spacing_m
    readonly property real log_inset: Metrics.spacing_s
    readonly property real scan_button_width: 240 * Metrics.scale
    readonly property real log_height: 78 * Metrics.scale
    // The list's smallest height, the same at every scale.
    readonly property real list_minimum_height: 50

    readonly property bool banner_present: WifiView.feedback !== ""
    readonly property bool panel_present: WifiView.selected_ssid !== ""

    readonly property real radio_row_height: Math.max(Metrics.control_height,
                                                      radio_check_box.minimum_height,
                                                      scan_button.minimum_height)
    readonly property real connection_card_height: card_inset + heading.implicitHeight + gap
                                                   + status_row.implicitHeight + card_inset
    readonly property real panel_minimum_height: panel_slot.item ? panel_slot.item.minimum_height : 0
    readonly property real panel_preferred_height: panel_slot.item ? panel_slot.item.preferred_height
                                                                   : 0

    function fixed(length) {
        return { minimum: length, preferred: length, maximum: length, stretch: 0 }
    }

    // The present blocks from the top, each block's placement under its name; an absent
    // block has none.
    readonly property var placements: {
        const names = []
        const cells = []
        if (banner_present) {
            names.push("banner")
            cells.push(fixed(banner_slot.implicitHeight))
        }
        names.push("radio_row")
        cells.push(fixed(radio_row_height))
        names.push("connection_card")
        cells.push(fixed(connection_card_height))
        names.push("list_card")
        cells.push({ minimum: list_minimum_height, preferred: list_minimum_height, stretch: 1 })
        if (panel_present) {
            names.push("panel")
            cells.push({ minimum: panel_minimum_height, preferred: panel_preferred_height,
                         stretch: 0 })
        }
        names.push("log")
        cells.push(fixed(log_height))
        const solved = BoxLayout.solve(cells, height, 0, gap)
        const named = {}
        for (let i = 0; i < names.length; ++i)
            named[names[i]] = solved[i]
        return named
    }
    // Start and length of a block; 0 for an absent one (a Loader may still be active for a
    // moment after its condition changed).
    function position(name) {
        const placement = placements[name]
        return placement ? placement.position : 0
    }
    function size(name) {
        const placement = placements[name]
        return placement ? placement.size : 0
    }

    Loader {
        id: banner_slot
        objectName: "feedbackBannerSlot"
        active: page.banner_present
        visible: active
        x: 0
        y: page.position("banner")
        width: page.width
        height: page.size("banner")
        sourceComponent: Component {
            Banner {
                objectName: "feedbackBanner"
                text: WifiView.feedback
                color: WifiView.available ? Theme.accent : Theme.warning
            }
        }
    }

    // The check box shows the radio state as the controller last wrote it and asks for the
    // other one; it stays operable while a task runs or the tool is missing, and the
    // controller decides what to do with such a request.
    TouchCheckBox {
        id: radio_check_box
        objectName: "radioCheckBox"
        x: 0
        y: page.position("radio_row")
        width: Math.max(0, page.width - page.scan_button_width - page.gap)
        height: page.size("radio_row")
        text: "WLAN eingeschaltet"
        checked: WifiView.radio_on
        onToggled: (state) => WifiView.set_radio(state)
    }

    TouchButton {
        id: scan_button
        objectName: "scanButton"
        x: page.width - width
        y: page.position("radio_row")
        width: page.scan_button_width
        height: page.size("radio_row")
        horizontal_stretch: 0
        text: WifiView.busy ? "Bitte warten …" : "Netze suchen"
        enabled: WifiView.available && WifiView.radio_on && !WifiView.busy
        onClicked: WifiView.scan()
    }

    Rectangle {
        id: connection_card
        objectName: "connectionCard"
        x: 0
        y: page.position("connection_card")
        width: page.width
        height: page.size("connection_card")
        color: Theme.surface
        radius: Metrics.radius

        PlainText {
            id: heading
            objectName: "connectionHeading"
            x: page.card_inset
            y: page.card_inset
            width: Math.max(0, connection_card.width - 2 * page.card_inset)
            height: implicitHeight
            text: "Verbindung"
            font.pixelSize: Math.round(Metrics.font_xs)
            font.weight: 700
            color: Theme.text_muted
            wrapMode: Text.NoWrap
        }

        InfoRow {
            id: status_row
            objectName: "statusRow"
            x: page.card_inset
            y: heading.y + heading.height + page.gap
            width: Math.max(0, connection_card.width - 2 * page.card_inset)
            height: implicitHeight
            label: "Status"
            value: WifiView.connection
        }
    }

    Rectangle {
        id: list_card
        objectName: "networkListCard"
        x: 0
        y: page.position("list_card")
        width: page.width
        height: page.size("list_card")
        color: Theme.surface
        radius: Metrics.radius

        // A row needs its paddings, the gap and the bar column, and room for the ellipses
        // of its two lines; narrower than that, the list scrolls sideways.
        TextMetrics {
            id: name_ellipsis
            font.pixelSize: Math.round(Metrics.font_s)
            font.weight: 600
            text: "…"
        }
        TextMetrics {
            id: details_ellipsis
            font.pixelSize: Math.round(Metrics.font_xs)
            text: "…"
        }

        ListView {
            id: network_list
            objectName: "networkList"

            readonly property real row_minimum_width: 48 * Metrics.scale
                + Math.ceil(Math.max(name_ellipsis.advanceWidth, details_ellipsis.advanceWidth))
            // The vertical bar is always there; the rows end where it begins, so that it
            // never covers their signal bars.
            readonly property real visible_width: Math.max(0, width - vertical_bar.width)

            x: 0
            y: 0
            width: list_card.width
            height: list_card.height
            clip: true
            // Only the scroll bars and the wheel move the rows; a finger on a row selects it.
            interactive: false
            contentWidth: Math.max(visible_width, row_minimum_width)
            model: WifiView.networks
            Accessible.role: Accessible.List

            ScrollBar.vertical: ScrollBar {
                id: vertical_bar
                objectName: "networkListScrollBar"
                policy: ScrollBar.AlwaysOn
                implicitWidth: 14
                implicitHeight: 14
            }
            ScrollBar.horizontal: OverflowScrollBar { objectName: "networkListHorizontalScrollBar" }

            delegate: NetworkRow {
                required property var model

                objectName: "networkRow"
                width: network_list.contentWidth
                item: model
                // Exact text: names that differ only in letter case are different networks.
                selected: model.ssid === WifiView.selected_ssid
            }
        }

        WheelScroller {
            flickable: network_list
        }
        WheelScroller {
            flickable: network_list
            orientation: Qt.Horizontal
        }
    }

    Loader {
        id: panel_slot
        objectName: "selectedNetworkPanelSlot"
        active: page.panel_present
        visible: active
        x: 0
        y: page.position("panel")
        width: page.width
        height: page.size("panel")
        sourceComponent: Component {
            SelectedNetworkPanel { objectName: "selectedNetworkPanel" }
        }
    }

    // The log does not follow new lines: it keeps the operator's position and starts at
    // the first line.
    Rectangle {
        id: log_box
        objectName: "logBox"
        x: 0
        y: page.position("log")
        width: page.width
        height: page.size("log")
        color: Theme.surface
        radius: Metrics.radius

        Flickable {
            id: log_area
            objectName: "logScrollArea"
            x: 0
            y: 0
            width: log_box.width
            height: log_box.height
            clip: true
            interactive: false
            contentWidth: width
            contentHeight: Math.max(height, log_text.height + 2 * page.log_inset)

            // The text keeps its inset from the box's right edge, and at least the width
            // of a shown bar, so that the bar covers no character.
            readonly property real right_inset: Math.max(page.log_inset, log_bar.occupied)

            ScrollBar.vertical: OverflowScrollBar {
                id: log_bar
                objectName: "logScrollBar"
            }

            PlainText {
                id: log_text
                objectName: "logText"
                x: page.log_inset
                y: page.log_inset
                width: Math.max(0, log_area.width - page.log_inset - log_area.right_inset)
                height: implicitHeight
                text: WifiView.log
                font.pixelSize: Math.round(Metrics.font_xs)
                color: Theme.text_muted
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignTop
                wrapMode: Text.WordWrap
            }
        }

        WheelScroller {
            flickable: log_area
        }
    }
}
