/*
 * Tests the daily reminder sync of NotificationReminderService. With a usable token, the service
 * fetches today's reminder from a loopback server, asks the notification centre for permission,
 * adds the notification, and marks its identifier in user defaults so it is shown only once.
 * Fixture wires a service to a temporary defaults file, a FakeNotificationCenter whose
 * authorisation and add results can be scripted or held, and an event list filled by the telemetry
 * callback. The cases cover the identifier format, skipped syncs, answers with nothing to show,
 * failures that each report one event and leave no mark, overlapping calls, an answer that arrives
 * after the service is destroyed, and a real desktop notification read back over D-Bus.
 */
#include "AppTelemetryEvent.h"
#include "DBusUserNotificationCenter.h"
#include "FakeNotificationCenter.h"
#include "NotificationReminderService.h"
#include "TestServer.h"

#include <QCoroTask>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

using Request = UserNotificationCenter::Request;

namespace {

constexpr auto todayPath = "/api/consistency/today"_L1;
// The identifier for member-7, date 2024-05-01 and action post_today, matching the defaults below;
// it also serves as the user-defaults key that marks the reminder as shown.
constexpr auto identifier = "quillet.notification.member-7.2024-05-01.post_today"_L1;

// Builds the JSON by pasting raw bytes: action is a whole key-value pair with its trailing comma,
// or empty to leave the key out, which lets rows test a missing, null or empty action; values are
// not escaped.
QByteArray todayAnswer(const QByteArray &localDate, const QByteArray &action,
                       const QByteArray &title = "Time to post",
                       const QByteArray &body = "Share one thing you learned.",
                       const QByteArray &deeplink = "quillet://editor")
{
    return R"({"localDate":")" + localDate + R"(",)" + action + R"("reminder":{"title":")" + title +
           R"(","body":")" + body + R"(","deeplink":")" + deeplink + R"("},"streak":3})";
}

// Default answer: the 2024-05-01 post_today reminder with the standard title, body and deeplink.
QByteArray todayAnswer(const QByteArray &localDate = "2024-05-01")
{
    return todayAnswer(localDate, R"("action":"post_today",)");
}

// A connected token whose access token or member id can be emptied to make it unusable; these
// tests do not check the name or the connection time.
LinkedInToken token(const QString &accessToken = u"token-1"_s,
                    const QString &memberID = u"member-7"_s)
{
    LinkedInToken token;
    token.accessToken = accessToken;
    token.profile.memberID = memberID;
    token.profile.name = u"Ada"_s;
    token.connectedAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    return token;
}

// One service with its own user-defaults file, scripted centre, server and event log.
struct Fixture {
    // Members are built in declaration order, so the directory, defaults, server, centre and
    // events all exist before service takes them, and they are destroyed after it.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(u"defaults.conf"_s)};
    TestServer server;
    FakeNotificationCenter center;
    QList<AppTelemetryEvent> events;
    NotificationReminderService service{
        server.url(), defaults, center,
        [this](AppTelemetryEvent event, const QMap<QString, QString> &parameters) {
            // Every report must come without parameters; QVERIFY inside the lambda only returns
            // from the lambda, but it still records the failure.
            QVERIFY(parameters.isEmpty());
            events.append(event);
        }};

    void sync(std::optional<LinkedInToken> token)
    {
        // Runs one sync to completion on the event loop.
        QCoro::waitFor(service.syncTodayReminder(token));
    }
};

// The notification history of the session's dunst, after closing every shown notification
// (dunst keeps only closed notifications in its history).
QList<QVariantMap> dunstHistory()
{
    auto bus = QDBusConnection::sessionBus();
    // Closing everything first moves shown notifications into the history read next; the reply to
    // this close call is not checked.
    bus.call(QDBusMessage::createMethodCall(u"org.freedesktop.Notifications"_s,
                                            u"/org/freedesktop/Notifications"_s,
                                            u"org.dunstproject.cmd0"_s, u"NotificationCloseAll"_s));
    const auto reply = bus.call(QDBusMessage::createMethodCall(
        u"org.freedesktop.Notifications"_s, u"/org/freedesktop/Notifications"_s,
        u"org.dunstproject.cmd0"_s, u"NotificationListHistory"_s));
    QList<QVariantMap> entries;
    // An error reply, or one without arguments, gives an empty list, which the caller's QTRY
    // simply retries.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return entries;
    // The first argument is an array of dictionaries, one per notification, read entry by entry
    // into QVariantMap.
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

} // namespace

class TestNotificationReminderService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void identifierJoinsMemberDateAndAction()
    {
        // The identifier joins a fixed prefix, the member id, the local date and the action with
        // dots.
        QCOMPARE(NotificationReminderService::reminderIdentifier(u"M"_s, u"2024-05-01"_s, u"A"_s),
                 u"quillet.notification.M.2024-05-01.A"_s);
    }

    void withoutUsableAccountNothingHappens_data()
    {
        // A missing token, or one with an empty access token or member id, must not query the
        // server, ask for permission or report anything.
        QTest::addColumn<std::optional<LinkedInToken>>("token");

        QTest::newRow("no token") << std::optional<LinkedInToken>();
        QTest::newRow("empty access token") << std::optional(token(QString()));
        QTest::newRow("empty member id") << std::optional(token(u"token-1"_s, QString()));
    }
    void withoutUsableAccountNothingHappens()
    {
        QFETCH(std::optional<LinkedInToken>, token);

        Fixture f;
        f.server.setAnswer("GET", todayPath, TestServer::json(200, todayAnswer()));
        f.sync(token);
        QCOMPARE(f.server.requestCount(), 0);
        QCOMPARE(f.center.authorizationRequests, 0);
        QVERIFY(f.events.isEmpty());
    }

    void showsTodaysReminderOnce()
    {
        Fixture f;
        f.server.setAnswer("GET", todayPath, TestServer::json(200, todayAnswer()));
        f.sync(token());

        QCOMPARE(f.server.requestCount(), 1);
        const auto &request = f.server.requests().at(0);
        QCOMPARE(request.method, QByteArray("GET"));
        // The access token goes in a Bearer header, and the only query item is the system time
        // zone id.
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer token-1"));
        QCOMPARE(request.query.queryItems().size(), 1);
        const QString timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        QVERIFY(!timezone.isEmpty());
        QCOMPARE(request.queryItem(u"timezone"_s), timezone);

        // Fields in Request's order: identifier, title, body, a flag set to true, and userInfo
        // carrying the deeplink.
        const Request shown{identifier,
                            u"Time to post"_s,
                            u"Share one thing you learned."_s,
                            true,
                            {{u"deeplink"_s, u"quillet://editor"_s}}};
        QCOMPARE(f.center.added, QList<Request>{shown});
        // The identifier is now marked true in user defaults, and that mark is what keeps the next
        // sync from showing the reminder again.
        QVERIFY(f.defaults.boolValue(identifier));
        QVERIFY(f.events.isEmpty());

        // The same reminder again: asked for, not shown.
        f.sync(token());
        // The server is still asked each time, but the mark is checked before permission, since
        // authorizationRequests stays at 1.
        QCOMPARE(f.server.requestCount(), 2);
        QCOMPARE(f.center.added.size(), 1);
        QCOMPARE(f.center.authorizationRequests, 1);

        // A new day is a new reminder.
        f.server.setAnswer("GET", todayPath, TestServer::json(200, todayAnswer("2024-05-02")));
        f.sync(token());
        // A different localDate gives a different identifier, so the new reminder is shown and
        // marked separately.
        QCOMPARE(f.center.added.size(), 2);
        QCOMPARE(f.center.added.at(1).identifier,
                 u"quillet.notification.member-7.2024-05-02.post_today"_s);
        QVERIFY(f.defaults.boolValue(u"quillet.notification.member-7.2024-05-02.post_today"_s));
    }

    void emptyDeeplinkLeavesNoUserInfo()
    {
        Fixture f;
        f.server.setAnswer(
            "GET", todayPath,
            TestServer::json(200,
                             todayAnswer("2024-05-01", R"("action":"post_today",)", "T", "B", "")));
        f.sync(token());
        QCOMPARE(f.center.added.size(), 1);
        // An empty deeplink still makes a valid reminder that simply has no userInfo entry, unlike
        // a reminder with no deeplink key at all, which counts as a failure below.
        QVERIFY(f.center.added.at(0).userInfo.isEmpty());
    }

    // Nothing to show: no notification, no mark and nothing reported.
    void nothingToShow_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("permitted");
        // authorizationRequests is how many permission requests one sync makes: zero when the
        // answer has nothing to show, and one when permission is refused.
        QTest::addColumn<int>("authorizationRequests");

        QTest::newRow("action missing") << todayAnswer("2024-05-01", "") << true << 0;
        QTest::newRow("action null") << todayAnswer("2024-05-01", R"("action":null,)") << true << 0;
        QTest::newRow("action empty") << todayAnswer("2024-05-01", R"("action":"",)") << true << 0;
        // An empty title or an empty body also means nothing to show, and permission is not asked.
        QTest::newRow("empty title")
            << todayAnswer("2024-05-01", R"("action":"a",)", "", "B") << true << 0;
        QTest::newRow("empty body")
            << todayAnswer("2024-05-01", R"("action":"a",)", "T", "") << true << 0;
        QTest::newRow("permission refused") << todayAnswer() << false << 1;
    }
    void nothingToShow()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, permitted);
        QFETCH(int, authorizationRequests);

        Fixture f;
        // A refused permission is a normal result, not a failure, so no event is reported for it.
        f.center.authorization = permitted;
        f.server.setAnswer("GET", todayPath, TestServer::json(200, answer));
        f.sync(token());
        QCOMPARE(f.server.requestCount(), 1);
        QCOMPARE(f.center.authorizationRequests, authorizationRequests);
        QVERIFY(f.center.added.isEmpty());
        QVERIFY(f.events.isEmpty());
        QVERIFY(!f.defaults.contains(identifier));

        // No mark was left, so the next call tries (and asks) again.
        f.sync(token());
        QCOMPARE(f.server.requestCount(), 2);
        // Permission is asked again on every sync while no mark exists: 0 stays 0, and 1 becomes
        // 2.
        QCOMPARE(f.center.authorizationRequests, 2 * authorizationRequests);
    }

    // Failures are one usage event each; no mark, so the next call starts over.
    void failuresAreReported_data()
    {
        QTest::addColumn<TestServer::Answer>("answer");
        QTest::addColumn<Result<bool>>("authorization");
        // authorization and addResult script the fake centre's answers; centreError is a single
        // service error shared by the last two rows.
        QTest::addColumn<Result<void>>("addResult");

        const Result<bool> allowed = true;
        const Result<void> added = {};
        const auto centreError =
            Error::service(UserNotificationCenter::Failure::serviceUnavailable, u"no service"_s);

        QTest::newRow("401") << TestServer::json(401, R"({"error":"unauthorized"})") << allowed
                             << added;
        // A 500 fails even when its body holds a valid reminder.
        QTest::newRow("500, body not read")
            << TestServer::json(500, todayAnswer()) << allowed << added;
        QTest::newRow("not JSON") << TestServer::text(200, "<html>") << allowed << added;
        // A reminder object is required, and so is its deeplink key.
        QTest::newRow("no reminder")
            << TestServer::json(200, R"({"localDate":"2024-05-01","action":"a"})") << allowed
            << added;
        QTest::newRow("reminder without deeplink")
            << TestServer::json(200, R"({"localDate":"d","action":"a",)"
                                     R"("reminder":{"title":"T","body":"B"}})")
            << allowed << added;
        QTest::newRow("dropped connection") << TestServer::dropConnection() << allowed << added;
        QTest::newRow("authorization failed")
            << TestServer::json(200, todayAnswer()) << Result<bool>(fail(centreError)) << added;
        QTest::newRow("adding failed")
            << TestServer::json(200, todayAnswer()) << allowed << Result<void>(fail(centreError));
    }
    void failuresAreReported()
    {
        QFETCH(TestServer::Answer, answer);
        QFETCH(Result<bool>, authorization);
        QFETCH(Result<void>, addResult);

        Fixture f;
        f.center.authorization = authorization;
        f.center.addResult = addResult;
        f.server.setAnswer("GET", todayPath, answer);
        f.sync(token());
        // Exactly one notificationSyncFailed event, whichever step failed.
        QCOMPARE(f.events, QList{AppTelemetryEvent::notificationSyncFailed});
        QVERIFY(f.center.shown.isEmpty());
        QVERIFY(!f.defaults.contains(identifier));

        // Once the server and the centre work again, the reminder is shown.
        f.center.authorization = true;
        f.center.addResult = {};
        f.server.setAnswer("GET", todayPath, TestServer::json(200, todayAnswer()));
        f.sync(token());
        QCOMPARE(f.center.shown.size(), 1);
        QVERIFY(f.defaults.boolValue(identifier));
        QCOMPARE(f.events.size(), 1);
    }

    void baseURLWithoutHostIsReported()
    {
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.conf"_s));
        FakeNotificationCenter center;
        int failures = 0;
        // A default QUrl has no host, so the sync reports a failure before it asks for permission.
        NotificationReminderService service(
            QUrl(), defaults, center, [&](AppTelemetryEvent event, auto) {
                QCOMPARE(event, AppTelemetryEvent::notificationSyncFailed);
                ++failures;
            });
        QCoro::waitFor(service.syncTodayReminder(token()));
        QCOMPARE(failures, 1);
        QCOMPARE(center.authorizationRequests, 0);
    }

    // The window appearing and the token changing close together: two calls for the same
    // reminder overlap, and it is shown once.
    void overlappingCallsShowTheReminderOnce()
    {
        Fixture f;
        f.server.setAnswer("GET", todayPath, TestServer::json(200, todayAnswer()));
        // hold keeps the centre's calls waiting until release, so the first sync stops inside the
        // centre.
        f.center.hold();
        auto first = f.service.syncTodayReminder(token());
        QTRY_COMPARE(f.center.waitingCalls(), 1);

        // The second sync also fetches from the server, yet finishes on its own while the first
        // still waits; it neither adds the reminder nor reports a failure.
        auto second = f.service.syncTodayReminder(token());
        QTRY_VERIFY(second.isReady());
        QCOMPARE(f.server.requestCount(), 2);
        QCOMPARE(f.center.waitingCalls(), 1);

        f.center.release();
        // Once released, the first sync completes, so the reminder is added exactly once and
        // marked.
        QTRY_VERIFY(first.isReady());
        QCOMPARE(f.center.added.size(), 1);
        QVERIFY(f.defaults.boolValue(identifier));
        QVERIFY(f.events.isEmpty());
    }

    // The program quitting while the server is slow: the answer that comes after the service
    // is gone ends the call without touching the service, so nothing is reported or shown.
    void answerAfterTheServiceIsGoneIsDropped_data()
    {
        QTest::addColumn<TestServer::Answer>("answer");
        QTest::newRow("failure") << TestServer::json(500, "{}");
        QTest::newRow("reminder") << TestServer::json(200, todayAnswer());
    }
    void answerAfterTheServiceIsGoneIsDropped()
    {
        QFETCH(TestServer::Answer, answer);

        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.conf"_s));
        TestServer server;
        // The answer is delayed by 300 ms so the service can be destroyed after the request has
        // arrived but before the answer comes back.
        server.setAnswer("GET", todayPath, answer.after(std::chrono::milliseconds(300)));
        FakeNotificationCenter center;
        QList<AppTelemetryEvent> events;
        auto service = std::make_unique<NotificationReminderService>(
            server.url(), defaults, center,
            [&](AppTelemetryEvent event, auto) { events.append(event); });
        auto sync = service->syncTodayReminder(token());
        QVERIFY(server.waitForRequests(1));
        // The service is destroyed while its sync is still pending.
        service.reset();

        // The task still completes; the checks that follow show the late answer touched neither
        // the callback, the centre nor the defaults.
        QTRY_VERIFY(sync.isReady());
        QVERIFY(events.isEmpty());
        QCOMPARE(center.authorizationRequests, 0);
        QVERIFY(!defaults.contains(identifier));
    }

    // The session's notification daemon shows what the server sent.
    void desktopShowsTheReminder()
    {
        // A fresh UUID in the title picks this run's notification out of a history that may hold
        // others.
        const QString marker = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QByteArray title = "Time to post " + marker.toLatin1();
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(u"defaults.conf"_s));
        TestServer server;
        server.setAnswer(
            "GET", todayPath,
            TestServer::json(200, todayAnswer("2024-05-01", R"("action":"post_today",)", title,
                                              "Share one thing you learned.")));
        // The real D-Bus centre, so the session needs a running notification daemon that also
        // answers the dunst command interface used by dunstHistory.
        DBusUserNotificationCenter center;
        QList<AppTelemetryEvent> events;
        NotificationReminderService service(
            server.url(), defaults, center,
            [&](AppTelemetryEvent event, auto) { events.append(event); });
        QCoro::waitFor(service.syncTodayReminder(token()));
        QVERIFY(events.isEmpty());
        QVERIFY(defaults.boolValue(identifier));

        QVariantMap shown;
        // QTRY retries until the daemon lists the notification; any_of stops at the first match,
        // so shown holds that matching entry.
        QTRY_VERIFY(std::ranges::any_of(dunstHistory(), [&](const QVariantMap &entry) {
            shown = entry;
            return entry.value(u"summary"_s).toString() == QString::fromLatin1(title);
        }));
        QCOMPARE(shown.value(u"body"_s).toString(), u"Share one thing you learned."_s);
    }
};

QTEST_GUILESS_MAIN(TestNotificationReminderService)
#include "tst_notificationreminderservice.moc"
