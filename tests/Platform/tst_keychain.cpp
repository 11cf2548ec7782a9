/*
 * Tests a keychain interface against an in-memory keychain and a Secret Service keychain on the
 * session bus, both driven through the same data-driven cases. Each test coroutine is awaited with
 * QCoro::waitFor, so every call finishes before the next line. The secret-service checks also
 * compare with the secret-tool helper and with keychains whose library cannot be loaded. When run
 * with the probe argument, the executable instead performs four operations in a child process on a
 * bus chosen by its parent, and prints their statuses. Accounts created against the real Secret
 * Service are gathered and removed when the run ends.
 */
#include "InMemoryKeychain.h"
#include "SecretServiceKeychain.h"
#include "SecretTool.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QUuid>

using namespace Qt::StringLiterals;
using Status = Keychain::Status;

namespace {

// Every item that the shared keychains create is filed under this service name, and
// cleanupTestCase removes items by it.
const auto testService = u"com.northwick.quillet.tests.keychain"_s;
// main compares argv[1] against this string to choose the probe path;
// failsQuicklyWithoutSecretService passes it to the child it starts.
constexpr auto probeArgument = "--probe-keychain";

// Turns a status into a word, so the parent can check all four results as one line of text.
QString statusName(Status status)
{
    switch (status) {
    case Status::success:
        return u"success"_s;
    case Status::itemNotFound:
        return u"itemNotFound"_s;
    case Status::failure:
        return u"failure"_s;
    }
    // Reached only for a value outside the three enumerators; it yields an empty string, which no
    // expected output matches.
    return {};
}

// Run as a child process on a bus of the test's choosing: every operation's status.
int probeKeychain(int argc, char *argv[])
{
    // The probe path builds its own application object, which is why main branches before creating
    // one.
    QCoreApplication app(argc, argv);
    SecretServiceKeychain keychain;
    const auto account = u"probe"_s;
    // Since C++17 the operands of a << chain are evaluated left to right, so the operations run in
    // the order read, update, add, remove, and update meets an item that is not there yet. The
    // flush makes sure the text reaches the pipe before the process returns.
    QTextStream(stdout) << statusName(QCoro::waitFor(keychain.read(testService, account)).status)
                        << ' '
                        << statusName(
                               QCoro::waitFor(keychain.update(testService, account, "fake"_ba)))
                        << ' '
                        << statusName(QCoro::waitFor(keychain.add(testService, account, "fake"_ba)))
                        << ' ' << statusName(QCoro::waitFor(keychain.remove(testService, account)))
                        << Qt::flush;
    return 0;
}

} // namespace

// Runs each shared case once per backend. The in-memory keychain and the Secret Service keychain
// are members that last for the whole run, so fresh account names are what keep the tests apart.
class TestKeychain : public QObject {
    Q_OBJECT

public:
    Keychain &keychain(const QString &backend)
    {
        // One operand is cast to the base reference so both branches of the conditional have the
        // type Keychain&. Any string other than "memory" selects the Secret Service keychain.
        return backend == u"memory" ? static_cast<Keychain &>(m_memory) : m_secretService;
    }

    // A new account name per test, so runs never see each other's items.
    QString freshAccount()
    {
        // Every name is remembered, including ones used only in memory. Removing those from the
        // Secret Service at cleanup just returns itemNotFound, and that status is ignored.
        m_accounts << u"test-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
        return m_accounts.last();
    }

    // Supplies the single "backend" column used by the cases that need no other data.
    static void addBackends()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("in memory") << u"memory"_s;
        QTest::newRow("secret service") << u"secretService"_s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here stops the whole run, because every secret-service row depends on the bus.
        QVERIFY2(QCoro::waitFor(m_secretService.isAvailable()),
                 "no Secret Service on the session bus: run the tests under scripts/session");
    }

    void cleanupTestCase()
    {
        // std::as_const keeps the range-for from detaching the shared list. The status of each
        // removal is ignored, because the test may already have removed the item.
        for (const QString &account : std::as_const(m_accounts))
            QCoro::waitFor(m_secretService.remove(testService, account));
    }

    void missingItemIsNotFoundAndNotCreated_data() { addBackends(); }
    void missingItemIsNotFoundAndNotCreated()
    {
        QFETCH(QString, backend);
        Keychain &keychain = this->keychain(backend);
        const QString account = freshAccount();

        const auto read = QCoro::waitFor(keychain.read(testService, account));
        QCOMPARE(read.status, Status::itemNotFound);
        QVERIFY(read.data.isEmpty());
        // A failed update must not create the item, and the read that follows checks this.
        QCOMPARE(QCoro::waitFor(keychain.update(testService, account, "fake-secret"_ba)),
                 Status::itemNotFound);
        QCOMPARE(QCoro::waitFor(keychain.read(testService, account)).status, Status::itemNotFound);
        QCOMPARE(QCoro::waitFor(keychain.remove(testService, account)), Status::itemNotFound);
    }

    void itemLivesUntilRemoved_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("in memory") << u"memory"_s << "fake-one"_ba
                                   << "fake-two"_ba;
        QTest::newRow("secret service") << u"secretService"_s << R"({"accessToken":"fake"})"_ba
                                        << "fake-two"_ba;
        // The explicit length of 8 keeps the bytes after the leading zero, which a plain C-string
        // constructor would drop. This row shows the value travels as raw bytes, not as text.
        QTest::newRow("secret service, bytes that are not UTF-8")
            << u"secretService"_s << QByteArray("\x00\xff\xfe fake", 8) << "\xc3\x28"_ba;
    }
    void itemLivesUntilRemoved()
    {
        QFETCH(QString, backend);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        Keychain &keychain = this->keychain(backend);
        const QString account = freshAccount();

        QCOMPARE(QCoro::waitFor(keychain.add(testService, account, first)), Status::success);
        auto read = QCoro::waitFor(keychain.read(testService, account));
        QCOMPARE(read.status, Status::success);
        QVERIFY(read.data == first);

        QCOMPARE(QCoro::waitFor(keychain.update(testService, account, second)), Status::success);
        read = QCoro::waitFor(keychain.read(testService, account));
        QCOMPARE(read.status, Status::success);
        QVERIFY(read.data == second);

        // A second remove on the same account must report itemNotFound, not success.
        QCOMPARE(QCoro::waitFor(keychain.remove(testService, account)), Status::success);
        QCOMPARE(QCoro::waitFor(keychain.read(testService, account)).status, Status::itemNotFound);
        QCOMPARE(QCoro::waitFor(keychain.remove(testService, account)), Status::itemNotFound);
    }

    void itemsAreKeptApartByServiceAndAccount_data() { addBackends(); }
    void itemsAreKeptApartByServiceAndAccount()
    {
        QFETCH(QString, backend);
        Keychain &keychain = this->keychain(backend);
        const QString account = freshAccount();
        const QString otherAccount = freshAccount();
        // Changing only the service, or only the account, has to miss the stored item, and the
        // final read shows that none of the misses changed it.
        const QString otherService = testService + u".other"_s;

        QCOMPARE(QCoro::waitFor(keychain.add(testService, account, "fake-secret"_ba)),
                 Status::success);
        QCOMPARE(QCoro::waitFor(keychain.read(testService, otherAccount)).status,
                 Status::itemNotFound);
        QCOMPARE(QCoro::waitFor(keychain.read(otherService, account)).status, Status::itemNotFound);
        QCOMPARE(QCoro::waitFor(keychain.update(otherService, account, "x"_ba)),
                 Status::itemNotFound);
        QCOMPARE(QCoro::waitFor(keychain.remove(testService, otherAccount)), Status::itemNotFound);
        QCOMPARE(QCoro::waitFor(keychain.remove(otherService, account)), Status::itemNotFound);
        QVERIFY(QCoro::waitFor(keychain.read(testService, account)).data == "fake-secret"_ba);
    }

    // Each operation's failure flag is set on its own. With all four set, the stored item and the
    // item count stay unchanged. Clearing only the read flag then lets reads succeed again.
    void inMemoryFailuresChangeNothing()
    {
        InMemoryKeychain keychain;
        QCOMPARE(QCoro::waitFor(keychain.add(testService, u"a"_s, "fake-one"_ba)), Status::success);
        for (auto operation :
             {InMemoryKeychain::Operation::read, InMemoryKeychain::Operation::update,
              InMemoryKeychain::Operation::add, InMemoryKeychain::Operation::remove})
            keychain.setFailing(operation, true);

        QCOMPARE(QCoro::waitFor(keychain.read(testService, u"a"_s)).status, Status::failure);
        QCOMPARE(QCoro::waitFor(keychain.update(testService, u"a"_s, "fake-two"_ba)),
                 Status::failure);
        QCOMPARE(QCoro::waitFor(keychain.add(testService, u"b"_s, "fake-two"_ba)), Status::failure);
        QCOMPARE(QCoro::waitFor(keychain.remove(testService, u"a"_s)), Status::failure);
        QCOMPARE(keychain.itemCount(), 1);
        QVERIFY(keychain.data(testService, u"a"_s) == "fake-one"_ba);

        keychain.setFailing(InMemoryKeychain::Operation::read, false);
        QCOMPARE(QCoro::waitFor(keychain.read(testService, u"a"_s)).status, Status::success);
    }

    void secretServiceItemsAreSharedWithSecretTool()
    {
        const QString account = freshAccount();

        // Ours, seen by secret-tool: one item, updated in place.
        QCOMPARE(QCoro::waitFor(m_secretService.add(testService, account, "fake-one"_ba)),
                 Status::success);
        QVERIFY(SecretTool::lookup(testService, account) == "fake-one"_ba);
        QCOMPARE(QCoro::waitFor(m_secretService.update(testService, account, "fake-two"_ba)),
                 Status::success);
        QVERIFY(SecretTool::lookup(testService, account) == "fake-two"_ba);
        // One item after the update shows it replaced the secret in place instead of adding a
        // second item.
        QCOMPARE(SecretTool::itemCount(testService, account), 1);
        QCOMPARE(QCoro::waitFor(m_secretService.remove(testService, account)), Status::success);
        QVERIFY(!SecretTool::lookup(testService, account));

        // secret-tool's, under its own schema name, found by ours.
        QVERIFY(SecretTool::store(testService, account, "fake-three"_ba));
        QVERIFY(QCoro::waitFor(m_secretService.read(testService, account)).data == "fake-three"_ba);
        QCOMPARE(QCoro::waitFor(m_secretService.update(testService, account, "fake-four"_ba)),
                 Status::success);
        QVERIFY(SecretTool::lookup(testService, account) == "fake-four"_ba);
        QCOMPARE(QCoro::waitFor(m_secretService.remove(testService, account)), Status::success);
        QCOMPARE(SecretTool::itemCount(testService, account), 0);
    }

    void failsQuicklyWithoutSecretService_data()
    {
        QTest::addColumn<bool>("withBus");
        QTest::newRow("no session bus") << false;
        QTest::newRow("session bus without a Secret Service") << true;
    }
    // The keychain is started in a child process whose DBUS_SESSION_BUS_ADDRESS is set per row, so
    // this process and its m_secretService stay on the real bus. Without a bus, the address names
    // a socket in a fresh temporary folder that nothing listens on.
    void failsQuicklyWithoutSecretService()
    {
        QFETCH(bool, withBus);
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        QString address = u"unix:path="_s + directory.filePath(u"no-bus"_s);

        QProcess bus;
        if (withBus) {
            const auto configuration =
                QStringLiteral(QUILLET_TEST_DATA_DIR "/empty-session-bus.conf");
            // With --print-address, dbus-daemon writes its address as the first line of output,
            // and QTRY_VERIFY waits until that line can be read.
            bus.start(u"dbus-daemon"_s,
                      {u"--config-file="_s + configuration, u"--nofork"_s, u"--print-address"_s});
            QVERIFY(bus.waitForStarted());
            QTRY_VERIFY(bus.canReadLine());
            address = QString::fromUtf8(bus.readLine().trimmed());
        }

        QProcess probe;
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, address);
        probe.setProcessEnvironment(environment);
        QElapsedTimer timer;
        timer.start();
        // The child is this same executable; main sees the probe argument and runs probeKeychain.
        probe.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(probeArgument)});
        QVERIFY(probe.waitForFinished(60000));
        const auto elapsed = timer.elapsed();
        // The daemon is killed only after the elapsed time has been read, so shutting it down is
        // not counted in the timing.
        bus.kill();
        bus.waitForFinished();

        QCOMPARE(probe.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()),
                 u"failure failure failure failure"_s);
        // D-Bus time-outs are 25 seconds each; four operations must not come near one.
        QVERIFY2(elapsed < 10000, qPrintable(u"took %1 ms"_s.arg(elapsed)));
    }

    void failsWhenLibraryCannotBeLoaded_data()
    {
        QTest::addColumn<QString>("library");
        QTest::newRow("no such library") << u"libquillet-no-such-library.so.0"_s;
        QTest::newRow("not a library")
            << QStringLiteral(QUILLET_TEST_DATA_DIR "/empty-session-bus.conf");
        // This library loads, but it lacks the calls the keychain needs, so the failure comes
        // later than in the other two rows.
        QTest::newRow("a library without the keychain's calls") << u"libglib-2.0.so.0"_s;
    }
    void failsWhenLibraryCannotBeLoaded()
    {
        QFETCH(QString, library);
        SecretServiceKeychain keychain(SecretServiceKeychain::defaultBusTimeout, library);
        const auto account = freshAccount();
        // The reason is logged by the first operation, and only by it.
        const QRegularExpression unavailable(u"^The keychain is unavailable: "_s);
        // ignoreMessage absorbs one matching warning, and failOnWarning turns any further match
        // into a test failure.
        QTest::ignoreMessage(QtWarningMsg, unavailable);
        QTest::failOnWarning(unavailable);

        QVERIFY(!QCoro::waitFor(keychain.isAvailable()));
        QCOMPARE(QCoro::waitFor(keychain.read(testService, account)).status, Status::failure);
        QCOMPARE(QCoro::waitFor(keychain.update(testService, account, "fake"_ba)), Status::failure);
        QCOMPARE(QCoro::waitFor(keychain.add(testService, account, "fake"_ba)), Status::failure);
        QCOMPARE(QCoro::waitFor(keychain.remove(testService, account)), Status::failure);
        // The shared keychain still works normally, which shows the broken instance leaves it
        // untouched.
        QCOMPARE(QCoro::waitFor(m_secretService.read(testService, account)).status,
                 Status::itemNotFound);
    }

private:
    InMemoryKeychain m_memory;
    SecretServiceKeychain m_secretService;
    QStringList m_accounts;
};

// Three words of the D-Bus type in the file are left as the prompt shows them. The probe check
// comes before the application object is created, because probeKeychain creates its own and a
// process may hold only one.
int main(int argc, char *argv[])
{
    if (argc == 2 && qstrcmp(argv[1], probeArgument) == 0)
        return probeKeychain(argc, argv);
    QCoreApplication app(argc, argv);
    TestKeychain test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keychain.moc"
