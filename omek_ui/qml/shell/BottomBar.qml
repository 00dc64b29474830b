import QtQuick
import Omek

// The row of large buttons along the bottom of the canvas: the way back on the left and,
// on the two pages that edit something, their save action flush with the right end.
// Every button has a fixed width and does not shrink; a spacer takes the rest.
// A touch on a button first ends the entry going on in a text input, as "Fertig" would:
// the touch areas take no focus, so a number typed but not ended would otherwise be saved
// with its old value, or dropped on the way back without the unsaved-changes dialog.
Item {
    id: bar

    readonly property bool editor_page: Navigation.page === AppPage.ProgramEdit
    readonly property bool settings_page: Navigation.page === AppPage.Settings
    readonly property real save_width: editor_page ? 260 * Metrics.scale
                                     : settings_page ? 320 * Metrics.scale : 0
    readonly property real back_width: 220 * Metrics.scale

    readonly property var cells: {
        const list = [
            { minimum: back_width, preferred: back_width, maximum: back_width },
            { minimum: 0, preferred: 0, stretch: 1 }
        ];
        if (save_width > 0)
            list.push({ minimum: save_width, preferred: save_width, maximum: save_width });
        return list;
    }
    readonly property var placements: BoxLayout.solve(cells, width, 0, Metrics.spacing_s)

    // As high as the highest of its buttons asks; the spacer asks for nothing.
    implicitHeight: Math.max(back_button.implicitHeight,
                             editor_save.item ? editor_save.item.implicitHeight : 0,
                             settings_save.item ? settings_save.item.implicitHeight : 0)

    TouchButton {
        id: back_button
        objectName: "backButton"
        x: bar.placements[0].position
        width: bar.placements[0].size
        height: bar.height
        horizontal_stretch: 0
        text: "Zurück"
        onClicked: {
            TextEntry.end(bar)
            Navigation.back()
        }
    }

    Rectangle {
        objectName: "spacer"
        color: "transparent"
        x: bar.placements[1].position
        width: bar.placements[1].size
        height: bar.height
    }

    Loader {
        id: editor_save
        active: bar.editor_page
        x: bar.placements[bar.placements.length - 1].position
        width: bar.save_width
        height: bar.height
        sourceComponent: TouchButton {
            objectName: "saveButton"
            horizontal_stretch: 0
            primary: true
            text: "Speichern"
            onClicked: {
                TextEntry.end(bar)
                ProgramEditor.save()
            }
        }
    }

    Loader {
        id: settings_save
        active: bar.settings_page
        x: bar.placements[bar.placements.length - 1].position
        width: bar.save_width
        height: bar.height
        sourceComponent: TouchButton {
            objectName: "settingsSaveButton"
            horizontal_stretch: 0
            primary: true
            text: "Einstellungen speichern"
            onClicked: {
                TextEntry.end(bar)
                SettingsView.save()
            }
        }
    }
}
