#include "AppJson.h"
#include "Bundle.h"
#include "CrashClient.h"
#include "CrashReporter.h"
#include "LoopbackServer.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(LoopbackServer::Answer)

namespace {

QByteArray plist(const QByteArray &keys)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + keys +
           "</dict></plist>";
}

QByteArray stringKey(const QByteArray &key, const QString &value)
{
    return "<key>" + key + "</key><string>" + value.toUtf8() + "</string>";
}

const QByteArray versionKeys = stringKey("CFBundleIdentifier", u"com.northwick.quillet.desktop"_s) +
                               stringKey("CFBundleShortVersionString", u"1.0.0"_s) +
                               stringKey("CFBundleVersion", u"7"_s);

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

QStringList reportsIn(const QString &directory)
{
    return QDir(directory).entryList({u"*.crash"_s}, QDir::Files);
}

// A report file as the signal handler leaves it.
QByteArray reportFile(const QString &eventID,
                      const QByteArray &tail = "signal 11\ntime 1700000000\nframe 0x1000\n"
                                               "frame 0x2000\nend\n")
{
    const QJsonObject header{
        {u"event_id"_s, eventID},
        {u"environment"_s, u"test"_s},
        {u"release"_s, u"app@1.0+1"_s},
        {u"os"_s, QJsonObject{{u"name"_s, u"Linux"_s}, {u"version"_s, u"6.1.0"_s}}},
        {u"images"_s, QJsonArray{QJsonObject{{u"type"_s, u"elf"_s}}}},
    };
    return AppJson::encode(header) + '\n' + tail;
}

QString newEventID()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

// The function that handles `signal` in this process now.
void *handlerOf(int signal)
{
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    return reinterpret_cast<void *>(current.sa_sigaction);
}

struct Envelope {
    QJsonObject header;
    QJsonObject itemHeader;
    QByteArray payload;
};

Envelope splitEnvelope(const QByteArray &body)
{
    const QList<QByteArray> lines = body.split('\n');
    if (lines.size() != 3)
        return {};
    return {QJsonDocument::fromJson(lines[0]).object(), QJsonDocument::fromJson(lines[1]).object(),
            lines[2]};
}

} // namespace

// The order matters: crash reporting starts once per process, so the tests that find it off
// run before the one that starts it.
class TestCrashReporter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setApplicationName(u"Quillet"_s); }
    void init() { QDir(CrashReporter::reportDirectory()).removeRecursively(); }

    void settings_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<double>("rate");
        QTest::newRow("all set") << QByteArray(
                                        "<key>SentryDSN</key><string> https://k@h/1 </string>"
                                        "<key>SentryEnvironment</key><string> staging </string>"
                                        "<key>SentryTracesSampleRate</key><real>0.5</real>")
                                 << u" https://k@h/1 "_s << u" staging "_s << 0.5;
        QTest::newRow("none set") << QByteArray() << QString() << u"production"_s << 0.1;
        QTest::newRow("integer rate")
            << QByteArray("<key>SentryTracesSampleRate</key><integer>1</integer>") << QString()
            << u"production"_s << 1.0;
        QTest::newRow("wrong types fall back")
            << QByteArray("<key>SentryDSN</key><integer>5</integer>"
                          "<key>SentryEnvironment</key><true/>"
                          "<key>SentryTracesSampleRate</key><string>0.5</string>")
            << QString() << u"production"_s << 0.1;
        QTest::newRow("boolean rate falls back")
            << QByteArray("<key>SentryTracesSampleRate</key><true/>") << QString()
            << u"production"_s << 0.1;
    }

    void settings()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QString, dsn);
        QFETCH(QString, environment);
        QFETCH(double, rate);
        QTemporaryDir bundle;
        writeFile(bundle.filePath(u"Info.plist"_s), plist(keys));
        const auto read = CrashReporter::settings(Bundle(bundle.path()).infoDictionary());
        QCOMPARE(read.dsn, dsn);
        QCOMPARE(read.environment, environment);
        QCOMPARE(read.tracesSampleRate, rate);
    }

    void missingInfoDictionaryFallsBack()
    {
        const auto read = CrashReporter::settings(Bundle(u"/nonexistent"_s).infoDictionary());
        QCOMPARE(read, (CrashReporter::Settings{QString(), u"production"_s, 0.1}));
    }

    void dsn_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("envelopeUrl"); // empty: invalid
        QTest::addColumn<QString>("publicKey");
        QTest::newRow("plain") << u"https://abc@o1.ingest.example.com/42"_s
                               << u"https://o1.ingest.example.com/api/42/envelope/"_s << u"abc"_s;
        QTest::newRow("port, path prefix and trailing slash")
            << u"http://abc@127.0.0.1:9000/sub/path/42/"_s
            << u"http://127.0.0.1:9000/sub/path/api/42/envelope/"_s << u"abc"_s;
        QTest::newRow("deprecated secret") << u"https://abc:secret@h.example/7"_s
                                           << u"https://h.example/api/7/envelope/"_s << u"abc"_s;
        QTest::newRow("no key") << u"https://h.example/42"_s << QString() << QString();
        QTest::newRow("no project") << u"https://abc@h.example/"_s << QString() << QString();
        QTest::newRow("no host") << u"https://abc@/42"_s << QString() << QString();
        QTest::newRow("other scheme") << u"ftp://abc@h.example/42"_s << QString() << QString();
        QTest::newRow("not a URL") << u"not a dsn"_s << QString() << QString();
        QTest::newRow("empty") << QString() << QString() << QString();
    }

    void dsn()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, envelopeUrl);
        QFETCH(QString, publicKey);
        const auto parsed = CrashClient::Dsn::parse(dsn);
        QCOMPARE(parsed.has_value(), !envelopeUrl.isEmpty());
        if (!parsed)
            return;
        QCOMPARE(parsed->envelopeUrl.toString(), envelopeUrl);
        QCOMPARE(parsed->publicKey, publicKey);
        QCOMPARE(parsed->text, dsn);
    }

    void envelopeFormat()
    {
        const QString eventID = newEventID();
        const auto report = CrashClient::Report::parse(reportFile(eventID));
        if (!report)
            QFAIL(qPrintable(report.error().description));
        const auto dsn = CrashClient::Dsn::parse(u"https://abc@h.example/42"_s);
        const QDateTime sentAt(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
        const Envelope envelope = splitEnvelope(CrashClient::envelope(*report, *dsn, sentAt));

        QCOMPARE(envelope.header, QJsonObject({{u"event_id"_s, eventID},
                                               {u"dsn"_s, u"https://abc@h.example/42"_s},
                                               {u"sent_at"_s, u"2026-01-02T03:04:05Z"_s}}));
        QCOMPARE(envelope.itemHeader,
                 QJsonObject({{u"type"_s, u"event"_s}, {u"length"_s, envelope.payload.size()}}));
        const QJsonObject event = QJsonDocument::fromJson(envelope.payload).object();
        QCOMPARE(event[u"event_id"_s].toString(), eventID);
        QCOMPARE(event[u"timestamp"_s].toString(), u"2023-11-14T22:13:20Z"_s);
        QCOMPARE(event[u"platform"_s].toString(), u"native"_s);
        QCOMPARE(event[u"level"_s].toString(), u"fatal"_s);
        QCOMPARE(event[u"release"_s].toString(), u"app@1.0+1"_s);
        QCOMPARE(event[u"environment"_s].toString(), u"test"_s);
        QCOMPARE(event[u"contexts"_s][u"os"_s][u"name"_s].toString(), u"Linux"_s);
        QCOMPARE(event[u"debug_meta"_s][u"images"_s].toArray().size(), 1);
        const QJsonObject exception = event[u"exception"_s][u"values"_s][0].toObject();
        QCOMPARE(exception[u"type"_s].toString(), u"SIGSEGV"_s);
        QCOMPARE(exception[u"mechanism"_s].toObject(),
                 QJsonObject({{u"type"_s, u"signalhandler"_s},
                              {u"handled"_s, false},
                              {u"synthetic"_s, true},
                              {u"meta"_s, QJsonObject{{u"signal"_s,
                                                       QJsonObject{{u"number"_s, 11},
                                                                   {u"name"_s, u"SIGSEGV"_s}}}}}}));
        // Oldest frame first: the crashing one comes last.
        QCOMPARE(exception[u"stacktrace"_s][u"frames"_s].toArray(),
                 QJsonArray({QJsonObject{{u"instruction_addr"_s, u"0x2000"_s}},
                             QJsonObject{{u"instruction_addr"_s, u"0x1000"_s}}}));
        for (const auto &identifying : {u"user"_s, u"server_name"_s})
            QVERIFY(!event.contains(identifying));
    }

    void unreadableReports_data()
    {
        QTest::addColumn<QByteArray>("contents");
        const QString id = newEventID();
        QTest::newRow("not a report") << QByteArray("garbage\n");
        QTest::newRow("without its end") << reportFile(id, "signal 11\ntime 1700000000\n");
        QTest::newRow("without a signal") << reportFile(id, "time 1700000000\nend\n");
        QTest::newRow("bad frame") << reportFile(id, "signal 6\ntime 1\nframe 0xzz\nend\n");
        QTest::newRow("bad event id") << reportFile(u"12"_s);
        QTest::newRow("a hang and a signal")
            << reportFile(id, "hang 2500\nsignal 6\ntime 1\nend\n");
        QTest::newRow("a hang of no length") << reportFile(id, "hang 0\ntime 1\nend\n");
    }

    void unreadableReports()
    {
        QFETCH(QByteArray, contents);
        QVERIFY(!CrashClient::Report::parse(contents));
    }

    void hangReportsAreSentLikeCrashReports_data()
    {
        QTest::addColumn<LoopbackServer::Answer>("answer");
        QTest::addColumn<QList<quint64>>("frames");
        QTest::addColumn<int>("remaining");
        QTest::newRow("accepted, with the stack")
            << LoopbackServer::Answer::withStatus(200) << QList<quint64>{0x1000, 0x2000} << 0;
        QTest::newRow("accepted, without the stack")
            << LoopbackServer::Answer::withStatus(200) << QList<quint64>{} << 0;
        QTest::newRow("network failure keeps it for the next launch")
            << LoopbackServer::Answer::droppingConnection() << QList<quint64>{0x1000} << 1;
    }

    void hangReportsAreSentLikeCrashReports()
    {
        QFETCH(LoopbackServer::Answer, answer);
        QFETCH(QList<quint64>, frames);
        QFETCH(int, remaining);
        LoopbackServer server;
        server.answers = {answer};
        QTemporaryDir directory;
        QNetworkAccessManager network;
        const auto dsn =
            CrashClient::Dsn::parse(u"http://abc@127.0.0.1:%1/42"_s.arg(server.port()));
        CrashClient client({*dsn, u"test"_s, u"app@1.0+1"_s}, directory.path(), &network);
        const QDateTime ended(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);

        QVERIFY(client.reportHang(2345, frames, ended));
        // The network layer may try a dropped request once more.
        QTRY_VERIFY(!server.requests.isEmpty());
        QTRY_COMPARE(reportsIn(directory.path()).size(), remaining);
        const auto &request = server.requests.first();
        QCOMPARE(request.path, u"/api/42/envelope/"_s);
        QCOMPARE(request.headers.value("content-type"), "application/x-sentry-envelope");
        const Envelope envelope = splitEnvelope(request.body);
        QCOMPARE(envelope.itemHeader,
                 QJsonObject({{u"type"_s, u"event"_s}, {u"length"_s, envelope.payload.size()}}));
        const QJsonObject event = QJsonDocument::fromJson(envelope.payload).object();
        QCOMPARE(event[u"event_id"_s], envelope.header[u"event_id"_s]);
        QCOMPARE(event[u"level"_s].toString(), u"error"_s);
        QCOMPARE(event[u"timestamp"_s].toString(), u"2026-01-02T03:04:05Z"_s);
        QCOMPARE(event[u"release"_s].toString(), u"app@1.0+1"_s);
        QVERIFY(!event[u"debug_meta"_s][u"images"_s].toArray().isEmpty());
        const QJsonObject exception = event[u"exception"_s][u"values"_s][0].toObject();
        QCOMPARE(exception[u"type"_s].toString(), u"App Hanging"_s);
        QVERIFY(exception[u"value"_s].toString().contains(u"2345 ms"_s));
        QCOMPARE(exception[u"mechanism"_s].toObject(),
                 QJsonObject({{u"type"_s, u"AppHang"_s}, {u"handled"_s, true}}));
        QJsonArray expectedFrames; // oldest first
        for (auto it = frames.crbegin(); it != frames.crend(); ++it)
            expectedFrames.append(
                QJsonObject{{u"instruction_addr"_s, QString(u"0x"_s + QString::number(*it, 16))}});
        QCOMPARE(exception[u"stacktrace"_s][u"frames"_s].toArray(), expectedFrames);
        QCOMPARE(exception.contains(u"stacktrace"_s), !frames.isEmpty());

        if (remaining == 0)
            return;
        // The next launch sends the kept report, the same event.
        server.answers = {LoopbackServer::Answer::withStatus(200)};
        CrashClient nextLaunch({*dsn, u"test"_s, QString()}, directory.path(), &network);
        QCoro::waitFor(nextLaunch.sendPendingReports());
        QCOMPARE(splitEnvelope(server.requests.last().body).payload, envelope.payload);
        QCOMPARE(reportsIn(directory.path()).size(), 0);
    }

    // A hang that ends while earlier reports are being sent is sent too, and nothing twice.
    void aHangDuringSendingIsSentOnce()
    {
        LoopbackServer server;
        QTemporaryDir directory;
        const QString crash = newEventID();
        writeFile(directory.filePath(crash + u".crash"_s), reportFile(crash));
        QNetworkAccessManager network;
        const auto dsn =
            CrashClient::Dsn::parse(u"http://abc@127.0.0.1:%1/42"_s.arg(server.port()));
        CrashClient client({*dsn, u"test"_s, QString()}, directory.path(), &network);

        auto sending = client.sendPendingReports();
        QVERIFY(client.reportHang(2000, {}, QDateTime::currentDateTimeUtc()));
        QCoro::waitFor(std::move(sending));
        QTRY_COMPARE(reportsIn(directory.path()).size(), 0);
        QTest::qWait(100);
        QCOMPARE(server.requests.size(), 2);
        QStringList sent;
        for (const auto &request : server.requests)
            sent.append(splitEnvelope(request.body).header[u"event_id"_s].toString());
        sent.removeDuplicates();
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent.contains(crash));
    }

    void startupTransaction_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("draw");
        QTest::addColumn<bool>("sent");
        QTest::newRow("drawn below the rate") << 0.1 << 0.05 << true;
        QTest::newRow("drawn at the rate") << 0.1 << 0.1 << false;
        QTest::newRow("rate 0") << 0.0 << 0.0 << false;
        QTest::newRow("rate 1") << 1.0 << 0.999 << true;
    }

    void startupTransaction()
    {
        QFETCH(double, rate);
        QFETCH(double, draw);
        QFETCH(bool, sent);
        LoopbackServer server;
        QTemporaryDir directory;
        QNetworkAccessManager network;
        const auto dsn =
            CrashClient::Dsn::parse(u"http://abc@127.0.0.1:%1/42"_s.arg(server.port()));
        CrashClient client({*dsn, u"test"_s, u"app@1.0+1"_s, rate, [draw] { return draw; }},
                           directory.path(), &network);
        const QDateTime launch = QDateTime::fromMSecsSinceEpoch(1767322800123, Qt::UTC);
        const QDateTime firstFrame = launch.addMSecs(1450);

        QCOMPARE(QCoro::waitFor(client.sendStartupTransaction(launch, firstFrame)), sent);
        QCOMPARE(server.requests.size(), sent ? 1 : 0);
        if (!sent)
            return;
        const auto &request = server.requests.first();
        QCOMPARE(request.path, u"/api/42/envelope/"_s);
        QCOMPARE(request.headers.value("x-sentry-auth"),
                 "Sentry sentry_version=7, sentry_client=quillet.crash/1.0.0, sentry_key=abc");
        const Envelope envelope = splitEnvelope(request.body);
        QCOMPARE(envelope.itemHeader, QJsonObject({{u"type"_s, u"transaction"_s},
                                                   {u"length"_s, envelope.payload.size()}}));
        const QJsonObject payload = QJsonDocument::fromJson(envelope.payload).object();
        QCOMPARE(payload[u"event_id"_s], envelope.header[u"event_id"_s]);
        QCOMPARE(payload[u"event_id"_s].toString().size(), 32);
        QCOMPARE(envelope.header[u"dsn"_s].toString(), dsn->text);
        QCOMPARE(payload[u"type"_s].toString(), u"transaction"_s);
        QCOMPARE(payload[u"transaction"_s].toString(), u"app.start"_s);
        QCOMPARE(payload[u"start_timestamp"_s].toDouble(), 1767322800.123);
        QCOMPARE(payload[u"timestamp"_s].toDouble(), 1767322801.573);
        QCOMPARE(payload[u"release"_s].toString(), u"app@1.0+1"_s);
        QCOMPARE(payload[u"environment"_s].toString(), u"test"_s);
        const QJsonObject trace = payload[u"contexts"_s][u"trace"_s].toObject();
        QCOMPARE(trace[u"trace_id"_s].toString().size(), 32);
        QCOMPARE(trace[u"span_id"_s].toString().size(), 16);
        QCOMPARE(trace[u"op"_s].toString(), u"app.start.cold"_s);
        const QJsonArray spans = payload[u"spans"_s].toArray();
        QCOMPARE(spans.size(), 1);
        QCOMPARE(spans[0][u"parent_span_id"_s], trace[u"span_id"_s]);
        QCOMPARE(spans[0][u"trace_id"_s], trace[u"trace_id"_s]);
        QCOMPARE(spans[0][u"start_timestamp"_s].toDouble(), 1767322800.123);
        QCOMPARE(spans[0][u"timestamp"_s].toDouble(), 1767322801.573);
        for (const auto &identifying : {u"user"_s, u"server_name"_s})
            QVERIFY(!payload.contains(identifying));
    }

    void answers_data()
    {
        using Answer = LoopbackServer::Answer;
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("requests"); // -1: not counted
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("limitSeconds");
        QTest::newRow("accepted") << Answer::withStatus(200) << 2 << 0 << 0;
        QTest::newRow("refused") << Answer::withStatus(400) << 2 << 0 << 0;
        QTest::newRow("server error") << Answer::withStatus(500) << 2 << 0 << 0;
        QTest::newRow("429 alone waits a minute") << Answer::withStatus(429) << 1 << 2 << 60;
        QTest::newRow("429 with Retry-After")
            << Answer::withStatus(429, {{"Retry-After", "120"}}) << 1 << 2 << 120;
        QTest::newRow("429 with a rate limit")
            << Answer::withStatus(429,
                                  {{"X-Sentry-Rate-Limits", "300:error:key, 900:transaction:key"}})
            << 1 << 2 << 300;
        QTest::newRow("accepted, then limited for all categories")
            << Answer::withStatus(200, {{"X-Sentry-Rate-Limits", "90::organization"}}) << 1 << 1
            << 90;
        QTest::newRow("limits for other categories")
            << Answer::withStatus(200, {{"X-Sentry-Rate-Limits", "90:transaction;session:key"}})
            << 2 << 0 << 0;
        QTest::newRow("network failure") << Answer::droppingConnection() << -1 << 2 << 0;
    }

    void answers()
    {
        QFETCH(LoopbackServer::Answer, answer);
        QFETCH(int, requests);
        QFETCH(int, remaining);
        QFETCH(int, limitSeconds);
        LoopbackServer server;
        server.answers = {answer};
        QTemporaryDir directory;
        for (int i = 0; i < 2; ++i)
            writeFile(directory.filePath(newEventID() + u".crash"_s), reportFile(newEventID()));
        QNetworkAccessManager network;
        const auto dsn =
            CrashClient::Dsn::parse(u"http://abc@127.0.0.1:%1/42"_s.arg(server.port()));
        CrashClient client({*dsn, u"test"_s, QString()}, directory.path(), &network);

        QCoro::waitFor(client.sendPendingReports());
        if (requests >= 0)
            QCOMPARE(server.requests.size(), requests);
        QCOMPARE(reportsIn(directory.path()).size(), remaining);
        const auto &request = server.requests.first();
        QCOMPARE(request.path, u"/api/42/envelope/"_s);
        QCOMPARE(request.headers.value("content-type"), "application/x-sentry-envelope");
        QCOMPARE(request.headers.value("x-sentry-auth"),
                 "Sentry sentry_version=7, sentry_client=quillet.crash/1.0.0, sentry_key=abc");

        QFile limit(directory.filePath(CrashClient::rateLimitFileName));
        QCOMPARE(limit.exists(), limitSeconds > 0);
        if (limitSeconds == 0)
            return;
        QVERIFY(limit.open(QIODevice::ReadOnly));
        const qint64 until = limit.readAll().toLongLong();
        QVERIFY(qAbs(until - QDateTime::currentSecsSinceEpoch() - limitSeconds) <= 5);
        // While limited, a later run sends nothing and keeps the reports.
        const auto sentBefore = server.requests.size();
        QCoro::waitFor(client.sendPendingReports());
        QCOMPARE(server.requests.size(), sentBefore);
        QCOMPARE(reportsIn(directory.path()).size(), remaining);
    }

    void staleFilesAreRemovedUnsent()
    {
        LoopbackServer server;
        QTemporaryDir directory;
        writeFile(directory.filePath(u"unreadable.crash"_s), "garbage");
        writeFile(directory.filePath(u"cut-short.crash.partial"_s),
                  reportFile(newEventID(), "signal 11\n"));
        const QString good = newEventID();
        writeFile(directory.filePath(good + u".crash"_s), reportFile(good));
        QNetworkAccessManager network;
        const auto dsn =
            CrashClient::Dsn::parse(u"http://abc@127.0.0.1:%1/42"_s.arg(server.port()));
        CrashClient client({*dsn, u"test"_s, QString()}, directory.path(), &network);

        QCoro::waitFor(client.sendPendingReports());
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(splitEnvelope(server.requests.first().body).header[u"event_id"_s].toString(),
                 good);
        QCOMPARE(QDir(directory.path()).entryList(QDir::Files), QStringList());
    }

    void pendingReportsAreCapped()
    {
        LoopbackServer server;
        server.answers = {LoopbackServer::Answer::droppingConnection()};
        QTemporaryDir directory;
        for (qsizetype i = 0; i < CrashClient::maximumPendingReports + 3; ++i)
            writeFile(directory.filePath(newEventID() + u".crash"_s), reportFile(newEventID()));
        QNetworkAccessManager network;
        const auto dsn =
            CrashClient::Dsn::parse(u"http://abc@127.0.0.1:%1/42"_s.arg(server.port()));
        CrashClient client({*dsn, u"test"_s, QString()}, directory.path(), &network);

        QCoro::waitFor(client.sendPendingReports());
        QCOMPARE(reportsIn(directory.path()).size(), CrashClient::maximumPendingReports);
    }

    void staysOffWithoutAValidDsn_data()
    {
        QTest::addColumn<QByteArray>("dsnKey");
        QTest::newRow("absent") << QByteArray();
        QTest::newRow("blank") << stringKey("SentryDSN", u" \n\t "_s);
        QTest::newRow("not a string") << QByteArray("<key>SentryDSN</key><integer>1</integer>");
        QTest::newRow("without a key") << stringKey("SentryDSN", u"http://127.0.0.1:9/42"_s);
    }

    // A crash then leaves no report, and this process installs no handler.
    void staysOffWithoutAValidDsn()
    {
        QFETCH(QByteArray, dsnKey);
        QTemporaryDir bundle;
        writeFile(bundle.filePath(u"Info.plist"_s), plist(versionKeys + dsnKey));
        // The configuration file's own crash-reporting key plays no part.
        writeFile(bundle.filePath(u"AppConfiguration.plist"_s),
                  plist("<key>observability</key><dict>" +
                        stringKey("sentryDSN", u"http://key@127.0.0.1:9/42"_s) + "</dict>"));

        QProcess helper;
        helper.start(QStringLiteral(OBSERVABILITY_HELPER), {u"crash"_s, bundle.path()});
        QVERIFY(helper.waitForFinished());
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        QCOMPARE(reportsIn(CrashReporter::reportDirectory()), QStringList());

        void *const before = handlerOf(SIGSEGV);
        CrashReporter::start(Bundle(bundle.path()));
        QVERIFY(!CrashReporter::isStarted());
        QCOMPARE(handlerOf(SIGSEGV), before);
    }

    // A real launch: its start-up transaction (sampled at rate 1) and a hang of its main
    // thread arrive at the envelope endpoint while it runs.
    void aRunningLaunchSendsItsStartupAndItsHang()
    {
        LoopbackServer server;
        QTemporaryDir bundle;
        const QString dsn = u"http://pubkey@127.0.0.1:%1/42"_s.arg(server.port());
        writeFile(bundle.filePath(u"Info.plist"_s),
                  plist(versionKeys + stringKey("SentryDSN", dsn) +
                        "<key>SentryTracesSampleRate</key><real>1.0</real>"));

        QProcess helper;
        helper.start(QStringLiteral(OBSERVABILITY_HELPER), {u"hang"_s, bundle.path()});
        QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 2, 30000);
        helper.kill();
        helper.waitForFinished();

        QMap<QString, QJsonObject> byType;
        for (const auto &request : server.requests) {
            const Envelope envelope = splitEnvelope(request.body);
            QCOMPARE(envelope.itemHeader[u"length"_s].toInteger(), envelope.payload.size());
            byType.insert(envelope.itemHeader[u"type"_s].toString(),
                          QJsonDocument::fromJson(envelope.payload).object());
        }
        QCOMPARE(byType.keys(), QStringList({u"event"_s, u"transaction"_s}));

        const QJsonObject transaction = byType[u"transaction"_s];
        const double launchTook =
            transaction[u"timestamp"_s].toDouble() - transaction[u"start_timestamp"_s].toDouble();
        // From the process's beginning, before crash reporting started.
        QVERIFY2(launchTook >= 0.29 && launchTook < 30, qPrintable(QString::number(launchTook)));

        const QJsonObject hang = byType[u"event"_s];
        QCOMPARE(hang[u"release"_s].toString(), u"com.northwick.quillet.desktop@1.0.0+7"_s);
        const QJsonObject exception = hang[u"exception"_s][u"values"_s][0].toObject();
        QCOMPARE(exception[u"type"_s].toString(), u"App Hanging"_s);
        static const QRegularExpression number(u"(\\d+) ms"_s);
        const qint64 milliseconds =
            number.match(exception[u"value"_s].toString()).captured(1).toLongLong();
        QVERIFY2(milliseconds >= 2000 && milliseconds < 30000,
                 qPrintable(exception[u"value"_s].toString()));
        // The main thread's stack runs through the helper program's code.
        quint64 helperStart = 0;
        quint64 helperEnd = 0;
        for (const auto &image : hang[u"debug_meta"_s][u"images"_s].toArray()) {
            if (image[u"code_file"_s].toString().endsWith(u"/observability_helper"_s)) {
                helperStart = image[u"image_addr"_s].toString().toULongLong(nullptr, 16);
                helperEnd = helperStart + quint64(image[u"image_size"_s].toDouble());
            }
        }
        bool inHelper = false;
        for (const auto &frame : exception[u"stacktrace"_s][u"frames"_s].toArray()) {
            const quint64 address =
                frame[u"instruction_addr"_s].toString().toULongLong(nullptr, 16);
            inHelper = inHelper || (address >= helperStart && address < helperEnd);
        }
        QVERIFY(inHelper);
        QTRY_COMPARE(reportsIn(CrashReporter::reportDirectory()), QStringList());
    }

    void anAbortedLaunchIsReportedByTheNext()
    {
        LoopbackServer server;
        QTemporaryDir bundle;
        const QString dsn = u"http://pubkey@127.0.0.1:%1/42"_s.arg(server.port());
        writeFile(bundle.filePath(u"Info.plist"_s),
                  plist(versionKeys + stringKey("SentryDSN", dsn) +
                        stringKey("SentryEnvironment", u"staging"_s)));

        QProcess helper;
        helper.start(QStringLiteral(OBSERVABILITY_HELPER), {u"crash"_s, bundle.path()});
        QVERIFY(helper.waitForFinished());
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        const QStringList reports = reportsIn(CrashReporter::reportDirectory());
        QCOMPARE(reports.size(), 1);
        QCOMPARE(server.requests.size(), 0);

        void *const before = handlerOf(SIGSEGV);
        CrashReporter::start(Bundle(bundle.path()));
        QVERIFY(CrashReporter::isStarted());
        void *const handler = handlerOf(SIGSEGV);
        QVERIFY(handler != before);
        for (const int signal : {SIGABRT, SIGBUS, SIGILL, SIGFPE})
            QCOMPARE(handlerOf(signal), handler);
        QTRY_COMPARE(server.requests.size(), 1);
        QTRY_COMPARE(reportsIn(CrashReporter::reportDirectory()), QStringList());

        const auto &request = server.requests.first();
        QCOMPARE(request.path, u"/api/42/envelope/"_s);
        QVERIFY(request.headers.value("x-sentry-auth").endsWith(", sentry_key=pubkey"));
        const Envelope envelope = splitEnvelope(request.body);
        const QString eventID = reports.first().chopped(int(CrashClient::reportSuffix.size()));
        QCOMPARE(envelope.header[u"event_id"_s].toString(), eventID);
        QCOMPARE(envelope.header[u"dsn"_s].toString(), dsn);
        QCOMPARE(envelope.itemHeader[u"length"_s].toInteger(), envelope.payload.size());

        const QJsonObject event = QJsonDocument::fromJson(envelope.payload).object();
        QCOMPARE(event[u"event_id"_s].toString(), eventID);
        QCOMPARE(event[u"environment"_s].toString(), u"staging"_s);
        QCOMPARE(event[u"release"_s].toString(), u"com.northwick.quillet.desktop@1.0.0+7"_s);
        const auto crashedAt = AppJson::decodeDate(event[u"timestamp"_s].toString());
        QVERIFY(crashedAt);
        QVERIFY(qAbs(crashedAt->secsTo(QDateTime::currentDateTimeUtc())) < 60);
        const QJsonObject exception = event[u"exception"_s][u"values"_s][0].toObject();
        QCOMPARE(exception[u"type"_s].toString(), u"SIGABRT"_s);
        QCOMPARE(exception[u"mechanism"_s][u"meta"_s][u"signal"_s][u"number"_s].toInt(), SIGABRT);
        const QJsonArray frames = exception[u"stacktrace"_s][u"frames"_s].toArray();
        QVERIFY(!frames.isEmpty());
        for (const auto &frame : frames)
            QVERIFY(frame[u"instruction_addr"_s].toString().startsWith(u"0x"_s));

        // The images let the addresses be resolved: the helper program is among them.
        bool helperListed = false;
        for (const auto &image : event[u"debug_meta"_s][u"images"_s].toArray()) {
            QCOMPARE(image[u"type"_s].toString(), u"elf"_s);
            if (image[u"code_file"_s].toString().endsWith(u"/observability_helper"_s)) {
                helperListed = true;
                QCOMPARE(image[u"code_id"_s].toString().size() >= 32, true);
                QCOMPARE(image[u"debug_id"_s].toString().size(), 36);
            }
        }
        QVERIFY(helperListed);
    }
};

QTEST_GUILESS_MAIN(TestCrashReporter)
#include "tst_crashreporter.moc"
