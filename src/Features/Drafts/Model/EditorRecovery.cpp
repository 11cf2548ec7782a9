#include "EditorRecovery.h"

#include "PrivateFile.h"

#include <QDir>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcorofuture.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(recoveryLog, "quillet.recovery", QtWarningMsg)

constexpr auto fileName = "editor-recovery.json"_L1;

Result<void> replaceFile(const QString &path, const std::optional<QByteArray> &bytes)
{
    return bytes ? PrivateFile::write(path, *bytes) : PrivateFile::remove(path);
}

} // namespace

EditorRecovery::EditorRecovery(DraftStore &store, QString filePath, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_filePath(std::move(filePath))
{
    load();

    m_pause.setSingleShot(true);
    m_pause.setInterval(typingPause);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(longestWait);
    m_soon.setSingleShot(true);
    m_soon.setInterval(0);
    for (QTimer *timer : {&m_pause, &m_deadline, &m_soon})
        connect(timer, &QTimer::timeout, this, &EditorRecovery::update);

    connect(&m_store, &DraftStore::editorTextChanged, this, &EditorRecovery::textEdited);
    // Whatever else decides whether the text needs keeping: a save (the list, the open
    // draft, the status line), a publish (the status line), a session switch.
    for (auto signal : {&DraftStore::draftsChanged, &DraftStore::editingDraftIDChanged,
                        &DraftStore::statusMessageChanged, &DraftStore::sessionChanged})
        connect(&m_store, signal, this, &EditorRecovery::stateChanged);
    connect(&m_store, &DraftStore::accountDataDeleted, this,
            [this](const std::optional<QString> &ownerID) {
                // The user asked for that account's words to go, and the signed-out ones too.
                const auto before = m_kept.size();
                m_kept.removeIf([&](const RecoveryCopy &copy) {
                    return !copy.ownerID || copy.ownerID == ownerID;
                });
                m_fileBehind = m_fileBehind || m_kept.size() != before;
                stateChanged();
            });
}

EditorRecovery::~EditorRecovery()
{
    // Two writers would race to rename their files into place: the one in flight ends first.
    m_inFlight.waitForFinished();
    const auto live = m_store.unsavedText();
    if (live != m_live || m_fileBehind) {
        m_live = live;
        m_liveSavedAt = QDateTime::currentDateTimeUtc();
        const auto copies = fileCopies();
        if (!replaceFile(m_filePath, copies.isEmpty()
                                         ? std::nullopt
                                         : std::optional(RecoveryCopyFile::encode(copies))))
            qCWarning(recoveryLog, "the last unsaved text could not be copied at exit");
    }
}

QString EditorRecovery::standardFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(fileName);
}

void EditorRecovery::load()
{
    const auto read = PrivateFile::read(m_filePath, RecoveryCopyFile::maxSize);
    std::optional<QString> problem;
    if (!read) {
        problem = read.error().description;
    } else if (*read) {
        if (auto copies = RecoveryCopyFile::decode(**read))
            m_kept = std::move(*copies);
        else
            problem = copies.error().description;
    }
    if (!problem)
        return;
    // Never trusted and never destroyed: what stands there is moved out of the way whole.
    qCWarning(recoveryLog, "the recovery file is set aside: %s", qPrintable(*problem));
    if (const auto moved = PrivateFile::setAside(m_filePath))
        m_setAsidePath = *moved;
    else
        qCWarning(recoveryLog, "the recovery file could not be set aside: %s",
                  qPrintable(moved.error().description));
}

void EditorRecovery::restore()
{
    while (!m_store.hasUnsavedText()) {
        const auto owner = m_store.ownerID();
        auto newest = m_kept.end();
        for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
            if (it->ownerID == owner && (newest == m_kept.end() || it->savedAt > newest->savedAt))
                newest = it;
        }
        if (newest == m_kept.end())
            return;
        const RecoveryCopy copy = *newest;
        m_kept.erase(newest);
        m_fileBehind = true;
        // A copy whose text its draft holds already needs no giving back; the next one may.
        if (m_store.recoverUnsavedText(copy.text, copy.draftID))
            break;
    }
    stateChanged();
}

void EditorRecovery::textEdited()
{
    m_pause.start();
    if (!m_deadline.isActive())
        m_deadline.start();
}

void EditorRecovery::stateChanged()
{
    m_soon.start();
}

void EditorRecovery::update()
{
    m_pause.stop();
    m_deadline.stop();
    m_soon.stop();
    auto live = m_store.unsavedText();
    if (live != m_live) {
        m_live = std::move(live);
        m_liveSavedAt = QDateTime::currentDateTimeUtc();
        m_fileBehind = true;
    }
    if (m_fileBehind && !m_writing)
        runWrites();
}

QList<RecoveryCopy> EditorRecovery::fileCopies() const
{
    QList<RecoveryCopy> copies = m_kept;
    if (m_live)
        copies.append({m_live->ownerID, m_live->draftID, m_live->text, m_liveSavedAt});
    return copies;
}

QCoro::Task<> EditorRecovery::runWrites()
{
    const QPointer<EditorRecovery> self(this);
    m_writing = true;
    while (m_fileBehind) {
        m_fileBehind = false;
        const auto copies = fileCopies();
        // Encoded here, where the copies live; the disk is waited for on a worker.
        std::optional<QByteArray> bytes;
        if (!copies.isEmpty())
            bytes = RecoveryCopyFile::encode(copies);
        m_inFlight = QtConcurrent::run(
            [path = m_filePath, bytes = std::move(bytes)] { return replaceFile(path, bytes); });
        auto writing = m_inFlight;
        const auto written = co_await writing;
        if (!self)
            co_return;
        if (!written) {
            // The text is still on screen; the next change tries again.
            qCWarning(recoveryLog, "unsaved text could not be copied: %s",
                      qPrintable(written.error().description));
            m_live.reset();
        }
        Q_EMIT fileUpdated(written.has_value());
        if (!self)
            co_return;
    }
    m_writing = false;
}
