// The window's size between runs: stored in the settings file once a resize settles, given
// back within the screen and never below the minimum.

#include "UserDefaults.h"
#include "WindowSize.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

class TestWindowSize : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensWithinTheScreen_data()
    {
        QTest::addColumn<QByteArray>("stored"); // empty: nothing stored
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("opens");
        const QSize screen(1280, 1000);
        QTest::newRow("first start") << QByteArray() << screen << QSize(900, 650);
        QTest::newRow("the last size") << "1100x800"_ba << screen << QSize(1100, 800);
        QTest::newRow("larger than the screen") << "3000x2000"_ba << screen << screen;
        QTest::newRow("below the minimum") << "300x200"_ba << screen << QSize(720, 500);
        QTest::newRow("a screen below the minimum")
            << "1100x800"_ba << QSize(640, 480) << QSize(720, 500);
        QTest::newRow("unknown screen") << "1100x800"_ba << QSize() << QSize(1100, 800);
        QTest::newRow("damaged") << "wide"_ba << screen << QSize(900, 650);
        QTest::newRow("negative") << "-5x600"_ba << screen << QSize(900, 650);
        QTest::newRow("absurd") << "99999999x600"_ba << screen << QSize(900, 650);
    }
    void opensWithinTheScreen()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QSize, available);
        QFETCH(QSize, opens);
        QTemporaryDir home;
        UserDefaults defaults(home.filePath(u"Quillet.conf"_s));
        if (!stored.isEmpty())
            QVERIFY(defaults.setData(QString(WindowSize::key), stored));
        const WindowSize size(defaults);
        QCOMPARE(WindowSize::fitted(size.stored(), available), opens);
    }

    // A resize is stored once it settles (and as the window goes), a maximised window's
    // size never; the next start reads what was stored.
    void followsTheWindow()
    {
        QTemporaryDir home;
        const QString file = home.filePath(u"Quillet.conf"_s);
        {
            UserDefaults defaults(file);
            WindowSize size(defaults);
            QWindow window;
            window.resize(900, 650);
            size.follow(window);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.resize(1000, 700);
            QTRY_COMPARE_WITH_TIMEOUT(size.stored(), std::optional(QSize(1000, 700)), 3000);
            window.resize(950, 720);
            QTest::qWait(100); // the platform's report of the new size, well before it settles
        }                      // the last resize has not settled: stored as the window goes
        {
            UserDefaults defaults(file);
            WindowSize size(defaults);
            QCOMPARE(size.stored(), std::optional(QSize(950, 720)));
            QWindow window;
            size.follow(window);
            window.showMaximized();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QTRY_VERIFY(window.windowStates() & Qt::WindowMaximized);
            QTest::qWait(int(WindowSize::settleTime.count()) * 2);
        }
        UserDefaults defaults(file);
        QCOMPARE(WindowSize(defaults).stored(), std::optional(QSize(950, 720)));
    }
};

QTEST_MAIN(TestWindowSize)
#include "tst_windowsize.moc"
