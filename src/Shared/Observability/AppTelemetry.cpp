/*
 * Holds the process's single analytics client behind a QPointer and forwards events to it. start()
 * creates the client once: a network access manager parented to the application object, with the
 * client parented to that manager. track() and flush() do nothing while no client exists, so
 * events recorded before start(), with a blank application identifier, or after the application
 * object is gone are dropped.
 */
#include "AppTelemetry.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Set once by start(), on the main thread before any event is recorded. Owned by the
// application object, so it goes away with it.
QPointer<AnalyticsClient> client;

} // namespace

namespace AppTelemetry {

std::optional<AnalyticsClient::Configuration> clientConfiguration(const Settings &settings,
                                                                  const QUuid &user)
{
    const QString appID = settings.appID.trimmed();
    if (appID.isEmpty())
        return std::nullopt;
    // The user identifier is written as an upper-case UUID without braces; a namespace that trims
    // to empty means none.
    return AnalyticsClient::Configuration{
        .appID = appID,
        .namespaceName = settings.namespaceName.trimmed(),
        .defaultUser = user.toString(QUuid::WithoutBraces).toUpper(),
        .salt = {},
        .testMode = false,
    };
}

void start(const Settings &settings)
{
    start(settings, QUrl(AnalyticsClient::defaultEndpoint));
}

void start(const Settings &settings, const QUrl &endpoint)
{
    auto *application = QCoreApplication::instance();
    // Returns without doing anything once a client exists, or when there is no application object
    // to own it.
    if (client || !application)
        return;
    auto configuration = clientConfiguration(settings, QUuid::createUuid());
    if (!configuration)
        return;
    // The client's parent is the manager, so both are deleted together when the application object
    // goes.
    auto *network = new QNetworkAccessManager(application);
    client = new AnalyticsClient(std::move(*configuration), network, endpoint,
                                 AnalyticsClient::defaultSendInterval, network);
}

bool isConfigured()
{
    return !client.isNull();
}

void track(AppTelemetryEvent event, const QMap<QString, QString> &parameters)
{
    if (client)
        client->send(QString(wireName(event)), parameters);
}

Function function()
{
    return [](AppTelemetryEvent event, QMap<QString, QString> parameters) {
        track(event, parameters);
    };
}

QCoro::Task<> flush()
{
    if (client)
        co_await client->flush();
}

} // namespace AppTelemetry
