// One running copy per session, on the real session bus and with real lock files. The copies
// here are objects of one process, each with its own bus connection, as separate processes
// would have.

#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A name of this run's own, so that nothing else on the bus answers for it.
QString uniqueID()
{
    return u"com.northwick.quillettest.i"_s + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

QDBusConnection newConnection(const QString &name)
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

// A connection that never reached a bus: a session without one.
QDBusConnection noBus()
{
    return QDBusConnection(u"no bus"_s);
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus"); }

    // A second launch on the bus asks the first to show its window, passing on its launch's
    // activation token, and ends; once the first has ended, the next launch is the first.
    void aSecondLaunchRaisesTheFirst()
    {
        QTemporaryDir locks;
        const QString id = uniqueID();
        auto first = std::make_unique<SingleInstance>(id, newConnection(u"first"_s), locks.path());
        QCOMPARE(first->claim({}), SingleInstance::Claim::first);
        QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(id));
        QSignalSpy raised(first.get(), &SingleInstance::activationRequested);

        const QVariantMap launch{{QString(SingleInstance::activationTokenKey), u"token-1"_s}};
        {
            SingleInstance second(id, newConnection(u"second"_s), locks.path());
            QCOMPARE(second.claim(launch), SingleInstance::Claim::othersRaised);
        }
        QTRY_COMPARE(raised.size(), 1);
        QCOMPARE(raised.at(0).at(0).toMap(), launch);

        first.reset();
        QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(id));
        SingleInstance third(id, newConnection(u"third"_s), locks.path());
        QCOMPARE(third.claim({}), SingleInstance::Claim::first);
    }

    // A launch while the first copy quits: the first still holds its name for a moment but no
    // longer answers (the call finds nothing at its object). The launch waits for the name and
    // becomes the first copy; a copy that keeps its name without answering is stuck, which the
    // launch reports once the wait is over.
    void aLaunchWhileTheFirstQuits_data()
    {
        QTest::addColumn<bool>("released");
        QTest::newRow("the name is let go") << true;
        QTest::newRow("the name is kept") << false;
    }
    void aLaunchWhileTheFirstQuits()
    {
        QFETCH(bool, released);
        QTemporaryDir locks;
        const QString id = uniqueID();
        QDBusConnection quitting = newConnection(u"quitting"_s);
        QVERIFY(quitting.registerService(id));
        QObject context;
        if (released)
            QTimer::singleShot(std::chrono::milliseconds(300), &context,
                               [&] { quitting.unregisterService(id); });

        SingleInstance launch(id, newConnection(u"launch"_s), locks.path());
        QCOMPARE(launch.claim({}),
                 released ? SingleInstance::Claim::first : SingleInstance::Claim::otherUnreachable);
        quitting.unregisterService(id);
    }

    // Without a session bus the lock file under the runtime folder tells that a copy runs;
    // copies with and without a bus exclude each other too.
    void theLockFileDecidesWithoutABus_data()
    {
        QTest::addColumn<bool>("firstOnBus");
        QTest::newRow("both without a bus") << false;
        QTest::newRow("the first on the bus") << true;
    }
    void theLockFileDecidesWithoutABus()
    {
        QFETCH(bool, firstOnBus);
        QTemporaryDir locks;
        const QString id = uniqueID();
        auto first = std::make_unique<SingleInstance>(
            id, firstOnBus ? newConnection(u"first"_s) : noBus(), locks.path());
        QCOMPARE(first->claim({}), SingleInstance::Claim::first);
        {
            SingleInstance second(id, noBus(), locks.path());
            QCOMPARE(second.claim({}), SingleInstance::Claim::otherUnreachable);
        }
        first.reset(); // the lock goes with it, as it goes with a killed process
        SingleInstance third(id, noBus(), locks.path());
        QCOMPARE(third.claim({}), SingleInstance::Claim::first);
    }

    // Neither a bus nor a place for the lock: the program runs rather than refusing to.
    void withNothingToAskItRuns()
    {
        SingleInstance only(uniqueID(), noBus(), QString());
        QCOMPARE(only.claim({}), SingleInstance::Claim::first);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
