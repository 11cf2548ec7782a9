#pragma once

#include "DraftRepository.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QString>

#include <functional>

class UserDefaults;

// The draft repository on the user-defaults store. Records are UTF-8 JSON under keys made
// from the base key: "<key>.<member id>" and "<key>.signed-out" for snapshots,
// "<key>.syncQueue.<member id>" for queues. Every call reads or writes the store; what it
// decoded last from each record is kept beside the bytes it came from, and reused only while
// the store still holds exactly those bytes: a sync run reads the same queue of large drafts
// after every answer, and parsing it anew each time held the window for hundreds of
// milliseconds.
//
// Records are read element by element, so one draft or queue entry that cannot be read costs
// only itself. Before a record that was not wholly read is replaced, its stored bytes are
// kept aside under a backup key (UserDefaults::keepAside), so nothing is destroyed; a
// snapshot stored by a newer version is never replaced. Removing a record (account deletion)
// removes its backups too.
class UserDefaultsDraftRepository final : public DraftRepository {
public:
    using Clock = std::function<QDateTime()>;

    // `defaults` is shared with other users of the store and must outlive the repository.
    // `clock` stamps the snapshots made when nothing readable is stored.
    UserDefaultsDraftRepository(QString key, UserDefaults &defaults,
                                Clock clock = &QDateTime::currentDateTimeUtc);

    // Starts decoding every account's stored snapshot and queue on worker threads, so that the
    // reads that follow (an account's hand-over reads both at once) find them decoded instead
    // of holding the window while they parse megabytes of drafts. A read of a record whose
    // decoding is under way waits for it; a record whose bytes changed meanwhile is read as
    // usual.
    void decodeInBackground();

    // At most the list's limit of drafts, the first ones in stored (display) order.
    [[nodiscard]] DraftSnapshot loadSnapshot(const std::optional<QString> &ownerID) const override;
    [[nodiscard]] Result<void> saveSnapshot(const DraftSnapshot &snapshot,
                                            const std::optional<QString> &ownerID) override;
    void deleteDrafts(const std::optional<QString> &ownerID) override;

    [[nodiscard]] QList<DraftSyncMutation> loadSyncMutations(const QString &ownerID) const override;
    [[nodiscard]] Result<void> saveSyncMutations(const QList<DraftSyncMutation> &mutations,
                                                 const QString &ownerID) override;
    void deleteSyncMutations(const QString &ownerID) override;
    void beginWrites() override;
    [[nodiscard]] Result<void> endWrites() override;
    void endWritesInBackground(std::function<void(Result<void>)> done) override;

private:
    [[nodiscard]] QString scopedKey(const std::optional<QString> &ownerID) const;
    [[nodiscard]] QString syncQueueKey(const QString &ownerID) const;
    [[nodiscard]] DraftSnapshot::Read readSnapshot(const std::optional<QString> &ownerID) const;
    [[nodiscard]] DraftSyncMutation::QueueRead readQueue(const QString &ownerID) const;
    // Stores `bytes` under `key`, keeping the stored value aside first unless it was wholly
    // read.
    [[nodiscard]] Result<void> replace(const QString &key, const QByteArray &bytes,
                                       bool storedWasRead);
    void removeWithBackups(const QString &key);

    // A record's stored bytes and what reading them gave. Only reads that do not depend on
    // the clock (a whole record in the current form) are kept.
    template<typename Read> struct Decoded {
        QByteArray bytes;
        Read read;
    };

    // A record's decoding under way on a worker thread: nothing when the read could not be
    // kept (see Decoded), so the reader reads the record itself.
    template<typename Read> struct Decoding {
        QByteArray bytes;
        QFuture<std::optional<Read>> read;
    };
    // What the decoding of `key` gives for exactly `bytes`, waiting for it when it is under way.
    template<typename Read>
    static std::optional<Read> takeDecoding(QHash<QString, Decoding<Read>> &decodings,
                                            const QString &key, const QByteArray &bytes);

    QString m_key;
    UserDefaults &m_defaults;
    Clock m_clock;
    mutable QHash<QString, Decoded<DraftSnapshot::Read>> m_decodedSnapshots;
    mutable QHash<QString, Decoded<DraftSyncMutation::QueueRead>> m_decodedQueues;
    mutable QHash<QString, Decoding<DraftSnapshot::Read>> m_snapshotDecodings;
    mutable QHash<QString, Decoding<DraftSyncMutation::QueueRead>> m_queueDecodings;
};
