/*
 * Tests ApiClient, the layer that turns a base URL, a time-out, a failure mapping and an optional
 * decoder into service calls. Each test starts a TestServer with a canned answer, builds a client,
 * usually with envelopeFailure mapping, and blocks on the call with QCoro::waitFor before checking
 * the Result. The cases cover how request URLs and time-outs are formed and which errors come from
 * success, failure, redirect and transport outcomes. They also check which thread decodes a large
 * answer, what a custom mapping receives, and that a pending call finishes after its client is
 * destroyed.
 */
#include "ApiClient.h"
#include "AppJson.h"
#include "TestServer.h"

#include <QCoroTask>
#include <QNetworkReply>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Sole enumerator used as the client's own error value; tests check
// result.error().is(ClientError::server) to see that a Service error came from the client's
// mapping.
enum class ClientError { server };

// Description envelopeFailure falls back on when a failing body yields no envelope message, as in
// the 500 and redirect rows.
constexpr auto fallback = "Request failed."_L1;

// The decoder of the tests: the body's "value" member, or a decoding error.
Result<QString> decodeValue(const QByteArray &body)
{
    // A body that is not a JSON object fails here and its error is returned unchanged.
    auto object = AppJson::decodeObject(body);
    if (!object)
        return fail(object.error());
    // A missing member gives the Decoding error the "2xx that does not decode" row expects, worded
    // missing key "value".
    return JsonReader(std::move(*object)).string(u"value"_s);
}

} // namespace

// The one way the clients call a service: the request they build, the status check, the
// failure mapping and the decoding. Each client's own mapping is tested with that client.
class TestApiClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestsLieUnderTheBaseURLWithTheClientsTimeout()
    {
        // The base ends with a slash and the path starts with one; the expected URL below has a
        // single slash between them.
        const ApiClient client(QUrl(u"https://api.example.com/base/"_s), 7s,
                               ApiClient::envelopeFailure(ClientError::server, fallback));
        const HttpRequest request =
            client.request("PUT", u"/api/drafts/A B"_s, {{u"state"_s, u"a+b"_s}});
        // The path's space becomes %20 and the query value's plus becomes %2B in the fully encoded
        // URL.
        QCOMPARE(request.method, QByteArray("PUT"));
        QCOMPARE(request.url.toString(QUrl::FullyEncoded),
                 u"https://api.example.com/base/api/drafts/A%20B?state=a%2Bb"_s);
        QCOMPARE(request.timeout, 7s);
        // The client adds no headers of its own to a request.
        QVERIFY(request.headers.isEmpty());
        // A request without a path goes to the base URL itself.
        QCOMPARE(client.request("POST").url, client.baseURL());

        const QUrl elsewhere(u"http://127.0.0.1:9/callback?code=1"_s);
        // requestTo keeps an absolute URL exactly as given, yet still applies the client's
        // time-out.
        QCOMPARE(client.requestTo("GET", elsewhere).url, elsewhere);
        QCOMPARE(client.requestTo("GET", elsewhere).timeout, 7s);
    }

    void outcomes_data()
    {
        QTest::addColumn<TestServer::Answer>("answer");
        QTest::addColumn<QString>("decoded"); // null when the call fails
        QTest::addColumn<Error::Kind>("kind");
        QTest::addColumn<QString>("description"); // null: the network stack's own
        // True only for 2xx rows, where a send without a decoder succeeds whatever the body holds.
        QTest::addColumn<bool>("sentWithoutDecoder");

        constexpr auto service = Error::Kind::Service;
        QTest::newRow("2xx decoded") << TestServer::json(201, R"({"value":"decoded"})")
                                     << u"decoded"_s << service << QString() << true;
        // Without a decoder the body of a success is not read at all.
        QTest::newRow("2xx that does not decode")
            << TestServer::json(200, R"({"other":1})") << QString() << Error::Kind::Decoding
            << u"missing key \"value\""_s << true;
        QTest::newRow("failure with an envelope")
            << TestServer::json(409, R"({"error":"conflict","errorDescription":"Too late."})")
            << QString() << service << u"Too late."_s << false;
        // A failing answer is mapped, never decoded, even when it would decode.
        QTest::newRow("failure whose body would decode")
            << TestServer::json(500, R"({"value":"not for a failure"})") << QString() << service
            << QString(fallback) << false;
        QTest::newRow("redirect that is not followed")
            << TestServer::redirect(302, QUrl(u"ftp://elsewhere/"_s)) << QString() << service
            << QString(fallback) << false;
        QTest::newRow("transport error passes through")
            << TestServer::dropConnection() << QString() << Error::Kind::Transport << QString()
            << false;
    }
    void outcomes()
    {
        QFETCH(TestServer::Answer, answer);
        QFETCH(QString, decoded);
        QFETCH(Error::Kind, kind);
        QFETCH(QString, description);
        QFETCH(bool, sentWithoutDecoder);

        TestServer server;
        server.setAnswer("GET", u"/value"_s, answer);
        const ApiClient client(server.url(), 10s,
                               ApiClient::envelopeFailure(ClientError::server, fallback));
        // Each row calls the same answer twice: once decoding with decodeValue, once without a
        // decoder.
        const auto result =
            QCoro::waitFor(client.send(client.request("GET", u"/value"_s), &decodeValue));
        const auto sent = QCoro::waitFor(client.send(client.request("GET", u"/value"_s)));

        if (!decoded.isNull()) {
            QVERIFY(result);
            QCOMPARE(*result, decoded);
        } else {
            QVERIFY(!result);
            QCOMPARE(result.error().kind, kind);
            // A Service error must carry the client's own error value, showing the mapping
            // produced it.
            if (kind == Error::Kind::Service)
                QVERIFY(result.error().is(ClientError::server));
            // A null expected description means the wording is the network stack's, so only
            // non-emptiness is required.
            if (description.isNull())
                QVERIFY(!result.error().description.isEmpty());
            else
                QCOMPARE(result.error().description, description);
        }
        QCOMPARE(sent.has_value(), sentWithoutDecoder);
        // In the non-decoding 2xx row sent succeeds, so the Decoding kind is compared only for
        // result.
        if (!sent)
            QCOMPARE(sent.error().kind, kind);
    }

    // An answer long enough to hold the window is decoded on a worker thread, a short one at
    // once; either way the call ends on the calling thread, with the outcome send() gives.
    void largeAnswersDecodeAwayFromTheCaller_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("member");
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<QString>("decodedOn"); // "caller", "worker" or "nowhere"
        QTest::addColumn<bool>("succeeds");

        // Long rows hold largeAnswerBytes characters of a two-byte UTF-8 letter, so the encoded
        // body is about twice the threshold; the short row holds ten.
        const qsizetype large = ApiClient::largeAnswerBytes;
        QTest::newRow("short") << 200 << u"value"_s << qsizetype(10) << u"caller"_s << true;
        QTest::newRow("long") << 200 << u"value"_s << large << u"worker"_s << true;
        QTest::newRow("long, not decodable") << 200 << u"other"_s << large << u"worker"_s << false;
        QTest::newRow("long failure") << 500 << u"value"_s << large << u"nowhere"_s << false;
    }
    void largeAnswersDecodeAwayFromTheCaller()
    {
        QFETCH(int, status);
        QFETCH(QString, member);
        QFETCH(qsizetype, length);
        QFETCH(QString, decodedOn);
        QFETCH(bool, succeeds);

        // The value is built from its length so the long rows' decoded string can be compared
        // whole.
        const QString value(length, u'\u00e9');
        TestServer server;
        server.setAnswer("GET", u"/value"_s,
                         TestServer::json(status, AppJson::encode(QJsonObject{{member, value}})));
        const ApiClient client(server.url(), 10s,
                               ApiClient::envelopeFailure(ClientError::server, fallback));
        QThread *decoder = nullptr;
        QThread *resumedOn = nullptr;
        // The lambda records which thread runs the decoder and which thread resumes after
        // co_await.
        const auto call = [&]() -> QCoro::Task<Result<QString>> {
            auto sending = client.sendDecodingLargeAnswersAway(
                client.request("GET", u"/value"_s), [&decoder](const QByteArray &body) {
                    decoder = QThread::currentThread();
                    return decodeValue(body);
                });
            auto result = co_await std::move(sending);
            resumedOn = QThread::currentThread();
            co_return result;
        };
        const auto result = QCoro::waitFor(call());

        // Whether decoding ran on the caller or a worker, the call resumes on the test's thread.
        QCOMPARE(resumedOn, QThread::currentThread());
        // A failing status is mapped, not decoded, so the decoder never runs and stays null.
        if (decodedOn == "nowhere"_L1)
            QCOMPARE(decoder, nullptr);
        else
            QCOMPARE(decoder == QThread::currentThread(), decodedOn == "caller"_L1);
        QCOMPARE(result.has_value(), succeeds);
        if (succeeds)
            QCOMPARE(*result, value);
        else if (status == 500)
            QCOMPARE(result.error().description, QString(fallback));
        else
            QCOMPARE(result.error().kind, Error::Kind::Decoding);
    }

    // A failure mapping gets the whole answer: a client may word its message by status.
    void theMappingSeesStatusAndBody()
    {
        TestServer server;
        server.setAnswer("POST", u"/x"_s, TestServer::text(418, "short and stout"));
        // The mapping joins status and body text, so status 418 with body "short and stout" gives
        // "418 short and stout".
        const ApiClient client(server.url(), 10s, [](const HttpResponse &response) {
            return Error::service(ClientError::server, QString::number(response.status) + u' ' +
                                                           QString::fromUtf8(response.body));
        });
        const auto result = QCoro::waitFor(client.send(client.request("POST", u"/x"_s)));
        QVERIFY(!result);
        QCOMPARE(result.error().description, u"418 short and stout"_s);
    }

    // The services' calls outlive nothing they need: a call keeps its own copies of the
    // mapping and the decoder.
    void aCallDoesNotNeedItsClientToLive()
    {
        TestServer server;
        // The 100 ms delay keeps the call pending while the client is destroyed below.
        server.setAnswer("GET", u"/value"_s,
                         TestServer::json(503, R"({"error":"down"})").after(100ms));
        auto client = std::make_unique<ApiClient>(
            server.url(), 10s, ApiClient::envelopeFailure(ClientError::server, fallback));
        auto call = client->send(client->request("GET", u"/value"_s), &decodeValue);
        // Destroying the client here leaves the call to finish on its own copies; its error
        // description is "down", taken from the envelope's error member.
        client.reset();
        const auto result = QCoro::waitFor(std::move(call));
        QVERIFY(!result);
        QCOMPARE(result.error().description, u"down"_s);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_apiclient.moc"
