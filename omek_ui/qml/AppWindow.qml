import QtQuick
import Omek

// The program's one window. It draws the design canvas, centred in whatever size the
// window system gives, and on it, one under the other, the header row (page title and
// status bar), the message banner, the current page and the bottom bar; above them the
// unsaved-changes dialog, the on-screen keyboard and the version-switch confirmation.
// Every page, the banner, the bottom bar and the three overlays exist only while their
// condition holds; the window itself changes no application state.
//
// The column is placed by explicit arithmetic rather than a layout: the lengths are
// fractional at most scales, and layouts would snap them to whole pixels.
//
// Each conditional part is a Loader named "<part>Slot" whose item carries the part's own
// name ("menuPage", "banner", "bottomBar", "onScreenKeyboard", …); tests find them by these
// names.
Window {
    id: root

    // The title of the current page, as the header row shows it.
    function page_title() {
        switch (Navigation.page) {
        case AppPage.Menu: return "Hauptmenü"
        case AppPage.RunSelect: return "Programm wählen"
        case AppPage.Run: return "Ablauf"
        case AppPage.Programs: return "Programme"
        case AppPage.ProgramEdit: return "Programm bearbeiten"
        case AppPage.Protocols: return "Protokolle"
        case AppPage.ProtocolDetail: return "Protokoll"
        case AppPage.Settings: return "Einstellungen"
        case AppPage.Versions: return "Version wechseln"
        case AppPage.Wifi: return "WLAN"
        }
        return ""
    }

    // True while a text input of the window has the keyboard focus: the on-screen
    // keyboard's condition.
    readonly property bool text_input_focused: text_input_focus.active

    // How far the page is lifted so that the field being typed into stays in sight above
    // the on-screen keyboard: while the keyboard would cover the focused field of the
    // page, just enough that the field's bottom edge meets the keyboard's top; else 0.
    // The field is the input with the frame it sits in. The header, the banner and the
    // bottom bar stay where they are; the lifted page is cut at the content area's top.
    readonly property real page_lift: {
        const input = text_input_focused ? activeFocusItem : null
        if (input === null || !keyboard_slot.active) {
            return 0
        }
        let field = input.parent !== null && input.parent !== page_holder ? input.parent : input
        // Mapping is no binding: reading the position of every item on the way to the page
        // makes the lift follow a field that moves inside its page (a scrolled panel's
        // content too); the page holder's own position, which the lift sets, is not read.
        let inside = false
        for (let item = field; item !== null; item = item.parent) {
            if (item === page_holder) {
                inside = true
                break
            }
            void item.y
        }
        if (!inside) {
            return 0
        }
        void [field.height, content_area.y, content_area.height, keyboard_slot.y]
        const rect = page_holder.mapFromItem(field, 0, 0, field.width, field.height)
        return Math.max(0, content_area.y + rect.y + rect.height - keyboard_slot.y)
    }

    objectName: "appWindow"
    title: "Omek"
    color: "#0b0f12"
    width: Metrics.design_width
    height: Metrics.design_height

    TextInputFocus {
        id: text_input_focus
        window: root
    }

    Rectangle {
        id: canvas
        objectName: "canvas"

        // Offsets in double precision, stored as 32-bit floats; negative when the window is
        // smaller than the canvas, which the window's edges then cut.
        x: Math.fround((root.width - Metrics.canvas_width) / 2)
        y: Math.fround((root.height - Metrics.canvas_height) / 2)
        width: Metrics.canvas_width
        height: Metrics.canvas_height
        color: Theme.background_alt

        Item {
            id: canvas_clip
            objectName: "canvasClip"
            x: 0
            y: 0
            width: canvas.width
            height: canvas.height
            clip: true

            Item {
                id: column
                objectName: "column"
                x: 0
                y: 0
                width: canvas_clip.width
                height: canvas_clip.height

                // Every cell has the header row's x and width.
                readonly property real cell_x: Metrics.spacing_l
                readonly property real cell_width: Metrics.canvas_width - 2 * Metrics.spacing_l
                readonly property real padding: Metrics.spacing_l
                readonly property real spacing: Metrics.spacing_m

                Item {
                    id: header_row
                    objectName: "headerRow"
                    x: column.cell_x
                    y: column.padding
                    width: column.cell_width
                    height: Metrics.header_height

                    readonly property real spacing: Metrics.spacing_m

                    // The title takes the width of its text; when the row is too narrow it
                    // gives way to the status bar and is elided.
                    PlainText {
                        id: page_title_text
                        objectName: "pageTitle"
                        x: 0
                        y: 0
                        width: Math.max(0, Math.min(implicitWidth, header_row.width - status_bar.width - 2 * header_row.spacing))
                        height: header_row.height
                        text: root.page_title()
                        color: Theme.text
                        font.pixelSize: Math.round(Metrics.font_l)
                        font.weight: 700
                        verticalAlignment: Text.AlignVCenter
                        horizontalAlignment: Text.AlignLeft
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                    }

                    Rectangle {
                        id: header_spacer
                        objectName: "headerSpacer"
                        x: page_title_text.width + header_row.spacing
                        y: 0
                        width: Math.max(0, status_bar.x - header_row.spacing - x)
                        height: header_row.height
                        color: "transparent"
                    }

                    StatusBar {
                        id: status_bar
                        objectName: "statusBar"
                        x: header_row.width - width
                        y: 0
                        width: Math.max(0, implicitWidth)
                        height: header_row.height
                    }
                }

                Loader {
                    id: banner_slot
                    objectName: "bannerSlot"
                    active: Navigation.status_message !== ""
                    visible: active
                    x: column.cell_x
                    y: header_row.y + header_row.height + column.spacing
                    width: column.cell_width
                    height: implicitHeight
                    sourceComponent: Component {
                        Banner {
                            objectName: "banner"
                            text: Navigation.status_message
                        }
                    }
                }

                Rectangle {
                    id: content_area
                    objectName: "contentArea"

                    readonly property real bottom_edge: bottom_bar_slot.active
                        ? bottom_bar_slot.y - column.spacing
                        : column.height - column.padding

                    x: column.cell_x
                    y: (banner_slot.active ? banner_slot.y + banner_slot.height
                                           : header_row.y + header_row.height) + column.spacing
                    width: column.cell_width
                    height: Math.max(0, bottom_edge - y)
                    color: "transparent"
                    clip: root.page_lift > 0

                    // The page's own place, moved up while the keyboard would hide the
                    // field being typed into.
                    Item {
                        id: page_holder
                        objectName: "pageHolder"
                        x: 0
                        y: -root.page_lift
                        width: content_area.width
                        height: content_area.height

                        // One slot per page; each compares the whole page value, so exactly one
                        // page exists at any time, with fresh element state on every visit.
                        Loader {
                            objectName: "menuPageSlot"
                            active: Navigation.page === AppPage.Menu
                            visible: active
                            anchors.fill: parent
                            sourceComponent: Component { MenuPage { objectName: "menuPage" } }
                        }
                        Loader {
                            objectName: "runSelectPageSlot"
                            active: Navigation.page === AppPage.RunSelect
                            visible: active
                            anchors.fill: parent
                            sourceComponent: Component { RunSelectPage { objectName: "runSelectPage" } }
                        }
                        Loader {
                            objectName: "runPageSlot"
                            active: Navigation.page === AppPage.Run
                            visible: active
                            anchors.fill: parent
                            sourceComponent: Component { RunPage { objectName: "runPage" } }
                        }
                        Loader {
                            objectName: "programsPageSlot"
                            active: Navigation.page === AppPage.Programs
                            visible: active
                            anchors.fill: parent
                            sourceComponent: Component { ProgramsPage { objectName: "programsPage" } }
                        }
                        Loader {
                            objectName: "programEditPageSlot"
                            active: Navigation.page === AppPage.ProgramEdit
                            visible: active
                            anchors.fill: parent
                            sourceComponent: Component { ProgramEditPage { objectName: "programEditPage" } }
                        }
                        Loader {
                            objectName: "protocolsPageSlot"
                            active: Navigation.page === AppPage.Protocols
                            visible: active
                            anchors.fill: parent
                            sourceComponent: Component { ProtocolsPage { objectName: "protocolsPage" } }
                        }
                        Loader {
                            objectName: "protocolDetailPageSlot"
                            active: Navigation.page === AppPage.ProtocolDetail
                            visible: active
                            anchors.fill: parent
                            sourceComponent: Component { ProtocolDetailPage { objectName: "protocolDetailPage" } }
                        }
                        Loader {
                            objectName: "settingsPageSlot"
                            active: Navigation.page === AppPage.Settings
                            visible: active
                            anchors.fill: parent
                            sourceComponent: Component { SettingsPage { objectName: "settingsPage" } }
                        }
                        Loader {
                            objectName: "versionsPageSlot"
                            active: Navigation.page === AppPage.Versions
                            visible: active
                            anchors.fill: parent
                            sourceComponent: Component { VersionsPage { objectName: "versionsPage" } }
                        }
                        Loader {
                            objectName: "wifiPageSlot"
                            active: Navigation.page === AppPage.Wifi
                            visible: active
                            anchors.fill: parent
                            sourceComponent: Component { WifiPage { objectName: "wifiPage" } }
                        }
                    }
                }

                Loader {
                    id: bottom_bar_slot
                    objectName: "bottomBarSlot"
                    active: Navigation.page !== AppPage.Menu && Navigation.page !== AppPage.Run
                    visible: active
                    x: column.cell_x
                    y: column.height - column.padding - height
                    width: column.cell_width
                    height: implicitHeight
                    sourceComponent: Component { BottomBar { objectName: "bottomBar" } }
                }
            }

            Loader {
                objectName: "unsavedChangesDialogSlot"
                active: ProgramEditor.show_changes_dialog
                visible: active
                x: 0
                y: 0
                width: canvas_clip.width
                height: canvas_clip.height
                sourceComponent: Component { UnsavedChangesDialog { objectName: "unsavedChangesDialog" } }
            }

            // At the lower left of the canvas, over the page and the bottom bar; sizes in
            // double precision. The keyboard is a share of the design height, but never
            // lower than its rows need (322 for the letters, 260 for the pad), and it is
            // moved up no further than the canvas top, so that on a low design such as
            // 800 × 480 the row with "Fertig" stays on the canvas.
            Loader {
                id: keyboard_slot
                objectName: "keyboardSlot"
                active: root.text_input_focused
                visible: active
                // "Fertig" ends the entry by giving the focus to the keyboard's own focus
                // target, which makes this slot (a focus scope) the focus holder once the
                // keyboard is gone; hand it back so that no element keeps the focus.
                onActiveChanged: if (!active) focus = false
                x: Metrics.spacing_l
                y: Math.max(0, Metrics.canvas_height - height - Metrics.spacing_l)
                width: Keyboard.numeric ? 420 * Metrics.scale
                                        : Metrics.canvas_width - 2 * Metrics.spacing_l
                height: (Keyboard.numeric ? Math.max(0.38 * Metrics.design_height, 260)
                                          : Math.max(0.42 * Metrics.design_height, 322))
                        * Metrics.scale
                sourceComponent: Component { OnScreenKeyboard { objectName: "onScreenKeyboard" } }
            }

            Loader {
                objectName: "confirmDialogSlot"
                active: VersionView.show_confirm
                visible: active
                x: 0
                y: 0
                width: canvas_clip.width
                height: canvas_clip.height
                sourceComponent: Component {
                    ConfirmDialog {
                        objectName: "confirmDialog"
                        title: "Version wechseln"
                        message: VersionView.confirm_text
                        confirm_text: "Jetzt wechseln"
                        danger: true
                        onAccepted: VersionView.confirm_switch()
                        onCancelled: VersionView.cancel_switch()
                    }
                }
            }
        }
    }
}
