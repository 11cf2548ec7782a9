#pragma once

#include "DraftSnapshot.h"
#include "DraftSyncMutation.h"
#include "Result.h"

#include <QList>
#include <QString>

#include <functional>

#include <optional>

// Where the draft store keeps each owner's drafts and each account's sync queue. The owner
// is a LinkedIn member id, or nobody (std::nullopt) for the signed-out state, which has
// drafts but no queue. Reading never fails: what cannot be read is left out (the rest of the
// record still reads). A write says whether it reached storage (DraftStorageError); a
// removal that cannot be written now goes out with the next write that succeeds.
class DraftRepository {
public:
    virtual ~DraftRepository() = default;

    // The owner's snapshot; an empty one for that owner when nothing readable is stored.
    [[nodiscard]] virtual DraftSnapshot
    loadSnapshot(const std::optional<QString> &ownerID) const = 0;
    // Stores `snapshot` as the owner's; the owner argument, not the snapshot's field, decides.
    [[nodiscard]] virtual Result<void> saveSnapshot(const DraftSnapshot &snapshot,
                                                    const std::optional<QString> &ownerID) = 0;
    virtual void deleteDrafts(const std::optional<QString> &ownerID) = 0;

    // The account's queue, oldest first; empty when none is stored.
    [[nodiscard]] virtual QList<DraftSyncMutation>
    loadSyncMutations(const QString &ownerID) const = 0;
    // Stores the queue; an empty queue is stored as such, not removed.
    [[nodiscard]] virtual Result<void> saveSyncMutations(const QList<DraftSyncMutation> &mutations,
                                                         const QString &ownerID) = 0;
    virtual void deleteSyncMutations(const QString &ownerID) = 0;

    // The writes made between beginWrites() and the matching endWrites() reach storage as
    // one, so a crash keeps all of them or none: a draft change and its queue entry are never
    // torn apart. Pairs nest; reads in between see the writes. Inside a group a write reports
    // only what it can tell at once; the outermost endWrites() says whether the group reached
    // storage. By default each write stands alone.
    virtual void beginWrites() {}
    [[nodiscard]] virtual Result<void> endWrites() { return {}; }
    // endWrites() for writes that nothing waits for: storage may take the group on another
    // thread, and `done` runs on this thread once it knows, told as endWrites() would tell.
    // Reads in between see the writes. By default the group ends at once.
    virtual void endWritesInBackground(std::function<void(Result<void>)> done)
    {
        done(endWrites());
    }

    // beginWrites() for the life of the object; finish() ends the group early and tells
    // whether it reached storage.
    class WriteGroup {
    public:
        explicit WriteGroup(DraftRepository &repository)
            : m_repository(repository)
        {
            m_repository.beginWrites();
        }
        ~WriteGroup()
        {
            // Reached only where nothing written in the group needs confirming.
            if (!m_finished)
                (void)m_repository.endWrites();
        }
        WriteGroup(const WriteGroup &) = delete;
        WriteGroup &operator=(const WriteGroup &) = delete;

        [[nodiscard]] Result<void> finish()
        {
            if (m_finished)
                return {};
            m_finished = true;
            return m_repository.endWrites();
        }
        // finish() without waiting for storage (endWritesInBackground()).
        void finishInBackground(std::function<void(Result<void>)> done)
        {
            if (m_finished)
                return done({});
            m_finished = true;
            m_repository.endWritesInBackground(std::move(done));
        }

    private:
        DraftRepository &m_repository;
        bool m_finished = false;
    };

protected:
    DraftRepository() = default;
    DraftRepository(const DraftRepository &) = default;
    DraftRepository &operator=(const DraftRepository &) = default;
};
