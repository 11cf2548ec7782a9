/*
 * Tests the Http layer beneath the clients: joining URLs and queries, reading the error envelope
 * and sending requests byte for byte. It also covers large answers against the size cap, treating
 * every status as an answer, and transport failures with time-outs, deadlines, redirects and
 * cancellation. The helpers either block on Http::send through QCoro::waitFor or start it as a
 * task that fills an optional when done. TestServer supplies canned answers, records received
 * requests and reports whether a connection is still open.
 */
#include "ErrorEnvelope.h"
#include "Http.h"
#include "HttpCancellation.h"
#include "TestServer.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTest>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Blocks in a local event loop until the request ends, then returns its outcome.
Result<HttpResponse> run(HttpRequest request)
{
    return QCoro::waitFor(Http::send(std::move(request)));
}

// Starts `request` and leaves its outcome in `outcome` when it ends.
QCoro::Task<> start(HttpRequest request, std::optional<Result<HttpResponse>> &outcome)
{
    // outcome stays empty until Http::send finishes, so callers poll it with QTRY_VERIFY while the
    // event loop runs.
    outcome = co_await Http::send(std::move(request));
}

// A bare request with no headers or body; time-out, size cap and deadline keep HttpRequest's
// defaults.
HttpRequest requestTo(const QUrl &url, QByteArray method = "GET")
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = url;
    return request;
}

// Bytes that a text-minded server would mangle: NULs, CR LF, high bytes, a lone boundary.
QByteArray binary(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
    return bytes;
}

QByteArray multipartBody(const QByteArray &boundary)
{
    QByteArray body;
    const auto part = [&](const QByteArray &name, const QByteArray &value) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name +
                "\"\r\n\r\n" + value + "\r\n";
    };
    // The value holds CR LF pairs, a line that starts like a delimiter with a different token, and
    // non-ASCII UTF-8 bytes.
    part("commentary", "line one\r\n\r\n--not-the-boundary\r\n\xF0\x9D\x97\x95old");
    part("accessToken", "token");
    // A 300,000-byte binary part makes the form large and non-textual.
    part("image", binary(300'000));
    // The delimiter followed by -- closes the multipart body.
    body += "--" + boundary + "--\r\n";
    return body;
}

} // namespace

class TestHttp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void joinsPathsAndQueries_data()
    {
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Http::QueryItems>("query");
        QTest::addColumn<QByteArray>("expected");

        const Http::QueryItems none;
        // With no base path the request path is simply appended after host and port.
        QTest::newRow("no base path") << QUrl(u"http://example.test:8080"_s) << u"/api/drafts"_s
                                      << none << QByteArray("http://example.test:8080/api/drafts");
        QTest::newRow("base path stays")
            << QUrl(u"https://example.test/v1"_s) << u"/api/drafts"_s << none
            << QByteArray("https://example.test/v1/api/drafts");
        QTest::newRow("trailing slash on the base")
            << QUrl(u"https://example.test/v1/"_s) << u"/api/drafts"_s << none
            << QByteArray("https://example.test/v1/api/drafts");
        QTest::newRow("base is the root") << QUrl(u"https://example.test/"_s) << u"/api/drafts"_s
                                          << none << QByteArray("https://example.test/api/drafts");
        // A trailing slash comes only from the path, never added or removed.
        QTest::newRow("the path decides about a trailing slash")
            << QUrl(u"https://example.test/v1"_s) << u"/api/linkedin/callback/"_s << none
            << QByteArray("https://example.test/v1/api/linkedin/callback/");
        // A space becomes %20 and a literal percent becomes %25, so the path is not read as
        // already encoded.
        QTest::newRow("path characters are encoded")
            << QUrl(u"https://example.test/v1"_s) << u"/api/a b%"_s << none
            << QByteArray("https://example.test/v1/api/a%20b%25");
        QTest::newRow("query items are set after the path")
            << QUrl(u"https://example.test/v1"_s) << u"/api/linkedin/cli/result"_s
            << Http::QueryItems{{u"state"_s, u"a b&c=d"_s}, {u"wait"_s, u"2"_s}}
            << QByteArray(
                   "https://example.test/v1/api/linkedin/cli/result?state=a%20b%26c%3Dd&wait=2");
        // A plus is sent as %2B, since a form-style server would read a bare plus as a space.
        QTest::newRow("a plus in a value stays a plus")
            << QUrl(u"https://example.test"_s) << u"/api/consistency/today"_s
            << Http::QueryItems{{u"timezone"_s, u"Etc/GMT+2"_s}}
            << QByteArray("https://example.test/api/consistency/today?timezone=Etc%2FGMT%2B2");
        // The base's query is replaced entirely by the given items, not merged with them.
        QTest::newRow("query items replace the base's query")
            << QUrl(u"https://example.test/v1?old=1"_s) << u"/p"_s
            << Http::QueryItems{{u"new"_s, u"2"_s}}
            << QByteArray("https://example.test/v1/p?new=2");
    }
    void joinsPathsAndQueries()
    {
        QFETCH(QUrl, base);
        QFETCH(QString, path);
        QFETCH(Http::QueryItems, query);
        QFETCH(QByteArray, expected);
        // Comparing the encoded form checks each character's escaping, not just the parsed URL.
        QCOMPARE(Http::url(base, path, query).toEncoded(), expected);
    }

    void readsTheErrorEnvelope_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<QString>>("message");

        // Rows: a string errorDescription wins over error, even when empty; a null one counts as
        // missing. A non-string error or description, a missing error, or a body that is not a
        // JSON object all give no message.
        QTest::newRow("error only") << QByteArray(R"({"error":"x"})") << std::optional(u"x"_s);
        QTest::newRow("description wins")
            << QByteArray(R"({"error":"x","errorDescription":"y"})") << std::optional(u"y"_s);
        QTest::newRow("empty description still wins")
            << QByteArray(R"({"error":"x","errorDescription":""})") << std::optional(QString());
        QTest::newRow("null description counts as missing")
            << QByteArray(R"({"error":"x","errorDescription":null})") << std::optional(u"x"_s);
        QTest::newRow("extra keys are ignored")
            << QByteArray(R"({"error":"x","status":500})") << std::optional(u"x"_s);
        QTest::newRow("error missing")
            << QByteArray(R"({"errorDescription":"y"})") << std::optional<QString>();
        QTest::newRow("error not a string")
            << QByteArray(R"({"error":5})") << std::optional<QString>();
        QTest::newRow("description not a string")
            << QByteArray(R"({"error":"x","errorDescription":5})") << std::optional<QString>();
        QTest::newRow("html") << QByteArray("<html><body>Bad gateway</body></html>")
                              << std::optional<QString>();
        QTest::newRow("empty") << QByteArray() << std::optional<QString>();
        QTest::newRow("array") << QByteArray(R"(["x"])") << std::optional<QString>();
    }
    void readsTheErrorEnvelope()
    {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QString>, message);
        QCOMPARE(ErrorEnvelope::message(body), message);
        // The fallback is used exactly where the one-argument form gives none; the
        // empty-description row still yields an empty string.
        QCOMPARE(ErrorEnvelope::message(body, u"fallback"_s), message.value_or(u"fallback"_s));
    }

    void sendsTheRequestAsGiven_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("json") << QByteArray("application/json")
                              << QByteArray(R"({"body":"caf\u00e9 \ud835\uddd5"})");
        // 8 MiB of binary checks that a large request body reaches the server intact.
        QTest::newRow("8 MiB of binary")
            << QByteArray("application/octet-stream") << binary(8 * 1024 * 1024);
        QTest::newRow("multipart form") << QByteArray("multipart/form-data; boundary=Boundary-6F1C")
                                        << multipartBody("Boundary-6F1C");
    }
    void sendsTheRequestAsGiven()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);

        TestServer server;
        QVERIFY(server.isListening());
        // The answer is registered under /base/api/thing because Http::url appends the path under
        // the base's own /base path.
        server.setAnswer("POST", u"/base/api/thing"_s,
                         TestServer::json(201, R"({"ok":true})").withHeader("X-Answer", "yes"));

        auto request = requestTo(
            Http::url(server.url(u"/base"_s), u"/api/thing"_s, {{u"timezone"_s, u"Etc/GMT+2"_s}}),
            "POST");
        request.setHeader(HttpRequest::contentTypeHeader, contentType);
        request.setBearerToken(u"secret-token"_s);
        request.body = body;
        const auto response = run(request);

        QVERIFY(response);
        QCOMPARE(response->status, 201);
        QCOMPARE(response->body, QByteArray(R"({"ok":true})"));
        // Header lookup ignores case: the server sends X-Answer, read back as x-answer.
        QCOMPARE(response->header("x-answer"), QByteArray("yes"));

        QCOMPARE(server.requestCount(), 1);
        const auto &received = server.requests().at(0);
        QCOMPARE(received.method, QByteArray("POST"));
        QCOMPARE(received.path, u"/base/api/thing"_s);
        // The server decodes the query back to Etc/GMT+2, showing the plus survived encoding.
        QCOMPARE(received.queryItem(u"timezone"_s), u"Etc/GMT+2"_s);
        QCOMPARE(received.header("Authorization"), QByteArray("Bearer secret-token"));
        QCOMPARE(received.header("Content-Type"), contentType);
        // Sizes are compared first; the contents use QVERIFY so a mismatch does not print
        // megabytes of body.
        QCOMPARE(received.body.size(), body.size());
        QVERIFY(received.body == body);
    }

    // A large answer arrives whole and exact although the network thread reads only a little
    // ahead of it; one byte over the cap is refused.
    void aLargeAnswerArrivesWhole()
    {
        const QByteArray body = binary(8 * 1024 * 1024);
        TestServer server;
        server.setAnswer("GET", u"/big"_s, TestServer::text(200, body, "application/octet-stream"));
        auto request = requestTo(server.url(u"/big"_s), "GET");
        // A cap equal to the body's size is accepted: the limit is inclusive.
        request.maxResponseSize = body.size();
        const auto response = run(request);
        QVERIFY(response);
        QCOMPARE(response->body.size(), body.size());
        QVERIFY(response->body == body);

        // One byte under the size fails, and the description names the cap in bytes.
        request.maxResponseSize = body.size() - 1;
        const auto refused = run(request);
        QVERIFY(!refused);
        QCOMPARE(refused.error().description,
                 u"The response is larger than %1 bytes."_s.arg(body.size() - 1));
    }

    // Qt flags a failing status as a reply error too; it is still an answer.
    void everyStatusIsAnAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        // Every row, from 204 to 503, must come back as a successful Result holding status and
        // body unchanged, including a 302 with no Location.
        QTest::newRow("204 without body") << 204 << QByteArray();
        QTest::newRow("299") << 299 << QByteArray("{}");
        QTest::newRow("300") << 300 << QByteArray("<html>choices</html>");
        QTest::newRow("redirect without location") << 302 << QByteArray();
        QTest::newRow("401 without challenge") << 401 << QByteArray(R"({"error":"unauthorized"})");
        QTest::newRow("404") << 404 << QByteArray(R"({"error":"not_found"})");
        QTest::newRow("422") << 422 << QByteArray(R"({"error":"x","errorDescription":"y"})");
        QTest::newRow("500 with html") << 500 << QByteArray("<html>oops</html>");
        QTest::newRow("503 empty") << 503 << QByteArray();
    }
    void everyStatusIsAnAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);

        TestServer server;
        server.setAnswer("GET", u"/x"_s, TestServer::json(status, body));
        const auto response = run(requestTo(server.url(u"/x"_s)));

        // QVERIFY2 prints the transport description when a row unexpectedly fails.
        QVERIFY2(response, qPrintable(response ? QString() : response.error().description));
        QCOMPARE(response->status, status);
        QCOMPARE(response->body, body);
    }

    void transportFailuresAreErrors_data()
    {
        QTest::addColumn<TestServer::Answer>("answer");
        QTest::addColumn<qint64>("maxResponseSize");
        QTest::addColumn<QString>("description"); // empty: whatever the network stack says

        // Rows not about the size cap keep HttpRequest's default limit.
        const qint64 standard = HttpRequest::defaultMaxResponseSize;
        QTest::newRow("connection dropped")
            << TestServer::dropConnection() << standard << QString();
        // A body that ends early after a 200 status is a transport failure, not an answer.
        QTest::newRow("body cut off after a 200")
            << TestServer::cutBody(200, R"({"drafts":[{"id":"long enough to cut"}]})") << standard
            << QString();
        QTest::newRow("no answer within the time-out")
            << TestServer::neverAnswer() << standard << QString(Http::timedOutDescription);
        // A 4096-byte body against a 1024-byte cap fails with the cap in the description.
        QTest::newRow("body larger than allowed")
            << TestServer::text(200, QByteArray(4096, 'x')) << qint64(1024)
            << u"The response is larger than 1024 bytes."_s;
        // Without a length the body is read until the server closes; the limit still holds.
        QTest::newRow("body without a length larger than allowed")
            << TestServer::text(200, QByteArray(4096, 'x')).withHeader("Content-Length", "")
            << qint64(1024) << u"The response is larger than 1024 bytes."_s;
    }
    void transportFailuresAreErrors()
    {
        QFETCH(TestServer::Answer, answer);
        QFETCH(qint64, maxResponseSize);
        QFETCH(QString, description);

        TestServer server;
        server.setAnswer("GET", u"/x"_s, answer);
        auto request = requestTo(server.url(u"/x"_s));
        // Short only where the time-out is the point, so a busy machine cannot turn the
        // other rows into time-outs.
        request.timeout = answer.ending == TestServer::Answer::Ending::NeverAnswer ? 300ms : 10s;
        request.maxResponseSize = maxResponseSize;
        const auto response = run(request);

        QVERIFY(!response);
        // Each of these failures is a Transport error, never an HTTP answer.
        QCOMPARE(response.error().kind, Error::Kind::Transport);
        QVERIFY(!response.error().description.isEmpty());
        if (!description.isEmpty())
            QCOMPARE(response.error().description, description);
    }

    void refusedConnectionKeepsTheStacksDescription()
    {
        // The server is destroyed at the end of the block, so its port refuses the connection that
        // follows.
        QUrl url;
        {
            TestServer gone;
            url = gone.url(u"/x"_s);
        }
        const auto response = run(requestTo(url));
        QVERIFY(!response);
        QCOMPARE(response.error().kind, Error::Kind::Transport);
        // The refusal keeps Qt's error code and the stack's own wording.
        QCOMPARE(response.error().code, int(QNetworkReply::ConnectionRefusedError));
        QCOMPARE(response.error().description, u"Connection refused"_s);
    }

    // The time-out counts silence, not the whole exchange.
    void aSlowButTimelyAnswerArrives()
    {
        TestServer server;
        // The answer waits 150 ms, far inside the 5 s time-out.
        server.setAnswer("GET", u"/x"_s, TestServer::json(200, "{}").after(150ms));
        auto request = requestTo(server.url(u"/x"_s));
        request.timeout = 5s;
        const auto response = run(request);
        QVERIFY(response);
        QCOMPARE(response->status, 200);
    }

    // Silence is not the only way to hold a request: an answer that trickles in, a byte now
    // and then, never trips the time-out. The deadline bounds the whole exchange.
    void aTricklingAnswerEndsAtTheDeadline_data()
    {
        QTest::addColumn<std::chrono::milliseconds>("timeout");
        QTest::addColumn<std::optional<std::chrono::milliseconds>>("deadline");

        // The drip lasts about twenty seconds and the test demands an end within 10 s, so the
        // default deadline must be under twenty times the 500 ms time-out.
        QTest::newRow("default: a multiple of the time-out")
            << std::chrono::milliseconds(500ms) << std::optional<std::chrono::milliseconds>();
        // A byte every 50 ms never trips the 10 s time-out, so only the caller's 1 s deadline can
        // end it.
        QTest::newRow("chosen by the caller")
            << std::chrono::milliseconds(10s) << std::optional<std::chrono::milliseconds>(1s);
    }
    void aTricklingAnswerEndsAtTheDeadline()
    {
        QFETCH(std::chrono::milliseconds, timeout);
        QFETCH(std::optional<std::chrono::milliseconds>, deadline);

        TestServer server;
        // About twenty seconds of body, one byte every 50 ms.
        server.setAnswer("GET", u"/x"_s, TestServer::drip(200, "{}" + QByteArray(400, ' '), 50ms));
        auto request = requestTo(server.url(u"/x"_s));
        request.timeout = timeout;
        request.deadline = deadline;
        QElapsedTimer elapsed;
        elapsed.start();
        const auto response = run(request);

        QVERIFY(!response);
        QCOMPARE(response.error().kind, Error::Kind::Transport);
        QCOMPARE(response.error().code, int(QNetworkReply::TimeoutError));
        QCOMPARE(response.error().description, QString(Http::timedOutDescription));
        // Ten seconds is half the drip's length, so passing proves the deadline, not the body's
        // end, stopped the exchange.
        QVERIFY2(elapsed.elapsed() < 10'000, qPrintable(QString::number(elapsed.elapsed())));
        // The exchange is given up, not left running: its connection is closed.
        QTRY_VERIFY(!server.isConnectionOpen(0));
    }

    // Redirects do not start the clock again.
    void theDeadlineCoversRedirects()
    {
        TestServer server;
        // /a and /b redirect to each other, each after 400 ms; with a 1 s deadline the clock runs
        // out after about two hops, well before maxRedirects.
        server.setAnswer("GET", u"/a"_s,
                         TestServer::redirect(302, server.url(u"/b"_s)).after(400ms));
        server.setAnswer("GET", u"/b"_s,
                         TestServer::redirect(302, server.url(u"/a"_s)).after(400ms));
        auto request = requestTo(server.url(u"/a"_s));
        request.timeout = 10s;
        request.deadline = 1s;
        const auto response = run(request);
        QVERIFY(!response);
        QCOMPARE(response.error().description, QString(Http::timedOutDescription));
        // Fewer requests than maxRedirects proves the deadline ended the exchange, not the
        // redirect limit.
        QVERIFY(server.requestCount() < Http::maxRedirects);
    }

    void aLateAnswerToAGoneClientIsDropped()
    {
        TestServer server;
        // Queued answers are served in order; the first comes after 200 ms, long after the 50 ms
        // time-out gives up.
        server.enqueue("GET", u"/x"_s, TestServer::json(200, "{}").after(200ms));
        server.enqueue("GET", u"/x"_s, TestServer::json(200, R"({"second":true})").after(400ms));
        auto impatient = requestTo(server.url(u"/x"_s));
        impatient.timeout = 50ms;
        QVERIFY(!run(impatient));

        // The second answer is due after the first one was written into the void.
        const auto response = run(requestTo(server.url(u"/x"_s)));
        // The second request must get the second queued answer, not the stale first one.
        QVERIFY(response);
        QCOMPARE(response->body, QByteArray(R"({"second":true})"));
    }

    void redirectsKeepCredentialsOnTheirOrigin_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("otherHost");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("followedWith");
        QTest::addColumn<bool>("keepsAuthorization");
        QTest::addColumn<bool>("hasBody");

        // Rows: Authorization reaches the target only on the same host; 303, and 302 after a POST,
        // continue with GET and drop the body, while 307 keeps method and body.
        QTest::newRow("same origin")
            << 302 << false << QByteArray("GET") << QByteArray("GET") << true << false;
        QTest::newRow("other host")
            << 302 << true << QByteArray("GET") << QByteArray("GET") << false << false;
        QTest::newRow("307 to another host keeps the method")
            << 307 << true << QByteArray("DELETE") << QByteArray("DELETE") << false << false;
        QTest::newRow("303 continues with GET")
            << 303 << false << QByteArray("POST") << QByteArray("GET") << true << true;
        QTest::newRow("302 after a POST drops the body before another host")
            << 302 << true << QByteArray("POST") << QByteArray("GET") << false << true;
        QTest::newRow("307 keeps the body on its origin")
            << 307 << false << QByteArray("PUT") << QByteArray("PUT") << true << true;
    }
    void redirectsKeepCredentialsOnTheirOrigin()
    {
        QFETCH(int, status);
        QFETCH(bool, otherHost);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, followedWith);
        QFETCH(bool, keepsAuthorization);
        QFETCH(bool, hasBody);

        TestServer origin;
        // A second loopback address gives a different host; listening is checked so a machine that
        // cannot bind it fails here.
        TestServer elsewhere(QHostAddress(u"127.0.0.2"_s));
        QVERIFY(elsewhere.isListening());
        // target is whichever server the redirect points at.
        TestServer &target = otherHost ? elsewhere : origin;
        origin.setAnswer(method, u"/start"_s, TestServer::redirect(status, target.url(u"/end"_s)));
        target.setAnswer(followedWith, u"/end"_s, TestServer::json(200, R"({"arrived":true})"));

        auto request = requestTo(origin.url(u"/start"_s), method);
        request.setBearerToken(u"secret-token"_s);
        if (hasBody)
            request.setJsonBody(R"({"a":1})");
        const auto response = run(request);

        QVERIFY(response);
        QCOMPARE(response->status, 200);
        QCOMPARE(response->url, target.url(u"/end"_s));
        const auto arrived = target.requests(followedWith, u"/end"_s);
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(arrived.at(0).hasHeader("Authorization"), keepsAuthorization);
        // Body and Content-Type reach the target only when the method is unchanged; a switch to
        // GET drops both.
        QCOMPARE(arrived.at(0).body, followedWith == method ? request.body : QByteArray());
        QCOMPARE(arrived.at(0).hasHeader("Content-Type"), followedWith == method && hasBody);
    }

    // A body may carry credentials of its own (the post form holds the access token), so a
    // redirect that would resend it to another origin is the answer, and nothing goes there.
    void aBodyNeverFollowsARedirectToAnotherOrigin_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("method");

        // Each row keeps method and body across the redirect, so following it would resend the
        // body to 127.0.0.2.
        QTest::newRow("307 PUT") << 307 << QByteArray("PUT");
        QTest::newRow("308 POST") << 308 << QByteArray("POST");
        QTest::newRow("307 DELETE with a body") << 307 << QByteArray("DELETE");
    }
    void aBodyNeverFollowsARedirectToAnotherOrigin()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, method);

        TestServer origin;
        TestServer elsewhere(QHostAddress(u"127.0.0.2"_s));
        QVERIFY(elsewhere.isListening());
        origin.setAnswer(method, u"/start"_s,
                         TestServer::redirect(status, elsewhere.url(u"/end"_s)));
        elsewhere.setAnswer(method, u"/end"_s, TestServer::json(200, R"({"arrived":true})"));

        auto request = requestTo(origin.url(u"/start"_s), method);
        request.setJsonBody(R"({"accessToken":"secret-token"})");
        const auto response = run(request);

        QVERIFY(response);
        // The redirect itself is returned as the answer, with its own status.
        QCOMPARE(response->status, status);
        QCOMPARE(elsewhere.requestCount(), 0);
    }

    void endlessRedirectsFail()
    {
        TestServer server;
        // A redirect to itself loops until the redirect limit is reached.
        server.setAnswer("GET", u"/loop"_s, TestServer::redirect(302, server.url(u"/loop"_s)));
        const auto response = run(requestTo(server.url(u"/loop"_s)));
        QVERIFY(!response);
        QCOMPARE(response.error().description, QString(Http::tooManyRedirectsDescription));
        // The first request plus maxRedirects followed ones reach the server before the call
        // fails.
        QCOMPARE(server.requestCount(), Http::maxRedirects + 1);
    }

    void cancellationEndsTheRequest_data()
    {
        QTest::addColumn<int>("cancelAfterRequests"); // -1: once the answer is in
        QTest::addColumn<bool>("redirected");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("cancelled");

        // Rows: cancel before sending, after the first request, after the redirect's second
        // request, or once the answer has arrived.
        QTest::newRow("before sending: nothing is sent") << 0 << false << 0 << true;
        QTest::newRow("while waiting for the answer") << 1 << false << 1 << true;
        QTest::newRow("while waiting at a redirect's target") << 2 << true << 2 << true;
        QTest::newRow("after the answer: no effect") << -1 << false << 1 << false;
    }
    void cancellationEndsTheRequest()
    {
        QFETCH(int, cancelAfterRequests);
        QFETCH(bool, redirected);
        QFETCH(int, requests);
        QFETCH(bool, cancelled);

        TestServer server;
        const auto silent = TestServer::neverAnswer();
        // /x redirects, answers at once, or stays silent depending on the row; /y never answers.
        server.setAnswer("GET", u"/x"_s,
                         redirected                ? TestServer::redirect(302, server.url(u"/y"_s))
                         : cancelAfterRequests < 0 ? TestServer::json(200, "{}")
                                                   : silent);
        server.setAnswer("GET", u"/y"_s, silent);
        auto request = requestTo(server.url(u"/x"_s));
        request.cancellation = std::make_shared<HttpCancellation>();
        // Cancelling before start means nothing reaches the server.
        if (cancelAfterRequests == 0)
            request.cancellation->cancel();
        // The shared pointer is kept so cancel can be called after the request is copied into
        // start.
        const auto cancellation = request.cancellation;

        std::optional<Result<HttpResponse>> outcome;
        const auto task = start(request, outcome);
        // Waits until the answer is in or the server has seen the row's number of requests, then
        // cancels.
        if (cancelAfterRequests < 0)
            QTRY_VERIFY(outcome);
        else if (cancelAfterRequests > 0)
            QVERIFY(server.waitForRequests(cancelAfterRequests));
        // In the answered row this cancel comes too late and the outcome stays a 200.
        cancellation->cancel();
        QTRY_VERIFY(outcome);

        // The request count shows how far the exchange got before cancellation.
        QCOMPARE(server.requestCount(), requests);
        if (!cancelled) {
            QVERIFY(*outcome);
            QCOMPARE((*outcome)->status, 200);
            return;
        }
        QVERIFY(!*outcome);
        QCOMPARE(outcome->error().kind, Error::Kind::Transport);
        // A cancelled call is a Transport error with Qt's cancel code and the layer's own
        // description.
        QCOMPARE(outcome->error().code, int(QNetworkReply::OperationCanceledError));
        QCOMPARE(outcome->error().description, QString(Http::cancelledDescription));
        // The connection waiting for the answer is closed, not left to the time-out.
        if (cancelAfterRequests > 0)
            QTRY_VERIFY(!server.isConnectionOpen(server.requestCount() - 1));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestHttp)
#include "tst_http.moc"
