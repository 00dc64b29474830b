import Omek

// The modal yes/no question: "Abbrechen" on the left, the confirm button on the right.
// It only reports which button was released; whoever shows it decides when it goes.
ModalDialog {
    id: dialog

    property string confirm_text: "Bestätigen"
    // Red frame and title, confirm button in the danger look.
    property bool danger: false

    signal accepted()
    signal cancelled()

    tint: danger ? Theme.danger : Theme.warning

    DialogButtonRow {
        objectName: "buttonRow"
        width: parent.width
        height: implicitHeight
        left_text: "Abbrechen"
        right_text: dialog.confirm_text
        right_danger: dialog.danger
        onLeft_clicked: dialog.cancelled()
        onRight_clicked: dialog.accepted()
    }
}
