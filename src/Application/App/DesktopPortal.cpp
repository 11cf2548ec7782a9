/*
 * Decides whether this session can reach a desktop portal's file chooser and, if so, sets the
 * platform theme variable to the portal theme. currentSession reads from the environment whether a
 * session bus exists and which XDG data folders to search, falling back to the standard defaults.
 * offersFileChooser needs three things: a bus, a portal service activation file in any data
 * folder, and any backend description that lists the FileChooser interface. prepare builds on both
 * and never overwrites a variable that is already set.
 */
#include "DesktopPortal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr auto portalService = "dbus-1/services/org.freedesktop.portal.Desktop.service"_L1;
constexpr auto backendFolder = "xdg-desktop-portal/portals"_L1;
constexpr auto fileChooserInterface = "org.freedesktop.impl.portal.FileChooser"_L1;

// A backend's description ("gtk.portal"): an INI file whose [portal] group lists the
// interfaces it implements, separated by semicolons.
bool implementsFileChooser(const QString &descriptionFile)
{
    QFile file(descriptionFile);
    // A description that cannot be opened counts as not offering the interface.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inPortalGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Each group header resets the flag, so only keys under [portal] are considered.
            inPortalGroup = line == "[portal]"_L1;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inPortalGroup || equals < 0 || line.left(equals).trimmed() != "Interfaces"_L1)
            continue;
        // Empty parts are skipped, so a trailing semicolon, as in "A;B;", adds no empty interface
        // name.
        const QStringList interfaces = line.mid(equals + 1).split(u';', Qt::SkipEmptyParts);
        for (const QString &interface : interfaces) {
            if (interface.trimmed() == fileChooserInterface)
                return true;
        }
    }
    return false;
}

} // namespace

namespace DesktopPortal {

Session currentSession()
{
    Session session;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A bus counts as present if its address is in the environment or a socket named bus exists in
    // the runtime folder.
    session.hasBus = !qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").isEmpty() ||
                     (!runtime.isEmpty() && QFileInfo::exists(runtime + u"/bus"_s));

    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    session.dataFolders.append(home.isEmpty() ? QDir::homePath() + u"/.local/share"_s : home);
    const QString folders = qEnvironmentVariable("XDG_DATA_DIRS");
    session.dataFolders.append((folders.isEmpty() ? u"/usr/local/share:/usr/share"_s : folders)
                                   .split(u':', Qt::SkipEmptyParts));
    return session;
}

bool offersFileChooser(const Session &session)
{
    if (!session.hasBus)
        return false;
    bool activatable = false;
    bool backend = false;
    for (const QString &folder : session.dataFolders) {
        const QDir data(folder);
        // The activation file and the backend may be found in different data folders. Both flags
        // only ever turn on.
        activatable = activatable || QFileInfo::exists(data.filePath(portalService));
        const QDir backends(data.filePath(backendFolder));
        for (const QString &name : backends.entryList({u"*.portal"_s}, QDir::Files)) {
            backend = backend || implementsFileChooser(backends.filePath(name));
        }
    }
    return activatable && backend;
}

bool prepare(const Session &session)
{
    // A platform theme set before this call is left as it is, and nothing is changed when no file
    // chooser is offered.
    if (qEnvironmentVariableIsSet(platformThemeVariable) || !offersFileChooser(session))
        return false;
    qputenv(platformThemeVariable, QByteArray(portalTheme.data(), portalTheme.size()));
    return true;
}

} // namespace DesktopPortal
