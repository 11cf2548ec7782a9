/*
 * Sets up a DraftStore for tests over an in-memory repository and a scripted drafts service, or
 * over no service at all. The store's telemetry callback appends each event with its parameters to
 * `events`. Its clock and jitter lambdas read the harness's `now` and `jitter` fields, so a test
 * moves time by assigning to them. makeStore can be called again to build a new store over the
 * same repository, whose maps persist the way stored records outlive a run. tracked and
 * queueLengths read the recorded telemetry back.
 */
#pragma once

// A draft store wired to an in-memory repository, a scripted drafts service, a recorded
// telemetry function and a clock the test moves by hand.

#include "DraftFixtures.h"
#include "DraftRepository.h"
#include "DraftStorageError.h"
#include "DraftStore.h"
#include "LinkedInToken.h"
#include "ScriptedDraftSyncing.h"

#include <QHash>
#include <QMap>
#include <QPair>

#include <memory>

// Keeps records in maps, like the real repository keeps them in the user-defaults store.
// With `failWrites` set, every write reports a failure and, like the settings file, keeps
// the change in memory.
class MemoryDraftRepository final : public DraftRepository {
public:
    // An owner with nothing stored gets an empty snapshot stamped Fixtures::at(0), not the harness
    // clock.
    [[nodiscard]] DraftSnapshot loadSnapshot(const std::optional<QString> &ownerID) const override
    {
        return snapshots.value(key(ownerID), DraftSnapshot::empty(ownerID, Fixtures::at(0)));
    }
    Result<void> saveSnapshot(const DraftSnapshot &snapshot,
                              const std::optional<QString> &ownerID) override
    {
        // The counter goes up before the outcome is known, so failed writes are counted too.
        ++snapshotWrites;
        // The snapshot is stored even when failWrites turns the result into a failure.
        snapshots.insert(key(ownerID), snapshot);
        return written();
    }
    void deleteDrafts(const std::optional<QString> &ownerID) override
    {
        snapshots.remove(key(ownerID));
    }
    [[nodiscard]] QList<DraftSyncMutation> loadSyncMutations(const QString &ownerID) const override
    {
        return queues.value(ownerID);
    }
    Result<void> saveSyncMutations(const QList<DraftSyncMutation> &mutations,
                                   const QString &ownerID) override
    {
        queues.insert(ownerID, mutations);
        return written();
    }
    void deleteSyncMutations(const QString &ownerID) override { queues.remove(ownerID); }

    static QString key(const std::optional<QString> &ownerID)
    {
        // std::nullopt, the signed-out owner, is stored under the fixed key "signed-out".
        return ownerID.value_or(QStringLiteral("signed-out"));
    }

    [[nodiscard]] Result<void> written() const
    {
        // Every write reports the same writeFailed service error while the flag is set.
        if (failWrites)
            return fail(Error::service(DraftStorageError::writeFailed, QStringLiteral("full")));
        return {};
    }

    QHash<QString, DraftSnapshot> snapshots;
    QHash<QString, QList<DraftSyncMutation>> queues;
    int snapshotWrites = 0;
    bool failWrites = false;
};

using TrackedEvent = QPair<AppTelemetryEvent, QMap<QString, QString>>;

// This overload lets QCOMPARE print an event's wire name when a comparison fails. The buffer comes
// from QTest::toString, which QTest frees.
inline char *toString(const AppTelemetryEvent &event)
{
    return QTest::toString(QString(wireName(event)));
}

struct DraftStoreHarness {
    explicit DraftStoreHarness(bool withService = true) { makeStore(withService); }

    void makeStore(bool withService = true)
    {
        // The lambdas capture `this`, so the harness must outlive the store and stay at the same
        // address.
        store = std::make_unique<DraftStore>(
            repository, withService ? &service : nullptr,
            [this](AppTelemetryEvent event, QMap<QString, QString> parameters) {
                events.append({event, parameters});
            },
            [this] { return now; }, [this] { return jitter; });
    }

    // A minimal token: an access token, a member id, and a connection time of Fixtures::at(0).
    static LinkedInToken token(const QString &memberID, const QString &accessToken)
    {
        LinkedInToken token;
        token.accessToken = accessToken;
        token.profile.memberID = memberID;
        token.connectedAt = Fixtures::at(0);
        return token;
    }

    [[nodiscard]] QList<DraftSyncMutation> queue(const QString &ownerID) const
    {
        return repository.queues.value(ownerID);
    }

    // The events of one kind, by their parameters.
    [[nodiscard]] QList<QMap<QString, QString>> tracked(AppTelemetryEvent event) const
    {
        QList<QMap<QString, QString>> found;
        for (const auto &[e, parameters] : events) {
            if (e == event)
                found.append(parameters);
        }
        return found;
    }

    [[nodiscard]] QList<qsizetype> queueLengths() const
    {
        QList<qsizetype> lengths;
        for (const auto &parameters : tracked(AppTelemetryEvent::syncQueueLength))
            lengths.append(parameters.value(QString(AppTelemetryParameter::count)).toLongLong());
        return lengths;
    }

    // Saves `text` as the editor's content.
    void save(const QString &text)
    {
        store->setEditorText(text);
        store->saveCurrentDraft();
    }

    MemoryDraftRepository repository;
    ScriptedDraftSyncing service;
    QList<TrackedEvent> events;
    // The clock starts at Fixtures::at(1000) and moves only when a test assigns a new value.
    QDateTime now = Fixtures::at(1000);
    double jitter = 0;
    std::unique_ptr<DraftStore> store;
};
