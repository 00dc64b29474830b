import QtQuick
import QtQuick.Controls.Basic

// The scroll bar of the lists and scroll areas: the toolkit's own bar, 14 px thick at
// every scale, shown only while the content is larger than the view in its direction.
// An as-needed bar of this style stays invisible until it is used, so this one is always
// on and hidden by its size instead. A size within 0.000001 of 1 counts as fitting.
ScrollBar {
    policy: ScrollBar.AlwaysOn
    visible: size < 1 - 0.000001
    implicitWidth: 14
    implicitHeight: 14

    // What the bar takes of its view across its direction: its thickness while shown, else
    // nothing. Rows and texts beside it end that much earlier, so it covers no control or
    // character.
    readonly property real occupied: visible ? (vertical ? width : height) : 0
}
