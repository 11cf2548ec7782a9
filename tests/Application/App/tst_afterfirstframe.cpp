#include "AfterFirstFrame.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestAfterFirstFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The work waits for the first frame, runs once after it, and not again for later frames.
    void runsOnceAfterTheFirstFrame()
    {
        QQuickWindow window;
        window.resize(200, 100);
        int runs = 0;
        int framesAtRun = -1;
        int frames = 0;
        connect(&window, &QQuickWindow::frameSwapped, this, [&] { ++frames; });
        afterFirstFrame(window, [&] {
            ++runs;
            framesAtRun = frames;
        });
        QTest::qWait(50);
        QCOMPARE(runs, 0);

        window.show();
        QTRY_COMPARE(runs, 1);
        QVERIFY(framesAtRun >= 1);

        const int before = frames;
        window.update();
        QTRY_VERIFY(frames > before);
        QTest::qWait(20);
        QCOMPARE(runs, 1);
    }

    // A window closed before it was ever drawn takes its work with it.
    void windowGoneBeforeItsFirstFrameRunsNothing()
    {
        int runs = 0;
        {
            auto window = std::make_unique<QQuickWindow>();
            afterFirstFrame(*window, [&] { ++runs; });
        }
        QTest::qWait(50);
        QCOMPARE(runs, 0);
    }
};

QTEST_MAIN(TestAfterFirstFrame)
#include "tst_afterfirstframe.moc"
