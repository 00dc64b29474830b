import QtQuick
import Omek

// The main menu: the product heading and one large button per main task, as one block
// centred vertically in the page. The first button leads back to a run that is going on
// instead of to the program selection.
Item {
    id: page

    readonly property var cells: [
        { minimum: 0, preferred: 0, stretch: 1 },
        { minimum: heading.implicitHeight, preferred: heading.implicitHeight },
        { minimum: run_button.minimum_height, preferred: run_button.implicitHeight },
        { minimum: programs_button.minimum_height, preferred: programs_button.implicitHeight },
        { minimum: protocols_button.minimum_height, preferred: protocols_button.implicitHeight },
        { minimum: settings_button.minimum_height, preferred: settings_button.implicitHeight },
        { minimum: 0, preferred: 0, stretch: 1 }
    ]
    readonly property var placements: BoxLayout.solve(cells, height, 0, Metrics.spacing_m)

    Rectangle {
        objectName: "upperSpacer"
        color: "transparent"
        width: page.width
        y: page.placements[0].position
        height: page.placements[0].size
    }

    PlainText {
        id: heading
        objectName: "heading"
        width: page.width
        y: page.placements[1].position
        height: page.placements[1].size
        text: "RPI Omek"
        color: Theme.text_muted
        font.pixelSize: Math.round(Metrics.font_l)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignTop
        wrapMode: Text.NoWrap
    }

    TouchButton {
        id: run_button
        objectName: "runButton"
        width: page.width
        y: page.placements[2].position
        height: page.placements[2].size
        primary: true
        text: RunView.active ? "Laufendes Programm ansehen" : "Programm ablaufen lassen"
        onClicked: Navigation.navigate(RunView.active ? AppPage.Run : AppPage.RunSelect)
    }

    TouchButton {
        id: programs_button
        objectName: "programsButton"
        width: page.width
        y: page.placements[3].position
        height: page.placements[3].size
        text: "Programme"
        onClicked: Navigation.navigate(AppPage.Programs)
    }

    TouchButton {
        id: protocols_button
        objectName: "protocolsButton"
        width: page.width
        y: page.placements[4].position
        height: page.placements[4].size
        text: "Protokolle"
        onClicked: Navigation.navigate(AppPage.Protocols)
    }

    TouchButton {
        id: settings_button
        objectName: "settingsButton"
        width: page.width
        y: page.placements[5].position
        height: page.placements[5].size
        text: "Einstellungen"
        onClicked: Navigation.navigate(AppPage.Settings)
    }

    Rectangle {
        objectName: "lowerSpacer"
        color: "transparent"
        width: page.width
        y: page.placements[6].position
        height: page.placements[6].size
    }
}
