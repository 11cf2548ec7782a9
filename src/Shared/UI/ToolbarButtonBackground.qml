import QtQuick
import QtQuick.Controls
import Quillet.Shared

// The background of a borderless button (a symbol, a toolbar letter): a faint ink square
// while the pointer is over `control`, a stronger one while it is pressed, and the focus ring
// when the keyboard focuses it.
Rectangle {
    required property AbstractButton control

    radius: 6
    color: Qt.rgba(AppStyle.ink.r, AppStyle.ink.g, AppStyle.ink.b,
                   control.down ? 0.14 : control.hovered && control.enabled ? 0.07 : 0)

    FocusRing {
        shown: parent.control.visualFocus
        radius: parent.radius + gap
    }
}
