// quillet-devserver: answers every endpoint of Quillet's server on 127.0.0.1, so that the
// application runs and is tested end to end without going online.

#include "AuthorizationFlows.h"
#include "DevServer.h"
#include "DevServerOptions.h"
#include "DevStore.h"
#include "DraftRoutes.h"
#include "FeedbackRoutes.h"
#include "LinkedInRoutes.h"
#include "PostRoutes.h"
#include "ReminderRoutes.h"
#include "SignInPage.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

// Exits with 0 after a help request, 2 when the options are refused and 1 when the data file
// cannot be opened or the port cannot be bound; the tests check both 1 and 2.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillet-devserver"));

    const auto options = DevServerOptions::parse(QCoreApplication::arguments());
    if (!options) {
        // A request for help also arrives as a refusal, and it is the only one that goes to stdout
        // and exits with 0.
        const bool help = options.error().kind == DevServerOptions::Refusal::Kind::Help;
        std::fprintf(help ? stdout : stderr, "%s\n", qUtf8Printable(options.error().text));
        return help ? 0 : 2;
    }
    auto store = DevStore::open(options->dataFile);
    if (!store) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(store.error()));
        return 1;
    }

    DevServer server;
    // Port 0 lets the system pick a free port, which the tests rely on; origin() then carries the
    // port that was actually bound.
    const auto port = server.listen(options->port);
    if (!port) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(port.error()));
        return 1;
    }
    const QUrl origin = server.origin();

    // The clock is passed in so the flow tests can set the time by hand; here it is the monotonic
    // steady clock, so changes to the wall clock cannot expire flows early.
    AuthorizationFlows flows([] { return std::chrono::steady_clock::now(); });
    SignInPage signInPage(*store, flows, origin, options->callbackScheme);
    LinkedInRoutes linkedIn(*store, flows, signInPage, origin);
    DraftRoutes drafts(*store);
    PostRoutes posts(*store);
    ReminderRoutes reminders(*store, options->callbackScheme);
    FeedbackRoutes feedback(*store);
    signInPage.install(server);
    linkedIn.install(server);
    drafts.install(server);
    posts.install(server);
    reminders.install(server);
    feedback.install(server);

    // The tests wait for exactly this line to learn the port; the flush is needed because stdout
    // is buffered when it goes to a pipe, and the line would otherwise not be seen.
    std::printf("listening on %s\n", qUtf8Printable(origin.toString()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
