#include "DraftStore.h"
#include "Http.h"
#include "SyncedDraftsService.h"
#include "TestServer.h"
#include "UserDefaults.h"
#include "UserDefaultsDraftRepository.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

QList<QNetworkReply *> requestsInFlight()
{
    return Http::sharedManager().findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
}

} // namespace

// The draft store through the real repository, settings file and drafts client, against a
// loopback server.
class TestDraftStoreEndToEnd : public QObject {
    Q_OBJECT

    static LinkedInToken token()
    {
        LinkedInToken t;
        t.accessToken = u"end-to-end-access"_s;
        t.profile.memberID = u"member-1"_s;
        t.profile.name = u"Test Member"_s;
        t.connectedAt = QDateTime::currentDateTimeUtc();
        return t;
    }

private Q_SLOTS:
    void aSaveReachesTheServerAndAKilledRunIsResentAfterARestart()
    {
        TestServer server;
        QVERIFY(server.isListening());
        QTemporaryDir home;
        const QString settingsFile = home.filePath(u"Quillet.conf"_s);

        // First launch: a server that takes connections and never answers, so the requests
        // are still in flight when the program goes away; the save must be queued on disk.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> connections;
        connect(&silent, &QTcpServer::newConnection, this,
                [&] { connections.append(silent.nextPendingConnection()); });
        QUuid savedID;
        {
            UserDefaults defaults(settingsFile);
            UserDefaultsDraftRepository repository(u"e2e.drafts"_s, defaults);
            SyncedDraftsService service(QUrl(u"http://127.0.0.1:%1"_s.arg(silent.serverPort())));
            DraftStore store(repository, &service, {});
            store.setSession(token());
            store.setEditorText(u"Written before the crash"_s);
            store.saveCurrentDraft();
            QCOMPARE(store.drafts().size(), 1);
            savedID = store.drafts().first().id;
            // The fetch and the upload are both waiting on the silent server.
            QTRY_COMPARE_WITH_TIMEOUT(connections.size(), 2, 10000);
            QCOMPARE(repository.loadSyncMutations(u"member-1"_s).size(), 1);
        }
        // The abandoned requests end once the server hangs up (and refuses the retry); until
        // then their coroutines wait, and at exit they would be left waiting for good.
        silent.close();
        for (QTcpSocket *connection : std::as_const(connections))
            connection->abort();
        QTRY_VERIFY_WITH_TIMEOUT(requestsInFlight().isEmpty(), 10000);

        // Second launch: the server answers; the queued upsert is sent and confirmed.
        const QString putPath = u"/api/drafts/"_s + AppJson::encodeUuid(savedID);
        server.setAnswer("GET", u"/api/drafts"_s, TestServer::json(200, R"({"drafts":[]})"));
        const Draft stored{savedID, u"Written before the crash"_s,
                           QDateTime::fromSecsSinceEpoch(1'767'225'600, Qt::UTC),
                           QDateTime::fromSecsSinceEpoch(1'767'225'600, Qt::UTC)};
        server.setAnswer("PUT", putPath, TestServer::json(200, AppJson::encode(stored.toJson())));
        UserDefaults defaults(settingsFile);
        UserDefaultsDraftRepository repository(u"e2e.drafts"_s, defaults);
        SyncedDraftsService service(server.url());
        DraftStore store(repository, &service, {});
        store.setSession(token());
        QCOMPARE(store.drafts().size(), 1);
        // The fetch after the session switch queues the merged draft again, so it may go twice.
        QTRY_VERIFY_WITH_TIMEOUT(!server.requests("PUT", putPath).isEmpty(), 10000);
        const auto put = server.requests("PUT", putPath).first();
        QVERIFY(put.header("Authorization") == "Bearer end-to-end-access");
        QCOMPARE(put.json().value(u"body"_s).toString(), u"Written before the crash"_s);
        QTRY_COMPARE_WITH_TIMEOUT(store.syncStatus(), DraftSyncStatus::synced, 10000);
        QVERIFY(repository.loadSyncMutations(u"member-1"_s).isEmpty());
    }

    // An answer that trickles in holds its sync run only until the request's deadline; the
    // saves made meanwhile are sent when the run ends, not minutes later.
    void aTricklingAnswerDoesNotHoldLaterSaves()
    {
        TestServer server;
        QVERIFY(server.isListening());
        server.setAnswer("GET", u"/api/drafts"_s, TestServer::json(200, R"({"drafts":[]})"));
        QTemporaryDir home;
        UserDefaults defaults(home.filePath(u"Quillet.conf"_s));
        UserDefaultsDraftRepository repository(u"e2e.drafts"_s, defaults);
        // Time-out 1 s, so the run ends after a few seconds instead of a minute.
        SyncedDraftsService service(server.url(), 1s);
        DraftStore store(repository, &service, {});
        store.setSession(token());
        QVERIFY(server.waitForRequests(1));

        const auto save = [&](const QString &text) {
            store.startNewPost();
            store.setEditorText(text);
            store.saveCurrentDraft();
            const Draft saved = store.drafts().first();
            const QString path = u"/api/drafts/"_s + AppJson::encodeUuid(saved.id);
            return std::pair{saved, path};
        };
        // The first upload's answer would take about twenty seconds, a byte every 50 ms.
        const auto [first, firstPath] = save(u"First"_s);
        server.setAnswer(
            "PUT", firstPath,
            TestServer::drip(200, AppJson::encode(first.toJson()) + QByteArray(300, ' '), 50ms));
        QVERIFY(server.waitForRequests(2));
        QList<QString> laterPaths;
        for (const QString &text : {u"Second"_s, u"Third"_s}) {
            const auto [draft, path] = save(text);
            server.setAnswer("PUT", path, TestServer::json(200, AppJson::encode(draft.toJson())));
            laterPaths.append(path);
        }

        for (const QString &path : laterPaths)
            QTRY_VERIFY_WITH_TIMEOUT(!server.requests("PUT", path).isEmpty(), 10000);
        // The held upload failed cleanly and waits for its retry; the others are confirmed.
        // ("Failed" is shown from the end of the first run on, while the second still sends.)
        QTRY_VERIFY(store.syncStatus() == DraftSyncStatus::failed && !store.isDrainingSyncQueue());
        const auto queue = repository.loadSyncMutations(u"member-1"_s);
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue.first().draftID, first.id);
        QCOMPARE(queue.first().lastError.value_or(QString()), QString(Http::timedOutDescription));
    }
};

QTEST_GUILESS_MAIN(TestDraftStoreEndToEnd)
#include "tst_draftstoreendtoend.moc"
