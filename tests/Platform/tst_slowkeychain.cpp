/*
 * Checks that SecretServiceKeychain calls do not block the main thread while a Secret Service
 * takes a long time to answer. main starts a private dbus-daemon and points
 * DBUS_SESSION_BUS_ADDRESS at it. initTestCase then serves a small Secret Service from this
 * process on that bus and shows a window that keeps redrawing. Each data row starts a read, update
 * or remove through a QCoro task and counts the frames drawn until the outcome arrives. It then
 * checks the status, the data, the service's stored secret, and that exactly one search was made.
 */
#include "PrivateBus.h"
#include "SecretServiceKeychain.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <qcorotask.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using Status = Keychain::Status;

namespace {

// A bus with no services and no service activation.
const QString privateBusConfig =
    QUILLET_TEST_DATA_DIR + QStringLiteral("/private-session-bus.conf");

// The only service and account pair the fake service holds an item for. Any other pair finds
// nothing.
const auto testService = u"com.northwick.quillet.tests.slowkeychain"_s;
const auto storedAccount = u"stored"_s;
// The fake service is registered at this path with SubPath, so calls to itemPath and sessionPath
// beneath it reach the same handler.
const auto secretsPath = u"/org/freedesktop/secrets"_s;
const auto itemPath = u"/org/freedesktop/secrets/collection/login/1"_s;
const auto sessionPath = u"/org/freedesktop/secrets/session/1"_s;
// Each search is answered this late. The test requires the call to return within a third of this
// time, 500 ms, and the outcome to take at least the full 1500 ms.
constexpr int answerDelayMs = 1500;

// The secret as the Secret Service passes it: (session, parameters, value, content type).
struct WireSecret {
    // The fields are marshalled in this order as the structure (oayays): session path, parameters,
    // value and content type.
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

// Both operators must read and write the fields in the same order, or replies would be misread.
// qDBusRegisterMetaType in main installs them.
QDBusArgument &operator<<(QDBusArgument &argument, const WireSecret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, WireSecret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

} // namespace

// This sits outside the anonymous namespace and is needed by QVariant::fromValue, qdbus_cast and
// the registration in main.
Q_DECLARE_METATYPE(WireSecret)

namespace {

using Attributes = QMap<QString, QString>;
using Secrets = QMap<QDBusObjectPath, WireSecret>;

// A Secret Service that keeps one item, (testService, storedAccount), in plain-text sessions,
// and answers every search after `answerDelayMs`, as a keyring does while it waits on the
// user's unlock prompt. Only the methods that libsecret calls for reading, updating and
// deleting are there.
class SlowSecretService final : public QDBusVirtualObject {
public:
    // An empty optional means the item has been deleted. Each test row resets the value, because
    // earlier rows update or remove it.
    std::optional<QByteArray> secret = "fake-stored-secret"_ba;
    // Counts SearchItems calls, so a row can check that its operation searched exactly once.
    int searches = 0;

    // Returning true tells Qt D-Bus the call was handled. Every branch either sends a reply or
    // marks the reply as delayed.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        const auto arguments = message.arguments();
        if (member == u"GetAll")
            return reply(connection, message, {properties(arguments.value(0).toString())});
        if (member == u"OpenSession") {
            // Only the plain algorithm is accepted, so no other session type can be opened. Its
            // reply is an empty output variant followed by the session path.
            if (arguments.value(0).toString() != u"plain")
                return fail(connection, message, u"org.freedesktop.DBus.Error.NotSupported"_s);
            return reply(connection, message,
                         {QVariant::fromValue(QDBusVariant(QString())),
                          QVariant::fromValue(QDBusObjectPath(sessionPath))});
        }
        if (member == u"SearchItems") {
            ++searches;
            // A match needs both attributes equal, and an item that exists. The reply holds the
            // unlocked matches, then an empty list of locked ones.
            const auto wanted = qdbus_cast<Attributes>(arguments.value(0));
            QList<QDBusObjectPath> found;
            if (secret && wanted.value(u"service"_s) == testService &&
                wanted.value(u"account"_s) == storedAccount)
                found << QDBusObjectPath(itemPath);
            const QDBusMessage answer = message.createReply(
                {QVariant::fromValue(found), QVariant::fromValue(QList<QDBusObjectPath>())});
            // A delayed reply stops Qt D-Bus from answering on its own. The timer sends the
            // prepared answer later on this thread's event loop, and the lambda holds copies of
            // the connection and the answer so both outlive the message.
            message.setDelayedReply(true);
            QTimer::singleShot(answerDelayMs,
                               [connection, answer] { QDBusConnection(connection).send(answer); });
            return true;
        }
        if (member == u"GetSecrets") {
            Secrets secrets;
            // Returns an empty map once the item is deleted; otherwise a map from the item path to
            // its secret in the plain session.
            if (secret)
                secrets.insert(QDBusObjectPath(itemPath),
                               {QDBusObjectPath(sessionPath), {}, *secret, u"text/plain"_s});
            return reply(connection, message, {QVariant::fromValue(secrets)});
        }
        if (member == u"SetSecret") {
            // Only the value is kept; the session, parameters and content type are ignored.
            secret = qdbus_cast<WireSecret>(arguments.value(0)).value;
            return reply(connection, message, {});
        }
        if (member == u"Delete") {
            secret.reset();
            // The path "/" as the returned prompt means no prompt is needed.
            return reply(connection, message, {QVariant::fromValue(QDBusObjectPath(u"/"_s))});
        }
        // Any member not handled above gets an UnknownMethod error.
        return fail(connection, message, u"org.freedesktop.DBus.Error.UnknownMethod"_s);
    }

    QString introspect(const QString &) const override { return {}; }

private:
    // Returns the properties for the Service and Item interfaces, and an empty map for any other
    // interface.
    static QVariant properties(const QString &interface)
    {
        QVariantMap values;
        if (interface == u"org.freedesktop.Secret.Service") {
            values.insert(u"Collections"_s, QVariant::fromValue(QList<QDBusObjectPath>()));
        } else if (interface == u"org.freedesktop.Secret.Item") {
            values.insert(u"Locked"_s, false);
            values.insert(u"Label"_s, u"stored"_s);
            values.insert(u"Created"_s, QVariant::fromValue(quint64(0)));
            values.insert(u"Modified"_s, QVariant::fromValue(quint64(0)));
            values.insert(u"Attributes"_s,
                          QVariant::fromValue(Attributes{{u"service"_s, testService},
                                                         {u"account"_s, storedAccount}}));
        }
        return values;
    }
    static bool reply(const QDBusConnection &connection, const QDBusMessage &message,
                      const QList<QVariant> &values)
    {
        return QDBusConnection(connection).send(message.createReply(values));
    }
    // The error name also serves as the error message.
    static bool fail(const QDBusConnection &connection, const QDBusMessage &message,
                     const QString &name)
    {
        return QDBusConnection(connection).send(message.createErrorReply(name, name));
    }
};

// A window whose content turns without end, so it draws a frame whenever the main thread
// comes back to its event loop.
std::unique_ptr<QQuickWindow> turningWindow(QQmlEngine &engine)
{
    // The QML is compiled from inline data with an empty URL.
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Window {
            width: 160; height: 160; visible: true
            Rectangle {
                anchors.centerIn: parent; width: 80; height: 80; color: "steelblue"
                RotationAnimation on rotation {
                    from: 0; to: 360; duration: 1000; loops: Animation.Infinite
                }
            }
        })"_ba,
                      QUrl());
    // create returns null on a QML error; the empty pointer that follows is caught by the check in
    // initTestCase.
    return std::unique_ptr<QQuickWindow>(qobject_cast<QQuickWindow *>(component.create()));
}

} // namespace

// A Secret Service that answers late (a keyring waiting on its unlock prompt) must not stop
// the window from drawing, and the answer must still arrive.
class TestSlowKeychain : public QObject {
    Q_OBJECT

public:
    explicit TestSlowKeychain(const QString &busAddress)
        : m_busAddress(busAddress)
    {}

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!m_busAddress.isEmpty(), "dbus-daemon did not start");
        m_bus = QDBusConnection::connectToBus(m_busAddress, u"slow-secret-service"_s);
        QVERIFY(m_bus.isConnected());
        // SubPath routes every object below secretsPath to m_service. Owning the well-known name
        // lets clients on the bus find it.
        QVERIFY(m_bus.registerVirtualObject(secretsPath, &m_service, QDBusConnection::SubPath));
        QVERIFY(m_bus.registerService(u"org.freedesktop.secrets"_s));

        m_window = turningWindow(m_engine);
        QVERIFY(m_window);
        // The window must be exposed before any frames are counted.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        QDBusConnection::disconnectFromBus(u"slow-secret-service"_s);
    }

    void windowKeepsDrawingWhileTheKeychainWaits_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("account");
        QTest::addColumn<Status>("expectedStatus");
        QTest::addColumn<QByteArray>("expectedData");
        QTest::addColumn<std::optional<QByteArray>>("storedAfter");

        const std::optional<QByteArray> stored("fake-stored-secret"_ba);
        QTest::newRow("read the stored item")
            << u"read"_s << storedAccount << Status::success << "fake-stored-secret"_ba << stored;
        QTest::newRow("read a missing item")
            << u"read"_s << u"missing"_s << Status::itemNotFound << QByteArray() << stored;
        QTest::newRow("update the stored item")
            << u"update"_s << storedAccount << Status::success << QByteArray()
            << std::optional<QByteArray>("fake-new-secret"_ba);
        QTest::newRow("remove the stored item") << u"remove"_s << storedAccount << Status::success
                                                << QByteArray() << std::optional<QByteArray>();
    }
    void windowKeepsDrawingWhileTheKeychainWaits()
    {
        QFETCH(QString, operation);
        QFETCH(QString, account);
        QFETCH(Status, expectedStatus);
        QFETCH(QByteArray, expectedData);
        QFETCH(std::optional<QByteArray>, storedAfter);
        // Puts the stored secret back before each row, so an update or remove from an earlier row
        // cannot affect this one.
        m_service.secret = "fake-stored-secret"_ba;
        const int searchesBefore = m_service.searches;

        int frames = 0;
        // The connection is dropped after the outcome arrives, so later frames never touch this
        // row's local counter.
        const auto counting =
            connect(m_window.get(), &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });
        // The outcome is written to the member, not to a local. The reference only shortens the
        // name.
        auto &result = m_result;
        result.reset();
        QElapsedTimer timer;
        timer.start();
        // The calls return at once; their answers come through the event loop.
        if (operation == u"read") {
            run(m_keychain.read(testService, account), result);
        } else {
            auto status = operation == u"update"
                              ? m_keychain.update(testService, account, "fake-new-secret"_ba)
                              : m_keychain.remove(testService, account);
            runStatus(std::move(status), result);
        }
        QVERIFY2(timer.elapsed() < answerDelayMs / 3, "the call waited for the answer");
        QVERIFY(!result);

        // QTRY spins the event loop while it waits; that is what lets the window draw and the
        // delayed answer be delivered.
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20'000);
        const auto elapsed = timer.elapsed();
        disconnect(counting);

        QCOMPARE(result->status, expectedStatus);
        QCOMPARE(result->data, expectedData);
        QCOMPARE(m_service.secret, storedAfter);
        // Exactly one more search shows the operation was neither repeated nor skipped.
        QCOMPARE(m_service.searches, searchesBefore + 1);
        QVERIFY2(elapsed >= answerDelayMs, qPrintable(u"answered in %1 ms"_s.arg(elapsed)));
        // At 60 frames a second the wait holds about 90; a loaded machine draws fewer, but a
        // blocked main thread draws none.
        QVERIFY2(frames >= 10, qPrintable(u"%1 frames in %2 ms"_s.arg(frames).arg(elapsed)));
    }

private:
    // Awaits the task and stores its outcome. The caller drops the returned task without awaiting
    // it and polls m_result instead.
    static QCoro::Task<> run(QCoro::Task<Keychain::ReadResult> task,
                             std::optional<Keychain::ReadResult> &into)
    {
        into = co_await std::move(task);
    }
    // Wraps a status in a ReadResult with empty data, so every row checks one result type. That is
    // why expectedData is empty for update and remove.
    static QCoro::Task<> runStatus(QCoro::Task<Status> task,
                                   std::optional<Keychain::ReadResult> &into)
    {
        into = Keychain::ReadResult{co_await std::move(task), {}};
    }

    QString m_busAddress;
    // Where the running operation leaves its outcome; a member, so that an answer arriving
    // after a failed check has somewhere to go.
    std::optional<Keychain::ReadResult> m_result;
    // Starts as an unconnected connection and is replaced in initTestCase.
    QDBusConnection m_bus{QString()};
    SlowSecretService m_service;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    SecretServiceKeychain m_keychain;
};

int main(int argc, char *argv[])
{
    // A GUI application is needed for the Quick window.
    QGuiApplication app(argc, argv);
    // The D-Bus types are registered before any call marshals them.
    qDBusRegisterMetaType<WireSecret>();
    qDBusRegisterMetaType<Attributes>();
    qDBusRegisterMetaType<Secrets>();
    // The keychain finds the session bus through the environment, read on its first call.
    const PrivateBus bus(privateBusConfig);
    // The variable is set before the test object, which holds m_keychain, is created. The
    // PrivateBus object lives until qExec returns.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    TestSlowKeychain test(bus.address());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_slowkeychain.moc"
