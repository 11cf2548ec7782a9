import QtQuick
import QtQuick.Controls.impl
import Quillet.Shared

// A symbol from the icon theme, tinted; `symbol` is one of the names AppStyle maps. The file
// is read and drawn on Qt's image thread while the screen is being built (the first symbol
// also loads the image plugins), so it is in place by the time the screen is first drawn.
IconImage {
    property string symbol
    property real pointSize: 17

    source: AppStyle.symbol(symbol)
    sourceSize: Qt.size(pointSize, pointSize)
    color: AppStyle.ink
    asynchronous: true
}
