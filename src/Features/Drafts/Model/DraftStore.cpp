#include "DraftStore.h"

#include "AppJson.h"
#include "DraftSnapshot.h"
#include "DraftSyncPolicy.h"
#include "PerformanceSignposts.h"
#include "SyncedDraftsError.h"

#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString operationParameter(DraftSyncOperation operation)
{
    return operation == DraftSyncOperation::upsert ? QString(AppTelemetryParameter::upsert)
                                                   : QString(AppTelemetryParameter::remove);
}

// Recorded when the server answered the user's text with another version even though it was
// sent stamped later than that version: sending it yet again would only repeat the answer.
constexpr QLatin1StringView serverKeptOtherVersion{
    "The server kept another version of this draft."};

std::optional<Draft> draftWithID(const QList<Draft> &drafts, const QUuid &id)
{
    const auto found = std::ranges::find(drafts, id, &Draft::id);
    return found == drafts.cend() ? std::nullopt : std::optional(*found);
}

bool holdsEntry(const QList<DraftSyncMutation> &queue, const QUuid &entryID)
{
    return std::ranges::any_of(queue, [&](const DraftSyncMutation &m) { return m.id == entryID; });
}

} // namespace

QDateTime DraftStore::systemClock()
{
    return QDateTime::currentDateTimeUtc();
}

double DraftStore::randomJitter()
{
    return QRandomGenerator::global()->bounded(DraftSyncPolicy::maxJitterSeconds);
}

DraftStore::DraftStore(DraftRepository &repository, DraftSyncing *syncService,
                       AppTelemetry::Function telemetry, QObject *parent)
    : DraftStore(repository, syncService, std::move(telemetry), &DraftStore::systemClock,
                 &DraftStore::randomJitter, parent)
{}

DraftStore::DraftStore(DraftRepository &repository, DraftSyncing *syncService,
                       AppTelemetry::Function telemetry, Clock clock, Jitter jitter,
                       QObject *parent)
    : QObject(parent)
    , m_repository(repository)
    , m_syncService(syncService)
    , m_telemetry(std::move(telemetry))
    , m_clock(clock ? std::move(clock) : Clock(&DraftStore::systemClock))
    , m_jitter(jitter ? std::move(jitter) : Jitter(&DraftStore::randomJitter))
{
    loadDrafts();
}

// MARK: Published fields

void DraftStore::setEditorText(const QString &text)
{
    // Once the user writes again, bringing set-aside text back would replace what they wrote.
    withdrawSetAsideText();
    showInEditor(text, m_editingDraftID);
}

void DraftStore::showInEditor(const QString &text, std::optional<QUuid> draftID)
{
    m_editorText = text;
    Q_EMIT editorTextChanged();
    if (draftID != m_editingDraftID)
        setEditingDraftID(draftID);
}

std::optional<DraftStore::UnsavedText> DraftStore::unsavedText() const
{
    const QString body = DraftPolicy::trimmedBody(m_editorText);
    if (body.isEmpty())
        return std::nullopt;
    if (const auto open =
            m_editingDraftID ? draftWithID(m_drafts, *m_editingDraftID) : std::nullopt) {
        // While a write of the list has failed, the saved text may exist only in memory.
        if (!m_hasUnwrittenChanges && DraftPolicy::canonicallyEqual(open->body, body))
            return std::nullopt;
    } else if (m_editorText == newPostText) {
        return std::nullopt;
    }
    return UnsavedText{m_ownerID, m_editingDraftID, m_editorText};
}

void DraftStore::setDrafts(QList<Draft> drafts)
{
    m_drafts = std::move(drafts);
    Q_EMIT draftsChanged();
}

void DraftStore::setEditingDraftID(std::optional<QUuid> id)
{
    m_editingDraftID = id;
    Q_EMIT editingDraftIDChanged();
}

QString DraftStore::editingDraftIDText() const
{
    return m_editingDraftID ? AppJson::encodeUuid(*m_editingDraftID) : QString();
}

void DraftStore::setStatusMessage(const QString &message)
{
    assignStatusMessage(message);
}

void DraftStore::clearStatusMessage()
{
    assignStatusMessage(std::nullopt);
}

void DraftStore::assignStatusMessage(std::optional<QString> message)
{
    // The offer to bring set-aside text back lasts as long as the message that makes it.
    withdrawSetAsideText();
    m_statusMessage = std::move(message);
    Q_EMIT statusMessageChanged();
}

void DraftStore::withdrawSetAsideText()
{
    if (!m_setAside)
        return;
    m_setAside.reset();
    Q_EMIT setAsideTextChanged();
}

void DraftStore::setSyncStatus(DraftSyncStatus status)
{
    m_syncStatus = status;
    Q_EMIT syncStatusChanged();
}

// MARK: Local operations

void DraftStore::loadDrafts()
{
    const auto snapshot = PerformanceSignposts::draftCacheLoad(
        [this] { return m_repository.loadSnapshot(m_ownerID); });
    // A stored list longer than the limit (written by something else) is cut like a save cuts
    // it, so that the screens never lay out more than 15 drafts.
    setDrafts(DraftPolicy::prune(snapshot.drafts));
    m_lastSuccessfulSyncAt = snapshot.lastSuccessfulSyncAt;
}

Result<void> DraftStore::persistDrafts(const std::optional<QString> &ownerID)
{
    return m_repository.saveSnapshot(
        {m_drafts, ownerID, m_clock(), m_lastSuccessfulSyncAt, DraftSnapshot::currentSchemaVersion},
        ownerID);
}

void DraftStore::noteListWrite(bool written)
{
    ++m_listWrites;
    m_hasUnwrittenChanges = !written;
}

void DraftStore::finishListWriteInBackground(DraftRepository::WriteGroup &writes, bool persisted)
{
    // Until storage answers, the list counts as written if it was before. An answer that
    // comes after a later write of the list was noted tells nothing new.
    const QPointer<DraftStore> self(this);
    const quint64 listWrite = ++m_listWrites;
    writes.finishInBackground([self, listWrite, persisted](const Result<void> &written) {
        if (self && self->m_listWrites == listWrite)
            self->noteListWrite(persisted && written.has_value());
    });
}

void DraftStore::setSession(const std::optional<LinkedInToken> &token)
{
    const auto ownerID = token ? std::optional(token->profile.memberID) : std::nullopt;
    const auto accessToken = token ? std::optional(token->accessToken) : std::nullopt;
    if (ownerID == m_ownerID && accessToken == m_accessToken)
        return;

    m_ownerID = ownerID;
    m_accessToken = accessToken;
    bumpLocalRevision();
    loadDrafts();
    // The editor is left as it is: its open draft, if the new list does not hold it, is
    // simply not found by the next save, which then creates a draft of the new account.
    rearmParkedSyncMutations();
    drainSyncQueue(true);
    Q_EMIT sessionChanged();
}

void DraftStore::startNewPost()
{
    replaceEditorText(QString(newPostText), std::nullopt, OpenDraftChanges::save);
}

void DraftStore::openDraft(const Draft &draft)
{
    replaceEditorText(draft.body, draft.id, OpenDraftChanges::setAside);
}

void DraftStore::replaceEditorText(const QString &text, std::optional<QUuid> draftID,
                                   OpenDraftChanges changes)
{
    const bool draftIsOpen = m_editingDraftID && draftWithID(m_drafts, *m_editingDraftID);
    std::optional<SetAsideText> setAside;
    if (draftIsOpen && changes == OpenDraftChanges::save) {
        // Saved in place, the changes push no other draft out of the list. A save that did
        // not reach the disk keeps the text where it is, and its message stays.
        if (saveEditorText() == SaveOutcome::notWritten)
            return;
    } else if (auto unsaved = unsavedText()) {
        // Saving a new post here could push the oldest draft out of a full list: the text
        // is kept for Undo instead.
        setAside = SetAsideText{std::move(unsaved->text), unsaved->draftID};
    }
    showInEditor(text, draftID);
    if (setAside) {
        setStatusMessage(setAsideMessage);
        m_setAside = std::move(setAside);
        Q_EMIT setAsideTextChanged();
    } else if (changes == OpenDraftChanges::save) {
        clearStatusMessage();
    }
}

void DraftStore::restoreSetAsideText()
{
    if (!m_setAside)
        return;
    const SetAsideText setAside = *m_setAside;
    clearStatusMessage(); // withdraws the offer
    const bool draftIsListed = setAside.draftID && draftWithID(m_drafts, *setAside.draftID);
    showInEditor(setAside.text, draftIsListed ? setAside.draftID : std::nullopt);
}

bool DraftStore::recoverUnsavedText(const QString &text, const std::optional<QUuid> &draftID)
{
    const QString body = DraftPolicy::trimmedBody(text);
    const auto draft = draftID ? draftWithID(m_drafts, *draftID) : std::nullopt;
    if (body.isEmpty() || (draft && DraftPolicy::canonicallyEqual(draft->body, body)))
        return false;
    showInEditor(text, draft ? draftID : std::nullopt);
    setStatusMessage(recoveredTextMessage);
    return true;
}

void DraftStore::notePublished(const QString &text)
{
    // The words are on LinkedIn now: an editor that still shows them, and no saved draft,
    // starts a new post. Text typed while the post was on its way stays.
    const bool draftIsOpen = m_editingDraftID && draftWithID(m_drafts, *m_editingDraftID);
    if (m_editorText == text && !draftIsOpen)
        showInEditor(QString(newPostText), std::nullopt);
}

void DraftStore::saveCurrentDraft()
{
    saveEditorText();
}

DraftStore::SaveOutcome DraftStore::saveEditorText()
{
    const auto body = DraftPolicy::trimmedBody(m_editorText);
    if (body.isEmpty()) {
        setStatusMessage(emptyDraftMessage);
        return SaveOutcome::empty;
    }

    const auto result = PerformanceSignposts::measure(PerformanceSignposts::draftSaveName, [&] {
        return DraftPolicy::save(m_drafts, m_editingDraftID, body, m_clock());
    });
    setDrafts(result.drafts);
    setEditingDraftID(result.editingDraftID);
    if (!result.changedDraft) {
        // After a save that did not reach the disk, the same text saved again is written
        // again: the file then takes everything that waited in memory.
        if (m_hasUnwrittenChanges) {
            noteListWrite(persistDrafts(m_ownerID).has_value());
            if (m_hasUnwrittenChanges) {
                setStatusMessage(draftNotSavedMessage);
                return SaveOutcome::notWritten;
            }
        }
        setStatusMessage(draftSavedMessage);
        return SaveOutcome::unchanged;
    }

    // The draft and its queue entry are written together. When the write fails the change
    // stays in memory (and in the queue, for the server) and goes out with the next write
    // that succeeds; until then a restart would lose it, so the user is told.
    DraftRepository::WriteGroup writes(m_repository);
    const auto persisted = persistDrafts(m_ownerID);
    bumpLocalRevision();
    Result<void> queued;
    if (const auto saved = draftWithID(m_drafts, result.changedDraft->id))
        queued = enqueueSync(DraftSyncOperation::upsert, saved->id, *saved);
    const auto written = writes.finish();
    noteListWrite(persisted && written);
    if (!persisted || !queued || !written) {
        setStatusMessage(draftNotSavedMessage);
        return SaveOutcome::notWritten;
    }
    track(AppTelemetryEvent::draftSaved);
    setStatusMessage(draftSavedMessage);
    return SaveOutcome::saved;
}

void DraftStore::saveOpenedDraftAndClearEditor()
{
    replaceEditorText(QString(), std::nullopt, OpenDraftChanges::save);
}

void DraftStore::deleteDraft(const Draft &draft)
{
    const QUuid id = draft.id; // `draft` may be an element of m_drafts
    setDrafts(DraftPolicy::remove(m_drafts, id));
    if (m_editingDraftID == id)
        setEditingDraftID(std::nullopt);
    // A deletion that cannot be written now goes out with the next write that succeeds;
    // nothing of the user's is lost meanwhile, so nothing is reported.
    DraftRepository::WriteGroup writes(m_repository);
    const auto persisted = persistDrafts(m_ownerID);
    bumpLocalRevision();
    syncDelete(id);
    noteListWrite(persisted && writes.finish());
}

void DraftStore::deletePostedDraftIfSaved()
{
    if (!m_editingDraftID)
        return;
    const QUuid id = *m_editingDraftID;
    setEditingDraftID(std::nullopt);
    auto remaining = DraftPolicy::remove(m_drafts, id);
    if (remaining.size() == m_drafts.size())
        return;
    setDrafts(std::move(remaining));
    DraftRepository::WriteGroup writes(m_repository); // as in deleteDraft()
    const auto persisted = persistDrafts(m_ownerID);
    bumpLocalRevision();
    syncDelete(id);
    noteListWrite(persisted && writes.finish());
}

void DraftStore::deleteAccountData(const std::optional<QString> &ownerID_)
{
    const std::optional<QString> ownerID = ownerID_; // the caller's may be m_ownerID
    const DraftRepository::WriteGroup writes(m_repository);
    if (ownerID) {
        m_repository.deleteDrafts(ownerID);
        m_repository.deleteSyncMutations(*ownerID);
    }
    m_repository.deleteDrafts(std::nullopt);
    m_ownerID.reset();
    setDrafts({});
    setSyncStatus(DraftSyncStatus::localOnly);
    bumpLocalRevision();
    // The user asked for all of it to go: the editor starts afresh, keeping nothing aside.
    clearStatusMessage();
    showInEditor(QString(newPostText), std::nullopt);
    Q_EMIT accountDataDeleted(ownerID);
}

// MARK: Telemetry

void DraftStore::track(AppTelemetryEvent event, QMap<QString, QString> parameters) const
{
    if (m_telemetry)
        m_telemetry(event, std::move(parameters));
}

void DraftStore::trackQueueLength(qsizetype length) const
{
    track(AppTelemetryEvent::syncQueueLength,
          {{AppTelemetryParameter::count, QString::number(length)}});
}

// MARK: Synchronisation

Result<void> DraftStore::enqueueSync(DraftSyncOperation operation, const QUuid &draftID,
                                     const std::optional<Draft> &draft)
{
    if (!m_ownerID) {
        setSyncStatus(DraftSyncStatus::localOnly);
        return {};
    }
    const auto now = m_clock();
    const auto mutation = operation == DraftSyncOperation::upsert && draft
                              ? DraftSyncMutation::upsert(*m_ownerID, *draft, now)
                              : DraftSyncMutation::remove(*m_ownerID, draftID, now);
    const auto queue =
        DraftSyncPolicy::enqueue(mutation, m_repository.loadSyncMutations(*m_ownerID));
    auto saved = m_repository.saveSyncMutations(queue, *m_ownerID);
    trackQueueLength(queue.size());
    setSyncStatus(DraftSyncStatus::pending);
    drainSyncQueue(false);
    return saved;
}

// Queues an upload of each draft, in order, as enqueueSync() would one by one (each is
// counted as the queue grows), but reads and writes the queue once, and leaves asking for
// the run to the caller: with large drafts, a read and a write of the whole queue per draft
// held the window.
void DraftStore::enqueueUpserts(const QList<Draft> &drafts)
{
    if (drafts.isEmpty())
        return;
    if (!m_ownerID) {
        setSyncStatus(DraftSyncStatus::localOnly);
        return;
    }
    const auto now = m_clock();
    auto queue = m_repository.loadSyncMutations(*m_ownerID);
    for (const auto &draft : drafts) {
        queue = DraftSyncPolicy::enqueue(DraftSyncMutation::upsert(*m_ownerID, draft, now), queue);
        trackQueueLength(queue.size());
    }
    (void)m_repository.saveSyncMutations(queue, *m_ownerID); // the caller's group tells
    setSyncStatus(DraftSyncStatus::pending);
}

void DraftStore::syncDelete(const QUuid &id)
{
    // As for the deletion itself: what is not written now goes with the next write.
    (void)enqueueSync(DraftSyncOperation::remove, id, std::nullopt);
}

void DraftStore::rearmParkedSyncMutations()
{
    if (!m_ownerID)
        return;
    const auto queue = m_repository.loadSyncMutations(*m_ownerID);
    const auto rearmed = DraftSyncPolicy::resetParked(queue);
    // Not written, the entries stay parked on disk and are re-armed at the next start.
    if (rearmed != queue)
        (void)m_repository.saveSyncMutations(rearmed, *m_ownerID);
}

bool DraftStore::isCurrent(const QString &ownerID, const QString &accessToken) const
{
    return m_ownerID == ownerID && m_accessToken == accessToken;
}

void DraftStore::drainSyncQueue(bool thenFetchRemote)
{
    if (m_isDrainingSyncQueue) {
        m_deferredDrain = m_deferredDrain.value_or(false) || thenFetchRemote;
        return;
    }
    if (!m_syncService || !m_accessToken || !m_ownerID) {
        setSyncStatus(m_ownerID ? DraftSyncStatus::pending : DraftSyncStatus::localOnly);
        return;
    }
    const auto queue = m_repository.loadSyncMutations(*m_ownerID);
    if (queue.isEmpty()) {
        setSyncStatus(DraftSyncStatus::synced);
        if (thenFetchRemote)
            syncFromRemote();
        return;
    }
    auto due = DraftSyncPolicy::dueMutations(queue, m_clock());
    if (due.isEmpty()) {
        setSyncStatus(DraftSyncStatus::pending);
        return;
    }
    m_isDrainingSyncQueue = true;
    // Built as a named value: GCC 12 mishandles a braced temporary passed by value to a
    // coroutine (it may destroy it while the coroutine still uses its copy).
    SyncRun run{*m_ownerID, *m_accessToken, m_syncService, std::move(due), thenFetchRemote};
    runSyncQueue(std::move(run));
}

// The stored queue with this run's results applied by entry id. Entries queued meanwhile
// stay; an entry that a newer change replaced is no longer there to be touched.
QList<DraftSyncMutation> DraftStore::reloadQueue(const QString &ownerID,
                                                 const RunResults &results) const
{
    QList<DraftSyncMutation> queue;
    for (const auto &entry : m_repository.loadSyncMutations(ownerID)) {
        const auto result = results.constFind(entry.id);
        if (result == results.cend())
            queue.append(entry);
        else if (result->has_value())
            queue.append(**result);
    }
    return queue;
}

QCoro::Task<> DraftStore::runSyncQueue(SyncRun run)
{
    // The store may be gone by the time a request returns.
    const QPointer<DraftStore> self(this);
    RunResults results;
    // The server's copies are merged into the list as they arrive and stored once, with the
    // queue, at the end of the run: rewriting the settings file per answer made a run of many
    // drafts slow. Until then each entry stays in the stored queue, so a run that is cut
    // short sends it again and merges the answer then; nothing the user wrote is at risk.
    bool mergedServerCopies = false;

    for (const auto &entry : std::as_const(run.due)) {
        if (!isCurrent(run.ownerID, run.accessToken))
            break;

        std::optional<Error> failure;
        if (entry.operation == DraftSyncOperation::remove) {
            // Each call is started outside the co_await: GCC 12 may destroy the temporaries of a
            // coroutine call inside a co_await expression twice.
            auto request = run.service->deleteDraft(entry.draftID, run.accessToken);
            const auto deleted = co_await std::move(request);
            if (!self)
                co_return;
            if (deleted) {
                results.insert(entry.id, std::nullopt);
                track(AppTelemetryEvent::syncAttemptSucceeded,
                      {{AppTelemetryParameter::operation, operationParameter(entry.operation)}});
                continue;
            }
            failure = deleted.error();
        } else {
            if (!entry.draft) {
                // Nothing to send, so nothing to wait for: the entry is done. Left in the
                // queue it would stay due, and each run would start the next without ever
                // waiting for the network, until the stack ran out.
                results.insert(entry.id, std::nullopt);
                continue;
            }
            auto request = run.service->upsertDraft(*entry.draft, run.accessToken);
            auto upserted = co_await std::move(request);
            if (!self)
                co_return;
            // The answer describes the draft that was sent; one naming another draft would
            // overwrite that draft here, so what was sent stands for it instead.
            if (upserted && upserted->id != entry.draft->id)
                upserted = *entry.draft;
            if (upserted && isCurrent(run.ownerID, run.accessToken)) {
                // The server's copy is merged only while this entry is still the latest
                // change of its draft: after a deletion (or a newer save) replaced it, the
                // answer describes a state the user has left behind.
                const auto stored = m_repository.loadSyncMutations(run.ownerID);
                if (!holdsEntry(stored, entry.id)) {
                    results.insert(entry.id, std::nullopt);
                } else if (!DraftSyncPolicy::answerReplacesSentText(
                               *entry.draft, *upserted, draftWithID(m_drafts, entry.draftID))) {
                    setDrafts(DraftSyncPolicy::merge(m_drafts, {*upserted}, maxDrafts,
                                                     DraftSyncPolicy::queuedUploads(stored)));
                    mergedServerCopies = true;
                    results.insert(entry.id, std::nullopt);
                } else {
                    // Another version won on the server: the user's saved words are never
                    // silently replaced by it. A server that kept its version against every
                    // later-stamped copy is not asked again: the entry waits like a failed one.
                    const bool resend = entry.attemptCount + 1 < DraftSyncPolicy::maxFailedAttempts;
                    keepBothVersions(run.ownerID, entry, *upserted, resend);
                    if (!resend)
                        upserted =
                            fail(Error::service(SyncedDraftsError::server, serverKeptOtherVersion));
                }
            }
            if (upserted) {
                track(AppTelemetryEvent::syncAttemptSucceeded,
                      {{AppTelemetryParameter::operation, operationParameter(entry.operation)}});
                continue;
            }
            failure = upserted.error();
        }

        const auto stored = m_repository.loadSyncMutations(run.ownerID);
        const bool stillQueued = holdsEntry(stored, entry.id);
        if (stillQueued) {
            results.insert(entry.id,
                           DraftSyncPolicy::markFailed(entry, *failure, m_clock(), m_jitter()));
            track(AppTelemetryEvent::syncAttemptFailed,
                  {{AppTelemetryParameter::operation, operationParameter(entry.operation)}});
        }
    }

    const auto deferred = std::exchange(m_deferredDrain, std::nullopt);
    if (!isCurrent(run.ownerID, run.accessToken)) {
        // The session changed: the old account's stored queue keeps every entry as it was
        // (those sent in this run go again later); the current session gets the run that was
        // refused while this one was in flight.
        m_isDrainingSyncQueue = false;
        if (deferred)
            drainSyncQueue(*deferred);
        co_return;
    }

    const auto queue = reloadQueue(run.ownerID, results);
    {
        // The queue and the drafts it confirmed reach the disk in one replacement, written
        // without holding the window: nothing the user is told waits for it. A failed write
        // leaves the run's results in memory, from where the next write that succeeds takes
        // them; what reached the server is not at risk meanwhile.
        DraftRepository::WriteGroup writes(m_repository);
        (void)m_repository.saveSyncMutations(queue, run.ownerID); // the group's end tells
        if (queue.isEmpty())
            m_lastSuccessfulSyncAt = m_clock();
        const bool persist = queue.isEmpty() || mergedServerCopies;
        const auto persisted = persist ? persistDrafts(run.ownerID) : Result<void>();
        if (persist)
            finishListWriteInBackground(writes, persisted.has_value());
        else
            writes.finishInBackground([](const Result<void> &) {});
    }
    trackQueueLength(queue.size());
    const bool anyFailed =
        std::any_of(queue.cbegin(), queue.cend(),
                    [](const DraftSyncMutation &m) { return m.lastError.has_value(); });
    setSyncStatus(queue.isEmpty() ? DraftSyncStatus::synced
                  : anyFailed     ? DraftSyncStatus::failed
                                  : DraftSyncStatus::pending);
    m_isDrainingSyncQueue = false;

    if (queue.isEmpty() && (run.thenFetchRemote || deferred.value_or(false)))
        syncFromRemote();
    else if (!DraftSyncPolicy::dueMutations(queue, m_clock()).isEmpty())
        drainSyncQueue(false);
}

void DraftStore::syncFromRemote()
{
    if (!m_syncService || !m_accessToken || !m_ownerID)
        return;
    if (!m_repository.loadSyncMutations(*m_ownerID).isEmpty())
        return;
    Fetch fetch{*m_ownerID, *m_accessToken, m_syncService, m_localRevision, m_drafts};
    fetchRemote(std::move(fetch));
}

QCoro::Task<> DraftStore::fetchRemote(Fetch fetch)
{
    const QPointer<DraftStore> self(this);
    auto request = fetch.service->listDrafts(fetch.accessToken);
    const auto remote = co_await std::move(request);
    if (!self || !remote)
        co_return;

    // The merged list and the queue entries it makes are written together, once.
    // As at the end of a run, what cannot be written now goes with the next write.
    DraftRepository::WriteGroup writes(m_repository);
    QList<Draft> merged;
    std::optional<Result<void>> persisted;
    if (isCurrent(fetch.ownerID, fetch.accessToken) && m_localRevision == fetch.localRevision) {
        merged = DraftSyncPolicy::merge(
            fetch.local, *remote, maxDrafts,
            DraftSyncPolicy::queuedUploads(m_repository.loadSyncMutations(fetch.ownerID)));
        setDrafts(merged);
        m_lastSuccessfulSyncAt = m_clock();
        persisted = persistDrafts(m_ownerID);
    }
    enqueueUpserts(merged);
    if (persisted)
        finishListWriteInBackground(writes, persisted->has_value());
    drainSyncQueue(false);
}

// The user's text stays the draft's, stamped later than the server's version so that the
// server takes it when it is sent again (`resend`); the server's version becomes a draft of
// its own (unless a draft already holds that text), uploaded like any other. Both are queued
// before anything else happens, so a crash keeps both.
void DraftStore::keepBothVersions(const QString &ownerID, const DraftSyncMutation &entry,
                                  const Draft &serverCopy, bool resend)
{
    const auto now = m_clock();
    QList<Draft> drafts = m_drafts;
    auto queue = m_repository.loadSyncMutations(ownerID);
    if (resend) {
        const auto mine = std::ranges::find(drafts, entry.draftID, &Draft::id);
        // Later than the server's version, so that the server takes it.
        mine->updatedAt = DraftPolicy::stampAfter(serverCopy.updatedAt, now);
        // The re-sent entry counts the rounds, so a server that never takes the user's text
        // is not asked again and again (see runSyncQueue).
        auto resent = DraftSyncMutation::upsert(ownerID, *mine, now);
        resent.attemptCount = entry.attemptCount + 1;
        queue = DraftSyncPolicy::enqueue(resent, queue);
    }
    const bool alreadyKept = std::ranges::any_of(drafts, [&](const Draft &d) {
        return DraftPolicy::canonicallyEqual(d.body, serverCopy.body);
    });
    if (!alreadyKept) {
        const Draft copy{QUuid::createUuid(), serverCopy.body, serverCopy.createdAt,
                         serverCopy.updatedAt};
        drafts.append(copy);
        queue = DraftSyncPolicy::enqueue(DraftSyncMutation::upsert(ownerID, copy, now), queue);
    }
    setDrafts(DraftSyncPolicy::merge(drafts, {}, maxDrafts, DraftSyncPolicy::queuedUploads(queue)));
    {
        // What cannot be written now goes with the next write; the queue entries are the
        // ones the user's words depend on, and they stay in memory meanwhile.
        DraftRepository::WriteGroup writes(m_repository);
        const auto persisted = persistDrafts(ownerID);
        (void)m_repository.saveSyncMutations(queue, ownerID); // the group's end tells
        noteListWrite(persisted && writes.finish());
    }
    trackQueueLength(queue.size());
    setSyncStatus(DraftSyncStatus::pending);
    setStatusMessage(bothVersionsKeptMessage);
}
