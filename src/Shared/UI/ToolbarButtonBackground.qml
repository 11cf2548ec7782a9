import QtQuick
import QtQuick.Templates as T
import Quillet.Shared

// The background of a borderless button (a symbol, a toolbar letter): a faint ink square
// while the pointer is over `control`, a stronger one while it is pressed, and the focus ring
// when the keyboard focuses it.
Rectangle {
    id: background
    // Any button: the templates' type, from which every style's buttons derive.
    required property T.AbstractButton control

    radius: 6
    color: Qt.rgba(AppStyle.ink.r, AppStyle.ink.g, AppStyle.ink.b,
                   control.down ? 0.14 : control.hovered && control.enabled ? 0.07 : 0)

    FocusRing {
        shown: background.control.visualFocus
        radius: background.radius + gap
    }
}
