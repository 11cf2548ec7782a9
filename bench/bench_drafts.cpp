// Large drafts in the real window: the application (its container and window, built as quillet
// builds them) signed in to the account that bench_seed connected, with 15 drafts of 100,000
// characters stored on the machine and their upserts queued. The start loads them, the sync run
// sends them to the development server and merges the server's list back. From the first frame
// until that run has ended, a timer on the main thread measures the longest time the window
// could not draw a frame. Then a click on "Drafts" in the sidebar is timed to the first frame
// that shows the list. Run with its own configuration folder: it replaces the stored drafts.
// Usage: quillet-bench-drafts --bundle DIR --member ID
// With QUILLET_BENCH_STALL_LOG set, every turn of the event loop longer than 8 ms is printed as
// it ends ("stall 12.3 ms"), to be read beside the application's own logs.

#include "AppContainer.h"
#include "BenchFigure.h"
#include "BenchSession.h"
#include "BenchText.h"
#include "DraftStore.h"
#include "QuilletDesktopApp.h"
#include "UserDefaults.h"
#include "UserDefaultsDraftRepository.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Quillet_AppPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_SharedPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_InsightsPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_DraftsPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_FeedbackPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_LinkedInAuthPlugin)
Q_IMPORT_QML_PLUGIN(Quillet_AccountPlugin)

using namespace Qt::StringLiterals;

namespace {

constexpr int draftLength = 100000;
constexpr double openBudgetMs = 50;
constexpr double stallBudgetMs = 50;

int fail(const char *message)
{
    std::fprintf(stderr, "drafts benchmark: %s\n", message);
    return 1;
}

QQuickItem *findNamed(QQuickItem *item, const QString &name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name && item->isVisible())
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

// The longest time between two turns of the main thread's event loop, measured by a timer
// that asks to run every millisecond: while the loop is held, no frame can be drawn.
class StallMeter : public QObject {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double turn = double(m_sinceLast.nsecsElapsed()) / 1e6;
            if (turn > 8 && m_logs)
                qInfo("stall %.1f ms", turn);
            m_longest = std::max(m_longest, turn);
            m_sinceLast.restart();
        });
    }
    void start()
    {
        m_longest = 0;
        m_sinceLast.start();
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    double m_longest = 0;
    const bool m_logs = qEnvironmentVariableIsSet("QUILLET_BENCH_STALL_LOG");
};

} // namespace

int main(int argc, char *argv[])
{
    QuilletDesktopApp::prepare();
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const auto configuration = BenchSession::configuration(arguments);
    const qsizetype memberAt = arguments.indexOf(u"--member"_s);
    if (!configuration || memberAt < 0 || memberAt + 1 >= arguments.size())
        return fail("usage: quillet-bench-drafts --bundle DIR --member ID");
    const QString bundleDir = arguments.at(arguments.indexOf(u"--bundle"_s) + 1);
    const QString member = arguments.at(memberAt + 1);

    {
        // Newer than the server's copies, so each upsert carries a change.
        UserDefaults defaults(UserDefaults::standardFilePath());
        UserDefaultsDraftRepository repository(configuration->storage.draftsKey, defaults);
        const QList<Draft> drafts =
            BenchText::drafts(BenchText::draftCount, draftLength, QDateTime::currentDateTimeUtc());
        DraftSnapshot snapshot = DraftSnapshot::empty(member, QDateTime::currentDateTimeUtc());
        snapshot.drafts = drafts;
        if (!repository.saveSnapshot(snapshot, member) ||
            !repository.saveSyncMutations(BenchText::upserts(drafts, member), member))
            return fail("the drafts could not be stored");
    }

    QuilletDesktopApp app{Bundle(bundleDir)};
    if (!app.showWindow())
        return fail("the window did not load");
    QQuickWindow *window = app.window();
    int swapped = 0;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&swapped] { ++swapped; });
    if (!BenchSession::spinUntil([&] { return swapped > 0; }, 30000))
        return fail("the window never showed a frame");

    // Loading and syncing: from the first frame until the run has sent every upsert, fetched
    // the server's list and merged it.
    DraftStore &store = app.container().draftStore;
    StallMeter meter;
    meter.start();
    const bool synced = BenchSession::spinUntil(
        [&] {
            return !store.isDrainingSyncQueue() && store.syncStatus() == DraftSyncStatus::synced &&
                   store.draftCount() == BenchText::draftCount;
        },
        60000);
    // What the end of the run posted to the event loop runs inside the measurement too.
    static_cast<void>(BenchSession::spinUntil([] { return false; }, 300));
    const double longestStall = meter.stop();
    if (!synced) {
        std::fprintf(stderr, "drafts benchmark: ended with %d drafts, sync status \"%s\"%s\n",
                     store.draftCount(), qPrintable(store.syncStatusMessage()),
                     store.isDrainingSyncQueue() ? ", still sending" : "");
        return fail("the sync run did not end synced with 15 drafts");
    }

    QQuickItem *draftsRow = findNamed(window->contentItem(), u"sectionDrafts"_s);
    if (!draftsRow)
        return fail("the sidebar has no Drafts row");
    const QPoint centre =
        draftsRow->mapToScene(QPointF(draftsRow->width() / 2, draftsRow->height() / 2)).toPoint();
    QElapsedTimer clock;
    int framesAtClick = swapped;
    clock.start();
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    QQuickItem *list = nullptr;
    double openMs = -1;
    if (!BenchSession::spinUntil([&] {
            if (!list)
                list = findNamed(window->contentItem(), u"draftsList"_s);
            if (list && list->property("count").toInt() == BenchText::draftCount &&
                swapped > framesAtClick) {
                // The frame must have been drawn after the list existed.
                openMs = double(clock.nsecsElapsed()) / 1e6;
                return true;
            }
            if (!list)
                framesAtClick = swapped;
            return false;
        }))
        return fail("the drafts list did not show");

    BenchFigure::print(u"drafts screen, click to first frame (15 drafts of 100,000 chars)"_s,
                       openMs, u"ms"_s, openBudgetMs);
    BenchFigure::print(u"longest frame stall while loading and syncing them"_s, longestStall,
                       u"ms"_s, stallBudgetMs);
    return 0;
}
