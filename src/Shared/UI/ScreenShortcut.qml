import QtQuick

// A keyboard shortcut that belongs to one screen and acts only while the user sees that
// screen: `screen` is shown (its section is in front) and nothing covers it (its `covered` is
// false while a sheet or an overlay lies over it). A window-wide command names the window's
// content as its screen. `available` is the command's own condition (e.g. not while posting).
//
// Sections stay built once shown, so a plain Shortcut on a hidden screen would still fire:
// every screen's shortcut goes through this one instead.
Shortcut {
    required property Item screen
    property bool available: true

    enabled: available && screen.visible && !(screen.covered ?? false)
}
