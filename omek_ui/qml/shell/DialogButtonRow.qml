import QtQuick
import Omek

// The two answers of a dialog side by side: a plain button on the left and a primary one
// on the right. Each button is its own width plus an equal share of the width that is
// left, and both are as high as the higher one asks for.
Item {
    id: row

    property string left_text: ""
    property string right_text: ""
    property bool right_danger: false

    signal left_clicked()
    signal right_clicked()

    readonly property var placements: BoxLayout.solve([
        { minimum: left_button.minimum_width, preferred: left_button.preferred_width,
          stretch: left_button.horizontal_stretch },
        { minimum: right_button.minimum_width, preferred: right_button.preferred_width,
          stretch: right_button.horizontal_stretch }
    ], width, 0, Metrics.spacing_s)

    implicitHeight: Math.max(left_button.implicitHeight, right_button.implicitHeight)

    TouchButton {
        id: left_button
        objectName: "leftButton"
        x: row.placements[0].position
        width: row.placements[0].size
        height: row.height
        text: row.left_text
        onClicked: row.left_clicked()
    }

    TouchButton {
        id: right_button
        objectName: "rightButton"
        x: row.placements[1].position
        width: row.placements[1].size
        height: row.height
        text: row.right_text
        primary: true
        danger: row.right_danger
        onClicked: row.right_clicked()
    }
}
