#pragma once

#include "AppTelemetry.h"
#include "Draft.h"
#include "DraftPolicy.h"
#include "DraftRepository.h"
#include "DraftSyncMutation.h"
#include "DraftSyncOperation.h"
#include "DraftSyncStatus.h"
#include "DraftSyncing.h"
#include "LinkedInToken.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// The one source of truth for drafts: the editor text, the current account's drafts, the
// editor's status line and the state of synchronisation with the server. Lives on the main
// thread. Every local change is written to the repository first; for a signed-in account it
// is also queued for the server, and the queue keeps each change until the server has
// confirmed it, whatever happens to the network or the session meanwhile.
class DraftStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString editorText READ editorText WRITE setEditorText NOTIFY editorTextChanged)
    Q_PROPERTY(int draftCount READ draftCount NOTIFY draftsChanged)
    Q_PROPERTY(
        QString statusMessage READ statusMessage WRITE setStatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool hasStatusMessage READ hasStatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QString syncStatusMessage READ syncStatusMessage NOTIFY syncStatusChanged)
    // The open draft's id in upper case, or empty for a new, unsaved post.
    Q_PROPERTY(QString editingDraftID READ editingDraftIDText NOTIFY editingDraftIDChanged)
    Q_PROPERTY(bool isEditingDraft READ isEditingDraft NOTIFY editingDraftIDChanged)
    // Unsaved text that a new post, the clear button or an opened draft took out of the
    // editor can be brought back (restoreSetAsideText()) while the status line offers it.
    Q_PROPERTY(bool canRestoreSetAsideText READ canRestoreSetAsideText NOTIFY setAsideTextChanged)

public:
    using Clock = std::function<QDateTime()>;
    // A random delay in seconds, from 0 to DraftSyncPolicy::maxJitterSeconds.
    using Jitter = std::function<double()>;

    // The editor text of a new post: ordinary text, saved like any other.
    static constexpr QLatin1StringView newPostText{"Write a LinkedIn post..."};
    static constexpr QLatin1StringView emptyDraftMessage{"Draft is empty"};
    static constexpr QLatin1StringView draftSavedMessage{"Draft saved"};
    // A save whose write to the settings file failed: the text stays in the editor.
    static constexpr QLatin1StringView draftNotSavedMessage{
        "Draft could not be saved on this computer."};
    // The server kept another machine's version of a draft the user had just saved: the
    // user's text stays the draft's and is sent again; the other version became a draft of
    // its own.
    static constexpr QLatin1StringView bothVersionsKeptMessage{
        "Draft changed elsewhere too; both versions kept."};
    // Unsaved text made way for a new post or another draft; Undo brings it back.
    static constexpr QLatin1StringView setAsideMessage{"Unsaved text set aside."};
    // The editor opened with the copy of text it held when the program last stopped.
    static constexpr QLatin1StringView recoveredTextMessage{"Recovered text you had not saved."};
    static constexpr int maxDrafts = DraftPolicy::maxDrafts;

    // Text in the editor that is kept nowhere else: a new post's text (other than the
    // untouched new-post text), or an open draft's changes (or all of
    // it while a write of the list has failed). `draftID` is the draft the editor had open.
    struct UnsavedText {
        std::optional<QString> ownerID;
        std::optional<QUuid> draftID;
        QString text;

        friend bool operator==(const UnsavedText &, const UnsavedText &) = default;
    };

    [[nodiscard]] static QDateTime systemClock();
    [[nodiscard]] static double randomJitter();

    // Loads the signed-out drafts; nothing is synchronised until setSession(). Without a
    // sync service, an account's changes wait in its queue.
    DraftStore(DraftRepository &repository, DraftSyncing *syncService,
               AppTelemetry::Function telemetry, QObject *parent = nullptr);
    DraftStore(DraftRepository &repository, DraftSyncing *syncService,
               AppTelemetry::Function telemetry, Clock clock, Jitter jitter,
               QObject *parent = nullptr);

    [[nodiscard]] const QString &editorText() const { return m_editorText; }
    // The user's edit of the editor text (typing, or the result of the AI rewrite).
    void setEditorText(const QString &text);

    [[nodiscard]] std::optional<UnsavedText> unsavedText() const;
    [[nodiscard]] bool hasUnsavedText() const { return unsavedText().has_value(); }

    [[nodiscard]] const QList<Draft> &drafts() const { return m_drafts; }
    [[nodiscard]] int draftCount() const { return int(m_drafts.size()); }

    // The status line; empty and hasStatusMessage() false while there is none. The editor
    // view model writes its own results here too: the latest writer wins.
    [[nodiscard]] QString statusMessage() const { return m_statusMessage.value_or(QString()); }
    [[nodiscard]] bool hasStatusMessage() const { return m_statusMessage.has_value(); }
    void setStatusMessage(const QString &message);
    void clearStatusMessage();

    [[nodiscard]] DraftSyncStatus syncStatus() const { return m_syncStatus; }
    [[nodiscard]] QString syncStatusMessage() const { return message(m_syncStatus); }

    [[nodiscard]] const std::optional<QUuid> &editingDraftID() const { return m_editingDraftID; }
    [[nodiscard]] QString editingDraftIDText() const;
    [[nodiscard]] bool isEditingDraft() const { return m_editingDraftID.has_value(); }

    [[nodiscard]] const std::optional<QString> &ownerID() const { return m_ownerID; }
    [[nodiscard]] bool isDrainingSyncQueue() const { return m_isDrainingSyncQueue; }
    [[nodiscard]] quint64 localRevision() const { return m_localRevision; }
    [[nodiscard]] const std::optional<QDateTime> &lastSuccessfulSyncAt() const
    {
        return m_lastSuccessfulSyncAt;
    }

    // Switches to the token's account (or to signed out without one): loads its drafts,
    // re-arms parked queue entries, sends the queue and then fetches the server's drafts. The
    // same account with the same access token changes nothing. The editor keeps its text: a
    // connection made on the way to publishing, a disconnection or a new token never takes
    // the user's words away. An open draft stays open when the new list holds it; otherwise
    // the next save makes the text a draft of the new account.
    void setSession(const std::optional<LinkedInToken> &token);

    // The "New post" command: the editor gets the new-post text, detached from any draft.
    // Changes to an open draft are saved into it first (in place, so no other draft makes
    // room); a new post's unsaved text is set aside for Undo. When that save cannot be
    // written, the editor keeps its text and the status line says so.
    Q_INVOKABLE void startNewPost();
    // Loads `draft` into the editor; unsaved text it held is set aside for Undo.
    void openDraft(const Draft &draft);
    // Saves the trimmed editor text as a new draft or into the open one.
    Q_INVOKABLE void saveCurrentDraft();
    // The clear button: like startNewPost(), but the editor ends empty.
    Q_INVOKABLE void saveOpenedDraftAndClearEditor();
    [[nodiscard]] bool canRestoreSetAsideText() const { return m_setAside.has_value(); }
    // Undo: puts the set-aside text back in the editor (into its draft, if that is still in
    // the list).
    Q_INVOKABLE void restoreSetAsideText();
    // Puts a copy of unsaved text kept from an earlier run back in the editor, into its draft
    // when the list still holds that draft, and says so in the status line. False, changing
    // nothing, when the text is blank or equals that draft's saved text.
    bool recoverUnsavedText(const QString &text, const std::optional<QUuid> &draftID);
    // After a successful publish of `text`: an editor that still shows it, with no saved
    // draft open, starts a new post (the words are on LinkedIn, nothing needs keeping).
    void notePublished(const QString &text);
    // Removes the draft here and queues its deletion on the server.
    void deleteDraft(const Draft &draft);
    // After a publish: removes the open draft, if it is still in the list.
    Q_INVOKABLE void deletePostedDraftIfSaved();
    // After the server deleted the account: removes that account's drafts and queue and the
    // signed-out drafts, and leaves the store signed out.
    void deleteAccountData(const std::optional<QString> &ownerID);

Q_SIGNALS:
    void editorTextChanged();
    void draftsChanged();
    void statusMessageChanged();
    void syncStatusChanged();
    void editingDraftIDChanged();
    void setAsideTextChanged();
    // setSession() switched to another account or token.
    void sessionChanged();
    // deleteAccountData() removed the drafts of `ownerID` and of the signed-out state.
    void accountDataDeleted(std::optional<QString> ownerID);

private:
    // What a sync run works with, fixed when it starts.
    struct SyncRun {
        QString ownerID;
        QString accessToken;
        DraftSyncing *service = nullptr;
        QList<DraftSyncMutation> due;
        bool thenFetchRemote = false;
    };
    // What a fetch of the server's list checks before it applies the answer.
    struct Fetch {
        QString ownerID;
        QString accessToken;
        DraftSyncing *service = nullptr;
        quint64 localRevision = 0;
        QList<Draft> local;
    };
    // The run's results by entry id: absent for an entry the server confirmed, else the
    // entry as marked after a failure.
    using RunResults = QHash<QUuid, std::optional<DraftSyncMutation>>;
    enum class SaveOutcome { empty, unchanged, saved, notWritten };
    // What happens to an open draft's unsaved changes when other text takes their place.
    enum class OpenDraftChanges { save, setAside };
    struct SetAsideText {
        QString text;
        std::optional<QUuid> draftID;
    };

    void setDrafts(QList<Draft> drafts);
    void showInEditor(const QString &text, std::optional<QUuid> draftID);
    void replaceEditorText(const QString &text, std::optional<QUuid> draftID,
                           OpenDraftChanges changes);
    void withdrawSetAsideText();
    void setEditingDraftID(std::optional<QUuid> id);
    void assignStatusMessage(std::optional<QString> message);
    void setSyncStatus(DraftSyncStatus status);
    void loadDrafts();
    [[nodiscard]] Result<void> persistDrafts(const std::optional<QString> &ownerID);
    // Records whether the last write of the list (its group included) reached storage.
    void noteListWrite(bool written);
    // Ends `writes`, which hold a write of the list (`persisted`: whether the repository took
    // it), without waiting for storage; notes the outcome when storage tells it.
    void finishListWriteInBackground(DraftRepository::WriteGroup &writes, bool persisted);
    SaveOutcome saveEditorText();
    void bumpLocalRevision() { ++m_localRevision; }
    void track(AppTelemetryEvent event, QMap<QString, QString> parameters = {}) const;
    void trackQueueLength(qsizetype length) const;

    [[nodiscard]] Result<void> enqueueSync(DraftSyncOperation operation, const QUuid &draftID,
                                           const std::optional<Draft> &draft);
    void enqueueUpserts(const QList<Draft> &drafts);
    void syncDelete(const QUuid &id);
    void rearmParkedSyncMutations();
    void drainSyncQueue(bool thenFetchRemote);
    void syncFromRemote();
    [[nodiscard]] bool isCurrent(const QString &ownerID, const QString &accessToken) const;
    [[nodiscard]] QList<DraftSyncMutation> reloadQueue(const QString &ownerID,
                                                       const RunResults &results) const;
    void keepBothVersions(const QString &ownerID, const DraftSyncMutation &entry,
                          const Draft &serverCopy, bool resend);
    QCoro::Task<> runSyncQueue(SyncRun run);
    QCoro::Task<> fetchRemote(Fetch fetch);

    DraftRepository &m_repository;
    DraftSyncing *m_syncService;
    AppTelemetry::Function m_telemetry;
    Clock m_clock;
    Jitter m_jitter;

    QString m_editorText{newPostText};
    QList<Draft> m_drafts;
    std::optional<QString> m_statusMessage;
    DraftSyncStatus m_syncStatus = DraftSyncStatus::localOnly;
    std::optional<QUuid> m_editingDraftID;
    std::optional<SetAsideText> m_setAside;
    std::optional<QString> m_ownerID;
    std::optional<QString> m_accessToken;
    bool m_isDrainingSyncQueue = false;
    // A run asked for while another was in flight, and whether it wanted a fetch; honoured
    // when the running run ends, so a session switch during a run is not left unsynced.
    std::optional<bool> m_deferredDrain;
    // A write of the list failed and none has succeeded since: what it held is only in
    // memory, so saving unchanged text writes again instead of claiming it is saved.
    bool m_hasUnwrittenChanges = false;
    // Counts the writes of the list, so that a late answer of storage cannot undo a later one.
    quint64 m_listWrites = 0;
    quint64 m_localRevision = 0;
    std::optional<QDateTime> m_lastSuccessfulSyncAt;
};
