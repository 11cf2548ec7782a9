#include "UserDefaults.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr auto standardFileName = "northwick.com/Quillet.conf"_L1;
constexpr auto backupSuffix = ".backup"_L1;
constexpr mode_t privateMode = S_IRUSR | S_IWUSR;
// The key of the mark that each write stores. Its first character (DEL) is one that stored
// keys never hold (they are percent-encoded) and sorts after all they do hold, so QSettings
// writes the mark last in its section; in the file it reads "%7Fwritten=<mark>".
const QString markKey = QChar(0x7F) + u"written"_s;
constexpr auto markLinePrefix = "\n%7Fwritten="_L1;

// Makes a rename inside `directory` durable: without this the new directory entry may still
// be in the page cache when the power goes.
void syncDirectory(const QString &directory)
{
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Which file a path names now; nothing when there is none. QSettings replaces the file by
// renaming a new one over it, so a write that reached the disk leaves a different file.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

std::optional<FileIdentity> identityOf(const QByteArray &path)
{
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        return std::nullopt;
    return FileIdentity{status.st_dev, status.st_ino};
}

// Tightens an existing file to owner-only access; false when there is no file.
bool tighten(const QByteArray &name)
{
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        return false;
    if (S_ISREG(status.st_mode) && (status.st_mode & 07777) != privateMode)
        ::chmod(name.constData(), privateMode);
    return true;
}

// Leaves the file at `path` readable and writable by its owner only. A file that does not
// exist yet is created empty with that mode, because QSettings gives the file that replaces
// it the old file's mode, and otherwise the umask's (commonly 0644: readable by everyone).
void makePrivate(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (tighten(name))
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privateMode);
    if (fd >= 0)
        ::close(fd);
}

// Whether the file at `name` holds the line of `mark`: a file cut short by a full disk lacks it.
bool holdsMark(const QByteArray &name, const QByteArray &mark)
{
    QFile file(QFile::decodeName(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = QByteArray(markLinePrefix.data(), markLinePrefix.size()) + mark + '\n';
    return file.readAll().contains(line);
}

} // namespace

bool UserDefaults::ExplicitSettings::event(QEvent *event)
{
    if (event->type() == QEvent::UpdateRequest)
        return true;
    return QSettings::event(event);
}

UserDefaults::UserDefaults(const QString &filePath)
    : m_filePath(filePath)
    , m_settings(filePath, QSettings::IniFormat)
{
    // Never fall back to rewriting the file in place, which a crash could leave torn.
    m_settings.setAtomicSyncRequired(true);
    // A file left readable by others (by an older version, or made under a lax umask).
    tighten(QFile::encodeName(filePath));
    for (const QString &key : m_settings.allKeys())
        m_values.insert(key, m_settings.value(key));
    // One thread, so that writes reach the disk in the order they were made.
    m_writer.setMaxThreadCount(1);
}

UserDefaults::~UserDefaults()
{
    m_writer.waitForDone();
    if (m_unconfirmed.isEmpty())
        return;
    (void)write(m_unconfirmed); // the last chance; nothing is left to report to
}

QString UserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           standardFileName;
}

QString UserDefaults::filePath() const
{
    return m_filePath;
}

QString UserDefaults::storedKey(const QString &key)
{
    // '~' is left alone by the encoding; '%' is encoded, so no two keys share a stored name.
    return QString::fromLatin1(key.toUtf8().toPercentEncoding());
}

QString UserDefaults::backupKey(const QString &key, int number)
{
    const QString first = key + backupSuffix;
    return number == 1 ? first : first + u'.' + QString::number(number);
}

std::optional<QByteArray> UserDefaults::data(const QString &key) const
{
    if (key.isEmpty())
        return std::nullopt;
    const QVariant value = m_values.value(storedKey(key));
    if (!value.isValid())
        return std::nullopt;
    // A value edited by hand may read back from the file in another form: with a comma outside
    // quotes, as the list of its parts. It is still a value: its text (the parts joined as the
    // file writes them), or no bytes when it has none, so that a reader sees something it
    // cannot read, and keeps it aside, rather than nothing it may replace.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(u", "_s).toUtf8();
    if (!value.canConvert<QByteArray>())
        return QByteArray();
    return value.toByteArray();
}

bool UserDefaults::setData(const QString &key, const QByteArray &value)
{
    if (key.isEmpty())
        return true;
    record(storedKey(key), QVariant(value));
    return writeThrough();
}

bool UserDefaults::boolValue(const QString &key) const
{
    return m_values.value(storedKey(key), false).toBool();
}

void UserDefaults::setBool(const QString &key, bool value)
{
    if (key.isEmpty())
        return;
    record(storedKey(key), QVariant(value));
    // A mark that did not reach the disk goes out with the next write, or is set again: no
    // need to hold the event loop for it.
    if (m_writeGroupDepth > 0)
        m_hasGroupedWrites = true;
    else
        writeInBackground({});
}

bool UserDefaults::contains(const QString &key) const
{
    if (key.isEmpty())
        return false;
    return m_values.contains(storedKey(key));
}

bool UserDefaults::remove(const QString &key)
{
    // QSettings reads an empty key as "every key": never pass one on. A key that holds
    // nothing would leave QSettings nothing to write, which must not read as a failure.
    if (!contains(key))
        return true;
    record(storedKey(key), std::nullopt);
    return writeThrough();
}

bool UserDefaults::keepAside(const QString &key)
{
    // The value as the file gave it, whatever its form, so that it is written back as it was.
    const QVariant value = m_values.value(storedKey(key));
    if (!value.isValid())
        return true;
    for (int number = 1;; ++number) {
        const QString aside = storedKey(backupKey(key, number));
        const QVariant kept = m_values.value(aside);
        if (!kept.isValid()) {
            record(aside, value);
            return writeThrough();
        }
        if (kept == value)
            return true;
    }
}

QStringList UserDefaults::keys() const
{
    QStringList keys;
    keys.reserve(m_values.size());
    for (auto stored = m_values.keyBegin(); stored != m_values.keyEnd(); ++stored) {
        if (*stored == markKey)
            continue;
        keys.append(QString::fromUtf8(QByteArray::fromPercentEncoding(stored->toLatin1())));
    }
    return keys;
}

QStringList UserDefaults::keysKeptAside(const QString &key) const
{
    QStringList keys;
    for (int number = 1; contains(backupKey(key, number)); ++number)
        keys.append(backupKey(key, number));
    return keys;
}

bool UserDefaults::discardKeptAside(const QString &key)
{
    const QStringList keys = keysKeptAside(key);
    if (keys.isEmpty())
        return true;
    beginWrites();
    for (const QString &aside : keys)
        (void)remove(aside); // inside the group: the group's end tells
    return endWrites();
}

void UserDefaults::beginWrites()
{
    ++m_writeGroupDepth;
}

bool UserDefaults::endWrites()
{
    if (m_writeGroupDepth == 0 || --m_writeGroupDepth > 0)
        return true;
    if (std::exchange(m_hasGroupedWrites, false))
        return writeThrough();
    return true;
}

void UserDefaults::endWritesInBackground(std::function<void(bool)> done)
{
    const auto finish = [&done](bool written) {
        if (done)
            done(written);
    };
    if (m_writeGroupDepth == 0 || --m_writeGroupDepth > 0)
        return finish(true);
    if (!std::exchange(m_hasGroupedWrites, false))
        return finish(true);
    writeInBackground(std::move(done));
}

void UserDefaults::writeInBackground(std::function<void(bool)> done)
{
    const quint64 upTo = m_changeNumber;
    // Every change not yet on disk goes with each write: one that an earlier write failed to
    // take is taken now.
    auto written =
        QtConcurrent::run(&m_writer, [this, changes = m_unconfirmed] { return write(changes); });
    written.then(&m_resultContext, [this, upTo, done = std::move(done)](bool whole) {
        if (whole)
            confirm(upTo);
        // A later write may have taken this one's changes to the disk meanwhile.
        if (done)
            done(isConfirmed(upTo));
    });
}

void UserDefaults::record(const QString &storedKey, std::optional<QVariant> value)
{
    if (value)
        m_values.insert(storedKey, *value);
    else
        m_values.remove(storedKey);
    // Only the latest change of a key matters: writes that keep failing hold one per key.
    m_unconfirmed.removeIf([&](const Change &change) { return change.storedKey == storedKey; });
    m_unconfirmed.append({storedKey, std::move(value), ++m_changeNumber});
}

void UserDefaults::confirm(quint64 number)
{
    m_unconfirmed.removeIf([number](const Change &change) { return change.number <= number; });
}

bool UserDefaults::isConfirmed(quint64 number) const
{
    return std::none_of(m_unconfirmed.cbegin(), m_unconfirmed.cend(),
                        [number](const Change &change) { return change.number <= number; });
}

bool UserDefaults::writeThrough()
{
    if (m_writeGroupDepth > 0) {
        m_hasGroupedWrites = true;
        return true;
    }
    // The writes under way go first. (Waiting on a future of a write not yet begun would run
    // it on this thread at once, ahead of those.) With the writer idle, this thread writes.
    m_writer.waitForDone();
    const quint64 upTo = m_changeNumber;
    const bool whole = write(m_unconfirmed);
    if (whole)
        confirm(upTo);
    return whole;
}

bool UserDefaults::write(const QList<Change> &changes)
{
    // The settings object may hold a file that a failed write put back: the changes are made
    // anew on it, to go out now.
    for (const Change &change : changes) {
        if (change.value)
            m_settings.setValue(change.storedKey, *change.value);
        else
            m_settings.remove(change.storedKey);
    }
    const QString path = m_filePath;
    const QString folder = QFileInfo(path).absolutePath();
    makePrivate(path);
    const QByteArray name = QFile::encodeName(path);
    const QByteArray previous = name + ".previous";
    // The file as it is stays reachable under a second name until the new one is known to be
    // whole. (Left over by a crash, that name is simply replaced here.)
    ::unlink(previous.constData());
    const bool keptPrevious = ::link(name.constData(), previous.constData()) == 0;
    const QByteArray mark = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    m_settings.setValue(markKey, QString::fromLatin1(mark));

    // QSettings's status() keeps its first error for good, so whether this write reached the
    // disk is read from the file itself: a write that succeeded renamed a new file over the
    // old one, and the new file ends its section with this write's mark.
    const auto before = identityOf(name);
    m_settings.sync();
    const auto after = identityOf(name);
    const bool replaced = after && after != before;
    const bool whole = replaced && holdsMark(name, mark);
    if (replaced && !whole && keptPrevious) {
        // A torn file: the previous one goes back. QSettings then reads that one again at its
        // next write, and the changes still unconfirmed are made anew on it then.
        ::rename(previous.constData(), name.constData());
        syncDirectory(folder);
        return false;
    }
    if (keptPrevious)
        ::unlink(previous.constData());
    if (!whole)
        return false;
    syncDirectory(folder);
    return true;
}
