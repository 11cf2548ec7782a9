/*
 * Tests the sign-in service against a local TestServer, with a scripted sign-in sheet and a token
 * store that records what it saves. signIn first requests cli/start under the service's base path,
 * opens the sheet at the returned authUrl, forwards a callback that ends the sheet to the server
 * when it names the server's callback path, then polls cli/result with the flow state until done,
 * an error or 45 polls, and saves the token. init builds a fresh server and service before every
 * test. The account calls, disconnect and deleteAccount, are checked for their body, token header
 * and error texts.
 */
#include "LinkedInAuthError.h"
#include "LinkedInAuthService.h"
#include "TestServer.h"

#include <QQueue>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A sign-in sheet that ends at once with the next scripted outcome, and records how it was
// started.
class ScriptedSheet final : public WebAuthenticationSession {
public:
    // The arguments of one start call, kept so tests can check the address, the callback scheme
    // and the ephemeral flag.
    struct Start {
        QUrl url;
        QString callbackScheme;
        bool ephemeral = false;
    };

    // Outcomes handed back one per start; once the queue is empty each start returns an empty URL,
    // the case in which nothing is forwarded.
    QQueue<Result<QUrl>> outcomes;
    QList<Start> starts;

    QCoro::Task<Result<QUrl>> start(QUrl url, QString callbackScheme, bool ephemeral) override
    {
        starts.append({url, callbackScheme, ephemeral});
        co_return outcomes.isEmpty() ? Result<QUrl>(QUrl()) : outcomes.dequeue();
    }
};

// Keeps every token saved in order; load gives the last one, and clear leaves the list alone, so
// saved only grows within a test.
class RecordingTokenStore final : public LinkedInTokenStore {
public:
    QList<LinkedInToken> saved;
    QCoro::Task<std::optional<LinkedInToken>> load() override
    {
        co_return saved.isEmpty() ? std::nullopt : std::optional(saved.last());
    }
    QCoro::Task<> save(LinkedInToken token) override
    {
        saved.append(token);
        co_return;
    }
    QCoro::Task<> clear() override { co_return; }
    QCoro::Task<> clearAccountDeletionData() override { co_return; }
};

const auto scheme = u"quillet-test"_s;
// The state has a space and a plus sign, so the poll query must encode it and decode back to the
// same text.
const auto flowState = u"flow state+1"_s;
// The token object the result endpoint returns once sign-in is done.
const QByteArray tokenJson =
    R"({"accessToken":"fake-access-token","tokenType":"Bearer","expiresIn":3600,)"
    R"("profile":{"memberId":"member-1","name":"Ada Example"},)"
    R"("connectedAt":"2026-12-11T04:11:20Z"})";
// A poll answer that means the server is still waiting; polling carries on.
const QByteArray pending = R"({"status":"pending"})";
// A finished poll answer with the token embedded.
const QByteArray done = R"({"status":"done","httpStatus":200,"token":)" + tokenJson + "}";

// Builds a valid start answer pointing the sheet at authURL; omit names one key to drop, to test
// missing keys. The sign-in tests expect polls to go to the base path on the test server, not to
// the pollUrl written here.
QByteArray startBody(const QUrl &authURL, const QByteArray &omit = {})
{
    QJsonObject json{{u"authUrl"_s, authURL.toString()},
                     {u"state"_s, flowState},
                     {u"redirectUri"_s, u"https://api.example.com/api/linkedin/callback"_s},
                     {u"pollUrl"_s, u"https://api.example.com/api/linkedin/cli/result"_s}};
    // An empty omit names no key, so nothing is removed.
    json.remove(QString::fromLatin1(omit));
    return AppJson::encode(json);
}

// The description of a failed result, for messages of checks that want a success.
template<typename T> QString failureText(const Result<T> &result)
{
    return result ? QString() : result.error().description;
}

} // namespace

// init rebuilds the server and service before every test function and data row, so no answers,
// starts or saved tokens leak between them.
class TestLinkedInAuthService : public QObject {
    Q_OBJECT

private:
    // Optional so that init can build a fresh server on a new port for every test.
    std::optional<TestServer> m_server;
    ScriptedSheet m_sheet;
    RecordingTokenStore m_tokenStore;
    // Declared after the store and sheet it is built with, so it is destroyed before them;
    // optional so a test can rebuild it with another address or destroy it mid-sign-in.
    std::optional<LinkedInAuthService> m_service;

    [[nodiscard]] QUrl authURL() const { return m_server->url(u"/oauth/authorize"_s); }

    // QCoro::waitFor runs an event loop until the sign-in task finishes, so the test server can
    // answer meanwhile.
    Result<LinkedInToken> signIn() { return QCoro::waitFor(m_service->signIn()); }

    [[nodiscard]] QList<TestServer::Request> resultRequests() const
    {
        return m_server->requests("GET", u"/api/linkedin/cli/result"_s);
    }

    // Sign-in requests carry no Authorization header; QVERIFY2 fails the test but returns only
    // from this helper, so the caller carries on.
    void verifyNoAuthorizationHeader() const
    {
        for (const auto &request : m_server->requests())
            QVERIFY2(!request.hasHeader("Authorization"), qPrintable(request.path));
    }

private Q_SLOTS:
    void init()
    {
        m_server.emplace();
        QVERIFY(m_server->isListening());
        m_sheet.outcomes.clear();
        m_sheet.starts.clear();
        m_tokenStore.saved.clear();
        // A base path, so that every address is seen to keep it.
        m_service.emplace(m_server->url(u"/base"_s), scheme, m_tokenStore, m_sheet);
    }

    void signInOpensTheSheetPollsAndSavesTheToken()
    {
        // setAnswer serves every start request the same way; enqueue below scripts answers used
        // one after another.
        m_server->setAnswer("GET", u"/base/api/linkedin/cli/start"_s,
                            TestServer::json(200, startBody(authURL())));
        // One pending answer, then done: the service must poll again after pending.
        m_server->enqueue("GET", u"/base/api/linkedin/cli/result"_s,
                          TestServer::json(200, pending));
        m_server->enqueue("GET", u"/base/api/linkedin/cli/result"_s, TestServer::json(200, done));

        const auto token = signIn();
        QVERIFY2(token, qPrintable(failureText(token)));
        QCOMPARE(token->accessToken, u"fake-access-token"_s);
        QCOMPARE(token->profile.memberID, u"member-1"_s);
        QCOMPARE(m_tokenStore.saved, QList{*token});

        // The sheet opens once, at the address from the start answer, with the service's scheme
        // and not ephemeral.
        QCOMPARE(m_sheet.starts.size(), 1);
        QCOMPARE(m_sheet.starts[0].url, authURL());
        QCOMPARE(m_sheet.starts[0].callbackScheme, scheme);
        QCOMPARE(m_sheet.starts[0].ephemeral, false);

        const auto results = m_server->requests("GET", u"/base/api/linkedin/cli/result"_s);
        QCOMPARE(results.size(), 2);
        // Each poll carries the state and wait=2, compared decoded so the space and plus in the
        // state must survive the round trip.
        for (const auto &request : results) {
            QCOMPARE(
                request.query.queryItems(QUrl::FullyDecoded),
                (QList<std::pair<QString, QString>>{{u"state"_s, flowState}, {u"wait"_s, u"2"_s}}));
        }
        // Three requests: the start and two polls; the sheet's empty outcome forwards nothing.
        QCOMPARE(m_server->requestCount(), 3);
        verifyNoAuthorizationHeader();
    }

    void startFailures_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("message");

        const QByteArray json = "application/json";
        // "omit:" marks rows whose body is a valid start answer minus one key, rebuilt in the test
        // once the server exists.
        QTest::newRow("no pollUrl") << QByteArray("200") << QByteArray("omit:pollUrl") << json
                                    << u"missing key \"pollUrl\""_s;
        QTest::newRow("no state") << QByteArray("200") << QByteArray("omit:state") << json
                                  << u"missing key \"state\""_s;
        // An empty authUrl is rejected as no address at all.
        QTest::newRow("authUrl no address")
            << QByteArray("200")
            << QByteArray("{\"authUrl\":\"\",\"state\":\"s\",\"redirectUri\":\"https://a.example/"
                          "cb\",\"pollUrl\":\"p\"}")
            << json << u"invalid URL \"\" for key \"authUrl\""_s;
        // A file address is rejected; the sheet only opens http or https pages.
        QTest::newRow("authUrl not a web page")
            << QByteArray("200")
            << QByteArray(
                   "{\"authUrl\":\"file:///etc/passwd\",\"state\":\"s\",\"redirectUri\":\"https://"
                   "a.example/cb\",\"pollUrl\":\"p\"}")
            << json
            << u"invalid URL \"file:///etc/passwd\" for key \"authUrl\": expected http or https"_s;
        // The space inside the host makes redirectUri invalid even though authUrl is fine.
        QTest::newRow("redirectUri invalid")
            << QByteArray("200")
            << QByteArray("{\"authUrl\":\"https://a.example/"
                          "auth\",\"state\":\"s\",\"redirectUri\":\"http://exa "
                          "mple.com/cb\",\"pollUrl\":\"p\"}")
            << json << u"invalid URL \"http://exa mple.com/cb\" for key \"redirectUri\""_s;
        // An error envelope's description becomes the failure text as is.
        QTest::newRow("envelope with description")
            << QByteArray("503")
            << QByteArray(R"({"error":"unavailable","errorDescription":"Try later."})") << json
            << u"Try later."_s;
        // A non-JSON error page falls back to the status code, e.g. 502 gives "Request failed with
        // status 502.".
        QTest::newRow("html error page")
            << QByteArray("502") << QByteArray("<html>Bad gateway</html>")
            << QByteArray("text/html") << u"Request failed with status 502."_s;
    }
    void startFailures()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, message);

        // Strips the five-character marker and rebuilds the body without that key, e.g.
        // "omit:state" drops "state".
        if (body.startsWith("omit:"))
            body = startBody(authURL(), body.mid(5));
        m_server->setAnswer("GET", u"/base/api/linkedin/cli/start"_s,
                            TestServer::text(status.toInt(), body, contentType));

        const auto token = signIn();
        QVERIFY(!token);
        QCOMPARE(token.error().description, message);
        // A bad start answer ends sign-in before the sheet opens: one request and nothing saved.
        QVERIFY(m_sheet.starts.isEmpty());
        QCOMPARE(m_server->requestCount(), 1);
        QVERIFY(m_tokenStore.saved.isEmpty());
    }

    // Which callbacks that end the sheet are handed on to the server before polling.
    void callbackForwarding_data()
    {
        QTest::addColumn<QString>("callback");    // "<origin>" stands for the test server's origin
        QTest::addColumn<QString>("forwardedTo"); // empty: nothing forwarded

        // The sheet ends with an empty URL: nothing is forwarded and polling follows at once.
        QTest::newRow("no callback URL") << QString() << QString();
        // The server's own callback is forwarded unchanged, with %2B still encoded.
        QTest::newRow("the server's callback")
            << u"<origin>/api/linkedin/callback?code=c%2B1&state=s"_s
            << u"<origin>/api/linkedin/callback?code=c%2B1&state=s"_s;
        // The same path under the app's scheme is forwarded to the server's origin with its query
        // kept.
        QTest::newRow("the server's callback under the app's scheme")
            << u"quillet-test://127.0.0.1/api/linkedin/callback?code=c1&state=s"_s
            << u"<origin>/api/linkedin/callback?code=c1&state=s"_s;
        // The path must match exactly; a trailing slash is not forwarded.
        QTest::newRow("trailing slash")
            << u"<origin>/api/linkedin/callback/?code=c1"_s << QString();
        QTest::newRow("another path") << u"quillet-test://linkedin/callback?state=s"_s << QString();
        // A callback on another host is not forwarded, even with the right path.
        QTest::newRow("another host")
            << u"http://127.0.0.2:1/api/linkedin/callback?code=c1"_s << QString();
    }
    void callbackForwarding()
    {
        QFETCH(QString, callback);
        QFETCH(QString, forwardedTo);

        // The origin alone, without the /base path, which forwarded callbacks use.
        const QString origin = m_server->url().toString();
        m_server->setAnswer("GET", u"/base/api/linkedin/cli/start"_s,
                            TestServer::json(200, startBody(authURL())));
        // The callback is answered at the origin's root, not under /base; a forward must leave the
        // base path out.
        m_server->setAnswer("GET", u"/api/linkedin/callback"_s,
                            TestServer::text(200, "<p>ok</p>", "text/html"));
        m_server->setAnswer("GET", u"/base/api/linkedin/cli/result"_s, TestServer::json(200, done));
        // replace edits the fetched copy in place, so the row's "<origin>" becomes the live server
        // address.
        m_sheet.outcomes.enqueue(QUrl(callback.replace(u"<origin>"_s, origin)));

        const auto token = signIn();
        QVERIFY2(token, qPrintable(failureText(token)));

        const auto &requests = m_server->requests();
        QStringList paths;
        for (const auto &request : requests)
            paths.append(request.path);
        // Paths are compared in order: any forward must come between start and the first poll.
        if (forwardedTo.isEmpty()) {
            QCOMPARE(paths, (QStringList{u"/base/api/linkedin/cli/start"_s,
                                         u"/base/api/linkedin/cli/result"_s}));
        } else {
            QCOMPARE(paths,
                     (QStringList{u"/base/api/linkedin/cli/start"_s, u"/api/linkedin/callback"_s,
                                  u"/base/api/linkedin/cli/result"_s}));
            // FullyEncoded, so a %2B in the query must still be %2B in the forwarded address.
            QCOMPARE(requests[1].url.toString(QUrl::FullyEncoded),
                     forwardedTo.replace(u"<origin>"_s, origin));
        }
        verifyNoAuthorizationHeader();
    }

    // A forward answered with 400 ends sign-in with a server error carrying the code, and no poll
    // is made: two requests in all.
    void aFailedForwardEndsTheSignIn()
    {
        m_server->setAnswer("GET", u"/base/api/linkedin/cli/start"_s,
                            TestServer::json(200, startBody(authURL())));
        m_server->setAnswer("GET", u"/api/linkedin/callback"_s,
                            TestServer::json(400, R"({"error":"invalid_state"})"));
        m_sheet.outcomes.enqueue(m_server->url(u"/api/linkedin/callback"_s));

        const auto token = signIn();
        QVERIFY(!token);
        QVERIFY(token.error().is(LinkedInAuthError::server));
        QCOMPARE(token.error().description, u"invalid_state"_s);
        QCOMPARE(m_server->requestCount(), 2);
    }

    void pollingOutcomes_data()
    {
        QTest::addColumn<int>("pendings");
        QTest::addColumn<QByteArray>("last"); // empty: pending answers only
        QTest::addColumn<QString>("error");   // empty: success

        // 44 pending answers then done: success on the 45th poll.
        QTest::newRow("done on the 45th request") << 44 << done << QString();
        // 45 pending answers end in a timeout, and no 46th poll is made, which the count below
        // shows.
        QTest::newRow("45 pendings time out")
            << 45 << QByteArray() << u"LinkedIn authorization timed out."_s;
        QTest::newRow("done without a token")
            << 0 << QByteArray(R"({"status":"done"})") << u"LinkedIn token is missing."_s;
        // The status word is case-sensitive, so "Done" is unknown even with a token.
        QTest::newRow("Done with a capital letter")
            << 1 << QByteArray(R"({"status":"Done","token":)" + tokenJson + "}")
            << u"Unexpected LinkedIn authorization status."_s;
        QTest::newRow("error without texts")
            << 0 << QByteArray(R"({"status":"error"})") << u"LinkedIn authorization failed."_s;
        // The error code becomes the description; upstreamBody is not used.
        QTest::newRow("error with a code")
            << 0 << QByteArray(R"({"status":"error","error":"access_denied","upstreamBody":"x"})")
            << u"access_denied"_s;
        // The failure's description here is empty, which the error column cannot express, so this
        // row is picked out by its tag below.
        QTest::newRow("error with an empty description")
            << 0
            << QByteArray(R"({"status":"error","error":"access_denied","errorDescription":""})")
            << QString();
        // "500:" marks a last answer sent with status 500 instead of 200.
        QTest::newRow("failing status with an envelope")
            << 2
            << QByteArray("500:"
                          R"({"error":"server_error"})")
            << u"server_error"_s;
        // An answer with no status key fails to decode, and the key is named.
        QTest::newRow("undecodable answer")
            << 0 << QByteArray(R"({"state":"done"})") << u"missing key \"status\""_s;
    }
    void pollingOutcomes()
    {
        QFETCH(int, pendings);
        QFETCH(QByteArray, last);
        QFETCH(QString, error);

        const auto path = u"/base/api/linkedin/cli/result"_s;
        m_server->setAnswer("GET", u"/base/api/linkedin/cli/start"_s,
                            TestServer::json(200, startBody(authURL())));
        for (int i = 0; i < pendings; ++i)
            m_server->enqueue("GET", path, TestServer::json(200, pending));
        int status = 200;
        // Strips the four-character marker and sends the rest with status 500.
        if (last.startsWith("500:")) {
            status = 500;
            last = last.mid(4);
        }
        // Anything after the script is another pending answer, so that extra requests show.
        if (!last.isEmpty())
            m_server->enqueue("GET", path, TestServer::json(status, last));
        // Once the queue is used up, every further poll gets pending, so a service that polls too
        // often shows in the count.
        m_server->setAnswer("GET", path, TestServer::json(200, pending));

        const auto token = signIn();
        // E.g. 44 pendings plus done gives 45 polls; 45 pendings with no last answer gives exactly
        // 45.
        const int expectedRequests = pendings + (last.isEmpty() ? 0 : 1);
        QCOMPARE(m_server->requests("GET", path).size(), expectedRequests);
        const bool emptyDescription =
            QByteArray(QTest::currentDataTag()).contains("empty description");
        if (error.isEmpty() && !emptyDescription) {
            QVERIFY2(token, qPrintable(failureText(token)));
            QCOMPARE(m_tokenStore.saved.size(), 1);
            return;
        }
        QVERIFY(!token);
        QCOMPARE(token.error().description, error);
        QVERIFY(m_tokenStore.saved.isEmpty());
    }

    void sheetFailures_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("isAuthError");

        // Closing the sheet and having no window each get their own text and the Service kind.
        QTest::newRow("closed by the user") << int(WebAuthenticationSession::Failure::cancelled)
                                            << u"LinkedIn authorization was cancelled."_s << true;
        QTest::newRow("cannot be shown") << int(WebAuthenticationSession::Failure::missingWindow)
                                         << u"Cannot open LinkedIn authorization."_s << true;
        // A page that fails to load passes its own description through; the kind is not checked
        // for it.
        QTest::newRow("page not loaded") << int(WebAuthenticationSession::Failure::failedToLoad)
                                         << u"Connection refused"_s << false;
    }
    void sheetFailures()
    {
        QFETCH(int, failure);
        QFETCH(QString, message);
        QFETCH(bool, isAuthError);

        m_server->setAnswer("GET", u"/base/api/linkedin/cli/start"_s,
                            TestServer::json(200, startBody(authURL())));
        m_sheet.outcomes.enqueue(fail(Error::service(
            static_cast<WebAuthenticationSession::Failure>(failure), u"Connection refused"_s)));

        const auto token = signIn();
        QVERIFY(!token);
        QCOMPARE(token.error().description, message);
        if (isAuthError)
            QCOMPARE(token.error().kind, Error::Kind::Service);
        // Only the start request is made: a sheet failure ends sign-in before any forward or poll.
        QCOMPARE(m_server->requestCount(), 1);
        QVERIFY(m_tokenStore.saved.isEmpty());
    }

    void ephemeralSignInHappensExactlyOnce()
    {
        m_server->setAnswer("GET", u"/base/api/linkedin/cli/start"_s,
                            TestServer::json(200, startBody(authURL())));
        m_server->setAnswer("GET", u"/base/api/linkedin/cli/result"_s, TestServer::json(200, done));

        // Five sign-ins whose ephemeral flags are checked at the end: a normal one, one after
        // requireEphemeralSignInOnce, a normal one, one that fails to open, and a normal one.
        QVERIFY(signIn());
        m_service->requireEphemeralSignInOnce();
        QVERIFY(m_service->requiresEphemeralSignIn());
        QVERIFY(signIn());
        QVERIFY(signIn());
        // Used up also by a sheet that fails to open.
        m_service->requireEphemeralSignInOnce();
        m_sheet.outcomes.enqueue(
            fail(Error::service(WebAuthenticationSession::Failure::missingWindow, u"no"_s)));
        QVERIFY(!signIn());
        QVERIFY(signIn());

        QList<bool> ephemeral;
        for (const auto &start : m_sheet.starts)
            ephemeral.append(start.ephemeral);
        // Each request for an ephemeral sign-in affects exactly the next start, whether or not
        // that sheet opens.
        QCOMPARE(ephemeral, (QList<bool>{false, true, false, true, false}));
    }

    void accountRequests_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error"); // empty: success

        // Both account endpoints get the same four answers: 200 with JSON, 204 empty, 500 with a
        // code and 502 with HTML.
        for (const auto &path : {u"/api/linkedin/disconnect"_s, u"/api/account/delete"_s}) {
            const QByteArray tag = path.toLatin1();
            QTest::addRow("%s 200", tag.constData())
                << path << 200 << QByteArray("{}") << QString();
            QTest::addRow("%s 204 empty", tag.constData())
                << path << 204 << QByteArray() << QString();
            // A code with no description becomes the failure text.
            QTest::addRow("%s 500 code only", tag.constData())
                << path << 500 << QByteArray(R"({"error":"disconnect_failed"})")
                << u"disconnect_failed"_s;
            QTest::addRow("%s 502 html", tag.constData())
                << path << 502 << QByteArray("<html><body>Bad gateway</body></html>")
                << u"Request failed with status 502."_s;
        }
    }
    void accountRequests()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);

        // The answer's form follows the row body: '<' means an HTML page, empty means status only,
        // anything else JSON.
        m_server->setAnswer("POST", u"/base"_s + path,
                            body.startsWith('<') ? TestServer::text(status, body, "text/html")
                            : body.isEmpty()     ? TestServer::status(status)
                                                 : TestServer::json(status, body));
        // The path decides which call is made; both send the same body and token.
        const auto result = QCoro::waitFor(
            path.contains(u"delete"_s) ? m_service->deleteAccount(u"member-1"_s, u"token-1"_s)
                                       : m_service->disconnect(u"member-1"_s, u"token-1"_s));
        if (error.isEmpty()) {
            QVERIFY2(result, qPrintable(failureText(result)));
        } else {
            QVERIFY(!result);
            QVERIFY(result.error().is(LinkedInAuthError::server));
            QCOMPARE(result.error().description, error);
        }
        QCOMPARE(m_server->requestCount(), 1);
        const auto &request = m_server->requests().at(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, u"/base"_s + path);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // The body is compact JSON with the member id as its only key.
        QCOMPARE(request.body, QByteArray(R"({"linkedInId":"member-1"})"));
        // The member's own token proves the request comes from the member.
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer token-1"));
    }

    // The program quitting in the middle of a sign-in: the answer that comes after the service
    // is gone ends the sign-in as cancelled, and nothing more is asked or saved.
    void signInOutlivingTheServiceEndsCancelled_data()
    {
        // Each row holds back one answer by 300 ms; requestsBeforeQuitting is how many requests
        // have reached the server when the service is destroyed: 1 while starting, 2 while
        // polling.
        QTest::addColumn<TestServer::Answer>("start");
        QTest::addColumn<TestServer::Answer>("result");
        QTest::addColumn<int>("requestsBeforeQuitting");

        const auto later = std::chrono::milliseconds(300);
        const auto started = TestServer::json(200, startBody(QUrl(u"https://x.test/a"_s)));
        QTest::newRow("starting") << started.after(later) << TestServer::json(200, done) << 1;
        QTest::newRow("polling, still pending")
            << started << TestServer::json(200, pending).after(later) << 2;
        QTest::newRow("polling, done") << started << TestServer::json(200, done).after(later) << 2;
    }
    void signInOutlivingTheServiceEndsCancelled()
    {
        QFETCH(TestServer::Answer, start);
        QFETCH(TestServer::Answer, result);
        QFETCH(int, requestsBeforeQuitting);

        m_server->setAnswer("GET", u"/base/api/linkedin/cli/start"_s, start);
        m_server->setAnswer("GET", u"/base/api/linkedin/cli/result"_s, result);
        // The task is kept, not awaited, so the service can be destroyed while it runs.
        auto signingIn = m_service->signIn();
        QVERIFY(m_server->waitForRequests(requestsBeforeQuitting));
        // Destroys the service while its request is still unanswered.
        m_service.reset();

        QTRY_VERIFY(signingIn.isReady());
        const auto token = QCoro::waitFor(signingIn);
        QVERIFY(!token);
        QVERIFY(token.error().is(LinkedInAuthError::cancelled));
        QVERIFY(m_tokenStore.saved.isEmpty());
        // The count stays where it was: no further poll and, in the done row, no save.
        QCOMPARE(m_server->requestCount(), requestsBeforeQuitting);
    }

    void noAnswerAtAllIsTheTransportError()
    {
        // Rebuilds the service against a port where the test expects no server, so the request
        // gets no HTTP answer.
        m_service.emplace(QUrl(u"http://127.0.0.1:1"_s), scheme, m_tokenStore, m_sheet);
        const auto result = QCoro::waitFor(m_service->disconnect(u"member-1"_s, u"token-1"_s));
        QVERIFY(!result);
        QCOMPARE(result.error().kind, Error::Kind::Transport);
    }
};

// Runs without a GUI application, since the sign-in tests show nothing on screen.
QTEST_GUILESS_MAIN(TestLinkedInAuthService)
#include "tst_linkedinauthservice.moc"
