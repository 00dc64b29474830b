import QtQuick
import Omek

// The status texts at the right end of the header row: "Programm läuft" while a program
// runs, the signal bars with the network label, the kiln temperature and the clock. It
// asks for the width of its texts and packs them against its right end.
Rectangle {
    id: bar

    readonly property real inner_width: signal_bars.width + Metrics.spacing_xs
                                        + network.implicitWidth
    readonly property var cell_widths: RunView.active
        ? [running_loader.item ? running_loader.item.implicitWidth : 0, inner_width,
           temperature.implicitWidth, clock.implicitWidth]
        : [inner_width, temperature.implicitWidth, clock.implicitWidth]
    readonly property var cells: cell_widths.map(w => ({ minimum: w, preferred: w, maximum: w }))
    readonly property real preferred_width: BoxLayout.preferred_length(cells, 0, Metrics.spacing_m)
    readonly property var placements: BoxLayout.solve(cells, preferred_width, 0, Metrics.spacing_m)
    // Alignment end: the cells are packed against the right end.
    readonly property real offset: width - preferred_width
    // Counted from the placements themselves: while the run flag changes, the cells read
    // either the old list or the new one, never one flag with the other list.
    readonly property int first_fixed_cell: placements.length - 3

    color: "transparent"
    implicitWidth: preferred_width

    function cell_x(i) { return offset + placements[first_fixed_cell + i].position }

    Loader {
        id: running_loader
        active: RunView.active
        x: bar.offset + bar.placements[0].position
        height: bar.height
        sourceComponent: StatusItem {
            objectName: "runningItem"
            text: "Programm läuft"
            color: Theme.measured
        }
    }

    Item {
        objectName: "networkCell"
        x: bar.cell_x(0)
        width: bar.inner_width
        height: bar.height

        SignalBars {
            id: signal_bars
            objectName: "signalBars"
            width: 22 * Metrics.scale
            height: parent.height
            bars: SystemStatus.bars
            connected: SystemStatus.connected
        }

        StatusItem {
            id: network
            objectName: "networkItem"
            x: signal_bars.width + Metrics.spacing_xs
            height: parent.height
            text: SystemStatus.network
        }
    }

    StatusItem {
        id: temperature
        objectName: "temperatureItem"
        x: bar.cell_x(1)
        height: bar.height
        text: SystemStatus.temperature
        color: Theme.text
    }

    StatusItem {
        id: clock
        objectName: "timeItem"
        x: bar.cell_x(2)
        height: bar.height
        text: SystemStatus.time
        color: Theme.text
    }
}
