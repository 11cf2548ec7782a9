#include "CrashReporter.h"

#include "Bundle.h"
#include "CrashClient.h"
#include "HangMonitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QStandardPaths>

#include <ctime>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr auto reportFolderName = "CrashReports"_L1;
constexpr auto identifierKey = "CFBundleIdentifier"_L1;
constexpr auto versionKey = "CFBundleShortVersionString"_L1;
constexpr auto buildKey = "CFBundleVersion"_L1;

// Set once by start(); owned by the application object.
QPointer<CrashClient> client;
// When the process began: the launch, for the start-up transaction.
QDateTime launchTime;

QString stringOr(const QVariantMap &dictionary, QLatin1StringView key, const QString &fallback)
{
    const QVariant value = dictionary.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : fallback;
}

// When the process began, from its start time in /proc (ticks since boot) and the time since
// boot now; nothing when that cannot be read.
std::optional<QDateTime> processStartTime()
{
    QFile stat(u"/proc/self/stat"_s);
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces; the fields after it are plain.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Field 22 of the line, the start time, is the 20th after the command name.
    bool ok = false;
    const qint64 ticks = fields.value(19).toLongLong(&ok);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    timespec sinceBoot{};
    if (!ok || ticksPerSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
        return std::nullopt;
    const qint64 ageMilliseconds = qint64(sinceBoot.tv_sec) * 1000 + sinceBoot.tv_nsec / 1000000 -
                                   ticks * 1000 / ticksPerSecond;
    if (ageMilliseconds < 0)
        return std::nullopt;
    return QDateTime::currentDateTimeUtc().addMSecs(-ageMilliseconds);
}

void start(const QString &dsn, const QString &environment, double tracesSampleRate,
           const QString &release)
{
    const QDateTime startedAt = processStartTime().value_or(QDateTime::currentDateTimeUtc());
    auto *application = QCoreApplication::instance();
    if (client || !application)
        return;
    const auto parsed = CrashClient::Dsn::parse(dsn.trimmed());
    if (!parsed)
        return;
    auto *network = new QNetworkAccessManager(application);
    auto *started = new CrashClient({*parsed, environment, release, tracesSampleRate},
                                    CrashReporter::reportDirectory(), network, network);
    if (!started->installSignalHandlers()) {
        delete network;
        return;
    }
    client = started;
    launchTime = startedAt;
    // Runs once the event loop turns; the client outlives it with the application.
    client->sendPendingReports();
}

} // namespace

namespace CrashReporter {

Settings settings(const QVariantMap &infoDictionary)
{
    Settings result{
        .dsn = stringOr(infoDictionary, dsnKey, QString()),
        .environment = stringOr(infoDictionary, environmentKey, defaultEnvironment),
        .tracesSampleRate = defaultTracesSampleRate,
    };
    // Property lists hold reals and (unsigned) integers; both are numbers here.
    const QVariant rate = infoDictionary.value(tracesSampleRateKey);
    if (rate.typeId() == QMetaType::Double || rate.typeId() == QMetaType::ULongLong ||
        rate.typeId() == QMetaType::LongLong)
        result.tracesSampleRate = rate.toDouble();
    return result;
}

QString release(const QVariantMap &infoDictionary)
{
    const QString identifier = stringOr(infoDictionary, identifierKey, QString());
    const QString version = stringOr(infoDictionary, versionKey, QString());
    const QString build = stringOr(infoDictionary, buildKey, QString());
    if (identifier.isEmpty() || version.isEmpty())
        return {};
    return identifier + u'@' + version + (build.isEmpty() ? QString() : u'+' + build);
}

QString reportDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(reportFolderName);
}

void start(const Bundle &bundle)
{
    const QVariantMap info = bundle.infoDictionary();
    const Settings read = settings(info);
    ::start(read.dsn, read.environment, read.tracesSampleRate, release(info));
}

void appLaunchComplete()
{
    if (!client || client->findChild<HangMonitor *>())
        return;
    // Hangs are watched from the first frame on: until then the launch's length belongs to
    // the start-up transaction, and the event loop has not begun answering.
    auto *monitor = new HangMonitor({}, client);
    QObject::connect(monitor, &HangMonitor::hangEnded, client,
                     [](qint64 milliseconds, const QList<quint64> &frames) {
                         client->reportHang(milliseconds, frames, QDateTime::currentDateTimeUtc());
                     });
    monitor->start();
    client->sendStartupTransaction(launchTime, QDateTime::currentDateTimeUtc());
}

bool isStarted()
{
    return !client.isNull();
}

} // namespace CrashReporter
