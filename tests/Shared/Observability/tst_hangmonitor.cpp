#include "HangMonitor.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <dlfcn.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Whether one of `frames` lies in this test program (not in Qt or the C library).
bool anyFrameInThisProgram(const QList<quint64> &frames)
{
    const QString program = QFileInfo(u"/proc/self/exe"_s).canonicalFilePath();
    for (const quint64 frame : frames) {
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void *>(frame), &info) != 0 && info.dli_fname &&
            QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath() == program)
            return true;
    }
    return false;
}

} // namespace

// The clock is the test's: the main thread "blocks" for as long as the test moves the clock
// on while it keeps away from the event loop, so no test waits seconds or depends on load.
class TestHangMonitor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hangs_data()
    {
        QTest::addColumn<qint64>("blocked");
        QTest::addColumn<bool>("captureStack");
        QTest::addColumn<bool>("reported");
        QTest::newRow("just below the threshold") << qint64(1999) << true << false;
        QTest::newRow("at the threshold") << qint64(2000) << true << true;
        QTest::newRow("long, without the stack") << qint64(9000) << false << true;
    }

    void hangs()
    {
        QFETCH(qint64, blocked);
        QFETCH(bool, captureStack);
        QFETCH(bool, reported);
        std::atomic<qint64> now = 1000;
        HangMonitor monitor({.threshold = std::chrono::milliseconds(2000),
                             .pollInterval = std::chrono::milliseconds(2),
                             .clock = [&now] { return now.load(); },
                             .captureStack = captureStack});
        QSignalSpy ended(&monitor, &HangMonitor::hangEnded);
        monitor.start();

        // The main thread stays away from its event loop while the clock moves on; the
        // watchdog looks many times meanwhile.
        now += blocked;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        QTest::qWait(50);
        if (!reported) {
            QCOMPARE(ended.size(), 0);
            return;
        }
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(ended[0][0].value<qint64>(), blocked);
        const auto frames = ended[0][1].value<QList<quint64>>();
        if (captureStack)
            QVERIFY2(anyFrameInThisProgram(frames), "the stack is the test's main thread's");
        else
            QVERIFY(frames.isEmpty());

        // Back to normal: answered pings report nothing more.
        QTest::qWait(50);
        QCOMPARE(ended.size(), 1);
    }

    void hangsAreReportedOneByOne()
    {
        std::atomic<qint64> now = 0;
        HangMonitor monitor({.threshold = std::chrono::milliseconds(2000),
                             .pollInterval = std::chrono::milliseconds(2),
                             .clock = [&now] { return now.load(); }});
        QSignalSpy ended(&monitor, &HangMonitor::hangEnded);
        monitor.start();
        for (const qint64 blocked : {3000, 2500}) {
            // Away from the event loop, a fresh ping goes out at the current time and waits;
            // then the hang begins.
            QTest::qWait(30);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            now += blocked;
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            QTRY_COMPARE(ended.size() > 0, true);
            QCOMPARE(ended.takeFirst()[0].value<qint64>(), blocked);
        }
    }
};

QTEST_MAIN(TestHangMonitor)
#include "tst_hangmonitor.moc"
