/*
 * Drives SyncedDraftsService against a local TestServer and checks both the HTTP requests it makes
 * and how it turns each answer into a result or an Error. Each test gives the server canned
 * answers per method and path, runs listDrafts, upsertDraft or deleteDraft to completion with
 * QCoro::waitFor, then compares the results and the requests the server recorded. The helpers fix
 * one draft and its route, strip the headers the transport adds, and fold any of the three calls
 * into an optional Error, so one loop can check all three calls alike.
 */
#include "Http.h"
#include "SyncedDraftsService.h"
#include "TestServer.h"

#include <QCoroTask>
#include <QNetworkReply>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The fixed draft id. Its routes below spell the same id in upper case, which is the form the
// service is expected to put in the path and in the JSON it sends.
const QUuid draftID = QUuid::fromString(u"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"_s);
constexpr auto draftPath = "/api/drafts/E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_L1;
// The route of a second id. Only deleteIgnoresTheAnswersBody gives it an answer.
constexpr auto otherPath = "/api/drafts/3F2504E0-4F89-11D3-9A0C-0305E82C3301"_L1;

// Whole seconds after a fixed point in time, in UTC, so no timestamp has a fractional part. The
// decoding tests show that fractional parts are rejected. For example, at(60) is one minute after
// at(0).
QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(1'800'000'000 + seconds, Qt::UTC);
}

// The body mixes characters beyond U+FFFF with a newline, so the PUT must carry both through JSON
// unchanged. It is created at at(0) and updated at at(60).
const Draft draft{draftID, u"Hello \U0001D5EF\U0001D5FC\U0001D5F9\U0001D5F1\nsecond line"_s, at(0),
                  at(60)};

// The headers the HTTP stack adds by itself; anything else was set by the client.
const QSet<QByteArray> transportHeaders{
    "host", "connection", "accept-encoding", "accept-language", "user-agent", "content-length"};

// Lower-cases each header name, since HTTP names are case-insensitive, and keeps only the names
// not in transportHeaders. For example, a GET carrying Host, Authorization and User-Agent yields
// {"authorization"}.
QSet<QByteArray> clientHeaders(const TestServer::Request &request)
{
    QSet<QByteArray> names;
    for (const auto &[name, value] : request.headers) {
        if (!transportHeaders.contains(name.toLower()))
            names.insert(name.toLower());
    }
    return names;
}

// Names the three service calls so that one data row can run each of them in turn.
enum class Call { List, Upsert, Delete };

// Runs one call and keeps only whether it failed, and how.
std::optional<Error> outcome(SyncedDraftsService &service, Call call)
{
    // Each case waits synchronously on the coroutine. A result that converts to true is a success
    // and maps to nullopt; otherwise its error is copied out.
    switch (call) {
    case Call::List: {
        const auto result = QCoro::waitFor(service.listDrafts(u"token"_s));
        return result ? std::nullopt : std::optional(result.error());
    }
    case Call::Upsert: {
        const auto result = QCoro::waitFor(service.upsertDraft(draft, u"token"_s));
        return result ? std::nullopt : std::optional(result.error());
    }
    case Call::Delete: {
        const auto result = QCoro::waitFor(service.deleteDraft(draftID, u"token"_s));
        return result ? std::nullopt : std::optional(result.error());
    }
    }
    // Every enumerator returns above, so reaching the end of the switch is marked impossible.
    Q_UNREACHABLE();
}

// The same answer on the routes of all three calls.
void answerEverything(TestServer &server, const TestServer::Answer &answer)
{
    // List uses the collection path, while upsert and delete use the single draft's path, so one
    // answer covers every route that outcome() reaches.
    server.setAnswer("GET", u"/api/drafts"_s, answer);
    server.setAnswer("PUT", draftPath, answer);
    server.setAnswer("DELETE", draftPath, answer);
}

} // namespace

// Each slot builds its own TestServer and service, so no state carries over from one test to the
// next.
class TestSyncedDraftsService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // basePath is the path given to server.url(), and prefix is the path every request is expected
    // to start with. The trailing-slash row shows the base's slash must not double up with the
    // route's.
    void callsTheEndpointsAsAgreed_data()
    {
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QByteArray>("authorization");

        QTest::newRow("base URL without a path")
            << QString() << QString() << u"tok-1"_s << QByteArray("Bearer tok-1");
        QTest::newRow("base URL with a path")
            << u"/v1"_s << u"/v1"_s << u"tok-2"_s << QByteArray("Bearer tok-2");
        // "Bearer " is sent; HTTP parsers drop the white space that ends a header value.
        QTest::newRow("base URL with a trailing slash, empty token")
            << u"/v1/"_s << u"/v1"_s << QString() << QByteArray("Bearer");
    }
    void callsTheEndpointsAsAgreed()
    {
        QFETCH(QString, basePath);
        QFETCH(QString, prefix);
        QFETCH(QString, token);
        QFETCH(QByteArray, authorization);

        TestServer server;
        // The expected paths are the prefix with the API route appended, e.g. "/v1" plus
        // "/api/drafts".
        const QString drafts = prefix + u"/api/drafts"_s;
        const QString one = prefix + draftPath;
        server.setAnswer("GET", drafts, TestServer::json(200, R"({"drafts":[]})"));
        server.setAnswer("PUT", one, TestServer::json(200, AppJson::encode(draft.toJson())));
        server.setAnswer("DELETE", one, TestServer::status(204));
        // The first row passes an empty QString, so the base URL has no path at all.
        SyncedDraftsService service(server.url(basePath));

        QVERIFY(QCoro::waitFor(service.listDrafts(token)));
        QVERIFY(QCoro::waitFor(service.upsertDraft(draft, token)));
        QVERIFY(QCoro::waitFor(service.deleteDraft(draftID, token)));

        const auto requests = server.requests();
        // Exactly one request per call, recorded in the order the calls were made.
        QCOMPARE(requests.size(), 3);
        const QList<std::pair<QByteArray, QString>> expected{
            {"GET", drafts}, {"PUT", one}, {"DELETE", one}};
        for (qsizetype i = 0; i < 3; ++i) {
            const auto &request = requests.at(i);
            QCOMPARE(std::pair(request.method, request.path), expected.at(i));
            QVERIFY(request.query.isEmpty());
            QCOMPARE(request.header("Authorization"), authorization);
            // Only PUT has a body, so only it may add Content-Type. Any other header set by the
            // client fails the set comparison.
            const QSet<QByteArray> headers = request.method == "PUT"
                                                 ? QSet<QByteArray>{"authorization", "content-type"}
                                                 : QSet<QByteArray>{"authorization"};
            QCOMPARE(clientHeaders(request), headers);
        }
        // GET and DELETE must send no body.
        QVERIFY(requests.at(0).body.isEmpty());
        QVERIFY(requests.at(2).body.isEmpty());

        const auto &put = requests.at(1);
        QCOMPARE(put.header("Content-Type"), QByteArray("application/json"));
        // The id goes out in upper case, and the timestamps go out as UTC with a Z suffix and no
        // fractional seconds.
        const QJsonObject sent{
            {u"id"_s, u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s},
            {u"body"_s, draft.body},
            {u"createdAt"_s, u"2027-01-15T08:00:00Z"_s},
            {u"updatedAt"_s, u"2027-01-15T08:01:00Z"_s},
        };
        QCOMPARE(put.json(), sent);
    }

    // Every non-2xx answer fails all three calls alike.
    void failingStatusesCarryTheServersMessage_data()
    {
        // message is the description the error must carry. The rows show the order:
        // errorDescription when present (even if empty), else error, else a fixed fallback text.
        QTest::addColumn<TestServer::Answer>("answer");
        QTest::addColumn<QString>("message");

        QTest::newRow("error only") << TestServer::json(500, R"({"error":"x"})") << u"x"_s;
        QTest::newRow("error and description")
            << TestServer::json(500, R"({"error":"x","errorDescription":"y"})") << u"y"_s;
        // An empty errorDescription still wins over error, giving an empty description rather than
        // the fallback.
        QTest::newRow("empty description")
            << TestServer::json(422, R"({"error":"x","errorDescription":""})") << QString();
        QTest::newRow("html") << TestServer::text(500, "<html><body>Internal error</body></html>",
                                                  "text/html")
                              << u"Draft sync failed."_s;
        QTest::newRow("empty body") << TestServer::status(401) << u"Draft sync failed."_s;
        QTest::newRow("envelope without error")
            << TestServer::json(403, R"({"errorDescription":"y"})") << u"Draft sync failed."_s;
        // Only 2xx counts as success, so a 300 fails and its error member becomes the description.
        QTest::newRow("300 is no success")
            << TestServer::json(300, R"({"error":"choices"})") << u"choices"_s;
        // A 302 fails like any other non-2xx status. With no body to read, the fallback text is
        // used.
        QTest::newRow("redirect nowhere") << TestServer::status(302) << u"Draft sync failed."_s;
    }
    void failingStatusesCarryTheServersMessage()
    {
        QFETCH(TestServer::Answer, answer);
        QFETCH(QString, message);

        TestServer server;
        answerEverything(server, answer);
        SyncedDraftsService service(server.url());
        // The same answer is checked against each call kind, so list, upsert and delete must fail
        // identically.
        for (const Call call : {Call::List, Call::Upsert, Call::Delete}) {
            const auto error = outcome(service, call);
            QVERIFY(error);
            QVERIFY(error->is(SyncedDraftsError::server));
            QCOMPARE(error->description, message);
        }
    }

    void transportFailuresPassThrough_data()
    {
        QTest::addColumn<TestServer::Answer>("answer");
        // An empty description here only demands that some description be present; a non-empty one
        // must match exactly.
        QTest::addColumn<QString>("description");

        QTest::newRow("dropped connection") << TestServer::dropConnection() << QString();
        // A 200 whose body stops short is a transport failure, not a decoding one.
        QTest::newRow("cut-off success")
            << TestServer::cutBody(200, R"({"drafts":[], "padding":"............"})") << QString();
        QTest::newRow("time-out") << TestServer::neverAnswer()
                                  << QString(Http::timedOutDescription);
        // Never silent for long, but many seconds in all: held no longer than the deadline.
        QTest::newRow("answer trickling in")
            << TestServer::drip(200, R"({"drafts":[]})" + QByteArray(200, ' '), 25ms)
            << QString(Http::timedOutDescription);
    }
    void transportFailuresPassThrough()
    {
        QFETCH(TestServer::Answer, answer);
        QFETCH(QString, description);

        TestServer server;
        answerEverything(server, answer);
        // The 300 ms deadline is far below how long the dripping answer takes in all. That row can
        // therefore end only by timing out, even though bytes keep arriving.
        SyncedDraftsService service(server.url(), 300ms);
        for (const Call call : {Call::List, Call::Upsert, Call::Delete}) {
            const auto error = outcome(service, call);
            QVERIFY(error);
            QCOMPARE(error->kind, Error::Kind::Transport);
            QVERIFY(!error->description.isEmpty());
            if (!description.isEmpty())
                QCOMPARE(error->description, description);
        }
    }

    void refusedConnectionPassesThrough()
    {
        // The server is destroyed at the end of the block, so nothing listens at base and the
        // connection is refused.
        QUrl base;
        {
            TestServer gone;
            base = gone.url();
        }
        SyncedDraftsService service(base);
        const auto error = outcome(service, Call::List);
        QVERIFY(error);
        QCOMPARE(error->kind, Error::Kind::Transport);
        // The QNetworkReply error code is kept in the Error as well as its kind.
        QCOMPARE(error->code, int(QNetworkReply::ConnectionRefusedError));
    }

    void listsTheServersDrafts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<Draft>>("drafts");
        QTest::addColumn<QString>("failure"); // part of the decoding error's description

        // updatedAt is written with a +01:00 offset but names the same instant as createdAt. The
        // draft therefore decodes with both times equal to at(0).
        const QByteArray first =
            R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","body":"one",)"
            R"("createdAt":"2027-01-15T08:00:00Z","updatedAt":"2027-01-15T09:00:00+01:00"})";
        // The id here is in upper case and in first it is in lower case; both must decode to QUuid
        // values.
        const QByteArray second =
            R"({"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","body":"two",)"
            R"("createdAt":"2027-01-15T08:00:00Z","updatedAt":"2027-01-15T08:00:00Z"})";
        const QByteArray notUuid =
            R"({"id":"draft-7","body":"three",)"
            R"("createdAt":"2027-01-15T08:00:00Z","updatedAt":"2027-01-15T08:00:00Z"})";
        const Draft one{draftID, u"one"_s, at(0), at(0)};
        const Draft two{QUuid::fromString(u"3f2504e0-4f89-11d3-9a0c-0305e82c3301"_s), u"two"_s,
                        at(0), at(0)};

        QTest::newRow("empty") << QByteArray(R"({"drafts":[]})") << QList<Draft>() << QString();
        QTest::newRow("in the order received, either case of id")
            << QByteArray(R"({"drafts":[)" + second + "," + first + "]}") << QList<Draft>{two, one}
            << QString();
        // An entry whose id does not parse as a UUID is dropped on its own, and the entries around
        // it survive in their order.
        QTest::newRow("an id that is no UUID is left out")
            << QByteArray(R"({"drafts":[)" + first + "," + notUuid + "," + second + "]}")
            << QList<Draft>{one, two} << QString();
        QTest::newRow("unknown keys are ignored")
            << QByteArray(R"({"drafts":[)" + first + R"(],"next":null})") << QList<Draft>{one}
            << QString();
        QTest::newRow("no drafts key")
            << QByteArray(R"({"items":[]})") << QList<Draft>() << u"\"drafts\""_s;
        // Fractional seconds in any entry fail the whole list. The description names the entry's
        // index and field, here the second entry.
        QTest::newRow("fractional seconds reject the whole list")
            << QByteArray(R"({"drafts":[)" + second + "," +
                          QByteArray(first).replace("08:00:00Z", "08:00:00.250Z") + "]}")
            << QList<Draft>() << u"drafts[1].createdAt"_s;
        // This entry's id is also no UUID, yet the missing body gives a decoding error rather than
        // a skip. A missing field outranks an unusable id.
        QTest::newRow("an entry without a body")
            << QByteArray(R"({"drafts":[{"id":"draft-7","createdAt":"2027-01-15T08:00:00Z",)"
                          R"("updatedAt":"2027-01-15T08:00:00Z"}]})")
            << QList<Draft>() << u"drafts[0].body"_s;
        // A number where the id string belongs is a decoding error, unlike a string that is no
        // UUID, which is only skipped.
        QTest::newRow("an id of the wrong type")
            << QByteArray(
                   R"({"drafts":[)" +
                   QByteArray(first).replace(R"("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")", "7") +
                   "]}")
            << QList<Draft>() << u"drafts[0].id"_s;
        QTest::newRow("not JSON") << QByteArray("<html></html>") << QList<Draft>()
                                  << u"invalid JSON"_s;
    }
    void listsTheServersDrafts()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<Draft>, drafts);
        QFETCH(QString, failure);

        TestServer server;
        server.setAnswer("GET", u"/api/drafts"_s, TestServer::json(200, body));
        SyncedDraftsService service(server.url());
        const auto result = QCoro::waitFor(service.listDrafts(u"token"_s));

        // An empty failure means the call must succeed with exactly the expected drafts, in order.
        if (failure.isEmpty()) {
            // When the call failed, the error's description is printed to explain the failure.
            QVERIFY2(result, qPrintable(result ? QString() : result.error().description));
            QCOMPARE(*result, drafts);
        } else {
            QVERIFY(!result);
            QCOMPARE(result.error().kind, Error::Kind::Decoding);
            QVERIFY2(result.error().description.contains(failure),
                     qPrintable(result.error().description));
        }
    }

    void upsertReturnsTheServersCopy_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<Draft>>("returned"); // nothing: a decoding error

        QTest::newRow("a newer copy wins")
            << QByteArray(
                   R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","body":"edited",)"
                   R"("createdAt":"2027-01-15T08:00:00Z","updatedAt":"2027-01-15T08:05:00Z"})")
            << std::optional(Draft{draftID, u"edited"_s, at(0), at(300)});
        // When the answer's id is no UUID, the service returns the draft it sent rather than the
        // server's copy.
        QTest::newRow("an id that is no UUID gives back the sent draft")
            << QByteArray(R"({"id":"42","body":"edited","createdAt":"2027-01-15T08:00:00Z",)"
                          R"("updatedAt":"2027-01-15T08:05:00Z"})")
            << std::optional(draft);
        // Missing timestamps make the answer undecodable, so the call fails even with a 200.
        QTest::newRow("an incomplete answer")
            << QByteArray(R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","body":"edited"})")
            << std::optional<Draft>();
        QTest::newRow("fractional seconds")
            << QByteArray(
                   R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","body":"edited",)"
                   R"("createdAt":"2027-01-15T08:00:00Z","updatedAt":"2027-01-15T08:05:00.1Z"})")
            << std::optional<Draft>();
        // For upsert, an empty 200 body is a decoding error; for delete it is a success.
        QTest::newRow("an empty 200") << QByteArray() << std::optional<Draft>();
    }
    void upsertReturnsTheServersCopy()
    {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<Draft>, returned);

        TestServer server;
        server.setAnswer("PUT", draftPath, TestServer::json(200, body));
        SyncedDraftsService service(server.url());
        const auto result = QCoro::waitFor(service.upsertDraft(draft, u"token"_s));

        if (returned) {
            QVERIFY2(result, qPrintable(result ? QString() : result.error().description));
            QCOMPARE(*result, *returned);
        } else {
            QVERIFY(!result);
            QCOMPARE(result.error().kind, Error::Kind::Decoding);
        }
    }

    void deleteIgnoresTheAnswersBody_data()
    {
        QTest::addColumn<TestServer::Answer>("answer");

        QTest::newRow("204 without body") << TestServer::status(204);
        QTest::newRow("200 with anything") << TestServer::text(200, "gone");
        // 299 is still 2xx, and the invalid JSON body is never parsed, so the call succeeds.
        QTest::newRow("299") << TestServer::json(299, "{");
    }
    void deleteIgnoresTheAnswersBody()
    {
        QFETCH(TestServer::Answer, answer);

        TestServer server;
        // Only the other id's route has an answer, so success shows the path is built from the id
        // passed in, not from the fixed draft.
        server.setAnswer("DELETE", otherPath, answer);
        SyncedDraftsService service(server.url());
        const auto id = QUuid::fromString(u"3f2504e0-4f89-11d3-9a0c-0305e82c3301"_s);
        QVERIFY(QCoro::waitFor(service.deleteDraft(id, u"token"_s)));
    }
};

QTEST_GUILESS_MAIN(TestSyncedDraftsService)
#include "tst_synceddraftsservice.moc"
