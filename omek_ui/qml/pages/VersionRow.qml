import QtQuick
import Omek

// One row of the versions page's branch list or commit list: a title line over a details
// line, the pair centred in the row, on a background that is tinted only while the row is
// the current selection. The details line keeps its place also when its text is empty, so
// every row has the same layout. A tap only reports itself, and only while no versions
// task runs; the row has no pressed or hover look, and its tint moves when the controller
// writes the new selection back.
Rectangle {
    id: row

    property string title: ""
    property string details: ""
    // The row's key equals the selection of its list.
    property bool highlighted: false

    // A completed tap on the row while no versions task runs.
    signal clicked()

    // The title and details lines form one block centred in the row.
    readonly property real block_height: title_text.implicitHeight + details_text.implicitHeight

    color: highlighted ? Theme.surface_selected : "transparent"
    border.width: 0
    radius: 0

    MouseArea {
        objectName: "rowTouch"
        x: 0
        y: 0
        width: row.width
        height: row.height
        enabled: !VersionView.busy
        onClicked: row.clicked()
    }

    PlainText {
        id: title_text
        objectName: "title"
        x: Metrics.spacing_s
        y: (row.height - row.block_height) / 2
        width: row.width - 2 * Metrics.spacing_s
        height: implicitHeight
        text: row.title
        font.pixelSize: Math.round(Metrics.font_s)
        font.weight: 600
        color: Theme.text
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }

    PlainText {
        id: details_text
        objectName: "details"
        x: Metrics.spacing_s
        y: title_text.y + title_text.height
        width: row.width - 2 * Metrics.spacing_s
        height: implicitHeight
        text: row.details
        font.pixelSize: Math.round(Metrics.font_xs)
        color: Theme.text_muted
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }
}
