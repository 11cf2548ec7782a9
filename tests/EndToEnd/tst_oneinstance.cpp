// Two launches of the real program in one session leave one process, and the first one's
// window comes to the front with the keyboard. Run on the session's display and bus, with
// the X server asked, as another program would ask it, which window has the focus.

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

QString xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(u"xdotool"_s, arguments);
    if (!tool.waitForFinished(5000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The visible top-level windows of process `pid`.
QStringList windowsOf(qint64 pid)
{
    return xdotool({u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(pid)})
        .split(u'\n', Qt::SkipEmptyParts);
}

QString focusedWindow()
{
    return xdotool({u"getwindowfocus"_s});
}

} // namespace

class TestOneInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    void prepare(QProcess &program)
    {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
        environment.insert(u"XDG_DATA_HOME"_s, m_home.filePath(u"data"_s));
        environment.insert(u"XDG_CACHE_HOME"_s, m_home.filePath(u"cache"_s));
        environment.remove(u"QT_QPA_PLATFORM"_s);
        program.setProcessEnvironment(environment);
        program.setProgram(QStringLiteral(QUILLET_PATH));
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

private Q_SLOTS:
    void aSecondLaunchRaisesTheFirstAndEnds()
    {
        QVERIFY(m_home.isValid());
        QProcess first;
        prepare(first);
        first.start();
        QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(!windowsOf(first.processId()).isEmpty(), 30000);
        const QStringList firstWindows = windowsOf(first.processId());

        // Another window takes the focus, as the user's next program would.
        QWindow other;
        other.setTitle(u"Another program"_s);
        other.resize(300, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(!firstWindows.contains(focusedWindow()), 10000);

        QProcess second;
        prepare(second);
        second.start();
        QVERIFY2(second.waitForStarted(), qPrintable(second.errorString()));
        QVERIFY2(second.waitForFinished(30000), "the second launch did not end");
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QCOMPARE(first.state(), QProcess::Running);
        QTRY_VERIFY_WITH_TIMEOUT(firstWindows.contains(focusedWindow()), 10000);
        // One window still: the first copy showed the one it had.
        QCOMPARE(windowsOf(first.processId()), firstWindows);

        // Asked to end (as a session that logs out asks), it quits as closing its window would.
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.exitCode(), 0);
    }
};

QTEST_MAIN(TestOneInstance)
#include "tst_oneinstance.moc"
