import QtQuick

// Scrolls a flickable with the mouse wheel or a touchpad while dragging its content is off
// (a Flickable or ListView that is not interactive ignores the wheel as well). A wheel
// notch moves the platform's number of wheel lines of 20 px, a touchpad its own pixels;
// the content never moves past either end. One scroller serves one direction, the
// vertical unless `orientation` says otherwise. Place it in the flickable or in an item
// that covers it.
WheelHandler {
    id: handler

    required property Flickable flickable
    // The content's size. A list view only estimates its content from the rows made so
    // far, with their average height rounded to whole pixels; a list whose rows all have
    // one height gives the exact size here, so that the last row ends at the lower edge.
    property real content_width: flickable.contentWidth
    property real content_height: flickable.contentHeight

    // Logical pixels of one wheel line, the toolkit's usual single step.
    readonly property real line_step: 20

    target: null
    acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad

    function scrolled(position, origin, content, view, delta) {
        const end = origin + Math.max(0, content - view)
        return Math.max(origin, Math.min(end, position - delta))
    }

    function delta(pixels, angle) {
        if (pixels !== 0)
            return pixels
        return angle / 120 * Qt.styleHints.wheelScrollLines * line_step
    }

    onWheel: (event) => {
        const f = handler.flickable
        if (handler.orientation === Qt.Horizontal) {
            f.contentX = scrolled(f.contentX, f.originX, handler.content_width, f.width,
                                  delta(event.pixelDelta.x, event.angleDelta.x))
        } else {
            f.contentY = scrolled(f.contentY, f.originY, handler.content_height, f.height,
                                  delta(event.pixelDelta.y, event.angleDelta.y))
        }
    }
}
