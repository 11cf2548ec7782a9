import QtQuick
import Quillet.Shared

// The mark of keyboard focus: a 2-point ink ring just outside its parent, shown while `shown`
// (a control's visualFocus: focus that came from the keyboard). Every control that Tab reaches
// shows one, so a keyboard user always sees where they are.
Rectangle {
    property bool shown: false
    readonly property real gap: 3

    anchors.fill: parent
    anchors.margins: -gap
    radius: AppStyle.cornerRadius + gap
    color: "transparent"
    border.width: 2
    border.color: AppStyle.ink
    visible: shown
}
