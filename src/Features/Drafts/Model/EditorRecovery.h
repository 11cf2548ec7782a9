#pragma once

#include "DraftStore.h"
#include "RecoveryCopy.h"

#include <QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

// Keeps a copy of the editor's unsaved text (DraftStore::unsavedText()) in a private file, so
// that a crash, a kill or a power cut loses at most the last second of typing, and gives the
// text back at the next start. Drafts, their list and their sync are not touched: the copy is
// only ever the editor's.
//
// The copy follows the editor: written when typing pauses (and at least every
// `longestWait` while it goes on), written at once when a save, a publish, an emptied editor
// or a session switch changes what needs keeping, removed when nothing does. Typing itself
// only restarts a timer, and the disk is waited for on a worker thread, so the window never
// waits for it.
//
// Copies from earlier runs belong to the account they were written under. Each waits in the
// file until the draft store serves that account again with an editor that holds nothing
// unsaved of its own; then restore() puts it back.
class EditorRecovery : public QObject {
    Q_OBJECT

public:
    // Typing that pauses this long is copied...
    static constexpr std::chrono::milliseconds typingPause{250};
    // ...and typing that goes on is copied at least this often, which leaves time for the
    // disk within the second that a kill may cost.
    static constexpr std::chrono::milliseconds longestWait{600};

    // Reads the file (once: it is this object's from now on). A damaged or foreign file is
    // set aside, kept under another name, and read as no copies.
    EditorRecovery(DraftStore &store, QString filePath, QObject *parent = nullptr);
    // Writes what typing of the last moments left uncopied, after any write in flight.
    ~EditorRecovery() override;
    EditorRecovery(const EditorRecovery &) = delete;
    EditorRecovery &operator=(const EditorRecovery &) = delete;

    // "editor-recovery.json" in the application's data folder.
    [[nodiscard]] static QString standardFilePath();

    // The draft store serves an account (or the signed-out state) now: its newest kept copy
    // goes back into the editor, unless the editor holds unsaved text of its own.
    void restore();

    // Copies from earlier runs that have not been given back yet.
    [[nodiscard]] const QList<RecoveryCopy> &keptCopies() const { return m_kept; }
    // Where a file that could not be trusted was moved at start; empty when none was.
    [[nodiscard]] const QString &setAsidePath() const { return m_setAsidePath; }

Q_SIGNALS:
    // A write or removal of the file ended; `written` is false when the disk refused it.
    void fileUpdated(bool written);

private:
    void textEdited();
    void stateChanged();
    void update();
    [[nodiscard]] QList<RecoveryCopy> fileCopies() const;
    QCoro::Task<> runWrites();
    void load();

    DraftStore &m_store;
    const QString m_filePath;
    QString m_setAsidePath;
    QList<RecoveryCopy> m_kept;
    // What the file holds (or is being made to hold) for this run's editor.
    std::optional<DraftStore::UnsavedText> m_live;
    QDateTime m_liveSavedAt;
    // The file lags behind m_kept and m_live.
    bool m_fileBehind = false;
    bool m_writing = false;
    QFuture<Result<void>> m_inFlight;
    QTimer m_pause;
    QTimer m_deadline;
    QTimer m_soon;
};
