import QtQuick
import QtQuick.Controls.Basic
import Omek

// Switching the installed application or system version. From the top: a hint banner
// (while the controller has a hint), the target selector with "Aktualisieren", the
// installed versions, the branch list beside the commit or release list, the log of the
// versions tasks, and the button that asks for the switch. The page only shows what
// VersionView holds and reports taps; the controller opens the confirmation.
//
// Everything is placed by explicit arithmetic: the lists row takes the height the other
// cells leave, the two list columns share the spare width 32 : 68 beyond what they ask for.
// The lists and the log scroll by their bars and the wheel only, so that a touch on a row
// is never taken for a swipe.
Item {
    id: page

    // The target selector's two options.
    readonly property var target_options: [
        { key: "app", label: "Anwendung" },
        { key: "system", label: "System" }
    ]

    // The toolkit's scroll view asks for 50 px, whatever the scale.
    readonly property real list_preferred_size: 50

    readonly property bool has_hint: VersionView.hint !== ""
    readonly property real spacing: Metrics.spacing_s

    // One cell per element from the top; every cell keeps the height its content asks for,
    // except the lists row, which takes the rest.
    function fixed(length) {
        return { minimum: length, preferred: length, maximum: length, stretch: 0 }
    }
    readonly property real heading_height: Math.max(branch_heading.implicitHeight,
                                                    commit_heading.implicitHeight)
    readonly property real lists_minimum_height: heading_height + Metrics.spacing_xs
                                                 + list_preferred_size
    readonly property var cells: {
        const list = []
        if (has_hint)
            list.push(fixed(hint_slot.implicitHeight))
        list.push(fixed(selector_row.content_height))
        list.push(fixed(installed_box.content_height))
        list.push({ minimum: lists_minimum_height, preferred: lists_minimum_height, stretch: 1 })
        list.push(fixed(120 * Metrics.scale))
        list.push(fixed(activate_button.minimum_height))
        return list
    }
    readonly property var placements: BoxLayout.solve(cells, height, 0, spacing)
    // The placement of the cell `n` counted from the selector row, before the placements
    // have caught up with a banner that came or went.
    function placement(n) {
        return placements[(has_hint ? 1 : 0) + n] ?? { position: 0, size: 0 }
    }

    Loader {
        id: hint_slot
        objectName: "hintBannerSlot"
        active: page.has_hint
        visible: active
        x: 0
        y: 0
        width: page.width
        height: implicitHeight
        sourceComponent: Component {
            Banner {
                objectName: "hintBanner"
                text: VersionView.hint
                color: VersionView.configured ? Theme.accent : Theme.warning
            }
        }
    }

    Item {
        id: selector_row
        objectName: "selectorRow"

        readonly property real content_height: Math.max(target_selector.minimum_height,
                                                        refresh_button.minimum_height)
        readonly property var cells: [
            { minimum: target_selector.minimum_width, preferred: target_selector.preferred_width,
              stretch: 1 },
            page.fixed(200 * Metrics.scale)
        ]
        readonly property var placements: BoxLayout.solve(cells, width, 0, page.spacing)

        x: 0
        y: page.placement(0).position
        width: page.width
        height: page.placement(0).size

        SegmentedControl {
            id: target_selector
            objectName: "targetSelector"
            x: selector_row.placements[0].position
            y: 0
            width: selector_row.placements[0].size
            height: selector_row.height
            options: page.target_options
            value: VersionView.target
            enabled: !VersionView.busy
            onSelected: (key) => VersionView.select_target(key)
        }

        TouchButton {
            id: refresh_button
            objectName: "refreshButton"
            x: selector_row.placements[1].position
            y: 0
            width: selector_row.placements[1].size
            height: selector_row.height
            compact: true
            horizontal_stretch: 0
            text: "Aktualisieren"
            enabled: VersionView.configured && !VersionView.busy
            onClicked: VersionView.refresh()
        }
    }

    Rectangle {
        id: installed_box
        objectName: "installedBox"

        readonly property real padding: Metrics.spacing_m
        readonly property real content_height: 2 * padding + installed_heading.implicitHeight
                                               + app_row.implicitHeight
                                               + system_row.implicitHeight + 2 * page.spacing

        x: 0
        y: page.placement(1).position
        width: page.width
        height: page.placement(1).size
        color: Theme.surface
        radius: Metrics.radius
        border.width: 0

        PlainText {
            id: installed_heading
            objectName: "installedHeading"
            x: installed_box.padding
            y: installed_box.padding
            width: installed_box.width - 2 * installed_box.padding
            height: implicitHeight
            text: "Aktuell aktiv"
            font.pixelSize: Math.round(Metrics.font_xs)
            font.weight: 700
            color: Theme.text_muted
            wrapMode: Text.NoWrap
        }

        InfoRow {
            id: app_row
            objectName: "installedAppRow"
            x: installed_box.padding
            y: installed_heading.y + installed_heading.height + page.spacing
            width: installed_box.width - 2 * installed_box.padding
            height: implicitHeight
            label: "Anwendung"
            value: VersionView.installed_app
        }

        InfoRow {
            id: system_row
            objectName: "installedSystemRow"
            x: installed_box.padding
            y: app_row.y + app_row.height + page.spacing
            width: installed_box.width - 2 * installed_box.padding
            height: implicitHeight
            label: "System"
            value: VersionView.installed_system
        }
    }

    Item {
        id: lists_row
        objectName: "listsRow"

        // Each column asks for the wider of its heading and its list.
        function column_cell(heading, stretch) {
            const preferred = Math.max(page.list_preferred_size, Math.ceil(heading.implicitWidth))
            return { minimum: page.list_preferred_size, preferred: preferred, stretch: stretch }
        }
        readonly property var cells: [
            column_cell(branch_heading, 32),
            column_cell(commit_heading, 68)
        ]
        readonly property var placements: BoxLayout.solve(cells, width, 0, page.spacing)

        x: 0
        y: page.placement(2).position
        width: page.width
        height: page.placement(2).size

        Item {
            id: branch_column
            objectName: "branchColumn"
            x: lists_row.placements[0].position
            y: 0
            width: lists_row.placements[0].size
            height: lists_row.height

            PlainText {
                id: branch_heading
                objectName: "branchHeading"
                x: 0
                y: 0
                width: branch_column.width
                height: implicitHeight
                text: "Kanal"
                font.pixelSize: Math.round(Metrics.font_xs)
                font.weight: 700
                color: Theme.text_muted
                wrapMode: Text.NoWrap
            }

            Rectangle {
                id: branch_frame
                objectName: "branchFrame"
                x: 0
                y: branch_heading.height + Metrics.spacing_xs
                width: branch_column.width
                height: Math.max(0, branch_column.height - y)
                color: Theme.surface
                radius: Metrics.radius
                border.width: 0

                ListView {
                    id: branch_list
                    objectName: "branchList"
                    x: 0
                    y: 0
                    width: branch_frame.width
                    height: branch_frame.height
                    clip: true
                    interactive: false
                    model: VersionView.branches
                    Accessible.role: Accessible.List

                    ScrollBar.vertical: OverflowScrollBar {
                        id: branch_bar
                        objectName: "branchScrollBar"
                    }

                    delegate: VersionRow {
                        required property var model

                        objectName: "branchRow"
                        // The rows end where a shown bar begins.
                        width: Math.max(0, branch_list.width
                                           - branch_bar.occupied)
                        height: Metrics.row_height
                        title: model.name
                        details: model.details
                        highlighted: model.name === VersionView.selected_branch
                        onClicked: VersionView.select_branch(model.name)
                    }
                }

                WheelScroller {
                    flickable: branch_list
                }
            }
        }

        Item {
            id: commit_column
            objectName: "commitColumn"
            x: lists_row.placements[1].position
            y: 0
            width: lists_row.placements[1].size
            height: lists_row.height

            PlainText {
                id: commit_heading
                objectName: "commitHeading"
                x: 0
                y: 0
                width: commit_column.width
                height: implicitHeight
                text: "Releases"
                font.pixelSize: Math.round(Metrics.font_xs)
                font.weight: 700
                color: Theme.text_muted
                wrapMode: Text.NoWrap
            }

            Rectangle {
                id: commit_frame
                objectName: "commitFrame"
                x: 0
                y: commit_heading.height + Metrics.spacing_xs
                width: commit_column.width
                height: Math.max(0, commit_column.height - y)
                color: Theme.surface
                radius: Metrics.radius
                border.width: 0

                ListView {
                    id: commit_list
                    objectName: "commitList"
                    x: 0
                    y: 0
                    width: commit_frame.width
                    height: commit_frame.height
                    clip: true
                    interactive: false
                    model: VersionView.commits
                    Accessible.role: Accessible.List

                    ScrollBar.vertical: OverflowScrollBar {
                        id: commit_bar
                        objectName: "commitScrollBar"
                    }

                    delegate: VersionRow {
                        required property var model

                        objectName: "commitRow"
                        width: Math.max(0, commit_list.width
                                           - commit_bar.occupied)
                        height: Metrics.row_height
                        title: model.subject
                        details: model.details
                        highlighted: model.hash === VersionView.selected_commit
                        onClicked: VersionView.select_commit(model.hash)
                    }
                }

                WheelScroller {
                    flickable: commit_list
                }
            }
        }
    }

    Rectangle {
        id: log_box
        objectName: "logBox"
        x: 0
        y: page.placement(3).position
        width: page.width
        height: page.placement(3).size
        color: Theme.surface
        radius: Metrics.radius
        border.width: 0

        // The text wraps to the box, breaking inside a word only when the word alone is
        // wider, so the log scrolls vertically only. New lines do not move the view.
        Flickable {
            id: log_area
            objectName: "logArea"
            x: 0
            y: 0
            width: log_box.width
            height: log_box.height
            clip: true
            interactive: false
            contentWidth: width
            contentHeight: Math.max(height, log_text.height + 2 * Metrics.spacing_s)

            // The text keeps its inset from the box's right edge, and at least the width
            // of a shown bar, so that the bar covers no character.
            readonly property real right_inset: Math.max(Metrics.spacing_s, log_bar.occupied)

            ScrollBar.vertical: OverflowScrollBar {
                id: log_bar
                objectName: "logScrollBar"
            }

            PlainText {
                id: log_text
                objectName: "logText"
                x: Metrics.spacing_s
                y: Metrics.spacing_s
                width: Math.max(0, log_area.width - Metrics.spacing_s - log_area.right_inset)
                height: implicitHeight
                text: VersionView.log
                font.pixelSize: Math.round(Metrics.font_xs)
                color: Theme.text_muted
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignTop
                wrapMode: Text.Wrap
            }
        }

        WheelScroller {
            flickable: log_area
        }
    }

    TouchButton {
        id: activate_button
        objectName: "activateButton"
        x: 0
        y: page.placement(4).position
        width: page.width
        height: page.placement(4).size
        primary: true
        // A running firing program locks the switch before anything else.
        text: RunView.active ? "Wechsel gesperrt – Programm läuft"
            : VersionView.busy ? "Wird angewendet …"
            : "Ausgewählte Version aktivieren"
        enabled: VersionView.can_switch && !VersionView.busy && !RunView.active
        onClicked: VersionView.request_switch()
    }
}
