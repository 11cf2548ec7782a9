// The signals that ask a program to end quit its event loop as closing the window would, each
// once; one that comes before the loop runs is remembered for the caller.

#include "QuitOnSignal.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

// What the process does on `signal` now.
void (*currentHandler(int signal))(int)
{
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

} // namespace

class TestQuitOnSignal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSignalQuitsTheEventLoopOnce_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }
    void aSignalQuitsTheEventLoopOnce()
    {
        QFETCH(int, signal);
        const QuitOnSignal quitOnSignal;
        QVERIFY(!quitOnSignal.isRequested());

        QTimer::singleShot(0, this, [signal] { ::raise(signal); });
        // Should the signal not end the loop, this does, and the check below fails.
        QTimer::singleShot(10000, this, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(quitOnSignal.isRequested());
        // A second one would end the program at once.
        QVERIFY(currentHandler(signal) == SIG_DFL);
    }

    void aSignalBeforeTheLoopIsRemembered()
    {
        const QuitOnSignal quitOnSignal;
        ::raise(SIGTERM);
        QTRY_VERIFY(quitOnSignal.isRequested());
    }

    void theHandlersBeforeComeBack()
    {
        const auto ignore = std::signal(SIGHUP, SIG_IGN);
        {
            const QuitOnSignal quitOnSignal;
            QVERIFY(currentHandler(SIGHUP) != SIG_IGN);
        }
        QVERIFY(currentHandler(SIGHUP) == SIG_IGN);
        std::signal(SIGHUP, ignore);
    }
};

QTEST_GUILESS_MAIN(TestQuitOnSignal)
#include "tst_quitonsignal.moc"
