import QtQuick
import QtQuick.Shapes
import Omek

// One curve of the temperature graph: a path text in a view box of 1000 × 400 units,
// stretched onto the item in x and y separately (not keeping the aspect ratio), stroked and
// not filled. The stroke keeps its width whatever the stretch. The path is parsed again
// only when its text changes.
Shape {
    id: curve

    property string path: ""
    property color color: "transparent"

    // The software renderer paints shapes anti-aliased; the hardware renderers of this Qt
    // smooth them only by multisampling, which the plot's one multisampled layer gives
    // (TemperatureGraph): no layer of each curve's own, whose buffers would double it.
    antialiasing: true

    ShapePath {
        // Qt's defaults (square caps, bevel joins, miter limit 2, white fill) are not ours.
        strokeColor: curve.color
        strokeWidth: 2.5 * Metrics.scale
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        joinStyle: ShapePath.MiterJoin
        miterLimit: 4
        scale: Qt.size(curve.width / 1000, curve.height / 400)

        PathSvg {
            path: curve.path
        }
    }
}
