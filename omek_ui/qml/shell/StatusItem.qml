import QtQuick
import Omek

// One small status text of the status bar; it asks for its natural one-line width.
PlainText {
    color: Theme.text_muted
    font.pixelSize: Math.round(Metrics.font_s)
    font.weight: 600
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.NoWrap
}
