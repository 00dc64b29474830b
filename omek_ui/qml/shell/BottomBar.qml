import QtQuick
import Omek

// The bar asks the window's column for the height of its non-compact buttons.
Item {
    implicitHeight: Metrics.control_height
}
