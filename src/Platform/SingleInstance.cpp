#include "SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// RequestName's flag and answers, as the bus defines them.
constexpr uint doNotQueue = 4;
constexpr uint primaryOwner = 1;
constexpr uint alreadyOwner = 4;

// Calls `message` and waits for its answer with the event loop running. Not QDBus::BlockWithGui:
// a reply that arrived before that mode's event loop began to watch for it was missed, and the
// call then waited for ever (seen about once in a hundred start-ups). A watcher created after
// the call has ended still reports it.
QDBusMessage callWithEventLoop(const QDBusConnection &bus, const QDBusMessage &message,
                               std::chrono::milliseconds timeout)
{
    QDBusPendingCallWatcher watcher(bus.asyncCall(message, int(timeout.count())));
    if (!watcher.isFinished()) {
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return watcher.reply();
}

// The desktop's interface for a running application, as the first copy answers it. Opening
// files and named actions mean nothing to this application beyond showing its window.
class ApplicationAdaptor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit ApplicationAdaptor(SingleInstance *instance)
        : QObject(instance)
        , m_instance(instance)
    {}

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QVariantMap &platformData)
    {
        Q_EMIT m_instance->activationRequested(platformData);
    }
    Q_SCRIPTABLE void Open(const QStringList &, const QVariantMap &platformData)
    {
        Q_EMIT m_instance->activationRequested(platformData);
    }
    Q_SCRIPTABLE void ActivateAction(const QString &, const QVariantList &,
                                     const QVariantMap &platformData)
    {
        Q_EMIT m_instance->activationRequested(platformData);
    }

private:
    SingleInstance *m_instance;
};

} // namespace

SingleInstance::SingleInstance(QString applicationID, QDBusConnection bus, QString lockFolder,
                               QObject *parent)
    : QObject(parent)
    , m_applicationID(std::move(applicationID))
    , m_bus(std::move(bus))
    , m_lockPath(lockFolder.isEmpty() ? QString()
                                      : QDir(lockFolder).filePath(m_applicationID + u".lock"_s))
{}

SingleInstance::~SingleInstance()
{
    // The lock goes before the name: a launch that takes the name as soon as it is free then
    // finds the lock free too.
    if (m_lockFile >= 0)
        ::close(m_lockFile); // releases the lock
    if (m_ownsName)
        m_bus.interface()->unregisterService(m_applicationID);
    if (m_adaptor)
        m_bus.unregisterObject(objectPath(m_applicationID));
}

QString SingleInstance::objectPath(const QString &applicationID)
{
    QString path = u'/' + applicationID;
    path.replace(u'.', u'/').replace(u'-', u'_');
    return path;
}

QString SingleInstance::standardLockFolder()
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR");
}

QVariantMap SingleInstance::launchPlatformData()
{
    QVariantMap data;
    if (const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN"); !token.isEmpty())
        data.insert(activationTokenKey, token);
    if (const QString id = qEnvironmentVariable("DESKTOP_STARTUP_ID"); !id.isEmpty())
        data.insert(startupIDKey, id);
    return data;
}

SingleInstance::Claim SingleInstance::claim(const QVariantMap &platformData)
{
    const QString path = objectPath(m_applicationID);
    // A copy that ends just as it is called frees the name: one more try then takes it.
    for (int attempt = 0; attempt < 3 && m_bus.isConnected(); ++attempt) {
        if (!m_adaptor) {
            // In place before the name, so that no call to the name finds nothing there.
            m_adaptor = new ApplicationAdaptor(this);
            m_bus.registerObject(path, m_adaptor, QDBusConnection::ExportScriptableSlots);
        }
        // Asked with the event loop running, as registerService() would not: the QML engine's
        // loading thread, started before the claim, needs this thread now and then.
        QDBusMessage request =
            QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                           u"org.freedesktop.DBus"_s, u"RequestName"_s);
        request << m_applicationID << doNotQueue;
        const QDBusMessage registered = callWithEventLoop(m_bus, request, callTimeout);
        if (registered.type() != QDBusMessage::ReplyMessage)
            break; // the bus would not say: the lock decides
        const uint owner = registered.arguments().value(0).toUInt();
        if (owner == primaryOwner || owner == alreadyOwner) {
            m_ownsName = true;
            return takeLock() == Lock::heldByOther ? Claim::otherUnreachable : Claim::first;
        }
        QDBusMessage activate =
            QDBusMessage::createMethodCall(m_applicationID, path, interfaceName, u"Activate"_s);
        activate << platformData;
        // Waits with the event loop running: before the window there is nothing else it
        // could run, and a copy on another connection of this process can still answer.
        const QDBusMessage answer = callWithEventLoop(m_bus, activate, callTimeout);
        if (answer.type() == QDBusMessage::ReplyMessage)
            return Claim::othersRaised;
        // Not answered: the copy ended as it was called, or is quitting (it still holds the
        // name while it finishes, but no longer answers). Once the name is free, the next try
        // takes it.
        if (!waitForNameRelease(quitTimeout))
            return Claim::otherUnreachable;
    }
    return takeLock() == Lock::heldByOther ? Claim::otherUnreachable : Claim::first;
}

bool SingleInstance::waitForNameRelease(std::chrono::milliseconds limit)
{
    constexpr std::chrono::milliseconds interval{50};
    const QDeadlineTimer deadline(limit);
    for (;;) {
        QDBusMessage ask =
            QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                           u"org.freedesktop.DBus"_s, u"NameHasOwner"_s);
        ask << m_applicationID;
        const QDBusMessage owned = callWithEventLoop(m_bus, ask, callTimeout);
        if (owned.type() != QDBusMessage::ReplyMessage || !owned.arguments().value(0).toBool())
            return true;
        if (deadline.hasExpired())
            return false;
        QEventLoop pause;
        QTimer::singleShot(interval, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

SingleInstance::Lock SingleInstance::takeLock()
{
    if (m_lockFile >= 0)
        return Lock::taken;
    if (m_lockPath.isEmpty())
        return Lock::unavailable;
    const int file = ::open(QFile::encodeName(m_lockPath).constData(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Without a place for the lock, one copy cannot be told from two; running beats refusing.
    if (file < 0)
        return Lock::unavailable;
    if (::flock(file, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(file);
        return held ? Lock::heldByOther : Lock::unavailable;
    }
    m_lockFile = file;
    return Lock::taken;
}

#include "SingleInstance.moc"
