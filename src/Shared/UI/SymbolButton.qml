import QtQuick
import QtQuick.Templates as T
import Quillet.Shared

// A borderless button showing one symbol in a square frame: a faint ink square while the
// pointer is over it, a stronger one while pressed, a ring when the keyboard focuses it. Its
// accessibility label is the caller's `Accessible.name`; assistive technology can press it.
// Its tool tip (ToolTip.text) shows only while it can be used and is shown.
T.AbstractButton {
    id: control
    property string symbol
    property real pointSize: 17
    property color tint: AppStyle.ink
    property real frameSize: 28

    implicitWidth: frameSize
    implicitHeight: frameSize
    focusPolicy: Qt.StrongFocus
    opacity: enabled ? 1 : AppStyle.disabledOpacity
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.onPressAction: control.clicked()
    T.ToolTip.visible: hovered && enabled && opacity > 0 && T.ToolTip.text.length > 0
    T.ToolTip.delay: 600

    contentItem: SymbolImage {
        symbol: control.symbol
        pointSize: control.pointSize
        color: control.tint
        opacity: control.down ? AppStyle.pressedOpacity : 1
        fillMode: Image.Pad
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignVCenter
    }
    background: ToolbarButtonBackground {
        control: control
    }
}
