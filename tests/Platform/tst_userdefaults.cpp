#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Modes in which this binary runs as a second process over the same file.
constexpr auto writeMode = "--write";
constexpr auto readMode = "--read";
constexpr auto killedWriteMode = "--killed-while-writing";

// What keeps the settings file from being written.
enum class Obstacle { fileInTheWay, fullDisk, readOnlyFolder };

mode_t modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777
                                                                     : mode_t(0);
}

QByteArray binaryBytes()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    return bytes;
}

// Runs this binary in one of its second-process modes; its output, or "failed".
QByteArray runSecondProcess(const QStringList &arguments)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), arguments);
    if (!process.waitForFinished(30'000) || process.exitCode() != 0)
        return "failed";
    return process.readAllStandardOutput();
}

} // namespace

Q_DECLARE_METATYPE(Obstacle)

class TestUserDefaults : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    [[nodiscard]] QString file(const QString &name = u"defaults.conf"_s) const
    {
        return m_dir->filePath(name);
    }

private Q_SLOTS:
    // A fresh folder for every test function.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void bytesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("JSON with INI specials")
            << "{\"body\":\"a = b; c \\\"quoted\\\" \\\\ [x]\\nline\"}\n"_ba;
        QTest::newRow("UTF-8 text") << u"caf\u00e9 \U0001D5D5 \u2014 \u00fc"_s.toUtf8();
        QTest::newRow("every byte value") << binaryBytes();
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("looks like a QSettings value") << "@ByteArray(x), @Variant(y), 1, 2"_ba;
    }
    void bytesRoundTrip()
    {
        QFETCH(QByteArray, value);
        const auto path = file(QString::fromLatin1(QTest::currentDataTag()) + u".conf"_s);
        {
            UserDefaults defaults(path);
            QVERIFY(defaults.setData(u"drafts.signed-out"_s, value));
            QCOMPARE(defaults.data(u"drafts.signed-out"_s), value);
        }
        QCOMPARE(UserDefaults(path).data(u"drafts.signed-out"_s), value);
    }

    void distinctKeysStayDistinct()
    {
        // Keys that QSettings would fold together, treat as groups or escape ambiguously.
        const QStringList keys{
            u"drafts.abc"_s,
            u"drafts.ABC"_s,
            u"Drafts.abc"_s,
            u"drafts/abc"_s,
            u"/drafts/abc"_s,
            u"drafts//abc"_s,
            u"drafts/abc/"_s,
            u"drafts\\abc"_s,
            u"drafts%2Fabc"_s,
            u"drafts abc"_s,
            u"drafts"_s,
            u"General"_s,
            u"general/x"_s,
            u"%General"_s,
            u"a=b"_s,
            u"a;b"_s,
            u"[section]"_s,
            u"\u00e9t\u00e9"_s,
            u"drafts.syncQueue.abc"_s,
        };
        {
            UserDefaults defaults(file());
            for (const auto &key : keys)
                QVERIFY(defaults.setData(key, key.toUtf8()));
        }
        UserDefaults reread(file());
        for (const auto &key : keys)
            QCOMPARE(reread.data(key), key.toUtf8());
        QStringList listed = reread.keys();
        listed.sort();
        QStringList sorted = keys;
        sorted.sort();
        QCOMPARE(listed, sorted);

        // Removing a key that QSettings would see as a group leaves the keys "below" it.
        QVERIFY(reread.remove(u"drafts"_s));
        QCOMPARE(UserDefaults(file()).data(u"drafts"_s), std::nullopt);
        QCOMPARE(UserDefaults(file()).data(u"drafts/abc"_s), "drafts/abc"_ba);
    }

    void missingAndRemovedKeys()
    {
        UserDefaults defaults(file());
        QCOMPARE(defaults.data(u"nothing"_s), std::nullopt);
        QVERIFY(!defaults.boolValue(u"nothing"_s));
        QVERIFY(!defaults.contains(u"nothing"_s));

        QVERIFY(defaults.setData(u"a"_s, "1"_ba));
        QVERIFY(defaults.setData(u"b"_s, "2"_ba));
        QVERIFY(defaults.remove(u"a"_s));
        QVERIFY(!defaults.contains(u"a"_s));

        QCOMPARE(defaults.keys(), QStringList{u"b"_s});

        UserDefaults reread(file());
        QCOMPARE(reread.data(u"a"_s), std::nullopt);
        QCOMPARE(reread.data(u"b"_s), "2"_ba);
        // The file's own mark of a whole write is no key of the caller's.
        QCOMPARE(reread.keys(), QStringList{u"b"_s});
    }

    void emptyKeyTouchesNothing()
    {
        UserDefaults defaults(file());
        QVERIFY(defaults.setData(u"kept"_s, "1"_ba));
        QVERIFY(defaults.setData(QString(), "x"_ba));
        QVERIFY(defaults.remove(QString()));
        QCOMPARE(defaults.data(QString()), std::nullopt);
        QCOMPARE(UserDefaults(file()).data(u"kept"_s), "1"_ba);
    }

    void booleans()
    {
        {
            UserDefaults defaults(file());
            defaults.setBool(u"reminder.2026-01-02"_s, true);
            defaults.setBool(u"reminder.2026-01-03"_s, true);
            defaults.setBool(u"reminder.2026-01-03"_s, false);
        }
        UserDefaults reread(file());
        QVERIFY(reread.boolValue(u"reminder.2026-01-02"_s));
        QVERIFY(!reread.boolValue(u"reminder.2026-01-03"_s));
        QVERIFY(reread.contains(u"reminder.2026-01-03"_s));
    }

    void everyWriteReplacesTheFile()
    {
        const auto path = file(u"nested/folder/defaults.conf"_s);
        UserDefaults defaults(path);
        QVERIFY(defaults.setData(u"k"_s, "first"_ba));
        QVERIFY(QFileInfo::exists(path));
        const auto inodeOf = [&] {
            struct stat status {};
            return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino
                                                                             : ino_t(0);
        };
        auto before = inodeOf();

        // A new file renamed over the old one has a new inode; an in-place rewrite would not.
        QVERIFY(defaults.setData(u"k"_s, "second"_ba));
        QVERIFY(inodeOf() != before);
        before = inodeOf();
        QVERIFY(defaults.remove(u"k"_s));
        QVERIFY(inodeOf() != before);

        // No temporary or lock file is left behind.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"defaults.conf"_s});
    }

    // A write that cannot reach the disk says so; the value stays readable in memory and goes
    // out with the first write that succeeds once the obstacle is gone.
    void failedWritesAreReported_data()
    {
        QTest::addColumn<Obstacle>("obstacle");
        QTest::newRow("a file where the folder should be") << Obstacle::fileInTheWay;
        QTest::newRow("a full disk") << Obstacle::fullDisk;
        QTest::newRow("a read-only folder") << Obstacle::readOnlyFolder;
    }
    void failedWritesAreReported()
    {
        QFETCH(Obstacle, obstacle);
        if (obstacle == Obstacle::readOnlyFolder && ::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        const auto folder = file(u"config"_s);
        const QString path = folder + u"/defaults.conf"_s;
        UserDefaults defaults(path);
        QVERIFY(defaults.setData(u"kept"_s, "1"_ba));

        // Larger than the file may grow while the disk is "full".
        const QByteArray draft(64 * 1024, 'x');
        rlimit fileSize{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &fileSize) == 0);
        const auto block = [&] {
            switch (obstacle) {
            case Obstacle::fileInTheWay: {
                QVERIFY(QDir().rename(folder, folder + u".moved"_s));
                QFile blocker(folder);
                QVERIFY(blocker.open(QIODevice::WriteOnly));
                break;
            }
            case Obstacle::fullDisk: {
                // Writing past the limit fails with EFBIG, as on a full disk with ENOSPC.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit small = fileSize;
                small.rlim_cur = 16 * 1024;
                QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
                break;
            }
            case Obstacle::readOnlyFolder:
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
                break;
            }
        };
        const auto unblock = [&] {
            switch (obstacle) {
            case Obstacle::fileInTheWay:
                QVERIFY(QFile::remove(folder));
                QVERIFY(QDir().rename(folder + u".moved"_s, folder));
                break;
            case Obstacle::fullDisk:
                QVERIFY(::setrlimit(RLIMIT_FSIZE, &fileSize) == 0);
                std::signal(SIGXFSZ, SIG_DFL);
                break;
            case Obstacle::readOnlyFolder:
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ExeOwner));
                break;
            }
        };

        block();
        const bool written = defaults.setData(u"draft"_s, draft);
        defaults.beginWrites();
        QVERIFY(defaults.setData(u"queue"_s, "[]"_ba)); // inside a group: the group tells
        const bool groupWritten = defaults.endWrites();
        unblock();
        QVERIFY(!written);
        QVERIFY(!groupWritten);
        QCOMPARE(defaults.data(u"draft"_s), draft);
        // On disk, as a restart would find it: the file as it was before, not a torn one.
        QCOMPARE(runSecondProcess({QString::fromLatin1(readMode), path, u"kept"_s}), "31"_ba);
        QCOMPARE(runSecondProcess({QString::fromLatin1(readMode), path, u"draft"_s}), "failed"_ba);

        QVERIFY(defaults.setData(u"later"_s, "2"_ba));
        UserDefaults reread(path);
        QCOMPARE(reread.data(u"draft"_s), draft);
        QCOMPARE(reread.data(u"queue"_s), "[]"_ba);
        QCOMPARE(reread.data(u"kept"_s), "1"_ba);
        QCOMPARE(reread.data(u"later"_s), "2"_ba);
    }

    // The file holds the user's drafts: only its owner may read it.
    void fileIsPrivateToItsUser()
    {
        const mode_t umask = ::umask(022);
        const auto path = file(u"new/folder/defaults.conf"_s);
        {
            UserDefaults defaults(path);
            QVERIFY(defaults.setData(u"k"_s, "1"_ba));
        }
        QCOMPARE(modeOf(path), mode_t(0600));

        // A file that an older version left readable by everyone is tightened on opening,
        // and stays so when it is replaced.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        UserDefaults reopened(path);
        QCOMPARE(modeOf(path), mode_t(0600));
        QVERIFY(reopened.setData(u"k"_s, "2"_ba));
        QCOMPARE(modeOf(path), mode_t(0600));
        ::umask(umask);
    }

    // A hand-edited value that the file gives back in another form (a comma outside quotes
    // makes a list) is still a value: it reads as its text, and is kept aside as it was.
    void handEditedValuesInOtherFormsAreValues()
    {
        {
            QFile edited(file());
            QVERIFY(edited.open(QIODevice::WriteOnly));
            edited.write("[General]\n"
                         "drafts.abc={\"drafts\": [], \"note\": 1}\n"
                         "drafts.rect=@Rect(1 2 3 4)\n");
        }
        UserDefaults defaults(file());
        QCOMPARE(defaults.data(u"drafts.abc"_s), "{drafts: [], note: 1}"_ba);
        QCOMPARE(defaults.data(u"drafts.rect"_s), QByteArray());
        QVERIFY(defaults.keepAside(u"drafts.abc"_s));
        QVERIFY(defaults.keepAside(u"drafts.rect"_s));
        QVERIFY(defaults.setData(u"drafts.abc"_s, "{}"_ba));
        QVERIFY(defaults.setData(u"drafts.rect"_s, "{}"_ba));

        UserDefaults reread(file());
        QCOMPARE(reread.data(u"drafts.abc.backup"_s), "{drafts: [], note: 1}"_ba);
        QCOMPARE(reread.data(u"drafts.abc"_s), "{}"_ba);
        QFile written(file());
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        QVERIFY2(text.contains("drafts.rect.backup=@Rect(1 2 3 4)"), text.constData());
    }

    // A value about to be replaced because it cannot be read is copied aside first.
    void valuesKeptAside()
    {
        UserDefaults defaults(file());
        const auto key = u"drafts.abc"_s;
        QVERIFY(defaults.keepAside(key)); // nothing stored: nothing to keep
        QVERIFY(defaults.keysKeptAside(key).isEmpty());

        QVERIFY(defaults.setData(key, "first"_ba));
        QVERIFY(defaults.keepAside(key));
        QVERIFY(defaults.keepAside(key)); // the same value is kept once
        QVERIFY(defaults.setData(key, "second"_ba));
        QVERIFY(defaults.keepAside(key));
        QCOMPARE(defaults.keysKeptAside(key),
                 (QStringList{u"drafts.abc.backup"_s, u"drafts.abc.backup.2"_s}));

        UserDefaults reread(file());
        QCOMPARE(reread.data(u"drafts.abc.backup"_s), "first"_ba);
        QCOMPARE(reread.data(u"drafts.abc.backup.2"_s), "second"_ba);
        QVERIFY(reread.discardKeptAside(key));
        QVERIFY(UserDefaults(file()).keysKeptAside(key).isEmpty());
        QCOMPARE(UserDefaults(file()).data(key), "second"_ba);
    }

    void anotherProcessReadsWhatWasWritten()
    {
        const auto run = runSecondProcess;
        // The writer ends without running any destructor, so nothing waits for a clean exit.
        QCOMPARE(run({QString::fromLatin1(writeMode), file(), u"drafts.abc"_s, u"e29c8d"_s}),
                 QByteArray());
        QCOMPARE(UserDefaults(file()).data(u"drafts.abc"_s), "\xe2\x9c\x8d"_ba);

        UserDefaults defaults(file());
        QVERIFY(defaults.setData(u"drafts.syncQueue.abc"_s, "[]"_ba));
        QCOMPARE(run({QString::fromLatin1(readMode), file(), u"drafts.syncQueue.abc"_s}),
                 "5b5d"_ba);
        // The second process kept the first one's key when it wrote.
        QCOMPARE(defaults.data(u"drafts.abc"_s), "\xe2\x9c\x8d"_ba);
    }

    // A write that nothing waits for leaves the caller at once; reads see its changes, and a
    // write that waits, made after it, is not overtaken by it.
    void backgroundWritesKeepTheirOrder()
    {
        UserDefaults defaults(file());
        QVERIFY(defaults.setData(u"kept"_s, "1"_ba));
        const QByteArray large(8 * 1024 * 1024, 'd');
        QList<bool> told;
        defaults.beginWrites();
        QVERIFY(defaults.setData(u"draft"_s, large));
        defaults.endWritesInBackground([&](bool written) { told.append(written); });
        QCOMPARE(defaults.data(u"draft"_s), large);
        QVERIFY(defaults.setData(u"draft"_s, "later"_ba));
        QTRY_COMPARE(told, QList<bool>{true});
        QCOMPARE(runSecondProcess({QString::fromLatin1(readMode), file(), u"draft"_s}),
                 "later"_ba.toHex());
        QCOMPARE(runSecondProcess({QString::fromLatin1(readMode), file(), u"kept"_s}), "31"_ba);

        // A mark is written without waiting too, and reaches the disk.
        defaults.setBool(u"mark"_s, true);
        QVERIFY(defaults.boolValue(u"mark"_s));
        QTRY_COMPARE(runSecondProcess({QString::fromLatin1(readMode), file(), u"mark"_s}),
                     "74727565"_ba); // "true"
    }

    // A background write that fails says so; its changes stay readable and go out with the
    // next write that succeeds.
    void aFailedBackgroundWriteIsToldAndRetried()
    {
        UserDefaults defaults(file());
        QVERIFY(defaults.setData(u"kept"_s, "1"_ba));
        rlimit fileSize{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &fileSize) == 0);
        // Writing past the limit fails with EFBIG, as on a full disk with ENOSPC.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = fileSize;
        small.rlim_cur = 16 * 1024;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        std::optional<bool> told;
        defaults.beginWrites();
        QVERIFY(defaults.setData(u"draft"_s, QByteArray(64 * 1024, 'x')));
        defaults.endWritesInBackground([&](bool written) { told = written; });
        QTRY_VERIFY(told.has_value());
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &fileSize) == 0);
        std::signal(SIGXFSZ, SIG_DFL);
        QCOMPARE(told, false);
        QCOMPARE(defaults.data(u"draft"_s), QByteArray(64 * 1024, 'x'));
        // The file as it was before, not a torn one.
        QCOMPARE(runSecondProcess({QString::fromLatin1(readMode), file(), u"kept"_s}), "31"_ba);
        QCOMPARE(runSecondProcess({QString::fromLatin1(readMode), file(), u"draft"_s}),
                 "failed"_ba);

        QVERIFY(defaults.setData(u"later"_s, "2"_ba));
        QCOMPARE(UserDefaults(file()).data(u"draft"_s), QByteArray(64 * 1024, 'x'));
    }

    // A process killed while its writer thread replaces the file leaves a file that reads
    // whole: the one before the write, or the one after it.
    void aKillDuringABackgroundWriteLeavesAReadableFile_data()
    {
        QTest::addColumn<int>("delayMs");
        for (const int delay : {0, 2, 10, 30, 80})
            QTest::addRow("killed after %d ms", delay) << delay;
    }
    void aKillDuringABackgroundWriteLeavesAReadableFile()
    {
        QFETCH(int, delayMs);
        {
            UserDefaults defaults(file());
            QVERIFY(defaults.setData(u"kept"_s, "1"_ba));
        }
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(killedWriteMode), file(), QString::number(delayMs)});
        QVERIFY(writer.waitForFinished(30'000));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        UserDefaults reread(file());
        QCOMPARE(reread.data(u"kept"_s), "1"_ba);
        const auto draft = reread.data(u"draft"_s);
        QVERIFY(!draft || *draft == QByteArray(16 * 1024 * 1024, 'k'));
        // And the next write goes through as usual.
        QVERIFY(reread.setData(u"after"_s, "3"_ba));
        QCOMPARE(UserDefaults(file()).data(u"after"_s), "3"_ba);
    }

    void standardFileIsInTheConfigurationFolder()
    {
        const auto folder = m_dir->filePath(u"config"_s);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
        QCOMPARE(UserDefaults::standardFilePath(), folder + u"/northwick.com/Quillet.conf"_s);
    }
};

int main(int argc, char **argv)
{
    // Second-process modes: "--write FILE KEY HEX" and "--read FILE KEY" (prints hex).
    if (argc == 5 && std::strcmp(argv[1], writeMode) == 0) {
        QCoreApplication app(argc, argv);
        UserDefaults defaults(QString::fromLocal8Bit(argv[2]));
        const bool written =
            defaults.setData(QString::fromLocal8Bit(argv[3]), QByteArray::fromHex(argv[4]));
        std::_Exit(written ? 0 : 1);
    }
    // "--killed-while-writing FILE MS": starts a background write of a large value and is
    // killed MS milliseconds later.
    if (argc == 4 && std::strcmp(argv[1], killedWriteMode) == 0) {
        QCoreApplication app(argc, argv);
        UserDefaults defaults(QString::fromLocal8Bit(argv[2]));
        defaults.beginWrites();
        (void)defaults.setData(u"draft"_s, QByteArray(16 * 1024 * 1024, 'k'));
        defaults.endWritesInBackground();
        ::usleep(useconds_t(std::atoi(argv[3])) * 1000);
        std::raise(SIGKILL);
    }
    if (argc == 4 && std::strcmp(argv[1], readMode) == 0) {
        QCoreApplication app(argc, argv);
        const auto value =
            UserDefaults(QString::fromLocal8Bit(argv[2])).data(QString::fromLocal8Bit(argv[3]));
        if (!value)
            return 1;
        std::fputs(value->toHex().constData(), stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestUserDefaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_userdefaults.moc"
