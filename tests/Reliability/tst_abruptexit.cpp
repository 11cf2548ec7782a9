// Kills a program in the middle of a burst of draft changes, again and again, and checks
// what it left on disk: the settings file reads back, every acknowledged change is there,
// and the queue still holds every change that the server (which never answers) has not
// confirmed. Each run starts from what the previous one left; the first starts from damaged
// records (an unreadable draft, an unreadable queue entry, an upload without a draft), whose
// readable parts must survive and whose stored bytes must be kept aside, never destroyed.
// It also kills a writer while typing: the next start gives back the editor's text, short of
// at most the last second of typing.

#include "AbruptExitTyping.h"
#include "AppJson.h"
#include "DraftSnapshot.h"
#include "DraftStore.h"
#include "DraftSyncMutation.h"
#include "EditorRecovery.h"
#include "UserDefaults.h"
#include "UserDefaultsDraftRepository.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

constexpr int runs = 200;
constexpr quint32 seed = 20240611;
const QString owner = u"member-1"_s;

// Drafts by id, as bodies.
using Drafts = QHash<QUuid, QString>;

struct Operation {
    QString kind; // "new", "edit" or "delete"
    QUuid id;     // none for "new" before it is acknowledged
    QString body;
};

Operation parse(const QStringList &words)
{
    Operation op;
    op.kind = words.value(1);
    if (op.kind == u"new"_s) {
        if (words.size() == 4) { // ACK new <id> <body>
            op.id = QUuid::fromString(words.at(2));
            op.body = words.at(3);
        } else { // BEGIN new <body>
            op.body = words.value(2);
        }
    } else {
        op.id = QUuid::fromString(words.value(2));
        op.body = words.value(3);
    }
    return op;
}

void apply(Drafts &drafts, const Operation &op)
{
    if (op.kind == u"delete"_s)
        drafts.remove(op.id);
    else
        drafts.insert(op.id, op.body);
}

Drafts bodies(const DraftSnapshot &snapshot)
{
    Drafts drafts;
    for (const auto &draft : snapshot.drafts)
        drafts.insert(draft.id, draft.body);
    return drafts;
}

// What the first run finds: a snapshot of two drafts and one that cannot be read, and a
// queue with their uploads and a deletion, all waiting for their retry time, behind an upload
// without a draft and an entry of an unknown operation.
struct Seed {
    QByteArray snapshot;
    QByteArray queue;
    Drafts drafts;
    QUuid deleted;
};

Seed damagedSeed()
{
    const auto now = QDateTime::currentDateTimeUtc();
    const Draft a{QUuid::createUuid(), u"seed-a"_s, now, now};
    const Draft b{QUuid::createUuid(), u"seed-b"_s, now, now};
    auto unreadable = a.toJson();
    unreadable.insert(u"id"_s, u"not-a-uuid"_s);
    DraftSnapshot snapshot = DraftSnapshot::empty(owner, now);
    QJsonObject snapshotJson = snapshot.toJson();
    snapshotJson.insert(u"drafts"_s, QJsonArray{a.toJson(), unreadable, b.toJson()});

    // Waiting for their retry time, so that the first run has nothing else to send.
    const auto waiting = [&](DraftSyncMutation mutation) {
        mutation.attemptCount = 1;
        mutation.lastError = u"The server failed."_s;
        mutation.nextAttemptAt = now.addDays(1);
        return mutation.toJson();
    };
    const QUuid deleted = QUuid::createUuid();
    auto withoutDraft = DraftSyncMutation::remove(owner, QUuid::createUuid(), now).toJson();
    withoutDraft.insert(u"operation"_s, u"upsert"_s);
    auto unknown = DraftSyncMutation::remove(owner, QUuid::createUuid(), now).toJson();
    unknown.insert(u"operation"_s, u"archive"_s);
    const QJsonArray queue{withoutDraft, waiting(DraftSyncMutation::upsert(owner, a, now)), unknown,
                           waiting(DraftSyncMutation::upsert(owner, b, now)),
                           waiting(DraftSyncMutation::remove(owner, deleted, now))};
    return {AppJson::encode(snapshotJson),
            AppJson::encode(queue),
            {{a.id, a.body}, {b.id, b.body}},
            deleted};
}

QString describe(const Drafts &drafts)
{
    QStringList items;
    for (auto it = drafts.cbegin(); it != drafts.cend(); ++it)
        items.append(it.key().toString(QUuid::WithoutBraces).left(8) + u'=' + it.value());
    items.sort();
    return items.join(u", "_s);
}

} // namespace

class TestAbruptExit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedAtRandomMomentsLosesNothing()
    {
        // A server that takes every connection and never says a word.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> connections;
        connect(&silent, &QTcpServer::newConnection, this, [&] {
            while (auto *socket = silent.nextPendingConnection())
                connections.append(socket);
        });
        const QString serverURL = u"http://127.0.0.1:%1"_s.arg(silent.serverPort());

        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString file = home.filePath(u"Quillet.conf"_s);
        const Seed damaged = damagedSeed();
        {
            UserDefaults defaults(file);
            QVERIFY(defaults.setData(u"drafts.member-1"_s, damaged.snapshot));
            QVERIFY(defaults.setData(u"drafts.syncQueue.member-1"_s, damaged.queue));
        }
        QRandomGenerator random(seed);
        Drafts onDisk = damaged.drafts;          // what the previous run left
        QSet<QUuid> deletedIDs{damaged.deleted}; // every deletion so far; none confirmed
        int acknowledged = 0;
        int unreadyRuns = 0; // waited for, in a row, without saying READY
        QElapsedTimer clock;
        clock.start();

        for (int run = 0; run < runs; ++run) {
            const QString runName = u"r%1"_s.arg(run);
            QProcess child;
            child.setProgram(QStringLiteral(ABRUPT_EXIT_CHILD));
            child.setArguments({file, serverURL, QString::number(random.generate()), runName});
            child.setProcessChannelMode(QProcess::SeparateChannels);
            child.start();
            QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
            // Every tenth run dies while starting; the others after a few acknowledged
            // operations (counted, so that a slow disk does not turn bursts into none) and a
            // little more, which
            // lands the kill anywhere inside the next operation.
            QByteArray output;
            if (run % 10 != 0) {
                const int acknowledgements = int(random.bounded(4));
                // A disk that stalls (a busy machine's fsync) only moves the kill earlier.
                while (output.count("ACK ") < acknowledgements || !output.contains("READY\n")) {
                    if (!child.waitForReadyRead(2000))
                        break;
                    output += child.readAllStandardOutput();
                }
                // A stall now and then is the machine; one at every start is the program.
                unreadyRuns = output.contains("READY\n") ? 0 : unreadyRuns + 1;
                QVERIFY2(unreadyRuns < 5, qPrintable(runName + u": five starts in a row hung"_s));
            }
            QTest::qWait(int(random.bounded(40)));
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            // Killed, and by this test: a child that crashed by itself (at start, say) died
            // of another signal.
            QVERIFY2(child.exitStatus() == QProcess::CrashExit && child.exitCode() == SIGKILL,
                     qPrintable(u"%1: died of signal %2: %3"_s.arg(runName)
                                    .arg(child.exitCode())
                                    .arg(QString::fromLocal8Bit(child.readAllStandardError()))));
            qDeleteAll(std::exchange(connections, {}));

            // What the program said it did.
            Drafts expected = onDisk;
            std::optional<Operation> unacknowledged;
            output += child.readAllStandardOutput();
            const auto lines = output.split('\n');
            for (const QByteArray &raw : lines) {
                const QStringList words = QString::fromUtf8(raw).split(u' ');
                if (words.first() == u"BEGIN"_s) {
                    unacknowledged = parse(words);
                } else if (words.first() == u"ACK"_s) {
                    const Operation op = parse(words);
                    apply(expected, op);
                    if (op.kind == u"delete"_s)
                        deletedIDs.insert(op.id);
                    unacknowledged.reset();
                    ++acknowledged;
                }
            }

            // The file reads back, and its records decode.
            UserDefaults defaults(file);
            if (const auto stored = defaults.data(u"drafts.member-1"_s))
                QVERIFY2(AppJson::decodeObject(*stored), qPrintable(runName + u": snapshot"_s));
            if (const auto stored = defaults.data(u"drafts.syncQueue.member-1"_s))
                QVERIFY2(AppJson::decodeArray(*stored), qPrintable(runName + u": queue"_s));
            UserDefaultsDraftRepository repository(u"drafts"_s, defaults);
            const Drafts found = bodies(repository.loadSnapshot(owner));

            // Every acknowledged change is there; the one in progress may be too.
            bool matches = found == expected;
            if (!matches && unacknowledged) {
                Drafts withPending = expected;
                if (unacknowledged->kind == u"new"_s) {
                    const auto extra = found.keys(unacknowledged->body);
                    if (extra.size() == 1)
                        withPending.insert(extra.first(), unacknowledged->body);
                } else {
                    apply(withPending, *unacknowledged);
                }
                matches = found == withPending;
                if (matches && unacknowledged->kind == u"delete"_s)
                    deletedIDs.insert(unacknowledged->id);
            }
            QVERIFY2(matches, qPrintable(u"%1: on disk {%2}, acknowledged {%3}"_s.arg(
                                  runName, describe(found), describe(expected))));

            // The server confirmed nothing, so the queue holds the latest content of every
            // draft and every deletion.
            const auto queue = repository.loadSyncMutations(owner);
            for (auto it = found.cbegin(); it != found.cend(); ++it) {
                const bool queued = std::any_of(queue.cbegin(), queue.cend(), [&](const auto &m) {
                    return m.operation == DraftSyncOperation::upsert && m.draftID == it.key() &&
                           m.draft && m.draft->body == it.value();
                });
                QVERIFY2(queued,
                         qPrintable(u"%1: no upsert queued for %2"_s.arg(runName, it.value())));
            }
            for (const QUuid &id : std::as_const(deletedIDs)) {
                const bool queued = std::any_of(queue.cbegin(), queue.cend(), [&](const auto &m) {
                    return m.operation == DraftSyncOperation::remove && m.draftID == id;
                });
                QVERIFY2(queued, qPrintable(u"%1: no deletion queued for %2"_s.arg(
                                     runName, id.toString(QUuid::WithoutBraces))));
            }
            onDisk = found;
        }
        qInfo("%d runs, %d acknowledged operations, %lld ms", runs, acknowledged, clock.elapsed());
        QVERIFY(acknowledged > 0);

        // The damaged records were replaced, but kept aside first, each exactly once.
        UserDefaults defaults(file);
        QCOMPARE(defaults.keysKeptAside(u"drafts.member-1"_s),
                 QStringList{u"drafts.member-1.backup"_s});
        QCOMPARE(defaults.data(u"drafts.member-1.backup"_s), damaged.snapshot);
        QCOMPARE(defaults.keysKeptAside(u"drafts.syncQueue.member-1"_s),
                 QStringList{u"drafts.syncQueue.member-1.backup"_s});
        QCOMPARE(defaults.data(u"drafts.syncQueue.member-1.backup"_s), damaged.queue);
    }

    // SIGKILL at seeded random moments while the child types, pauses included. After each
    // kill a fresh store over the same files holds, in its editor, every character that the
    // child showed at least a second before the kill.
    void killedWhileTypingLosesAtMostTheLastSecond()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString settings = home.filePath(u"Quillet.conf"_s);
        const QString recoveryFile = home.filePath(u"data/editor-recovery.json"_s);
        const QString typed = AbruptExitTyping::typedText();
        QRandomGenerator random(seed);
        int unreadyRuns = 0;

        for (int run = 0; run < 16; ++run) {
            const QString runName = u"typing %1"_s.arg(run);
            QProcess child;
            child.setProgram(QStringLiteral(ABRUPT_EXIT_CHILD));
            child.setArguments(
                {u"type"_s, settings, recoveryFile, QString::number(random.generate())});
            child.start();
            QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));

            // When each "SHOWN n" arrived; the kill comes 0.2 to 3 seconds into the typing.
            QElapsedTimer clock;
            QList<std::pair<qint64, int>> shown;
            QByteArray output;
            const qint64 killAt = random.bounded(200, 3000);
            bool ready = false;
            while (!ready || clock.elapsed() < killAt) {
                const int wait = ready ? int(std::max<qint64>(1, killAt - clock.elapsed())) : 5000;
                if (child.waitForReadyRead(wait))
                    output += child.readAllStandardOutput();
                else if (!ready)
                    break;
                if (!ready && output.contains("READY\n")) {
                    ready = true;
                    clock.start();
                }
                qsizetype end;
                while ((end = output.indexOf('\n')) >= 0) {
                    const QByteArray line = output.left(end);
                    output.remove(0, end + 1);
                    if (line.startsWith("SHOWN "))
                        shown.append({clock.elapsed(), line.mid(6).toInt()});
                }
            }
            unreadyRuns = ready ? 0 : unreadyRuns + 1;
            QVERIFY2(unreadyRuns < 3, qPrintable(runName + u": starts hung"_s));
            child.kill();
            QVERIFY(child.waitForFinished(10000));
            QCOMPARE(child.exitCode(), SIGKILL);
            const qint64 killedAt = clock.isValid() ? clock.elapsed() : 0;

            // Everything shown a second before the kill must come back.
            int required = 0;
            for (const auto &[when, count] : shown) {
                if (when <= killedAt - 1000)
                    required = count;
            }
            {
                UserDefaults defaults(settings);
                UserDefaultsDraftRepository repository(u"drafts"_s, defaults);
                DraftStore store(repository, nullptr, {});
                EditorRecovery recovery(store, recoveryFile);
                QVERIFY2(recovery.setAsidePath().isEmpty(),
                         qPrintable(runName + u": the file was not readable"_s));
                recovery.restore();
                const QString restored =
                    store.editorText() == DraftStore::newPostText ? QString() : store.editorText();
                QVERIFY2(restored.size() >= required && typed.startsWith(restored),
                         qPrintable(u"%1: %2 characters back, %3 shown a second before the kill"_s
                                        .arg(runName)
                                        .arg(restored.size())
                                        .arg(required)));
                if (required > 0)
                    QCOMPARE(store.statusMessage(), u"Recovered text you had not saved."_s);
            }
            QVERIFY(QFile::remove(recoveryFile) || !QFile::exists(recoveryFile));
        }
    }
};

QTEST_GUILESS_MAIN(TestAbruptExit)
#include "tst_abruptexit.moc"
