/*
 * Checks the D-Bus notification centre three ways: against the session's real notification daemon,
 * against a recording fake service on a private bus, and through the scripted fake centre.
 * Private-bus tests start a PrivateBus, register FakeNotificationService on one named connection
 * and hand a second, separate connection to DBusUserNotificationCenter, so every call really
 * crosses the bus. Each test then drives requestAuthorization or add to completion with
 * QCoro::waitFor and inspects the Notify calls the service recorded. Real-daemon tests tag each
 * summary with a fresh UUID and poll the daemon's history until their notifications appear.
 */
#include "DBusUserNotificationCenter.h"
#include "FakeNotificationCenter.h"
#include "PrivateBus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include <qcorotask.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

using Request = UserNotificationCenter::Request;
using Failure = UserNotificationCenter::Failure;

namespace {

// A bus with no services and no service activation.
const QString privateBusConfig =
    QUILLET_TEST_DATA_DIR + QStringLiteral("/private-session-bus.conf");

// A named connection that is closed when the holder goes.
class Connection {
public:
    // m_name is moved into first and then read by connectToBus; this works only because m_name is
    // declared before m_connection, so members initialise in that order.
    Connection(const QString &address, QString name)
        : m_name(std::move(name))
        , m_connection(QDBusConnection::connectToBus(address, m_name))
    {}
    // Closing by name drops the connection and any bus name it owns;
    // restartedServiceGetsNoStaleIds relies on this to make the service vanish. Each holder
    // therefore needs its own name, as with "service", "client" and "restarted".
    ~Connection() { QDBusConnection::disconnectFromBus(m_name); }

    [[nodiscard]] const QDBusConnection &get() const { return m_connection; }

private:
    // Must stay declared above m_connection, whose initialiser reads it.
    QString m_name;
    QDBusConnection m_connection;
};

// Fields follow the order of Notify's arguments, so the brace list in Notify fills them
// positionally.
struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
};

} // namespace

// A stand-in notification service that records every Notify call; ids count from 1 like a
// freshly started desktop service's. With `answers` off it leaves every call unanswered.
class FakeNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // What GetCapabilities reports; adding "body-markup" makes the centre escape the body.
    QStringList capabilities{u"body"_s};
    // When false, no call gets a reply and the caller waits until its timeout.
    bool answers = true;
    QList<NotifyCall> calls;

    bool registerOn(const QDBusConnection &connection)
    {
        // registerObject and registerService are non-const, so they are called on a copy, which
        // refers to the same bus connection.
        auto c = connection;
        // The service name is requested only if the object registered; true means both succeeded.
        return c.registerObject(DBusUserNotificationCenter::objectPath, this,
                                QDBusConnection::ExportAllSlots) &&
               c.registerService(DBusUserNotificationCenter::serviceName);
    }

public Q_SLOTS:
    QStringList GetCapabilities()
    {
        // A delayed reply that is never sent discards the return value, so the caller gets nothing
        // back.
        if (!answers)
            setDelayedReply(true);
        return capabilities;
    }

    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expireTimeout)
    {
        // Recorded before deciding whether to answer, so a silent service still shows what it was
        // sent.
        calls.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
        if (!answers)
            setDelayedReply(true);
        // Reuses the id being replaced, otherwise hands out the next one. In
        // sameIdentifierReplacesEvenWhenRequestsOverlap, A1 gets 1, B1 gets 2, A2 (replacing 1)
        // gets 1 again, C1 gets 3, D1 gets 4, and C2 replaces 3.
        return replacesId != 0 ? replacesId : m_nextId++;
    }

private:
    // A new instance starts again at 1, so an id remembered from an earlier instance would name
    // the wrong notification.
    uint m_nextId = 1;
};

namespace {

// The notification history of the session's dunst, after closing every shown notification
// (dunst keeps only closed notifications in its history). Each entry maps member names such as
// "summary", "body" and "appname" to values.
QList<QVariantMap> dunstHistory()
{
    auto bus = QDBusConnection::sessionBus();
    const auto closeAll = QDBusMessage::createMethodCall(
        u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
        u"org.dunstproject.cmd0"_s, u"NotificationCloseAll"_s);
    // The reply is ignored; this call only moves shown notifications into the history read next.
    bus.call(closeAll);
    const auto list = QDBusMessage::createMethodCall(
        u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
        u"org.dunstproject.cmd0"_s, u"NotificationListHistory"_s);
    const auto reply = bus.call(list);
    QList<QVariantMap> entries;
    // An error or empty reply yields no entries, so the QTRY loops that call this keep polling
    // until they time out.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return entries;
    // The history arrives as one array of maps, read entry by entry between beginArray and
    // endArray.
    const auto argument = reply.arguments().first().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QVariantMap entry;
        argument >> entry;
        entries.append(entry);
    }
    argument.endArray();
    return entries;
}

// Keeps history order; the per-test marker separates this test's notifications from any others in
// the history.
QStringList summariesContaining(const QList<QVariantMap> &history, const QString &marker)
{
    QStringList summaries;
    for (const auto &entry : history) {
        const auto summary = entry.value(u"summary"_s).toString();
        if (summary.contains(marker))
            summaries.append(summary);
    }
    return summaries;
}

} // namespace

class TestUserNotificationCenter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The session's real notification daemon.

    void grantsAuthorizationWhenTheServiceAnswers()
    {
        DBusUserNotificationCenter center;
        // On the session bus, authorization is true whenever the daemon answers.
        QCOMPARE(QCoro::waitFor(center.requestAuthorization()), Result<bool>(true));
    }

    void desktopShowsTitleAndBody()
    {
        DBusUserNotificationCenter center;
        const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Styled letters and emoji must cross the bus intact.
        const QString title = u"Time to post \U0001D5E7\U0001D5F2\U0001D600\U0001D601 "_s + marker;
        const QString body = u"Share one thing you learned this week \U0001F680"_s;
        // The fourth field turns on the sound hint and the map becomes user information, as the
        // rows of sendsRequestAsNotifyCall_data show.
        const auto added = QCoro::waitFor(center.add({u"quillet.notification.m.d.a"_s,
                                                      title,
                                                      body,
                                                      true,
                                                      {{u"deeplink"_s, u"q://post"_s}}}));
        QVERIFY2(added, qPrintable(added ? QString() : added.error().description));

        QVariantMap shown;
        // The lambda overwrites shown on each entry; any_of stops at the first match, leaving
        // shown holding it.
        QTRY_VERIFY(std::ranges::any_of(dunstHistory(), [&](const QVariantMap &entry) {
            shown = entry;
            return entry.value(u"summary"_s).toString() == title;
        }));
        QCOMPARE(shown.value(u"body"_s).toString(), body);
        QCOMPARE(shown.value(u"appname"_s).toString(), u"Quillet"_s);
    }

    void desktopReplacesRequestWithTheSameIdentifier()
    {
        DBusUserNotificationCenter center;
        const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString identifier = u"reminder-"_s + marker;
        QVERIFY(QCoro::waitFor(center.add({identifier, u"first "_s + marker, u"one"_s})));
        QVERIFY(QCoro::waitFor(center.add({identifier, u"second "_s + marker, u"two"_s})));
        QVERIFY(QCoro::waitFor(center.add({u"other-"_s + marker, u"third "_s + marker, u"3"_s})));

        QStringList summaries;
        // Waits for at least two marked entries: the second add replaced the first, so only
        // "second" and "third" should remain. Sorting removes the history's order from the
        // comparison.
        QTRY_VERIFY((summaries = summariesContaining(dunstHistory(), marker)).size() >= 2);
        summaries.sort();
        QCOMPARE(summaries, (QStringList{u"second "_s + marker, u"third "_s + marker}));
    }

    // A stand-in service on a private bus, to see exactly what is sent.

    void sendsRequestAsNotifyCall_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<Request>("request");
        QTest::addColumn<QString>("sentBody");
        QTest::addColumn<QVariantMap>("hints");

        // Every call carries the desktop-entry hint; a sound request adds sound-name, and a
        // "deeplink" user-information value becomes the prefixed deeplink hint, with its URL
        // unchanged.
        const QVariantMap entry{{u"desktop-entry"_s, u"com.northwick.quillet"_s}};
        auto withSound = entry;
        withSound.insert(u"sound-name"_s, u"message-new-instant"_s);
        auto withSoundAndDeeplink = withSound;
        withSoundAndDeeplink.insert(u"x-quillet-deeplink"_s, u"quillet://today?x=1&y=2"_s);

        QTest::newRow("sound and deeplink")
            << QStringList{u"body"_s}
            << Request{u"id"_s,
                       u"Title"_s,
                       u"Body"_s,
                       true,
                       {{u"deeplink"_s, u"quillet://today?x=1&y=2"_s}}}
            << u"Body"_s << withSoundAndDeeplink;
        QTest::newRow("silent, no user information")
            << QStringList{u"body"_s} << Request{u"id"_s, u"Title"_s, u"Body"_s} << u"Body"_s
            << entry;
        QTest::newRow("plain-text service gets the body verbatim")
            << QStringList{u"body"_s}
            << Request{u"id"_s, u"Fish & <chips>"_s, u"a < b & \"c\"\nnext"_s, true}
            << u"a < b & \"c\"\nnext"_s << withSound;
        // With "body-markup" advertised, &, <, > and " in the body become entities; the summary is
        // still compared to the raw title.
        QTest::newRow("markup service gets the body escaped")
            << QStringList{u"body"_s, u"body-markup"_s}
            << Request{u"id"_s, u"Fish & <chips>"_s, u"a < b & \"c\"\n<b>next</b>"_s, true}
            << u"a &lt; b &amp; &quot;c&quot;\n&lt;b&gt;next&lt;/b&gt;"_s << withSound;
    }
    void sendsRequestAsNotifyCall()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(Request, request);
        QFETCH(QString, sentBody);
        QFETCH(QVariantMap, hints);

        PrivateBus bus(privateBusConfig);
        QVERIFY(!bus.address().isEmpty());
        Connection serviceConnection(bus.address(), u"service"_s);
        FakeNotificationService service;
        service.capabilities = capabilities;
        QVERIFY(service.registerOn(serviceConnection.get()));
        Connection clientConnection(bus.address(), u"client"_s);
        // The centre uses its own connection, so each call goes over the private bus to the
        // service's connection.
        DBusUserNotificationCenter center(clientConnection.get());

        QCOMPARE(QCoro::waitFor(center.requestAuthorization()), Result<bool>(true));
        // A default-constructed Result<void> is the success value.
        QCOMPARE(QCoro::waitFor(center.add(request)), Result<void>());

        QCOMPARE(service.calls.size(), 1);
        const auto &call = service.calls.first();
        QCOMPARE(call.appName, u"Quillet"_s);
        // A first add for an identifier replaces nothing; an expireTimeout of -1 leaves the
        // display time to the server, as the notification specification defines.
        QCOMPARE(call.replacesId, 0u);
        QCOMPARE(call.appIcon, QString());
        QCOMPARE(call.summary, request.title);
        QCOMPARE(call.body, sentBody);
        QCOMPARE(call.actions, QStringList());
        QCOMPARE(call.hints, hints);
        // An empty actions list and empty icon mean the request sends only title, body and hints.
        QCOMPARE(call.expireTimeout, -1);
    }

    void sameIdentifierReplacesEvenWhenRequestsOverlap()
    {
        PrivateBus bus(privateBusConfig);
        QVERIFY(!bus.address().isEmpty());
        Connection serviceConnection(bus.address(), u"service"_s);
        FakeNotificationService service;
        QVERIFY(service.registerOn(serviceConnection.get()));
        Connection clientConnection(bus.address(), u"client"_s);
        DBusUserNotificationCenter center(clientConnection.get());

        QVERIFY(QCoro::waitFor(center.add({u"a"_s, u"A1"_s, u"body"_s})));
        QVERIFY(QCoro::waitFor(center.add({u"b"_s, u"B1"_s, u"body"_s})));
        QVERIFY(QCoro::waitFor(center.add({u"a"_s, u"A2"_s, u"body"_s})));
        // Three requests started together: the second "c" must wait for the first one's id.
        auto c1 = center.add({u"c"_s, u"C1"_s, u"body"_s});
        // C2 is started before C1 has its id, so the centre must hold C2 back; D1, which shares no
        // identifier, goes out first.
        auto c2 = center.add({u"c"_s, u"C2"_s, u"body"_s});
        auto d1 = center.add({u"d"_s, u"D1"_s, u"body"_s});
        QVERIFY(QCoro::waitFor(c1));
        QVERIFY(QCoro::waitFor(c2));
        QVERIFY(QCoro::waitFor(d1));

        QList<std::pair<QString, uint>> sent;
        for (const auto &call : std::as_const(service.calls))
            sent.append({call.summary, call.replacesId});
        // C2 replaces 3, the id C1 received; D1 ahead of C2 shows that unrelated requests were not
        // held back.
        const QList<std::pair<QString, uint>> expected{{u"A1"_s, 0}, {u"B1"_s, 0}, {u"A2"_s, 1},
                                                       {u"C1"_s, 0}, {u"D1"_s, 0}, {u"C2"_s, 3}};
        QCOMPARE(sent, expected);
    }

    void restartedServiceGetsNoStaleIds()
    {
        PrivateBus bus(privateBusConfig);
        QVERIFY(!bus.address().isEmpty());
        auto serviceConnection = std::make_unique<Connection>(bus.address(), u"service"_s);
        auto service = std::make_unique<FakeNotificationService>();
        QVERIFY(service->registerOn(serviceConnection->get()));
        Connection clientConnection(bus.address(), u"client"_s);
        DBusUserNotificationCenter center(clientConnection.get());
        QVERIFY(QCoro::waitFor(center.add({u"a"_s, u"A1"_s, u"body"_s})));

        // The service goes away and a new one (numbering from 1 again) takes its name.
        QDBusServiceWatcher watcher(DBusUserNotificationCenter::serviceName, clientConnection.get(),
                                    QDBusServiceWatcher::WatchForOwnerChange);
        QSignalSpy ownerChanges(&watcher, &QDBusServiceWatcher::serviceOwnerChanged);
        serviceConnection.reset();
        service.reset();
        Connection restartedConnection(bus.address(), u"restarted"_s);
        FakeNotificationService restarted;
        QVERIFY(restarted.registerOn(restartedConnection.get()));
        // Waiting for both changes ensures the client has seen the restart before the next add.
        QTRY_COMPARE(ownerChanges.size(), 2);

        QVERIFY(QCoro::waitFor(center.add({u"a"_s, u"A2"_s, u"body"_s})));
        QCOMPARE(restarted.calls.size(), 1);
        // Zero shows the centre dropped id 1 from the old service instead of sending it to the new
        // one, which would also number from 1.
        QCOMPARE(restarted.calls.first().replacesId, 0u);
    }

    void failsWhenNoServiceAnswers_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("no session bus") << u"no bus"_s;
        QTest::newRow("bus without a notification service") << u"no service"_s;
        QTest::newRow("service that never answers") << u"silent service"_s;
    }
    void failsWhenNoServiceAnswers()
    {
        QFETCH(QString, situation);

        PrivateBus bus(privateBusConfig);
        QVERIFY(!bus.address().isEmpty());
        const QString address =
            situation == u"no bus"_s ? u"unix:path=/nonexistent/quillet-test-bus"_s : bus.address();
        // The service is registered only in the silent case; in the other cases nothing owns the
        // notification name.
        Connection serviceConnection(bus.address(), u"service"_s);
        FakeNotificationService service;
        service.answers = false;
        if (situation == u"silent service"_s)
            QVERIFY(service.registerOn(serviceConnection.get()));
        Connection clientConnection(address, u"client"_s);
        // The 300 ms timeout bounds how long the silent-service case waits.
        DBusUserNotificationCenter center(clientConnection.get(), 300ms);

        const auto authorization = QCoro::waitFor(center.requestAuthorization());
        QVERIFY(!authorization);
        QVERIFY(authorization.error().is(Failure::serviceUnavailable));
        // Every failure carries a readable description besides its kind.
        QVERIFY(!authorization.error().description.isEmpty());
        const auto added = QCoro::waitFor(center.add({u"a"_s, u"A"_s, u"body"_s}));
        QVERIFY(!added);
        QVERIFY(added.error().is(Failure::serviceUnavailable));
    }

    // The program quitting while the service is slow: the call ends when the bus gives up on
    // it, without touching the centre that started it.
    void requestOutlivingTheCentreEndsWithoutIt()
    {
        PrivateBus bus(privateBusConfig);
        QVERIFY(!bus.address().isEmpty());
        Connection serviceConnection(bus.address(), u"service"_s);
        FakeNotificationService service;
        service.answers = false;
        QVERIFY(service.registerOn(serviceConnection.get()));
        Connection clientConnection(bus.address(), u"client"_s);
        auto center = std::make_unique<DBusUserNotificationCenter>(clientConnection.get(), 300ms);

        auto added = center->add({u"a"_s, u"A"_s, u"body"_s});
        // The centre is destroyed while its call is still pending; the task must end on the bus
        // timeout without touching the freed centre.
        center.reset();
        const auto result = QCoro::waitFor(added);
        QVERIFY(!result);
        QVERIFY(result.error().is(Failure::serviceUnavailable));
    }

    // The scripted centre that other tests use.

    void scriptedCentreHoldsCallsUntilReleased()
    {
        FakeNotificationCenter center;
        // While held, calls are recorded but not finished: authorization plus two adds make three
        // waiting calls, added already has both requests, and nothing is shown yet.
        center.hold();
        auto authorization = center.requestAuthorization();
        auto first = center.add({u"a"_s, u"A1"_s, u"body"_s});
        auto second = center.add({u"a"_s, u"A2"_s, u"body"_s});
        QCOMPARE(center.waitingCalls(), 3);
        QCOMPARE(center.added.size(), 2);
        QVERIFY(center.shown.isEmpty());

        center.release();
        QCOMPARE(QCoro::waitFor(authorization), Result<bool>(true));
        QVERIFY(QCoro::waitFor(first));
        QVERIFY(QCoro::waitFor(second));
        // Shown is keyed by identifier, so A2 replaced A1 and one entry remains.
        QCOMPARE(center.shown.size(), 1);
        QCOMPARE(center.shown.value(u"a"_s).title, u"A2"_s);

        // With a failure set, add still records the request but leaves it out of shown.
        center.addResult = fail(Error::service(Failure::requestRejected, u"refused"_s));
        QVERIFY(!QCoro::waitFor(center.add({u"b"_s, u"B"_s, u"body"_s})));
        QCOMPARE(center.added.size(), 3);
        QVERIFY(!center.shown.contains(u"b"_s));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestUserNotificationCenter)
#include "tst_usernotificationcenter.moc"
