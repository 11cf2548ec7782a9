// One launch of the application's observability start-up, run by the tests:
//   observability_helper crash <bundle folder>      start crash reporting, then abort()
//   observability_helper telemetry <endpoint>       start telemetry, send "app_opened", exit
//   observability_helper hang <bundle folder>       wait 0.3 s, start crash reporting, show
//                                                   the "first frame", block the main thread
//                                                   for 3 s, then run until killed
#include "AppTelemetry.h"
#include "Bundle.h"
#include "CrashReporter.h"
#include "PerformanceSignposts.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"Quillet"_s);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;

    if (arguments[1] == "crash"_L1) {
        CrashReporter::start(Bundle(arguments[2]));
        std::abort();
    }
    if (arguments[1] == "telemetry"_L1) {
        AppTelemetry::Settings observability;
        observability.appID = u"APP"_s;
        AppTelemetry::start(observability, QUrl(arguments[2]));
        AppTelemetry::track(AppTelemetryEvent::appOpened);
        QCoro::waitFor(AppTelemetry::flush());
        // The network managers go while the application is still there: left to the end of
        // the process, their connection threads may still be freeing the connection they kept
        // open, and leak checking reports it.
        qDeleteAll(application.findChildren<QNetworkAccessManager *>());
        return 0;
    }
    if (arguments[1] == "hang"_L1) {
        // Start-up work before crash reporting starts still counts to the launch.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        CrashReporter::start(Bundle(arguments[2]));
        PerformanceSignposts::appLaunchComplete();
        QTimer::singleShot(100, [] { std::this_thread::sleep_for(std::chrono::seconds(3)); });
        QTimer::singleShot(std::chrono::seconds(60), &application, &QCoreApplication::quit);
        return application.exec();
    }
    return 2;
}
