// Runs the real quillet-devserver binary on a free loopback port with a temporary data file and
// drives every endpoint over HTTP, as the application's clients do.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>
#include <QUuid>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Passed to every server these tests start, through --callback-scheme; the redirect Locations and
// the reminder deeplinks are checked against it.
constexpr auto callbackScheme = "quillet-test"_L1;
using Fields = QList<std::pair<QString, QString>>;

// A finished reply copied out into plain values so the reply itself can be deleted; status is 0
// when no HTTP status came back, for example after a timeout.
struct Answer {
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    // Gives an empty object when the body is not a JSON object, so checks on "error" then fail on
    // an empty string rather than crash.
    [[nodiscard]] QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    [[nodiscard]] QByteArray header(QByteArrayView name) const
    {
        // HTTP header names are matched without regard to case; the first match wins, and an empty
        // array means the header is absent.
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

// The body the application's post service sends (every line ends in CRLF).
QByteArray multipartBody(const QByteArray &boundary, const Fields &fields)
{
    // Each field becomes a part with only a Content-Disposition line. For example, boundary B and
    // the field a=1 give "--B\r\nContent-Disposition: form-data;
    // name=\"a\"\r\n\r\n1\r\n--B--\r\n".
    QByteArray body;
    for (const auto &[name, value] : fields) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() +
                "\"\r\n\r\n" + value.toUtf8() + "\r\n";
    }
    return body + "--" + boundary + "--\r\n";
}

// An "application/x-www-form-urlencoded" body, as a browser submits the sign-in form.
QByteArray formBody(const Fields &fields)
{
    // Names and values are percent-encoded, so a space becomes %20 and '&' becomes %26. For
    // example, state=ab and name "A B" give "state=ab&name=A%20B".
    QByteArrayList pairs;
    for (const auto &[name, value] : fields)
        pairs.append(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    return pairs.join('&');
}

// Starts the server on a free port with the data file `dataPath`; returns the port, or 0 when
// the server did not say where it listens.
quint16 launch(QProcess &process, const QString &dataPath, const QStringList &extraArguments = {})
{
    // QUILLET_DEVSERVER_PATH expands to a string literal naming the server binary. With --port 0
    // the system picks the port, and the server reports it on its first line of output.
    process.start(QStringLiteral(QUILLET_DEVSERVER_PATH),
                  QStringList{u"--port"_s, u"0"_s, u"--data"_s, dataPath, u"--callback-scheme"_s,
                              callbackScheme} +
                      extraArguments);
    static const QRegularExpression ready(u"^listening on http://127\\.0\\.0\\.1:(\\d+)\\n$"_s);
    QByteArray line;
    // readLine() may return part of a line, so reads pile up until a newline arrives or ten
    // seconds pass with no output. A server that exits or prints something else leaves an
    // unmatched line.
    while (!line.endsWith('\n') && process.waitForReadyRead(10000))
        line += process.readLine();
    const auto match = ready.match(QString::fromUtf8(line));
    // toUShort() gives 0 for a number past 65535, so 0 is the single failure value for callers.
    return match.hasMatch() ? match.captured(1).toUShort() : 0;
}

// The most memory the process has held resident so far, in bytes.
qint64 peakResidentBytes(qint64 pid)
{
    // Reads the Linux per-process status file and returns -1 when it cannot be opened or has no
    // VmHWM line. For example, "VmHWM:\t  12345 kB" leaves "12345" after the label is cut, trimmed
    // and split, which is 12345 × 1024 = 12641280 bytes.
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.sliced(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Sends `request` on a connection of its own and returns everything the server answered
// before it closed the connection or went quiet.
QByteArray exchange(quint16 port, const QByteArray &request)
{
    // A raw socket lets the tests control the bytes on the wire exactly, which
    // QNetworkAccessManager does not allow. An empty result means the connection failed within
    // five seconds.
    QTcpSocket client;
    client.connectToHost(u"127.0.0.1"_s, port);
    if (!client.waitForConnected(5000))
        return {};
    client.write(request);
    QByteArray received;
    // Keeps reading while data arrives within two seconds, so it ends after the server closes or
    // falls silent. A connection left open costs the last two seconds, and the final readAll()
    // picks up anything buffered during the last wait.
    while (client.waitForReadyRead(2000))
        received += client.readAll();
    return received + client.readAll();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An empty array for a missing file makes comparisons with expected content fail instead of
    // crashing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray compact(const QJsonObject &object)
{
    // The compact form, which is the form the server itself writes.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Builds a draft with all four required members and a fixed createdAt. The body's id is separate
// from the URL's id, so a row can make the two differ.
QByteArray draftJson(const QString &id, const QString &body, const QString &updatedAt)
{
    return compact(QJsonObject{{u"id"_s, id},
                               {u"body"_s, body},
                               {u"createdAt"_s, u"2025-03-01T08:00:00Z"_s},
                               {u"updatedAt"_s, updatedAt}});
}

} // namespace

// QTest runs private slots in the order they are declared, and most of them share one server
// started in initTestCase. Members, drafts, posts and feedback pile up across tests:
// keepsDataAcrossRestarts expects the posts and feedback left by earlier tests, and
// logsRequestsWithoutSecrets checks log lines they produced.
class TstDevServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // Starts separate short-lived processes and does not touch the shared server.
    void refusesToStart_data();
    void refusesToStart();
    void connectsThroughTheSignInPage();
    void answersHeldResultWhenSignInCompletes();
    void answersPendingAfterTheWait();
    void forgetsHeldClientThatLeft();
    void reportsDeclinedSignIn();
    void refusesBadSignInForm_data();
    void refusesBadSignInForm();
    void refusesUnknownFlows_data();
    void refusesUnknownFlows();
    void refusesUnknownTokens_data();
    void refusesUnknownTokens();
    void keepsDraftsPerMember();
    void keepsTheNewerDraft();
    void refusesMalformedDrafts_data();
    void refusesMalformedDrafts();
    void publishesPosts_data();
    void publishesPosts();
    void answersTodaysReminder();
    void refusesReminderWithoutTimeZone_data();
    void refusesReminderWithoutTimeZone();
    void receivesFeedback();
    void movesInlineAttachmentsOutOfTheDataFile();
    void refusesBadFeedback_data();
    void refusesBadFeedback();
    void disconnectKeepsDrafts();
    void deleteAccountRemovesDrafts();
    void refusesAccountRequestsWithoutProof_data();
    void refusesAccountRequestsWithoutProof();
    void refusesBodiesNotSentAsJson_data();
    void refusesBodiesNotSentAsJson();
    void servesLoopbackHostsOnly_data();
    void servesLoopbackHostsOnly();
    void refusesUnknownPaths();
    void keepsDataAcrossRestarts();
    void logsRequestsWithoutSecrets();
    void readsRequestsHoweverFramed_data();
    void readsRequestsHoweverFramed();
    void cutsOffOversizedRequests_data();
    void cutsOffOversizedRequests();

private:
    [[nodiscard]] bool startServer(const QStringList &extraArguments = {});
    void stopServer();
    [[nodiscard]] QUrl url(const QString &pathAndQuery) const;
    [[nodiscard]] QNetworkReply *begin(const QByteArray &verb, const QString &pathAndQuery,
                                       const QByteArray &body = {},
                                       const QList<QNetworkReply::RawHeaderPair> &headers = {});
    [[nodiscard]] Answer finish(QNetworkReply *reply);
    [[nodiscard]] Answer call(const QByteArray &verb, const QString &pathAndQuery,
                              const QByteArray &body = {},
                              const QList<QNetworkReply::RawHeaderPair> &headers = {});
    [[nodiscard]] Answer withToken(const QByteArray &verb, const QString &pathAndQuery,
                                   const QString &token, const QByteArray &body = {});
    [[nodiscard]] Answer submitSignIn(const Fields &fields);
    [[nodiscard]] QJsonObject startFlow();
    // Signs in through the stand-in page; returns the LinkedInToken JSON of the result.
    [[nodiscard]] QJsonObject connectMember(const QString &name, const QString &email);
    [[nodiscard]] Answer publish(const Fields &fields);
    [[nodiscard]] QJsonObject dataFile() const;

    // Holds every data file the tests use, including those of separately started servers; it is
    // removed when the test object is destroyed.
    QTemporaryDir m_dir;
    // Points into a "devserver" subfolder that the tests never create themselves, so the server
    // has to create it.
    QString m_dataPath;
    // A pointer, so that keepsDataAcrossRestarts can replace the process with a new one on the
    // same data file.
    std::unique_ptr<QProcess> m_server;
    // Stderr from every run of the shared server, both before and after the restart;
    // logsRequestsWithoutSecrets scans all of it.
    QByteArray m_log;
    quint16 m_port = 0;
    // Shared by every request made through call() and begin().
    QNetworkAccessManager m_network;
    // Every access token handed out to these tests; none may appear in the data file or in the
    // log. A failed sign-in adds an empty string here, which keepsDataAcrossRestarts then reports.
    QStringList m_issuedTokens;
};

bool TstDevServer::startServer(const QStringList &extraArguments)
{
    // A fresh QProcess on every start. Stderr is connected before launch so no log line is missed,
    // and draining it as it arrives keeps the pipe from filling.
    m_server = std::make_unique<QProcess>();
    connect(m_server.get(), &QProcess::readyReadStandardError, this,
            [this] { m_log += m_server->readAllStandardError(); });
    m_port = launch(*m_server, m_dataPath, extraArguments);
    return m_port != 0;
}

void TstDevServer::stopServer()
{
    if (!m_server)
        return;
    // terminate() sends SIGTERM. The wait gives the server ten seconds to exit before the rest of
    // its stderr is taken into the log.
    m_server->terminate();
    m_server->waitForFinished(10000);
    m_log += m_server->readAllStandardError();
    m_server.reset();
}

void TstDevServer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Every shared-server test reads and writes this one file.
    m_dataPath = m_dir.filePath(u"devserver/data.json"_s);
    // A 302 from the sign-in form points at the application's own scheme, which cannot be
    // followed; manual redirects keep it as the answer, with its Location header.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QVERIFY(startServer());
}

void TstDevServer::cleanupTestCase()
{
    stopServer();
}

QUrl TstDevServer::url(const QString &pathAndQuery) const
{
    return QUrl(u"http://127.0.0.1:%1%2"_s.arg(m_port).arg(pathAndQuery));
}

QNetworkReply *TstDevServer::begin(const QByteArray &verb, const QString &pathAndQuery,
                                   const QByteArray &body,
                                   const QList<QNetworkReply::RawHeaderPair> &headers)
{
    // Returns the reply while it is still running, so a request can stay open while others are
    // made. The caller must pass it to finish(), which takes ownership.
    QNetworkRequest request(url(pathAndQuery));
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // sendCustomRequest carries any verb, PUT and DELETE included, with a body.
    return m_network.sendCustomRequest(request, verb, body);
}

Answer TstDevServer::finish(QNetworkReply *reply)
{
    // The reply is deleted on return. If it has not finished within fifteen seconds, the status
    // reads 0 and the test comparing it fails.
    std::unique_ptr<QNetworkReply> owner(reply);
    if (!reply->isFinished()) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        finished.wait(15000);
    }
    // HttpStatusCodeAttribute is empty when no HTTP answer came, and toInt() then gives 0.
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
            reply->rawHeaderPairs()};
}

Answer TstDevServer::call(const QByteArray &verb, const QString &pathAndQuery,
                          const QByteArray &body,
                          const QList<QNetworkReply::RawHeaderPair> &headers)
{
    return finish(begin(verb, pathAndQuery, body, headers));
}

Answer TstDevServer::withToken(const QByteArray &verb, const QString &pathAndQuery,
                               const QString &token, const QByteArray &body)
{
    // Always marks the body as JSON, even for GET and DELETE with no body.
    return call(
        verb, pathAndQuery, body,
        {{"Authorization", "Bearer " + token.toUtf8()}, {"Content-Type", "application/json"}});
}

Answer TstDevServer::submitSignIn(const Fields &fields)
{
    // Sends the form the way a browser submits the sign-in page.
    return call("POST", u"/dev/linkedin/authorize"_s, formBody(fields),
                {{"Content-Type", "application/x-www-form-urlencoded"}});
}

QJsonObject TstDevServer::startFlow()
{
    // On a failure the result is an empty object, so "state" reads as empty and the later steps of
    // the test fail.
    const Answer start = call("GET", u"/api/linkedin/cli/start"_s);
    return start.status == 200 ? start.json() : QJsonObject();
}

// Runs a whole sign-in: it starts a flow, submits an approving form and then long-polls the result
// for up to two seconds. It returns an empty object when the form is not accepted.
QJsonObject TstDevServer::connectMember(const QString &name, const QString &email)
{
    const QString state = startFlow().value(u"state"_s).toString();
    const Answer submitted = submitSignIn(
        {{u"state"_s, state}, {u"decision"_s, u"allow"_s}, {u"name"_s, name}, {u"email"_s, email}});
    // 302 means the form was accepted and the browser is sent on to the application's scheme.
    if (submitted.status != 302)
        return {};
    const QJsonObject result =
        call("GET", u"/api/linkedin/cli/result?state=%1&wait=2"_s.arg(state)).json();
    const QJsonObject token = result.value(u"token"_s).toObject();
    m_issuedTokens.append(token.value(u"accessToken"_s).toString());
    return token;
}

Answer TstDevServer::publish(const Fields &fields)
{
    // A new random boundary for each call, so it cannot occur by chance in a field value.
    const QByteArray boundary = "Boundary-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    // The access token travels as a form field rather than in an Authorization header, and
    // publishesPosts varies it there.
    return call("POST", u"/api/linkedin/post"_s, multipartBody(boundary, fields),
                {{"Content-Type", "multipart/form-data; boundary=" + boundary}});
}

// Reads the server's store straight from disk right after an answer. The tests therefore expect
// the server to have written the change before it replied. An empty object means the file is
// missing or is not JSON.
QJsonObject TstDevServer::dataFile() const
{
    QFile file(m_dataPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

void TstDevServer::refusesToStart_data()
{
    // A row with an empty dataFile writes no file. Malformed data files exit with 1, refused
    // options with 2, and message is text that stderr must contain.
    QTest::addColumn<QByteArray>("dataFile");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("data file that is not JSON")
        << "{\"format\": 1, \"drafts\": "_ba << QStringList() << 1 << u"invalid JSON"_s;
    // readDate accepts no fraction of a second, and the refusal names the member by its path from
    // the top.
    QTest::newRow("draft with a fractional-second date")
        << R"({"format": 1, "drafts": {"m": [{"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
              "body": "x", "createdAt": "2025-01-01T00:00:00.5Z",
              "updatedAt": "2025-01-01T00:00:00Z"}]}})"_ba
        << QStringList() << 1 << u"drafts.m[0].createdAt"_s;
    // 70000 is above the largest TCP port, 65535.
    QTest::newRow("port out of range")
        << QByteArray() << QStringList{u"--port"_s, u"70000"_s} << 2 << u"--port"_s;
    QTest::newRow("scheme with a colon")
        << QByteArray() << QStringList{u"--callback-scheme"_s, u"quillet:x"_s} << 2
        << u"--callback-scheme"_s;
}

void TstDevServer::refusesToStart()
{
    QFETCH(QByteArray, dataFile);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    // Removed first, so a row without a data file starts with none at all.
    const QString path = m_dir.filePath(u"refused.json"_s);
    QFile::remove(path);
    if (!dataFile.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(dataFile);
    }
    QProcess process;
    // No --callback-scheme unless the row supplies one.
    process.start(QStringLiteral(QUILLET_DEVSERVER_PATH),
                  QStringList{u"--port"_s, u"0"_s, u"--data"_s, path} + arguments);
    // A server that started listening would never finish, so this wait would fail.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), exitCode);
    QVERIFY2(process.readAllStandardError().contains(message.toUtf8()), qPrintable(message));
    // The unreadable file is left as it was, not replaced by an empty store.
    if (!dataFile.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), dataFile);
    }
}

// Covers the whole sign-in: start, the server's own form, pending, submission, redirect, result,
// the callback and a repeat sign-in.
void TstDevServer::connectsThroughTheSignInPage()
{
    const QJsonObject start = startFlow();
    const QString state = start.value(u"state"_s).toString();
    // A state of 32 characters.
    QCOMPARE(state.size(), 32);
    // redirectUri and pollUrl are both built on this server's own origin.
    QCOMPARE(start.value(u"redirectUri"_s).toString(), url(u"/api/linkedin/callback"_s).toString());
    QCOMPARE(start.value(u"pollUrl"_s).toString(),
             url(u"/api/linkedin/cli/result?state="_s + state).toString());

    // The authorization page is the server's own form for that flow.
    const QUrl authUrl(start.value(u"authUrl"_s).toString());
    // The authorization page is served on the port under test rather than elsewhere.
    QCOMPARE(authUrl.port(), int(m_port));
    // Only the path and query are taken over, so call() sends them to the server under test.
    const Answer page = call("GET", authUrl.path() + u'?' + authUrl.query());
    QCOMPARE(page.status, 200);
    QVERIFY(page.header("Content-Type").startsWith("text/html"));
    // The page must carry the four profile fields and embed this flow's state.
    for (const QByteArray &part :
         {"<form method=\"post\""_ba, "name=\"name\""_ba, "name=\"headline\""_ba,
          "name=\"email\""_ba, "name=\"pictureUrl\""_ba, state.toUtf8()})
        QVERIFY2(page.body.contains(part), part.constData());

    // wait=0 asks for an answer at once, which is pending before the form is submitted.
    QCOMPARE(call("GET", u"/api/linkedin/cli/result?state=%1&wait=0"_s.arg(state)).json(),
             QJsonObject({{u"status"_s, u"pending"_s}}));

    // The '&' in the headline checks that form decoding keeps it inside the value.
    const Answer submitted = submitSignIn({{u"state"_s, state},
                                           {u"decision"_s, u"allow"_s},
                                           {u"name"_s, u"Ada Example"_s},
                                           {u"headline"_s, u"Builds C++ tools & more"_s},
                                           {u"email"_s, u"ada@example.com"_s},
                                           {u"pictureUrl"_s, u"https://example.com/ada.png"_s}});
    QCOMPARE(submitted.status, 302);
    // The sheet ends on the application's scheme, at an address that is not the server's own
    // callback, so the application goes straight to polling.
    const QUrl location(QString::fromUtf8(submitted.header("Location")));
    QCOMPARE(location.scheme(), callbackScheme);
    QVERIFY(location.host() != u"127.0.0.1"_s);
    QCOMPARE(QUrlQuery(location).queryItemValue(u"state"_s), state);

    // wait=2 holds the request for up to two seconds while the result is pending.
    const QJsonObject result =
        call("GET", u"/api/linkedin/cli/result?state=%1&wait=2"_s.arg(state)).json();
    QCOMPARE(result.value(u"status"_s).toString(), u"done"_s);
    const QJsonObject token = result.value(u"token"_s).toObject();
    QVERIFY(!token.value(u"accessToken"_s).toString().isEmpty());
    // Whole seconds in UTC ending in "Z", the way the wire format writes dates.
    static const QRegularExpression wholeSecondsUtc(
        u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"_s);
    QVERIFY(wholeSecondsUtc.match(token.value(u"connectedAt"_s).toString()).hasMatch());
    const QJsonObject profile = token.value(u"profile"_s).toObject();
    QVERIFY(!profile.value(u"memberId"_s).toString().isEmpty());
    QCOMPARE(profile.value(u"name"_s).toString(), u"Ada Example"_s);
    QCOMPARE(profile.value(u"headline"_s).toString(), u"Builds C++ tools & more"_s);
    QCOMPARE(profile.value(u"email"_s).toString(), u"ada@example.com"_s);
    QCOMPARE(profile.value(u"pictureUrl"_s).toString(), u"https://example.com/ada.png"_s);
    m_issuedTokens.append(token.value(u"accessToken"_s).toString());

    // A forwarded callback for the flow is acknowledged; the page cannot be used twice.
    QCOMPARE(call("GET", u"/api/linkedin/callback?state="_s + state).status, 200);
    // The flow is already settled, so a second submission is refused with 409.
    QCOMPARE(submitSignIn({{u"state"_s, state}, {u"name"_s, u"Again"_s}}).status, 409);

    // The same test identity is the same member on every sign-in, with a new token.
    const QJsonObject again = connectMember(u"Ada Example"_s, u"ADA@example.com"_s);
    QCOMPARE(again.value(u"profile"_s).toObject().value(u"memberId"_s),
             profile.value(u"memberId"_s));
    QVERIFY(again.value(u"accessToken"_s) != token.value(u"accessToken"_s));
}

void TstDevServer::answersHeldResultWhenSignInCompletes()
{
    const QString state = startFlow().value(u"state"_s).toString();
    // Left running, so the server is holding this poll when the form arrives.
    QNetworkReply *held = begin("GET", u"/api/linkedin/cli/result?state=%1&wait=2"_s.arg(state));
    // The wait inside call() runs the event loop, which lets the held reply make progress in the
    // meantime.
    const Answer submitted = submitSignIn(
        {{u"state"_s, state}, {u"decision"_s, u"allow"_s}, {u"name"_s, u"Held Member"_s}});
    QCOMPARE(submitted.status, 302);
    // The held poll comes back done rather than pending, so the server answered it when the flow
    // settled and not only when the wait ran out.
    const Answer result = finish(held);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.json().value(u"status"_s).toString(), u"done"_s);
}

void TstDevServer::answersPendingAfterTheWait()
{
    const QString state = startFlow().value(u"state"_s).toString();
    QElapsedTimer clock;
    clock.start();
    const Answer result = call("GET", u"/api/linkedin/cli/result?state=%1&wait=2"_s.arg(state));
    QCOMPARE(result.json(), QJsonObject({{u"status"_s, u"pending"_s}}));
    // A lower bound of one second against the two asked for, which leaves room for timer slack.
    QVERIFY2(clock.elapsed() >= 1000, "a pending result is held when asked to wait");
}

void TstDevServer::forgetsHeldClientThatLeft()
{
    const QString state = startFlow().value(u"state"_s).toString();
    // A raw socket, so the client can leave while its request is still held.
    QTcpSocket client;
    client.connectToHost(u"127.0.0.1"_s, m_port);
    QVERIFY(client.waitForConnected(5000));
    client.write(u"GET /api/linkedin/cli/result?state=%1&wait=2 HTTP/1.1\r\n"
                 "Host: 127.0.0.1\r\n\r\n"_s.arg(state)
                     .toUtf8());
    QVERIFY(client.waitForBytesWritten(5000));
    // The server keeps serving other requests while this one is held.
    QCOMPARE(call("GET", u"/api/linkedin/cli/start"_s).status, 200);
    client.disconnectFromHost();

    // Logged once the hold ends and no one is there to answer; waiting five seconds covers the
    // two-second hold.
    QTRY_VERIFY_WITH_TIMEOUT(m_log.contains("GET /api/linkedin/cli/result - (client gone)"), 5000);
    // The server is still there after the hold ran out.
    QCOMPARE(call("GET", u"/api/linkedin/cli/start"_s).status, 200);
}

void TstDevServer::reportsDeclinedSignIn()
{
    const QString state = startFlow().value(u"state"_s).toString();
    const Answer declined = submitSignIn({{u"state"_s, state}, {u"decision"_s, u"deny"_s}});
    QCOMPARE(declined.status, 302);
    const QUrl location(QString::fromUtf8(declined.header("Location")));
    QCOMPARE(location.scheme(), callbackScheme);
    // A declined sign-in is reported to the application in the redirect's query.
    QCOMPARE(QUrlQuery(location).queryItemValue(u"error"_s), u"user_cancelled_authorize"_s);

    const QJsonObject result =
        call("GET", u"/api/linkedin/cli/result?state=%1&wait=2"_s.arg(state)).json();
    // The poll reports the same error, with a description.
    QCOMPARE(result.value(u"status"_s).toString(), u"error"_s);
    QCOMPARE(result.value(u"error"_s).toString(), u"user_cancelled_authorize"_s);
    QVERIFY(!result.value(u"errorDescription"_s).toString().isEmpty());
}

void TstDevServer::refusesBadSignInForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pictureUrl");
    QTest::addColumn<QByteArray>("problem");

    // A name made only of spaces counts as blank.
    QTest::newRow("blank name") << u"  "_s << QString() << "Enter the member"_ba;
    // Only http and https pictures are accepted, and a URL without a host is refused as well.
    QTest::newRow("picture not over http")
        << u"Ada"_s << u"javascript:alert(1)"_s << "http or https"_ba;
    QTest::newRow("picture without host") << u"Ada"_s << u"https://"_s << "http or https"_ba;
}

void TstDevServer::refusesBadSignInForm()
{
    QFETCH(QString, name);
    QFETCH(QString, pictureUrl);
    QFETCH(QByteArray, problem);

    const QString state = startFlow().value(u"state"_s).toString();
    const Answer page = submitSignIn({{u"state"_s, state},
                                      {u"decision"_s, u"allow"_s},
                                      {u"name"_s, name},
                                      {u"pictureUrl"_s, pictureUrl}});
    // The form comes back with 400 instead of a redirect.
    QCOMPARE(page.status, 400);
    QVERIFY(page.body.contains(problem));
    // The form comes back with what was typed, escaped, and the flow is still open.
    QVERIFY(!page.body.contains("<script"));
    // No wait parameter is sent, and the result is still pending, so the refused form did not
    // settle the flow.
    QCOMPARE(call("GET", u"/api/linkedin/cli/result?state="_s + state).json(),
             QJsonObject({{u"status"_s, u"pending"_s}}));
}

void TstDevServer::refusesUnknownFlows_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    // "0000" is never issued as a state, so it stands for any unknown flow.
    QTest::newRow("result") << "GET"_ba << u"/api/linkedin/cli/result?state=0000&wait=2"_s
                            << QByteArray() << 404;
    // A missing state is a malformed request, 400, while an unknown one is 404.
    QTest::newRow("result without state")
        << "GET"_ba << u"/api/linkedin/cli/result"_s << QByteArray() << 400;
    // The callback and both sign-in pages answer an unknown flow with 400.
    QTest::newRow("callback") << "GET"_ba << u"/api/linkedin/callback?state=0000&code=x"_s
                              << QByteArray() << 400;
    QTest::newRow("sign-in page") << "GET"_ba << u"/dev/linkedin/authorize?state=0000"_s
                                  << QByteArray() << 400;
    QTest::newRow("sign-in form") << "POST"_ba << u"/dev/linkedin/authorize"_s
                                  << formBody({{u"state"_s, u"0000"_s}, {u"name"_s, u"Ada"_s}})
                                  << 400;
}

void TstDevServer::refusesUnknownFlows()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    // Every row sends the form content type, so the POST row is read as a form.
    const Answer answer =
        call(verb, path, body, {{"Content-Type", "application/x-www-form-urlencoded"}});
    QCOMPARE(answer.status, status);
    // The API answers with the error envelope, the pages with a page that says so.
    if (answer.header("Content-Type").startsWith("application/json")) {
        QVERIFY(!answer.json().value(u"error"_s).toString().isEmpty());
        QVERIFY(!answer.json().value(u"errorDescription"_s).toString().isEmpty());
    } else {
        QVERIFY(answer.body.contains("unknown or has expired"));
    }
}

void TstDevServer::refusesUnknownTokens_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("authorization");

    const QString draftPath = u"/api/drafts/E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s;
    const QString todayPath = u"/api/consistency/today?timezone=Europe/Paris"_s;
    // A missing header, an empty bearer token, an unknown token and a scheme other than Bearer all
    // give 401 invalid_token.
    QTest::newRow("list, no header") << "GET"_ba << u"/api/drafts"_s << QByteArray();
    QTest::newRow("list, unknown token") << "GET"_ba << u"/api/drafts"_s << "Bearer nope"_ba;
    QTest::newRow("list, empty bearer") << "GET"_ba << u"/api/drafts"_s << "Bearer "_ba;
    QTest::newRow("upsert, unknown token") << "PUT"_ba << draftPath << "Bearer nope"_ba;
    QTest::newRow("delete, basic scheme") << "DELETE"_ba << draftPath << "Basic bm9wZQ=="_ba;
    QTest::newRow("reminder, unknown token") << "GET"_ba << todayPath << "Bearer nope"_ba;
}

void TstDevServer::refusesUnknownTokens()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(QByteArray, authorization);

    // The body is a valid draft, so the token is the only reason left for a refusal.
    QList<QNetworkReply::RawHeaderPair> headers{{"Content-Type", "application/json"}};
    if (!authorization.isEmpty())
        headers.append({"Authorization", authorization});
    const Answer answer = call(
        verb, path,
        draftJson(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s, u"x"_s, u"2025-03-01T08:00:00Z"_s),
        headers);
    QCOMPARE(answer.status, 401);
    QCOMPARE(answer.json().value(u"error"_s).toString(), u"invalid_token"_s);
    QVERIFY(!answer.json().value(u"errorDescription"_s).toString().isEmpty());
}

void TstDevServer::keepsDraftsPerMember()
{
    // Two members, so that each one's drafts can be checked as hidden from the other.
    const QString token = connectMember(u"Drafting Member"_s, u"drafts@example.com"_s)
                              .value(u"accessToken"_s)
                              .toString();
    const QString other =
        connectMember(u"Other Member"_s, u"other@example.com"_s).value(u"accessToken"_s).toString();
    QCOMPARE(withToken("GET", u"/api/drafts"_s, token).json(),
             QJsonObject({{u"drafts"_s, QJsonArray()}}));

    // The id may come in lower case; the stored copy comes back in upper case.
    const Answer first =
        withToken("PUT", u"/api/drafts/e621e1f8-c36c-495a-93fc-0c247a3e6e5f"_s, token,
                  draftJson(u"e621e1f8-c36c-495a-93fc-0c247a3e6e5f"_s, u"First\n\ndraft 𝗯𝗼𝗹𝗱"_s,
                            u"2025-03-01T09:00:00Z"_s));
    QCOMPARE(first.status, 200);
    QCOMPARE(first.json().value(u"id"_s).toString(), u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s);
    // Line breaks and characters outside the Basic Multilingual Plane come back unchanged.
    QCOMPARE(first.json().value(u"body"_s).toString(), u"First\n\ndraft 𝗯𝗼𝗹𝗱"_s);
    QCOMPARE(first.json().value(u"updatedAt"_s).toString(), u"2025-03-01T09:00:00Z"_s);
    const Answer second =
        withToken("PUT", u"/api/drafts/0B7E5A9C-3D1F-4E2A-9C8B-7A6F5E4D3C2B"_s, token,
                  draftJson(u"0B7E5A9C-3D1F-4E2A-9C8B-7A6F5E4D3C2B"_s, u"Second"_s,
                            u"2025-03-02T09:00:00Z"_s));
    QCOMPARE(second.status, 200);

    // Newest first, and only the owner's.
    const QJsonArray drafts =
        withToken("GET", u"/api/drafts"_s, token).json()[u"drafts"_s].toArray();
    QCOMPARE(drafts.size(), 2);
    // Each list item must equal, member for member, the answer its PUT returned.
    QCOMPARE(drafts.at(0).toObject(), second.json());
    QCOMPARE(drafts.at(1).toObject(), first.json());
    QCOMPARE(withToken("GET", u"/api/drafts"_s, other).json()[u"drafts"_s].toArray().size(), 0);
    // Another member cannot delete it either: the delete only reaches the caller's drafts.
    QCOMPARE(
        withToken("DELETE", u"/api/drafts/0B7E5A9C-3D1F-4E2A-9C8B-7A6F5E4D3C2B"_s, other).status,
        204);

    // A delete succeeds once and again: a retried delete must not fail.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Answer removed =
            withToken("DELETE", u"/api/drafts/0B7E5A9C-3D1F-4E2A-9C8B-7A6F5E4D3C2B"_s, token);
        // A delete of a draft that is already gone still answers 204 with an empty body.
        QCOMPARE(removed.status, 204);
        QVERIFY(removed.body.isEmpty());
    }
    const QJsonArray left = withToken("GET", u"/api/drafts"_s, token).json()[u"drafts"_s].toArray();
    QCOMPARE(left.size(), 1);
    // Only the first draft is left, unchanged.
    QCOMPARE(left.at(0).toObject(), first.json());
}

void TstDevServer::keepsTheNewerDraft()
{
    const QString token =
        connectMember(u"Newer Member"_s, u"newer@example.com"_s).value(u"accessToken"_s).toString();
    const QString path = u"/api/drafts/5F0C2D1E-8A7B-4C3D-9E8F-1A2B3C4D5E6F"_s;
    const QString id = u"5F0C2D1E-8A7B-4C3D-9E8F-1A2B3C4D5E6F"_s;
    QCOMPARE(
        withToken("PUT", path, token, draftJson(id, u"newer"_s, u"2025-03-05T10:00:00Z"_s)).status,
        200);

    // An older copy does not replace the newer one; the answer is the copy the server keeps.
    const Answer stale =
        withToken("PUT", path, token, draftJson(id, u"older"_s, u"2025-03-04T10:00:00Z"_s));
    QCOMPARE(stale.status, 200);
    QCOMPARE(stale.json().value(u"body"_s).toString(), u"newer"_s);
    // Dated 03-06, later than the stored copy, so it replaces it.
    const Answer later =
        withToken("PUT", path, token, draftJson(id, u"latest"_s, u"2025-03-06T10:00:00Z"_s));
    QCOMPARE(later.json().value(u"body"_s).toString(), u"latest"_s);
    QCOMPARE(withToken("GET", u"/api/drafts"_s, token).json()[u"drafts"_s][0][u"body"_s].toString(),
             u"latest"_s);
}

void TstDevServer::refusesMalformedDrafts_data()
{
    QTest::addColumn<QString>("pathId");
    QTest::addColumn<QByteArray>("body");

    const QString id = u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s;
    // Not a UUID, neither in the URL nor in the body.
    QTest::newRow("path id not a UUID")
        << u"draft-1"_s << draftJson(u"draft-1"_s, u"x"_s, u"2025-03-01T08:00:00Z"_s);
    // Both ids are valid, but they differ.
    QTest::newRow("body id differs")
        << id
        << draftJson(u"0B7E5A9C-3D1F-4E2A-9C8B-7A6F5E4D3C2B"_s, u"x"_s, u"2025-03-01T08:00:00Z"_s);
    // A fraction of a second makes the date unreadable.
    QTest::newRow("fractional seconds")
        << id << draftJson(id, u"x"_s, u"2025-03-01T08:00:00.250Z"_s);
    // Only the id is sent: body, createdAt and updatedAt are missing.
    QTest::newRow("body missing") << id
                                  << QByteArray(
                                         R"({"id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})");
    QTest::newRow("not JSON") << id << "<html>"_ba;
}

void TstDevServer::refusesMalformedDrafts()
{
    QFETCH(QString, pathId);
    QFETCH(QByteArray, body);

    // Every row signs in the same member, so an empty list at the end shows that no row stored
    // anything.
    const QString token = connectMember(u"Careful Member"_s, u"careful@example.com"_s)
                              .value(u"accessToken"_s)
                              .toString();
    const Answer answer = withToken("PUT", u"/api/drafts/"_s + pathId, token, body);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.json().value(u"error"_s).toString(), u"invalid_request"_s);
    QVERIFY(!answer.json().value(u"errorDescription"_s).toString().isEmpty());
    QCOMPARE(withToken("GET", u"/api/drafts"_s, token).json()[u"drafts"_s].toArray().size(), 0);
}

void TstDevServer::publishesPosts_data()
{
    QTest::addColumn<QString>("commentary");
    QTest::addColumn<bool>("ownToken");
    QTest::addColumn<bool>("ownMember");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    // The length is counted in UTF-16 units of the trimmed text: a styled letter counts two.
    QTest::newRow("accepted") << u"Hello\nLinkedIn 👋"_s << true << true << 201 << QString();
    QTest::newRow("3,000 letters") << u"a"_s.repeated(3000) << true << true << 201 << QString();
    QTest::newRow("3,001 letters")
        << u"a"_s.repeated(3001) << true << true << 422 << u"post_too_long"_s;
    QTest::newRow("1,500 styled letters")
        << u"𝗯"_s.repeated(1500) << true << true << 201 << QString();
    QTest::newRow("1,501 styled letters")
        << u"𝗯"_s.repeated(1501) << true << true << 422 << u"post_too_long"_s;
    // Trimming at both ends removes the CR, LF, tab and no-break space, leaving exactly 3000
    // letters.
    QTest::newRow("white space at both ends not counted")
        << u" \r\n\t"_s + u"a"_s.repeated(3000) + u"\n \u00a0"_s << true << true << 201
        << QString();
    // The inner CRLF is kept, which gives 1500 + 2 + 1499 = 3001 units.
    QTest::newRow("CRLF inside counts two")
        << u"a"_s.repeated(1500) + u"\r\n"_s + u"a"_s.repeated(1499) << true << true << 422
        << u"post_too_long"_s;
    // Nothing is left after trimming, so the post is refused as empty.
    QTest::newRow("blank") << u" \n "_s << true << true << 400 << u"empty_post"_s;
    QTest::newRow("unknown token") << u"Hello"_s << false << true << 401 << u"invalid_token"_s;
    // The token is valid, but the memberId belongs to someone else.
    QTest::newRow("another member's id")
        << u"Hello"_s << true << false << 403 << u"member_mismatch"_s;
}

void TstDevServer::publishesPosts()
{
    QFETCH(QString, commentary);
    QFETCH(bool, ownToken);
    QFETCH(bool, ownMember);
    QFETCH(int, status);
    QFETCH(QString, error);

    // Each row signs in the same member again and gets a new token.
    const QJsonObject token = connectMember(u"Posting Member"_s, u"posts@example.com"_s);
    const QString memberId = token[u"profile"_s][u"memberId"_s].toString();
    // Counted before the request, so a refusal can be shown to have added nothing.
    const qsizetype postsBefore = dataFile().value(u"posts"_s).toArray().size();
    const Answer answer =
        publish({{u"timezone"_s, u"Europe/Paris"_s},
                 {u"commentary"_s, commentary},
                 {u"memberId"_s, ownMember ? memberId : u"someone-else"_s},
                 {u"accessToken"_s, ownToken ? token[u"accessToken"_s].toString() : u"nope"_s}});
    QCOMPARE(answer.status, status);
    const QJsonArray posts = dataFile().value(u"posts"_s).toArray();
    if (status != 201) {
        QCOMPARE(answer.json().value(u"error"_s).toString(), error);
        QVERIFY(!answer.json().value(u"errorDescription"_s).toString().isEmpty());
        QCOMPARE(posts.size(), postsBefore);
        return;
    }
    // An accepted post is appended at the end of the posts array.
    QCOMPARE(posts.size(), postsBefore + 1);
    const QJsonObject post = posts.last().toObject();
    QCOMPARE(post.value(u"memberId"_s).toString(), memberId);
    QCOMPARE(post.value(u"commentary"_s).toString(), commentary);
    QCOMPARE(post.value(u"timezone"_s).toString(), u"Europe/Paris"_s);
    // The id in the answer is the id of the stored post.
    QCOMPARE(post.value(u"id"_s), answer.json().value(u"id"_s));
}

void TstDevServer::answersTodaysReminder()
{
    const QString token = connectMember(u"Reminded Member"_s, u"remind@example.com"_s)
                              .value(u"accessToken"_s)
                              .toString();
    // Fourteen hours ahead of UTC and eleven behind: never the same local date.
    QList<QJsonObject> answers;
    for (const QByteArray &zoneId : {"Pacific/Kiritimati"_ba, "Pacific/Pago_Pago"_ba}) {
        const QTimeZone zone(zoneId);
        // The local date is taken both before and after the call, so passing midnight during the
        // request cannot fail the check.
        const QDate before = QDateTime::currentDateTimeUtc().toTimeZone(zone).date();
        const Answer answer = withToken(
            "GET", u"/api/consistency/today?timezone="_s + QString::fromLatin1(zoneId), token);
        const QDate after = QDateTime::currentDateTimeUtc().toTimeZone(zone).date();
        QCOMPARE(answer.status, 200);
        const QJsonObject today = answer.json();
        const QDate localDate = QDate::fromString(today[u"localDate"_s].toString(), Qt::ISODate);
        QVERIFY2(localDate == before || localDate == after, zoneId.constData());
        QVERIFY(!today[u"action"_s].toString().isEmpty());
        QVERIFY(!today[u"reminder"_s][u"title"_s].toString().isEmpty());
        QVERIFY(!today[u"reminder"_s][u"body"_s].toString().isEmpty());
        // The deeplink starts with the scheme given at launch, followed by a colon.
        QVERIFY(today[u"reminder"_s][u"deeplink"_s].toString().startsWith(callbackScheme + u':'));
        answers.append(today);
    }
    // UTC+14 and UTC-11 lie 25 hours apart, so their local dates always differ.
    QVERIFY(answers.at(0)[u"localDate"_s] != answers.at(1)[u"localDate"_s]);
    QVERIFY(answers.at(0)[u"reminder"_s][u"body"_s] != answers.at(1)[u"reminder"_s][u"body"_s]);
}

void TstDevServer::refusesReminderWithoutTimeZone_data()
{
    QTest::addColumn<QString>("query");
    QTest::newRow("missing") << QString();
    QTest::newRow("not a zone") << u"?timezone=Mars/Olympus"_s;
}

void TstDevServer::refusesReminderWithoutTimeZone()
{
    QFETCH(QString, query);
    // Same name and email as answersTodaysReminder, so the same member with a new token.
    const QString token = connectMember(u"Reminded Member"_s, u"remind@example.com"_s)
                              .value(u"accessToken"_s)
                              .toString();
    // A missing time zone and an unknown one get the same refusal.
    const Answer answer = withToken("GET", u"/api/consistency/today"_s + query, token);
    QCOMPARE(answer.status, 400);
    QCOMPARE(answer.json().value(u"error"_s).toString(), u"invalid_timezone"_s);
}

void TstDevServer::receivesFeedback()
{
    // The bytes only begin like a JPEG, so they pass only if the server does not check the image.
    const QByteArray image("\xff\xd8\xff\xe0 not really a JPEG");
    const QJsonObject request{
        {u"name"_s, u"Ada Example"_s},
        {u"linkedInId"_s, u"dev-123"_s},
        {u"email"_s, u""_s},
        {u"title"_s, u"  Idea \n"_s},
        {u"message"_s, u"\nPlease add\n\nmore cards. "_s},
        {u"attachments"_s,
         QJsonArray{QJsonObject{{u"filename"_s, u"feedback-1.jpg"_s},
                                {u"content"_s, QString::fromLatin1(image.toBase64())}}}},
    };
    const Answer answer =
        call("POST", u"/api/feedback"_s, compact(request), {{"Content-Type", "application/json"}});
    QCOMPARE(answer.status, 201);

    // The newest feedback is last in the array.
    const QJsonObject stored = dataFile().value(u"feedback"_s).toArray().last().toObject();
    QCOMPARE(stored.value(u"id"_s), answer.json().value(u"id"_s));
    QCOMPARE(stored.value(u"linkedInId"_s).toString(), u"dev-123"_s);
    QCOMPARE(stored.value(u"title"_s).toString(), u"Idea"_s);
    QCOMPARE(stored.value(u"message"_s).toString(), u"Please add\n\nmore cards."_s);
    // The image is a file beside the data file, not base64 inside it.
    const QJsonObject attachment = stored[u"attachments"_s][0].toObject();
    // QJsonObject keys come sorted, so this demands exactly these three and no "content".
    QCOMPARE(attachment.keys(), (QStringList{u"file"_s, u"filename"_s, u"size"_s}));
    QCOMPARE(attachment.value(u"filename"_s).toString(), u"feedback-1.jpg"_s);
    QCOMPARE(attachment.value(u"size"_s).toInt(), image.size());
    const QString file = attachment.value(u"file"_s).toString();
    // The path is relative to the data file's folder: the record's id, then "-1", then the sent
    // extension.
    QCOMPARE(file, u"data.attachments/%1-1.jpg"_s.arg(stored.value(u"id"_s).toString()));
    QCOMPARE(readFile(QFileInfo(m_dataPath).dir().filePath(file)), image);
    // The base64 form of the image must not appear anywhere in the data file.
    QVERIFY(!readFile(m_dataPath).contains(image.toBase64()));
}

void TstDevServer::movesInlineAttachmentsOutOfTheDataFile()
{
    // A data file from before attachments were files: the image is base64 inside it.
    const QByteArray image("\x89PNG not really a picture");
    // A data file in its own folder, kept apart from the shared server's files.
    const QString path = m_dir.filePath(u"inline/data.json"_s);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Format 1 with only feedback in it. The attachment name tries to climb out of the folder, and
    // the image is inline base64.
    old.write(compact(QJsonObject{
        {u"format"_s, 1},
        {u"feedback"_s,
         QJsonArray{QJsonObject{
             {u"id"_s, u"0B7E5A9C-3D1F-4E2A-9C8B-7A6F5E4D3C2B"_s},
             {u"message"_s, u"Kept"_s},
             {u"attachments"_s,
              QJsonArray{QJsonObject{{u"filename"_s, u"../../evil.png"_s},
                                     {u"size"_s, image.size()},
                                     {u"content"_s, QString::fromLatin1(image.toBase64())}}}}}}}}));
    old.close();

    QProcess server;
    // The server is started and then stopped with no request, so whatever rewrites the file does
    // so without any request.
    QVERIFY(launch(server, path));
    server.terminate();
    QVERIFY(server.waitForFinished(10000));

    const QJsonObject record = QJsonDocument::fromJson(readFile(path))[u"feedback"_s][0].toObject();
    QCOMPARE(record.value(u"message"_s).toString(), u"Kept"_s);
    const QJsonObject attachment = record[u"attachments"_s][0].toObject();
    // The inline copy is gone from the record.
    QVERIFY(!attachment.contains(u"content"_s));
    // The sent name lends only its extension: the file stays in the attachments folder.
    QCOMPARE(attachment.value(u"file"_s).toString(),
             u"data.attachments/0B7E5A9C-3D1F-4E2A-9C8B-7A6F5E4D3C2B-1.png"_s);
    // The bytes now sit in the file beside the data file, unchanged.
    QCOMPARE(readFile(m_dir.filePath(u"inline/"_s) + attachment.value(u"file"_s).toString()),
             image);
}

void TstDevServer::refusesBadFeedback_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    // A feedback body whose only varying parts are the message and the attachments.
    const auto feedback = [](const QString &message, const QJsonArray &attachments) {
        return compact(QJsonObject{{u"name"_s, u""_s},
                                   {u"linkedInId"_s, u""_s},
                                   {u"email"_s, u""_s},
                                   {u"title"_s, u""_s},
                                   {u"message"_s, message},
                                   {u"attachments"_s, attachments}});
    };
    // A blank message is 422, while attachments without content or that are not base64 are 400, as
    // is a body that is not JSON.
    QTest::newRow("blank message") << feedback(u" \n "_s, {}) << 422 << u"empty_message"_s;
    QTest::newRow("attachment not base64")
        << feedback(u"Hi"_s, {QJsonObject{{u"filename"_s, u"a.jpg"_s}, {u"content"_s, u"%%%"_s}}})
        << 400 << u"invalid_request"_s;
    QTest::newRow("attachment without content")
        << feedback(u"Hi"_s, {QJsonObject{{u"filename"_s, u"a.jpg"_s}}}) << 400
        << u"invalid_request"_s;
    // Form text sent under the JSON content type.
    QTest::newRow("not JSON") << "message=Hi"_ba << 400 << u"invalid_request"_s;
}

void TstDevServer::refusesBadFeedback()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);

    const qsizetype before = dataFile().value(u"feedback"_s).toArray().size();
    const Answer answer =
        call("POST", u"/api/feedback"_s, body, {{"Content-Type", "application/json"}});
    QCOMPARE(answer.status, status);
    QCOMPARE(answer.json().value(u"error"_s).toString(), error);
    // No refusal leaves a new record behind.
    QCOMPARE(dataFile().value(u"feedback"_s).toArray().size(), before);
}

void TstDevServer::disconnectKeepsDrafts()
{
    const QJsonObject token = connectMember(u"Leaving Member"_s, u"leaving@example.com"_s);
    const QString accessToken = token[u"accessToken"_s].toString();
    const QString memberId = token[u"profile"_s][u"memberId"_s].toString();
    const QString id = u"7D4C3B2A-1F0E-4D9C-8B7A-6F5E4D3C2B1A"_s;
    QCOMPARE(withToken("PUT", u"/api/drafts/"_s + id, accessToken,
                       draftJson(id, u"kept"_s, u"2025-03-01T09:00:00Z"_s))
                 .status,
             200);

    // The body names the member being disconnected.
    const Answer disconnected = withToken("POST", u"/api/linkedin/disconnect"_s, accessToken,
                                          compact(QJsonObject{{u"linkedInId"_s, memberId}}));
    QCOMPARE(disconnected.status, 200);
    // The old token stops working at once.
    QCOMPARE(withToken("GET", u"/api/drafts"_s, accessToken).status, 401);

    // Signing in again reaches the same member, whose draft is still there.
    const QString fresh = connectMember(u"Leaving Member"_s, u"leaving@example.com"_s)
                              .value(u"accessToken"_s)
                              .toString();
    const QJsonArray drafts =
        withToken("GET", u"/api/drafts"_s, fresh).json()[u"drafts"_s].toArray();
    QCOMPARE(drafts.size(), 1);
    QCOMPARE(drafts.at(0)[u"body"_s].toString(), u"kept"_s);
}

void TstDevServer::deleteAccountRemovesDrafts()
{
    const QJsonObject token = connectMember(u"Deleted Member"_s, u"deleted@example.com"_s);
    const QString accessToken = token[u"accessToken"_s].toString();
    const QString memberId = token[u"profile"_s][u"memberId"_s].toString();
    const QString id = u"9A8B7C6D-5E4F-4A3B-8C2D-1E0F9A8B7C6D"_s;
    QCOMPARE(withToken("PUT", u"/api/drafts/"_s + id, accessToken,
                       draftJson(id, u"gone"_s, u"2025-03-01T09:00:00Z"_s))
                 .status,
             200);
    // A second member, whose draft must survive the first one's deletion.
    const QJsonObject other = connectMember(u"Staying Member"_s, u"staying@example.com"_s);
    const QString otherId = u"1B2C3D4E-5F6A-4B7C-8D9E-0F1A2B3C4D5E"_s;
    QCOMPARE(withToken("PUT", u"/api/drafts/"_s + otherId, other[u"accessToken"_s].toString(),
                       draftJson(otherId, u"stays"_s, u"2025-03-01T09:00:00Z"_s))
                 .status,
             200);

    const Answer deleted = withToken("POST", u"/api/account/delete"_s, accessToken,
                                     compact(QJsonObject{{u"linkedInId"_s, memberId}}));
    QCOMPARE(deleted.status, 200);
    QCOMPARE(withToken("GET", u"/api/drafts"_s, accessToken).status, 401);
    // The store keeps both members and drafts under the member id, and neither entry is left.
    QVERIFY(!dataFile()[u"members"_s].toObject().contains(memberId));
    QVERIFY(!dataFile()[u"drafts"_s].toObject().contains(memberId));

    const QString fresh = connectMember(u"Deleted Member"_s, u"deleted@example.com"_s)
                              .value(u"accessToken"_s)
                              .toString();
    // A new sign-in with the same identity starts with no drafts.
    QCOMPARE(withToken("GET", u"/api/drafts"_s, fresh).json()[u"drafts"_s].toArray().size(), 0);
    QCOMPARE(withToken("GET", u"/api/drafts"_s, other[u"accessToken"_s].toString())
                 .json()[u"drafts"_s]
                 .toArray()
                 .size(),
             1);
}

void TstDevServer::refusesAccountRequestsWithoutProof_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("token");   // whose: "member", "other", "unknown" or "none"
    QTest::addColumn<QByteArray>("body"); // empty: the member's own id
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error"); // empty: answered as done, and nothing changed

    // Each kind of refusal is run against both account endpoints.
    for (const QString &path : {u"/api/linkedin/disconnect"_s, u"/api/account/delete"_s}) {
        const bool deleting = path.contains(u"delete"_s);
        // The tag is the last path segment, "disconnect" or "delete".
        const QByteArray tag = path.sliced(path.lastIndexOf(u'/') + 1).toLatin1();
        QTest::addRow("%s, no token", tag.constData())
            << path << u"none"_s << QByteArray() << 401 << u"invalid_token"_s;
        QTest::addRow("%s, another member's token", tag.constData())
            << path << u"other"_s << QByteArray() << 403 << u"member_mismatch"_s;
        // A token the server does not know has no connection to drop; deleting needs proof.
        QTest::addRow("%s, unknown token", tag.constData())
            << path << u"unknown"_s << QByteArray() << (deleting ? 401 : 200)
            << (deleting ? u"invalid_token"_s : QString());
        // A body with no member id, an empty id, or form text under the JSON type is 400 at either
        // endpoint.
        QTest::addRow("%s, no member id", tag.constData())
            << path << u"member"_s << "{}"_ba << 400 << u"invalid_request"_s;
        QTest::addRow("%s, empty member id", tag.constData())
            << path << u"member"_s << R"({"linkedInId": ""})"_ba << 400 << u"invalid_request"_s;
        QTest::addRow("%s, body not JSON", tag.constData())
            << path << u"member"_s << "linkedInId=x"_ba << 400 << u"invalid_request"_s;
    }
}

void TstDevServer::refusesAccountRequestsWithoutProof()
{
    QFETCH(QString, path);
    QFETCH(QString, token);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);

    // Every row signs in the same two members again.
    const QJsonObject member = connectMember(u"Proving Member"_s, u"proving@example.com"_s);
    const QString memberToken = member[u"accessToken"_s].toString();
    const QString memberId = member[u"profile"_s][u"memberId"_s].toString();
    const QString otherToken = connectMember(u"Other Prover"_s, u"other.prover@example.com"_s)
                                   .value(u"accessToken"_s)
                                   .toString();
    QList<QNetworkReply::RawHeaderPair> headers{{"Content-Type", "application/json"}};
    const QMap<QString, QString> tokens{
        {u"member"_s, memberToken}, {u"other"_s, otherToken}, {u"unknown"_s, u"dev_unknown"_s}};
    // "none" has no entry here, so that row sends no Authorization header.
    if (tokens.contains(token))
        headers.append({"Authorization", "Bearer " + tokens.value(token).toUtf8()});

    // An empty body in the row means the member's own id is sent.
    const Answer answer =
        call("POST", path, body.isEmpty() ? compact({{u"linkedInId"_s, memberId}}) : body, headers);
    QCOMPARE(answer.status, status);
    if (!error.isEmpty())
        QCOMPARE(answer.json().value(u"error"_s).toString(), error);
    // The member is still connected, with the account and its token.
    QCOMPARE(withToken("GET", u"/api/drafts"_s, memberToken).status, 200);
    // The member still appears in the store, so the refusal, or the 200 for an unknown token,
    // removed nothing.
    QVERIFY(dataFile()[u"members"_s].toObject().contains(memberId));
}

void TstDevServer::refusesBodiesNotSentAsJson_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("contentType"); // empty: none
    QTest::addColumn<int>("status");

    // What a page on another site may send without asking first: a form or plain text.
    const QString draftPath = u"/api/drafts/E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s;
    QTest::newRow("draft as plain text") << "PUT"_ba << draftPath << "text/plain"_ba << 415;
    QTest::newRow("feedback without a type") << "POST"_ba << u"/api/feedback"_s << ""_ba << 415;
    QTest::newRow("disconnect as plain text")
        << "POST"_ba << u"/api/linkedin/disconnect"_s << "text/plain;charset=UTF-8"_ba << 415;
    QTest::newRow("deletion as a form")
        << "POST"_ba << u"/api/account/delete"_s << "application/x-www-form-urlencoded"_ba << 415;
    // The media type matches without regard to case, and a charset parameter is allowed.
    QTest::newRow("JSON with a charset")
        << "PUT"_ba << draftPath << "Application/JSON; charset=utf-8"_ba << 200;
}

void TstDevServer::refusesBodiesNotSentAsJson()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);

    const QJsonObject member = connectMember(u"Typing Member"_s, u"typing@example.com"_s);
    const QString accessToken = member[u"accessToken"_s].toString();
    const QString memberId = member[u"profile"_s][u"memberId"_s].toString();
    QByteArray body = compact({{u"linkedInId"_s, memberId}});
    // Twelve characters is the length of "/api/drafts/", so what remains is the id.
    if (path.startsWith(u"/api/drafts/"_s))
        body = draftJson(path.sliced(12), u"typed"_s, u"2025-03-01T08:00:00Z"_s);
    else if (path == u"/api/feedback"_s)
        body = compact({{u"name"_s, u""_s},
                        {u"linkedInId"_s, u""_s},
                        {u"email"_s, u""_s},
                        {u"title"_s, u""_s},
                        {u"message"_s, u"Typed"_s},
                        {u"attachments"_s, QJsonArray()}});
    QList<QNetworkReply::RawHeaderPair> headers{
        {"Authorization", "Bearer " + accessToken.toUtf8()}};
    // An empty value in the row sends no Content-Type header at all.
    if (!contentType.isEmpty())
        headers.append({"Content-Type", contentType});

    const qsizetype feedbackBefore = dataFile().value(u"feedback"_s).toArray().size();
    const Answer answer = call(verb, path, body, headers);
    QCOMPARE(answer.status, status);
    // A 415 refusal stores neither feedback nor a draft.
    if (status == 415) {
        QCOMPARE(answer.json().value(u"error"_s).toString(), u"unsupported_media_type"_s);
        QCOMPARE(dataFile().value(u"feedback"_s).toArray().size(), feedbackBefore);
        const Answer drafts = withToken("GET", u"/api/drafts"_s, accessToken);
        QCOMPARE(drafts.status, 200);
        QVERIFY(!drafts.body.contains("typed"));
    }
}

void TstDevServer::servesLoopbackHostsOnly_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("status");

    // Loopback names are accepted in either case, with or without a port, and that includes the
    // IPv6 loopback.
    QTest::newRow("127.0.0.1") << "127.0.0.1"_ba << 200;
    QTest::newRow("localhost with a port") << "localhost:8787"_ba << 200;
    QTest::newRow("upper case") << "LOCALHOST:8787"_ba << 200;
    QTest::newRow("IPv6 loopback") << "[::1]:8787"_ba << 200;
    // A page on another site that points its own host name at 127.0.0.1 gets nothing.
    QTest::newRow("another name") << "evil.example:8787"_ba << 421;
    QTest::newRow("IPv6 loopback prefix") << "[::1].evil.example"_ba << 421;
    QTest::newRow("address prefix") << "127.0.0.1.evil.example"_ba << 421;
    QTest::newRow("localhost prefix") << "localhost.evil.example:8787"_ba << 421;
    QTest::newRow("port that is no number") << "localhost:evil.example"_ba << 421;
    QTest::newRow("two ports") << "127.0.0.1:8787:80"_ba << 421;
    QTest::newRow("empty port") << "localhost:"_ba << 421;
    QTest::newRow("trailing dot") << "localhost."_ba << 421;
}

void TstDevServer::servesLoopbackHostsOnly()
{
    QFETCH(QByteArray, host);
    QFETCH(int, status);

    // This header replaces the Host header that would otherwise be sent for the URL.
    const Answer answer = call("GET", u"/api/linkedin/cli/start"_s, {}, {{"Host", host}});
    QCOMPARE(answer.status, status);
    if (status != 200)
        QCOMPARE(answer.json().value(u"error"_s).toString(), u"misdirected_request"_s);
}

void TstDevServer::refusesUnknownPaths()
{
    const Answer missing = call("GET", u"/api/nothing"_s);
    QCOMPARE(missing.status, 404);
    QCOMPARE(missing.json().value(u"error"_s).toString(), u"not_found"_s);
    // The path exists but takes only GET, so the answer is 405 and the Allow header names GET.
    const Answer wrongMethod = call("POST", u"/api/drafts"_s);
    QCOMPARE(wrongMethod.status, 405);
    QCOMPARE(wrongMethod.header("Allow"), "GET"_ba);
}

void TstDevServer::keepsDataAcrossRestarts()
{
    // The draft stored below must still be there after a restart on the same data file.
    const QJsonObject token = connectMember(u"Lasting Member"_s, u"lasting@example.com"_s);
    const QString accessToken = token[u"accessToken"_s].toString();
    const QString id = u"2C3D4E5F-6A7B-4C8D-9E0F-1A2B3C4D5E6F"_s;
    const Answer saved = withToken("PUT", u"/api/drafts/"_s + id, accessToken,
                                   draftJson(id, u"survives"_s, u"2025-03-01T09:00:00Z"_s));
    QCOMPARE(saved.status, 200);

    // The new process may get another port, and startServer() stores it, so url() follows.
    stopServer();
    QVERIFY(startServer());
    const QJsonArray drafts =
        withToken("GET", u"/api/drafts"_s, accessToken).json()[u"drafts"_s].toArray();
    QCOMPARE(drafts.size(), 1);
    QCOMPARE(drafts.at(0).toObject(), saved.json());
    // The posts and feedback come from earlier tests in declaration order.
    QVERIFY(dataFile().value(u"posts"_s).toArray().size() > 0);
    QVERIFY(dataFile().value(u"feedback"_s).toArray().size() > 0);

    // The file keeps digests of the tokens, never a usable token.
    QFile file(m_dataPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // No issued token may be empty, and none may appear as it was issued.
    for (const QString &issued : std::as_const(m_issuedTokens))
        QVERIFY2(!issued.isEmpty() && !content.contains(issued.toUtf8()), qPrintable(issued));
    // Neither the group nor others may read the data file.
    QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

void TstDevServer::logsRequestsWithoutSecrets()
{
    const QJsonObject token = connectMember(u"Logged Member"_s, u"logged@example.com"_s);
    QCOMPARE(publish({{u"timezone"_s, u"Europe/Paris"_s},
                      {u"commentary"_s, u"A very private post text"_s},
                      {u"memberId"_s, token[u"profile"_s][u"memberId"_s].toString()},
                      {u"accessToken"_s, token[u"accessToken"_s].toString()}})
                 .status,
             201);
    // Stderr arrives through a signal, so the check is retried until the line shows up.
    QTRY_VERIFY(m_log.contains("POST /api/linkedin/post 201 "));

    // Every line so far, from this test and all earlier ones, both before and after the restart.
    const QList<QByteArray> lines = m_log.trimmed().split('\n');
    // A request whose request line could not be read shows as "- -".
    static const QRegularExpression shape(
        u"^((GET|PUT|POST|DELETE) /\\S*|- -) (\\d{3}|- \\(client gone\\)) \\d+ms$"_s);
    for (const QByteArray &line : lines)
        QVERIFY2(shape.match(QString::fromUtf8(line)).hasMatch(), line.constData());
    // Lines left by refusesUnknownTokens and keepsDraftsPerMember: the path is logged in the
    // letter case it was sent in.
    QVERIFY(m_log.contains("GET /api/drafts 401 "));
    QVERIFY(m_log.contains("PUT /api/drafts/e621e1f8-c36c-495a-93fc-0c247a3e6e5f 200 "));
    QVERIFY(!m_log.contains("A very private post text"));
    // No query carrying a flow state may reach the log.
    QVERIFY(!m_log.contains("state="));
    for (const QString &issued : std::as_const(m_issuedTokens))
        QVERIFY2(!m_log.contains(issued.toUtf8()), qPrintable(issued));
}

void TstDevServer::readsRequestsHoweverFramed_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QList<int>>("statuses"); // of the answers, in order

    const QByteArray body = compact({{u"name"_s, u""_s},
                                     {u"linkedInId"_s, u""_s},
                                     {u"email"_s, u""_s},
                                     {u"title"_s, u""_s},
                                     {u"message"_s, u"Framed"_s},
                                     {u"attachments"_s, QJsonArray()}});
    // The length in bytes of the compact body.
    const QByteArray length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // "Connection: close" makes the server close after it answers, so exchange() need not wait out
    // its silence.
    const QByteArray post = "POST /api/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/json\r\nConnection: close\r\n";
    const QByteArray start = "GET /api/linkedin/cli/start HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // The body after its first five bytes, sent as the second chunk.
    const QByteArray rest = body.sliced(5);
    QTest::newRow("declared length") << post + length + "\r\n" + body << QList<int>{201};
    // A first chunk of 5 bytes with an extension, a second of the remaining length in hex, then
    // the closing chunk with one trailer field.
    QTest::newRow("chunks with an extension and a trailer")
        << post + "Transfer-Encoding: chunked\r\n\r\n5;note=x\r\n" + body.first(5) + "\r\n" +
               QByteArray::number(rest.size(), 16) + "\r\n" + rest + "\r\n0\r\nX-Sum: none\r\n\r\n"
        << QList<int>{201};
    // Sent all at once without waiting, yet the interim 100 answer must still come before 201.
    QTest::newRow("expecting 100-continue")
        << post + "Expect: 100-continue\r\n" + length + "\r\n" + body << QList<int>{100, 201};
    // Two requests on one connection, answered in order.
    QTest::newRow("two on one connection")
        << start + "\r\n" + post + length + "\r\n" + body << QList<int>{200, 201};
    // The answer still comes as HTTP/1.1, which is what the status pattern looks for.
    QTest::newRow("HTTP/1.0 closes after the answer")
        << "GET /api/linkedin/cli/start HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"_ba << QList<int>{200};
    // A transfer coding other than chunked is not implemented, so it gets 501.
    QTest::newRow("unknown transfer coding") << post + "Transfer-Encoding: gzip\r\n\r\n"
                                             << QList<int>{501};
    // Both framings at once is a malformed request.
    QTest::newRow("length and chunks at once")
        << post + length + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"
        << QList<int>{400};
    // Leading zeros do not change the decimal length.
    QTest::newRow("length with leading zeros")
        << post + "Content-Length: 0000000000000000" + QByteArray::number(body.size()) +
               "\r\n\r\n" + body
        << QList<int>{201};
    QTest::newRow("length that is no number") << post + "Content-Length: 12abc\r\n\r\n"
                                              << QList<int>{400};
    QTest::newRow("no version") << "GET /api/linkedin/cli/start\r\nHost: 127.0.0.1\r\n\r\n"_ba
                                << QList<int>{400};
    QTest::newRow("header without a colon") << start + "Connection close\r\n\r\n"
                                            << QList<int>{400};
}

void TstDevServer::readsRequestsHoweverFramed()
{
    QFETCH(QByteArray, request);
    QFETCH(QList<int>, statuses);

    const qsizetype feedbackBefore = dataFile().value(u"feedback"_s).toArray().size();
    const QByteArray answers = exchange(m_port, request);
    // Counts every status line, the interim 100 included.
    static const QRegularExpression statusLine(u"HTTP/1\\.1 (\\d{3}) "_s);
    QList<int> seen;
    for (const auto &match : statusLine.globalMatch(QString::fromLatin1(answers)))
        seen.append(match.captured(1).toInt());
    QCOMPARE(seen, statuses);
    const QJsonArray feedback = dataFile().value(u"feedback"_s).toArray();
    // One new feedback record for each 201, and the last one is the framed message.
    QCOMPARE(feedback.size(), feedbackBefore + statuses.count(201));
    if (statuses.contains(201))
        QCOMPARE(feedback.last()[u"message"_s].toString(), u"Framed"_s);
}

void TstDevServer::cutsOffOversizedRequests_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("chunked");       // the flood goes out as chunks of 1 MiB
    QTest::addColumn<QByteArray>("refusal"); // the answer that ends the flood
    QTest::addColumn<int>("peakGrowthMiB");  // the most the server may grow meanwhile

    const QByteArray feedback = "POST /api/feedback HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/json\r\n";
    // A declared gigabyte is refused before the body is read, so growth must stay under 8 MiB.
    QTest::newRow("declared past the limit") << feedback + "Content-Length: 1073741824\r\n\r\n"
                                             << false << "HTTP/1.1 413 "_ba << 8;
    // The server may hold up to the limit (32 MiB) before it can tell; not the whole flood.
    QTest::newRow("chunked past the limit") << feedback + "Transfer-Encoding: chunked\r\n\r\n"
                                            << true << "HTTP/1.1 413 "_ba << 40;
    // What follows the declared body is read as the next request's head, which never ends.
    QTest::newRow("more than declared")
        << feedback + "Content-Length: 2\r\n\r\n{}" << false << "HTTP/1.1 431 "_ba << 8;
}

void TstDevServer::cutsOffOversizedRequests()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, chunked);
    QFETCH(QByteArray, refusal);
    QFETCH(int, peakGrowthMiB);

    // A server of its own, so that its memory tells of this request alone.
    QProcess server;
    // A server of its own, with its own data file.
    const quint16 port = launch(server, m_dir.filePath(u"limits.json"_s));
    QVERIFY(port);
    const QByteArray start = "GET /api/linkedin/cli/start HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Connection: close\r\n\r\n";
    // A first request, so that the baseline peak already includes normal serving.
    QVERIFY(exchange(port, start).startsWith("HTTP/1.1 200 "));
    const qint64 peakBefore = peakResidentBytes(server.processId());
    QVERIFY(peakBefore > 0);

    // Up to 64 MiB, sent until the server answers with the refusal or stops reading.
    constexpr qint64 flood = qint64(64) << 20;
    const QByteArray piece(1 << 20, 'x');
    // In chunked form each piece is framed with its size in hex, 100000 for 1048576 bytes.
    const QByteArray framed =
        chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece;
    QTcpSocket client;
    client.connectToHost(u"127.0.0.1"_s, port);
    QVERIFY(client.waitForConnected(5000));
    client.write(head);
    qint64 sent = 0;
    QByteArray received;
    // Sending stops at the full flood, on disconnection, or once the refusal has been seen.
    while (sent < flood && client.state() == QAbstractSocket::ConnectedState &&
           !received.contains(refusal)) {
        client.write(framed);
        sent += piece.size();
        // Waits up to five seconds each time for the client buffer to drain.
        while (client.bytesToWrite() > 0 && client.waitForBytesWritten(5000)) {
        }
        // Picks up an early refusal so the loop can stop.
        received += client.readAll();
    }
    while (!received.contains(refusal) && client.waitForReadyRead(5000))
        received += client.readAll();
    received += client.readAll();

    QVERIFY2(received.contains(refusal), received.left(300).constData());
    // Fewer than 64 pieces went out, so the server cut the request off before taking all of it.
    QVERIFY2(sent < flood, "the server read the whole flood");
    if (refusal.contains("413"))
        QVERIFY(received.contains(R"("error":"payload_too_large")"));
#ifndef __SANITIZE_ADDRESS__
    // Under AddressSanitizer freed buffers stay in its quarantine, so the peak tells of the
    // sanitizer rather than of the server; the flood not being read whole still shows the cut.
    const qint64 growth = peakResidentBytes(server.processId()) - peakBefore;
    // For example, 8 MiB is 8 << 20 = 8388608 bytes of growth allowed beyond the baseline peak.
    QVERIFY2(growth < qint64(peakGrowthMiB) << 20, QByteArray::number(growth).constData());
#else
    // In sanitizer builds these two values go unused.
    Q_UNUSED(peakBefore);
    Q_UNUSED(peakGrowthMiB);
#endif
    // The server goes on serving.
    QVERIFY(exchange(port, start).startsWith("HTTP/1.1 200 "));
    server.terminate();
    QVERIFY(server.waitForFinished(10000));
}

// A console application, so no GUI is needed while the event loop runs the network replies and
// signal waits.
QTEST_GUILESS_MAIN(TstDevServer)
#include "tst_devserver.moc"
