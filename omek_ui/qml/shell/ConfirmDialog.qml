import QtQuick

// The modal yes/no question over the whole canvas.
Item {
    property string title: ""
    property string message: ""
    property string confirm_text: "Bestätigen"
    property bool danger: false

    signal accepted()
    signal cancelled()
}
