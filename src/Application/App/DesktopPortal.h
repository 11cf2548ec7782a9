#pragma once

#include <QLatin1StringView>
#include <QStringList>

// The desktop's own file chooser, reached through the XDG desktop portal. Qt Quick's built-in
// file dialog (used where no platform theme offers a native one, as on a default install)
// picks one file at a time and looks like no desktop's. Qt's portal platform theme shows the
// desktop's chooser instead, but only where a portal answers on the session bus: without one
// its dialog closes unseen. So the theme is chosen only where the session offers the portal's
// file chooser, and never over a platform theme the user chose.
namespace DesktopPortal {

// Qt's own variable for the platform theme, and the portal theme's name.
inline constexpr auto platformThemeVariable = "QT_QPA_PLATFORMTHEME";
inline constexpr QLatin1StringView portalTheme{"xdgdesktopportal"};

// What the portal needs from the user's session.
struct Session {
    // A session bus can be reached.
    bool hasBus = false;
    // The XDG data folders, where D-Bus finds its activatable services and the portal its
    // backends.
    QStringList dataFolders;
};

// The session of this process: a bus from DBUS_SESSION_BUS_ADDRESS or the user's bus socket
// in XDG_RUNTIME_DIR, and XDG_DATA_HOME followed by XDG_DATA_DIRS (with their defaults).
[[nodiscard]] Session currentSession();

// Whether the session offers the portal's file chooser: a session bus, the portal service
// that D-Bus starts on demand, and a portal backend that implements the file chooser.
[[nodiscard]] bool offersFileChooser(const Session &session);

// Before the application object exists: selects Qt's portal theme when the session offers
// the file chooser and no platform theme was chosen. Returns whether it did.
bool prepare(const Session &session = currentSession());

} // namespace DesktopPortal
