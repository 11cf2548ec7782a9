/*
 * Tests the post service's publish call against a loopback TestServer and reads back the request
 * that the server recorded. boundaryOf and formFields parse the multipart/form-data request on
 * their own, apart from the service, so the tests can compare the exact text fields that were
 * sent. The cases cover trimming and base paths, refusals made before any request, how status
 * codes and JSON error bodies turn into the failure description, a dropped connection, and a fresh
 * boundary for each request. Each test builds its own server and service and waits on publish with
 * QCoro::waitFor.
 */
#include "LinkedInPostError.h"
#include "LinkedInPostService.h"
#include "TestServer.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;

using Fields = QMap<QString, QString>;
using Credential = std::optional<LinkedInPostCredential>;

namespace {

// Appended to the base URL's path: with base /v1 the request path must be /v1 followed by this
// path.
constexpr auto postPath = "/api/linkedin/post"_L1;
// The token and member id for every publishing test; they must come back as the accessToken and
// memberId form fields.
const LinkedInPostCredential credential{u"token-1"_s, u"member-7"_s};

// The boundary from a "multipart/form-data; boundary=..." header, or an empty array.
QByteArray boundaryOf(const QByteArray &contentType)
{
    // Only this exact spelling, spacing included, is recognised: "multipart/form-data;
    // boundary=abc" gives abc, and any other spelling gives an empty array.
    constexpr QByteArrayView prefix("multipart/form-data; boundary=");
    return contentType.startsWith(prefix) ? contentType.mid(prefix.size()) : QByteArray();
}

// The text fields of a multipart/form-data body, read from the format's grammar; nothing
// when the body is malformed.
std::optional<Fields> formFields(const QByteArray &body, const QByteArray &boundary)
{
    // For boundary B the body must open with "--B\r\n", separate its parts with "\r\n--B", and end
    // with "--B--\r\n".
    const QByteArray delimiter = "--" + boundary;
    const QByteArray closing = delimiter + "--\r\n";
    const QByteArray opening = delimiter + "\r\n";
    const QByteArray nextDelimiter = "\r\n" + delimiter;
    // Both ends are checked first, so the loop only walks between the opening delimiter and the
    // closing one.
    if (!body.endsWith(closing) || !body.startsWith(opening))
        return std::nullopt;
    // Each part must begin with exactly this header and end its headers with the name's closing
    // quote and a blank line; any other header makes the whole body count as malformed.
    constexpr QByteArrayView dispositionPrefix("Content-Disposition: form-data; name=\"");
    constexpr QByteArrayView headersEnd("\"\r\n\r\n");
    Fields fields;
    // Parsing starts just after "--B\r\n" (the delimiter plus two bytes) and stops where the
    // closing delimiter begins.
    qsizetype at = delimiter.size() + 2;
    const qsizetype end = body.size() - closing.size();
    while (at < end) {
        if (body.mid(at, dispositionPrefix.size()) != dispositionPrefix)
            return std::nullopt;
        at += dispositionPrefix.size();
        // The name ends at the first quote followed by a blank line, and the value ends at the
        // next CRLF and delimiter; a value that ends before the name means the part lacks the
        // expected headers.
        const qsizetype nameEnd = body.indexOf(headersEnd, at);
        const qsizetype valueEnd = body.indexOf(nextDelimiter, at);
        if (nameEnd < 0 || valueEnd < 0 || nameEnd > valueEnd)
            return std::nullopt;
        const QString name = QString::fromUtf8(body.mid(at, nameEnd - at));
        const qsizetype valueStart = nameEnd + headersEnd.size();
        // Values are decoded from UTF-8 and otherwise kept as they are; for a repeated name, QMap
        // keeps only the last value.
        fields.insert(name, QString::fromUtf8(body.mid(valueStart, valueEnd - valueStart)));
        // Skips the CRLF and the delimiter: after the last part this lands inside "--\r\n", past
        // end, so the loop stops; otherwise the CRLF before the next part's headers is skipped.
        at = valueEnd + 2 + delimiter.size();
        if (body.mid(at, 2) == "\r\n")
            at += 2;
    }
    return fields;
}

} // namespace

class TestLinkedInPostService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendsTheFormWithTheTrimmedText_data()
    {
        // basePath is appended to the server URL, and the request must go to basePath followed by
        // postPath.
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("commentary");

        // Only whitespace at the ends is removed; inner blank lines and double spaces stay.
        QTest::newRow("blank lines around, inner blank lines kept")
            << QString() << u"\n\n  First line\n\nsecond  line \n\n"_s
            << u"First line\n\nsecond  line"_s;
        // Characters outside the basic plane, stored as surrogate pairs in QString, must reach the
        // server unchanged.
        QTest::newRow("styled letters and emoji, base with a path")
            << u"/v1"_s << u"\U0001D5DB\U0001D5F2\U0001D5F9\U0001D5F9\U0001D5FC \U0001F680"_s
            << u"\U0001D5DB\U0001D5F2\U0001D5F9\U0001D5F9\U0001D5FC \U0001F680"_s;
        // Ideographic space, no-break space and the line and paragraph separators also count as
        // whitespace at the ends.
        QTest::newRow("unicode spaces and separators at the ends")
            << QString() << u"\u3000\u00A0\u2028post\u2029\t\r\n"_s << u"post"_s;
    }
    void sendsTheFormWithTheTrimmedText()
    {
        QFETCH(QString, basePath);
        QFETCH(QString, text);
        QFETCH(QString, commentary);

        TestServer server;
        server.setAnswer("POST", basePath + postPath, TestServer::json(200, "{}"));
        LinkedInPostService service(server.url(basePath));
        const auto result = QCoro::waitFor(service.publish(text, credential));
        QVERIFY2(result, qPrintable(result ? QString() : result.error().description));

        QCOMPARE(server.requestCount(), 1);
        const auto &request = server.requests().at(0);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, basePath + postPath);
        // The token travels only in the form body: there is no query and no Authorization header.
        QVERIFY(request.query.isEmpty());
        QVERIFY(!request.hasHeader("Authorization"));
        const QByteArray boundary = boundaryOf(request.header("Content-Type"));
        // "Boundary-" followed by an uppercase UUID in hex groups of 8-4-4-4-12; the boundary is
        // printed when it does not match.
        QVERIFY2(QRegularExpression(u"^Boundary-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"_s)
                     .match(QString::fromLatin1(boundary))
                     .hasMatch(),
                 boundary.constData());

        const auto fields = formFields(request.body, boundary);
        QVERIFY(fields);
        // The expected timezone field is the system time zone id, and the comparison is only
        // meaningful when that id is non-empty on the test machine.
        const QString timezone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        QVERIFY(!timezone.isEmpty());
        // Exactly these four fields: formFields would include any extra part, and the map
        // comparison would then fail.
        QCOMPARE(*fields, (Fields{{u"accessToken"_s, u"token-1"_s},
                                  {u"memberId"_s, u"member-7"_s},
                                  {u"commentary"_s, commentary},
                                  {u"timezone"_s, timezone}}));
    }

    // Checked in this order, before any request.
    void refusesWithoutTextOrCredential_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Credential>("credential");
        QTest::addColumn<LinkedInPostError>("error");
        QTest::addColumn<QString>("description");

        // Text made only of spaces, tabs and newlines counts as empty.
        QTest::newRow("blank text with a credential")
            << u" \n\t\n "_s << Credential(credential) << LinkedInPostError::emptyPost
            << u"Post is empty."_s;
        QTest::newRow("blank text comes before a missing credential")
            << u"\n\n"_s << Credential() << LinkedInPostError::emptyPost << u"Post is empty."_s;
        QTest::newRow("no credential")
            << u"hello"_s << Credential() << LinkedInPostError::missingAuth
            << u"Connect LinkedIn first."_s;
        // A credential with an empty token or an empty member id counts as missing, just like no
        // credential.
        QTest::newRow("empty token")
            << u"hello"_s << Credential(LinkedInPostCredential{QString(), u"member-7"_s})
            << LinkedInPostError::missingAuth << u"Connect LinkedIn first."_s;
        QTest::newRow("empty member id")
            << u"hello"_s << Credential(LinkedInPostCredential{u"token-1"_s, QString()})
            << LinkedInPostError::missingAuth << u"Connect LinkedIn first."_s;
    }
    void refusesWithoutTextOrCredential()
    {
        QFETCH(QString, text);
        QFETCH(Credential, credential);
        QFETCH(LinkedInPostError, error);
        QFETCH(QString, description);

        TestServer server;
        // The answer is set so that a request, if one were sent, would succeed; a request count of
        // zero then proves that none was sent.
        server.setAnswer("POST", postPath, TestServer::json(200, "{}"));
        LinkedInPostService service(server.url());
        const auto result = QCoro::waitFor(service.publish(text, credential));
        QVERIFY(!result);
        QVERIFY(result.error().is(error));
        QCOMPARE(result.error().description, description);
        QCOMPARE(server.requestCount(), 0);
    }

    void answersDecideTheOutcome_data()
    {
        QTest::addColumn<TestServer::Answer>("answer");
        // message holds the expected failure description, or nothing when publish must succeed.
        QTest::addColumn<std::optional<QString>>("message"); // nothing: success

        const std::optional<QString> success;
        // Rows pin the status handling: 200 and 201 succeed with a JSON, plain text or empty body,
        // while a 200 HTML page, a 300 and the error statuses fail with the server kind.
        QTest::newRow("200") << TestServer::json(200, "{}") << success;
        QTest::newRow("201, body not read") << TestServer::text(201, "created") << success;
        QTest::newRow("201, empty") << TestServer::status(201) << success;
        // A portal's or proxy's page is no answer of the server: the post did not go out.
        QTest::newRow("200 with a web page")
            << TestServer::text(200, "\n <html><body>Sign in to the Wi-Fi</body></html>",
                                "text/html")
            << std::optional(u"LinkedIn post failed."_s);
        QTest::newRow("300 is no success")
            << TestServer::json(300, R"({"error":"choices"})") << std::optional(u"choices"_s);
        QTest::newRow("401 with error only")
            << TestServer::json(401, R"({"error":"X"})") << std::optional(u"X"_s);
        // With both fields present, errorDescription is the message even when it is empty; only a
        // null one falls back to error.
        QTest::newRow("description wins")
            << TestServer::json(400, R"({"error":"X","errorDescription":"Token expired"})")
            << std::optional(u"Token expired"_s);
        QTest::newRow("empty description still wins")
            << TestServer::json(400, R"({"error":"X","errorDescription":""})")
            << std::optional(QString());
        QTest::newRow("null description falls back to error")
            << TestServer::json(400, R"({"error":"X","errorDescription":null})")
            << std::optional(u"X"_s);
        // Without a usable error field (a body that is not JSON, an empty body, or one with only
        // errorDescription) the generic message is used.
        QTest::newRow("not JSON") << TestServer::text(502, "<html>Bad gateway</html>", "text/html")
                                  << std::optional(u"LinkedIn post failed."_s);
        QTest::newRow("empty body")
            << TestServer::status(500) << std::optional(u"LinkedIn post failed."_s);
        QTest::newRow("envelope without error")
            << TestServer::json(500, R"({"errorDescription":"y"})")
            << std::optional(u"LinkedIn post failed."_s);
    }
    void answersDecideTheOutcome()
    {
        QFETCH(TestServer::Answer, answer);
        QFETCH(std::optional<QString>, message);

        TestServer server;
        server.setAnswer("POST", postPath, answer);
        LinkedInPostService service(server.url());
        const auto result = QCoro::waitFor(service.publish(u"hello"_s, credential));
        // Exactly one request per publish, whatever the outcome.
        QCOMPARE(server.requestCount(), 1);
        if (!message) {
            QVERIFY2(result, qPrintable(result ? QString() : result.error().description));
            return;
        }
        QVERIFY(!result);
        // Every failing answer, whatever its status or body, has the server kind.
        QVERIFY(result.error().is(LinkedInPostError::server));
        QCOMPARE(result.error().description, *message);
    }

    void transportFailurePassesThrough()
    {
        TestServer server;
        server.setAnswer("POST", postPath, TestServer::dropConnection());
        LinkedInPostService service(server.url());
        const auto result = QCoro::waitFor(service.publish(u"hello"_s, credential));
        QVERIFY(!result);
        // A dropped connection is not turned into a post error: its kind stays Transport, and it
        // carries the transport's own non-empty description.
        QCOMPARE(result.error().kind, Error::Kind::Transport);
        QVERIFY(!result.error().description.isEmpty());
    }

    void everyRequestHasItsOwnBoundary()
    {
        TestServer server;
        server.setAnswer("POST", postPath, TestServer::status(204));
        LinkedInPostService service(server.url());
        QVERIFY(QCoro::waitFor(service.publish(u"one"_s, credential)));
        QVERIFY(QCoro::waitFor(service.publish(u"two"_s, credential)));
        QCOMPARE(server.requestCount(), 2);
        const auto first = boundaryOf(server.requests().at(0).header("Content-Type"));
        const auto second = boundaryOf(server.requests().at(1).header("Content-Type"));
        QVERIFY(!first.isEmpty());
        // Two publishes on the same service must use different boundaries, so the boundary is
        // drawn anew for each request.
        QVERIFY(first != second);
        // The second body parses with its own boundary and holds the second text.
        QCOMPARE(formFields(server.requests().at(1).body, second)->value(u"commentary"_s),
                 u"two"_s);
    }
};

// Runs under a QCoreApplication, since only networking and the event loop are needed.
QTEST_GUILESS_MAIN(TestLinkedInPostService)
#include "tst_linkedinpostservice.moc"
