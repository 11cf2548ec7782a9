import QtQuick
import Quillet.Shared

// A symbol from the icon theme, tinted with `color`; `symbol` is one of the names AppStyle
// maps. The file is read and tinted on Qt's image thread while the screen is being built, so
// it is in place by the time the screen is first drawn.
Image {
    property string symbol
    property real pointSize: 17
    property color color: AppStyle.ink

    source: AppStyle.tintedSymbol(symbol, color)
    sourceSize: Qt.size(pointSize, pointSize)
    fillMode: Image.PreserveAspectFit
    asynchronous: true
}
