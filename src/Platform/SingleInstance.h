#pragma once

#include <QDBusConnection>
#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>

// One running copy of the application per user session: two copies over one settings file
// would overwrite each other's drafts.
//
// The first copy owns the application id as a well-known name on the session bus and answers
// the desktop's standard "org.freedesktop.Application" interface there; a second launch finds
// the name taken, asks the owner to show its window (Activate, passing on the activation
// token its launcher gave it) and ends. Where there is no session bus, a lock file under
// XDG_RUNTIME_DIR tells that a copy runs (it cannot be asked to show itself then). The lock
// is taken by a copy on the bus too, so copies with and without a bus also exclude each
// other. Both are let go by the system however the process ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    static constexpr QLatin1StringView interfaceName{"org.freedesktop.Application"};
    // What the launcher of this process gave it for the window that is to be shown: an
    // activation token on Wayland, a startup id on X11. Passed on as Activate's platform data.
    static constexpr QLatin1StringView activationTokenKey{"activation-token"};
    static constexpr QLatin1StringView startupIDKey{"desktop-startup-id"};
    // The running copy is local; one that does not answer within this long is stuck.
    static constexpr std::chrono::milliseconds callTimeout{10000};
    // A copy that is quitting keeps its name, without answering, while it finishes writing;
    // one that keeps it longer than this is stuck.
    static constexpr std::chrono::milliseconds quitTimeout{5000};

    enum class Claim {
        first,           // this process is the one copy
        othersRaised,    // another copy runs and was asked to show its window
        otherUnreachable // another copy runs but could not be asked (no bus, or it is stuck)
    };

    // `applicationID` names the bus name, its object ("/com/example/App") and the lock file
    // in `lockFolder`.
    SingleInstance(QString applicationID, QDBusConnection bus, QString lockFolder,
                   QObject *parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Makes this process the one copy, or tells the one that runs to show itself with
    // `platformData` (see launchPlatformData()).
    Claim claim(const QVariantMap &platformData);

    // The activation token or startup id that this process's launcher gave it, if any.
    [[nodiscard]] static QVariantMap launchPlatformData();
    // XDG_RUNTIME_DIR, where the session keeps its sockets and locks.
    [[nodiscard]] static QString standardLockFolder();
    [[nodiscard]] static QString objectPath(const QString &applicationID);

Q_SIGNALS:
    // Another launch asked this copy to show its window.
    void activationRequested(const QVariantMap &platformData);

private:
    enum class Lock { taken, heldByOther, unavailable };
    Lock takeLock();
    // Whether the application's name is free or was freed within `limit`. True as well when
    // the bus would not say.
    bool waitForNameRelease(std::chrono::milliseconds limit);

    QString m_applicationID;
    QDBusConnection m_bus;
    QString m_lockPath;
    int m_lockFile = -1;
    bool m_ownsName = false;
    QObject *m_adaptor = nullptr;
};
