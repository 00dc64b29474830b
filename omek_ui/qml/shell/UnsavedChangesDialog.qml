import Omek

// The question when the operator leaves the editor with unsaved changes: discard, save,
// or go on editing. It only passes the answer on to the editor; the controller removes
// the dialog by clearing its flag.
ModalDialog {
    id: dialog

    signal discard()
    signal save()

    title: "Ungespeicherte Änderungen"
    message: "Das Programm wurde geändert. Speichern, verwerfen oder weiter bearbeiten?"
    tint: Theme.warning

    onDiscard: ProgramEditor.unsaved_discard()
    onSave: ProgramEditor.unsaved_save()

    DialogButtonRow {
        id: answers
        objectName: "buttonRow"
        width: parent.width
        height: implicitHeight
        left_text: "Verwerfen"
        right_text: "Speichern"
        onLeft_clicked: dialog.discard()
        onRight_clicked: dialog.save()
    }

    TouchButton {
        objectName: "continueButton"
        y: answers.height + Metrics.spacing_m
        width: parent.width
        height: implicitHeight
        text: "Weiter bearbeiten"
        onClicked: ProgramEditor.unsaved_continue()
    }
}
