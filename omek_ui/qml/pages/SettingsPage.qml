import QtQuick
import QtQuick.Controls.Basic
import Omek

// The settings: the speed of the simulated kiln, and what the operator may want to know
// about the display, the data, the network and the installed versions, as five cards from
// the top of the page; the space below the last card stays empty. Saving is the bottom
// bar's business.
//
// The cards need about 610 × scale, more than the page area of the smaller canvases the
// settings allow (1024 × 600, 800 × 480), and only this page leads to the Wi-Fi and
// versions pages; so while the cards are taller than the page, the page scrolls like the
// protocol text.
Item {
    id: page

    // The number the speed label shows: the speed rounded to a whole number, halves away
    // from zero (Math.round alone would take -2.5 to -2; a hand-edited file can hold a
    // negative speed).
    function rounded_speed(speed) {
        return Math.sign(speed) * Math.round(Math.abs(speed))
    }

    // The cards from the top of the content to the bottom of the last one.
    readonly property real cards_height: version_card.y + version_card.height
    // While the bar is shown the cards' contents end where it begins, so that it covers no
    // value and no button: the cards narrow by what their inner padding lacks of the bar's
    // width (nothing while the padding is as wide as the bar).
    readonly property real cards_width: Math.max(0, scroll_area.width
        - Math.max(0, vertical_bar.occupied - Metrics.spacing_m))

    // One section: a heading over its elements, each the card's inner width wide and at
    // its own preferred height.
    component SectionCard: Rectangle {
        id: card

        property string heading: ""
        default property alias content: body.data

        color: Theme.surface
        radius: Metrics.radius
        height: body.height + 2 * Metrics.spacing_m

        Column {
            id: body
            objectName: "body"
            x: Metrics.spacing_m
            y: Metrics.spacing_m
            width: card.width - 2 * Metrics.spacing_m
            spacing: Metrics.spacing_s

            PlainText {
                objectName: "heading"
                width: body.width
                text: card.heading
                font.pixelSize: Math.round(Metrics.font_xs)
                font.weight: 700
                color: Theme.text_muted
                wrapMode: Text.NoWrap
            }
        }
    }

    Flickable {
        id: scroll_area
        objectName: "scrollArea"
        x: 0
        y: 0
        width: page.width
        height: page.height
        clip: true
        interactive: false
        contentWidth: width
        contentHeight: Math.max(height, page.cards_height)

        ScrollBar.vertical: OverflowScrollBar {
            id: vertical_bar
            objectName: "verticalScrollBar"
        }

        SectionCard {
            id: simulation_card
            objectName: "simulationCard"
            y: 0
            width: page.cards_width
            heading: "Simulation"

            PlainText {
                objectName: "speedLabel"
                width: parent.width
                // The label reads the global, not the slider, so that it follows every
                // write of the controller as well as the slider's moves.
                text: "Geschwindigkeit: " + page.rounded_speed(SettingsView.sim_speed) + "×"
                font.pixelSize: Math.round(Metrics.font_m)
                color: Theme.text
                wrapMode: Text.NoWrap
            }

            Slider {
                id: speed_slider
                objectName: "speedSlider"
                width: parent.width
                from: 1
                to: 100
                // A step of 1 would snap the pointer's values to whole numbers; the arrow
                // keys step by 1 below instead.
                stepSize: 0
                value: SettingsView.sim_speed
                // Written back only when the operator moves it, so that a pushed speed
                // outside the range stays as it is until then.
                onMoved: SettingsView.sim_speed = value

                function step_by(delta) {
                    SettingsView.sim_speed = Math.max(from, Math.min(to, value + delta))
                }

                Keys.onPressed: (event) => {
                    switch (event.key) {
                    case Qt.Key_Left:
                    case Qt.Key_Down:
                        step_by(-1)
                        event.accepted = true
                        break
                    case Qt.Key_Right:
                    case Qt.Key_Up:
                        step_by(1)
                        event.accepted = true
                        break
                    }
                }
            }
        }

        SectionCard {
            id: display_card
            objectName: "displayCard"
            y: simulation_card.y + simulation_card.height + Metrics.spacing_s
            width: page.cards_width
            heading: "Anzeige"

            InfoRow {
                objectName: "resolutionRow"
                width: parent.width
                label: "Auflösung (Design-Canvas)"
                value: SettingsView.resolution
            }

            PlainText {
                objectName: "canvasNote"
                width: parent.width
                text: "Die Oberfläche wird für diese Auflösung gebaut und bei größeren Fenstern nur skaliert. Anpassbar in settings.json."
                font.pixelSize: Math.round(Metrics.font_xs)
                color: Theme.text_muted
                wrapMode: Text.WordWrap
            }
        }

        SectionCard {
            id: data_card
            objectName: "dataCard"
            y: display_card.y + display_card.height + Metrics.spacing_s
            width: page.cards_width
            heading: "Daten"

            InfoRow {
                objectName: "dataDirRow"
                width: parent.width
                label: "Verzeichnis"
                value: SettingsView.data_dir
            }
        }

        SectionCard {
            id: network_card
            objectName: "networkCard"
            y: data_card.y + data_card.height + Metrics.spacing_s
            width: page.cards_width
            heading: "Netzwerk"

            InfoRow {
                objectName: "wifiRow"
                width: parent.width
                label: "WLAN"
                value: WifiView.connection
            }

            TouchButton {
                objectName: "wifiButton"
                width: parent.width
                text: "WLAN einrichten"
                onClicked: Navigation.navigate(AppPage.Wifi)
            }
        }

        SectionCard {
            id: version_card
            objectName: "versionCard"
            y: network_card.y + network_card.height + Metrics.spacing_s
            width: page.cards_width
            heading: "Version"

            InfoRow {
                objectName: "appVersionRow"
                width: parent.width
                label: "Anwendung"
                value: VersionView.installed_app
            }

            InfoRow {
                objectName: "systemVersionRow"
                width: parent.width
                label: "System"
                value: VersionView.installed_system
            }

            TouchButton {
                objectName: "versionsButton"
                width: parent.width
                text: "Version wechseln"
                onClicked: Navigation.navigate(AppPage.Versions)
            }
        }

        Rectangle {
            objectName: "filler"
            color: "transparent"
            y: page.cards_height + Metrics.spacing_s
            width: scroll_area.width
            height: Math.max(0, scroll_area.contentHeight - y)
        }
    }

    WheelScroller {
        flickable: scroll_area
    }
}
