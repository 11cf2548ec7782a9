/*
 * Tests UserDefaultsDraftRepository against a real UserDefaults file in a fresh temporary
 * directory, with a clock fixed at clockTime. Each owner's snapshot is stored under the base key
 * plus the owner id, or "signed-out" for std::nullopt, and each owner's sync queue under the base
 * key plus ".syncQueue." plus the owner id. The tests write bytes straight into UserDefaults to
 * stand for other writers, damaged files and legacy or newer forms. They cover decoding such bytes
 * as far as they go, keeping unread bytes under a ".backup" key before the next save, background
 * decoding, and refusing writes the JSON form cannot hold.
 */
#include "DraftFixtures.h"
#include "DraftStorageError.h"
#include "UserDefaults.h"
#include "UserDefaultsDraftRepository.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace Fixtures;

namespace {

using Owner = std::optional<QString>;
using Queue = QList<DraftSyncMutation>;

const auto baseKey = u"quillet.drafts"_s;
// What the repository's clock reads in every test.
const auto clockTime = at(5000);

// Compact bytes of an array or an object, the form the tests store with setData. Any other value
// is turned into an object by toObject.
QByteArray json(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// A stored snapshot holding draft(1, 10) for owner "abc" with a fixed loadedAt. The schema version
// varies so tests can store the older (0), current (1) and newer (2) forms.
QJsonObject storedSnapshot(int schemaVersion)
{
    return {
        {u"drafts"_s, QJsonArray{draft(1, 10).toJson()}},
        {u"ownerID"_s, u"abc"_s},
        {u"loadedAt"_s, u"2027-01-15T08:00:00Z"_s},
        {u"schemaVersion"_s, schemaVersion},
    };
}

} // namespace

class TestDraftRepository : public QObject {
    Q_OBJECT

private:
    // init recreates all three before each test, so every test starts on an empty file. Members
    // are destroyed in reverse order: the repository first, then the defaults, then the directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<UserDefaultsDraftRepository> m_repository;

    UserDefaults &defaults() { return *m_defaults; }
    UserDefaultsDraftRepository &repository() { return *m_repository; }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_defaults = std::make_unique<UserDefaults>(m_dir->filePath(u"defaults.conf"_s));
        m_repository = std::make_unique<UserDefaultsDraftRepository>(baseKey, *m_defaults,
                                                                     [] { return clockTime; });
    }

    void recordsLiveUnderScopedKeys()
    {
        auto snapshot = DraftSnapshot::empty(u"abc"_s, at(0));
        snapshot.drafts = {draft(1, 10)};
        QVERIFY(repository().saveSnapshot(snapshot, u"abc"_s));
        QVERIFY(repository().saveSnapshot(DraftSnapshot::empty(std::nullopt, at(0)), std::nullopt));
        QVERIFY(repository().saveSyncMutations(
            {DraftSyncMutation::remove(u"abc"_s, uuid(1), at(0))}, u"abc"_s));

        QVERIFY(defaults().contains(u"quillet.drafts.abc"_s));
        QVERIFY(defaults().contains(u"quillet.drafts.signed-out"_s));
        QVERIFY(defaults().contains(u"quillet.drafts.syncQueue.abc"_s));
        // Nothing is written under the bare base key.
        QVERIFY(!defaults().contains(baseKey));

        // Deleting a snapshot leaves the queue and the other owners alone.
        repository().deleteDrafts(u"abc"_s);
        QVERIFY(!defaults().contains(u"quillet.drafts.abc"_s));
        QVERIFY(defaults().contains(u"quillet.drafts.signed-out"_s));
        QVERIFY(defaults().contains(u"quillet.drafts.syncQueue.abc"_s));
        // std::nullopt removes the signed-out record.
        repository().deleteDrafts(std::nullopt);
        QVERIFY(!defaults().contains(u"quillet.drafts.signed-out"_s));
        repository().deleteSyncMutations(u"abc"_s);
        QVERIFY(!defaults().contains(u"quillet.drafts.syncQueue.abc"_s));
    }

    // What the repository read or wrote last is reused only while the store holds exactly
    // those bytes: a record changed by another writer of the store reads as it is now.
    void recordsChangedUnderneathReadAsTheyAreNow()
    {
        auto snapshot = DraftSnapshot::empty(u"abc"_s, at(0));
        snapshot.drafts = {draft(1, 10)};
        const Queue queue{DraftSyncMutation::remove(u"abc"_s, uuid(1), at(0))};
        QVERIFY(repository().saveSnapshot(snapshot, u"abc"_s));
        QVERIFY(repository().saveSyncMutations(queue, u"abc"_s));
        QCOMPARE(repository().loadSnapshot(u"abc"_s), snapshot);
        QCOMPARE(repository().loadSyncMutations(u"abc"_s), queue);

        auto changed = snapshot;
        changed.drafts = {draft(2, 20), draft(1, 10)};
        const Queue changedQueue{DraftSyncMutation::upsert(u"abc"_s, draft(2, 20), at(1))};
        // These writes bypass the repository, standing for another writer of the same store.
        QVERIFY(defaults().setData(u"quillet.drafts.abc"_s, json(changed.toJson())));
        QVERIFY(defaults().setData(u"quillet.drafts.syncQueue.abc"_s,
                                   json(DraftSyncMutation::queueToJson(changedQueue))));
        // Loads return the new bytes, even though the repository last wrote the old ones.
        QCOMPARE(repository().loadSnapshot(u"abc"_s), changed);
        QCOMPARE(repository().loadSyncMutations(u"abc"_s), changedQueue);

        // Damaged underneath: read as far as it goes, then kept aside before a save.
        QVERIFY(defaults().setData(u"quillet.drafts.abc"_s, "{\"drafts\": ["_ba));
        QVERIFY(defaults().setData(u"quillet.drafts.syncQueue.abc"_s, "[{"_ba));
        // Truncated bytes read as an empty draft list and an empty queue rather than failing.
        QCOMPARE(repository().loadSnapshot(u"abc"_s).drafts, QList<Draft>{});
        QCOMPARE(repository().loadSyncMutations(u"abc"_s), Queue{});
        QVERIFY(repository().saveSnapshot(snapshot, u"abc"_s));
        // Before writing, the save copies the unreadable bytes to the ".backup" key.
        QCOMPARE(defaults().data(u"quillet.drafts.abc.backup"_s), "{\"drafts\": ["_ba);

        // Removed underneath: nothing is stored.
        QVERIFY(defaults().remove(u"quillet.drafts.abc"_s));
        QVERIFY(defaults().remove(u"quillet.drafts.syncQueue.abc"_s));
        QCOMPARE(repository().loadSnapshot(u"abc"_s).drafts, QList<Draft>{});
        QCOMPARE(repository().loadSyncMutations(u"abc"_s), Queue{});
    }

    void snapshotRoundTrip_data()
    {
        QTest::addColumn<DraftSnapshot>("snapshot");
        QTest::addColumn<Owner>("owner");
        QTest::addColumn<QJsonObject>("stored");

        const auto d = draft(1, 10);
        QTest::newRow("signed out, never synced")
            << DraftSnapshot{{d}, std::nullopt, at(20), std::nullopt, 1} << Owner()
            << QJsonObject{{u"drafts"_s, QJsonArray{d.toJson()}},
                           {u"loadedAt"_s, u"2027-01-15T08:00:20Z"_s},
                           {u"schemaVersion"_s, 1}};
        QTest::newRow("an account, synced")
            << DraftSnapshot{{}, u"abc"_s, at(20), at(15), 1} << Owner(u"abc"_s)
            << QJsonObject{{u"drafts"_s, QJsonArray{}},
                           {u"ownerID"_s, u"abc"_s},
                           {u"loadedAt"_s, u"2027-01-15T08:00:20Z"_s},
                           {u"lastSuccessfulSyncAt"_s, u"2027-01-15T08:00:15Z"_s},
                           {u"schemaVersion"_s, 1}};
        // The argument picks the key; the snapshot reads back exactly as it was stored.
        QTest::newRow("owner field differs from the key")
            << DraftSnapshot{{d}, u"xyz"_s, at(20), std::nullopt, 1} << Owner(u"abc"_s)
            << QJsonObject{{u"drafts"_s, QJsonArray{d.toJson()}},
                           {u"ownerID"_s, u"xyz"_s},
                           {u"loadedAt"_s, u"2027-01-15T08:00:20Z"_s},
                           {u"schemaVersion"_s, 1}};
    }
    void snapshotRoundTrip()
    {
        QFETCH(DraftSnapshot, snapshot);
        QFETCH(Owner, owner);
        QFETCH(QJsonObject, stored);

        QVERIFY(repository().saveSnapshot(snapshot, owner));
        // Builds the key the same way the repository does.
        const QString key = baseKey + u'.' + owner.value_or(u"signed-out"_s);
        const auto bytes = defaults().data(key);
        QVERIFY(bytes);
        QCOMPARE(QJsonDocument::fromJson(*bytes).object(), stored);

        // A new store and repository over the same file read the same snapshot.
        UserDefaults reopened(m_dir->filePath(u"defaults.conf"_s));
        // A second UserDefaults on the same file shows that the snapshot reached the file, not
        // only memory.
        QCOMPARE(UserDefaultsDraftRepository(baseKey, reopened).loadSnapshot(owner), snapshot);
    }

    // One draft that cannot be read costs only itself; what could not be read is kept aside
    // under a backup key before the next save replaces it, and goes with the account.
    void damagedSnapshotKeepsEveryReadableDraft_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("stored");
        QTest::addColumn<QList<Draft>>("drafts"); // what loads
        QTest::addColumn<bool>("keptAside");      // before the next save

        const auto d1 = draft(1, 10), d2 = draft(2, 5);
        // The current form holding d1, `broken` and d2.
        const auto around = [&](const QJsonValue &broken) {
            auto snapshot = storedSnapshot(1);
            snapshot.insert(u"drafts"_s, QJsonArray{d1.toJson(), broken, d2.toJson()});
            return std::optional(json(snapshot));
        };
        // An otherwise valid draft object with id uuid(3) and one member replaced, so only that
        // member makes it unreadable. For "id", the replacement overwrites uuid(3).
        const auto withMember = [&](const QString &key, const QJsonValue &value) {
            auto object = d1.toJson();
            object.insert(u"id"_s, AppJson::encodeUuid(uuid(3)));
            object.insert(key, value);
            return object;
        };
        // Nothing stored loads no drafts and leaves nothing to keep aside.
        QTest::newRow("nothing stored") << std::optional<QByteArray>() << QList<Draft>{} << false;
        // The bare legacy array reads fully and needs no backup.
        QTest::newRow("legacy array")
            << std::optional(json(QJsonArray{d1.toJson(), d2.toJson()})) << QList{d1, d2} << false;
        QTest::newRow("empty legacy array")
            << std::optional(json(QJsonArray{})) << QList<Draft>{} << false;
        QTest::newRow("a draft with a non-UUID id")
            << around(withMember(u"id"_s, u"draft-3"_s)) << QList{d1, d2} << true;
        QTest::newRow("a draft with a null body")
            << around(withMember(u"body"_s, QJsonValue::Null)) << QList{d1, d2} << true;
        QTest::newRow("a draft with a truncated date")
            << around(withMember(u"updatedAt"_s, u"2027-01-15T08:0"_s)) << QList{d1, d2} << true;
        // The offset pushes the UTC time past the last storable year, so that draft is dropped.
        QTest::newRow("a draft dated past year 9999")
            << around(withMember(u"updatedAt"_s, u"9999-12-31T23:59:59-01:00"_s)) << QList{d1, d2}
            << true;
        QTest::newRow("a draft that is no object") << around(u"oops"_s) << QList{d1, d2} << true;
        // The second entry with d1's id is dropped, and the first is kept.
        QTest::newRow("a repeated id") << around(d1.toJson()) << QList{d1, d2} << true;
        // The INI reader hands back a raw (unescaped) "é" of a hand-edited file as one byte,
        // which is not UTF-8: that draft reads with its letter, the others as they are.
        QTest::newRow("raw non-ASCII in a body")
            << std::optional(
                   json(QJsonArray{d1.toJson(), d2.toJson()}).replace("body 1", "caf\xe9 1"))
            << QList{Draft{d1.id, u"caf\u00e9 1"_s, d1.createdAt, d1.updatedAt}, d2} << true;
        // loadedAt is gone, yet its one draft still loads. The record counts as not wholly read,
        // so it is kept aside.
        QTest::newRow("snapshot missing loadedAt") << std::optional(json([] {
            auto o = storedSnapshot(1);
            o.remove(u"loadedAt"_s);
            return o;
        }())) << QList{d1} << true;
        // Only the entry whose id is a number is lost.
        QTest::newRow("legacy array with one bad draft")
            << std::optional(json(QJsonArray{d1.toJson(), QJsonObject{{u"id"_s, 1}}})) << QList{d1}
            << true;
        QTest::newRow("not JSON") << std::optional("\x89PNG garbage"_ba) << QList<Draft>{} << true;
        QTest::newRow("truncated JSON")
            << std::optional(json(QJsonArray{d1.toJson(), d2.toJson()}).chopped(20))
            << QList<Draft>{} << true;
        // A JSON number is neither the array form nor the object form, so nothing loads.
        QTest::newRow("JSON number") << std::optional("42"_ba) << QList<Draft>{} << true;
        // More than the list holds (written by something else): the 15 most recently edited,
        // in stored order, and the whole stored value kept aside before the next save.
        QJsonArray newestFirst, oldestFirst;
        QList<Draft> first15, last15;
        // Drafts edited at 1000 - n put the most recent 15 first; drafts edited at n put them
        // last. Either way, the 15 kept stay in stored order.
        for (int n = 1; n <= 40; ++n) {
            newestFirst.append(draft(n, 1000 - n).toJson());
            oldestFirst.append(draft(n, n).toJson());
            if (n <= 15)
                first15.append(draft(n, 1000 - n));
            if (n > 25)
                last15.append(draft(n, n));
        }
        QTest::newRow("40 drafts, newest first")
            << std::optional(json(newestFirst)) << first15 << true;
        QTest::newRow("40 drafts, oldest first")
            << std::optional(json(oldestFirst)) << last15 << true;
    }
    void damagedSnapshotKeepsEveryReadableDraft()
    {
        QFETCH(std::optional<QByteArray>, stored);
        QFETCH(QList<Draft>, drafts);
        QFETCH(bool, keptAside);
        const auto key = u"quillet.drafts.abc"_s;
        // In the "nothing stored" row the key stays absent.
        if (stored)
            QVERIFY(defaults().setData(key, *stored));

        QCOMPARE(repository().loadSnapshot(u"abc"_s).drafts, drafts);
        // Loading never rewrites what is stored.
        QCOMPARE(defaults().data(key), stored);

        const DraftSnapshot saved{{draft(9, 99)}, u"abc"_s, at(1), std::nullopt, 1};
        // The save replaces the stored bytes. The backup holds them only in the rows where they
        // were not wholly read.
        QVERIFY(repository().saveSnapshot(saved, u"abc"_s));
        QCOMPARE(repository().loadSnapshot(u"abc"_s), saved);
        QCOMPARE(defaults().data(key + u".backup"_s),
                 keptAside ? stored : std::optional<QByteArray>());
        // Kept aside once: a later save has nothing unread to keep.
        QVERIFY(repository().saveSnapshot(saved, u"abc"_s));
        // keysKeptAside lists this record's backup keys, and a second save adds none.
        QCOMPARE(defaults().keysKeptAside(key).size(), keptAside ? 1 : 0);

        // Deleting the account's drafts deletes what was kept aside with them.
        repository().deleteDrafts(u"abc"_s);
        QVERIFY(!defaults().contains(key));
        QVERIFY(defaults().keysKeptAside(key).isEmpty());
    }

    // A newer version's snapshot is shown as far as it is understood, and never replaced.
    void newerSnapshotIsNeverReplaced()
    {
        const auto key = u"quillet.drafts.abc"_s;
        // Schema version 2 stands for a snapshot written by a newer version.
        const auto stored = json(storedSnapshot(2));
        QVERIFY(defaults().setData(key, stored));
        // Its draft still loads, because the snapshot is read as far as it is understood.
        QCOMPARE(repository().loadSnapshot(u"abc"_s).drafts, QList{draft(1, 10)});

        const auto saved =
            repository().saveSnapshot({{draft(9, 99)}, u"abc"_s, at(1), std::nullopt, 1}, u"abc"_s);
        // The save fails with newerVersion and leaves the stored bytes untouched.
        QVERIFY(!saved);
        QVERIFY(saved.error().is(DraftStorageError::newerVersion));
        QCOMPARE(defaults().data(key), stored);
    }

    void olderSchemaVersionLoadsAsStored()
    {
        // A version 0 snapshot under the signed-out key loads with its stored ownerID "abc" and
        // version 0 as they are.
        QVERIFY(defaults().setData(u"quillet.drafts.signed-out"_s, json(storedSnapshot(0))));
        QCOMPARE(repository().loadSnapshot(std::nullopt),
                 (DraftSnapshot{{draft(1, 10)},
                                u"abc"_s,
                                QDateTime(QDate(2027, 1, 15), QTime(8, 0), Qt::UTC),
                                std::nullopt,
                                0}));
    }

    void syncQueue()
    {
        const auto key = u"quillet.drafts.syncQueue.abc"_s;
        QCOMPARE(repository().loadSyncMutations(u"abc"_s), Queue{});

        // A parked entry: five attempts, an error text, and the parked marker as its next attempt
        // time. All of these must survive the round trip.
        auto failed = DraftSyncMutation::upsert(u"abc"_s, draft(1, 10), at(30), uuid(11));
        failed.attemptCount = 5;
        failed.lastError = u"Draft not found"_s;
        failed.nextAttemptAt = DraftSyncMutation::parkedMarker();
        const Queue queue{failed, DraftSyncMutation::remove(u"abc"_s, uuid(2), at(40), uuid(12))};
        QVERIFY(repository().saveSyncMutations(queue, u"abc"_s));
        QCOMPARE(repository().loadSyncMutations(u"abc"_s), queue);
        // Another owner's queue is separate and empty.
        QCOMPARE(repository().loadSyncMutations(u"xyz"_s), Queue{});

        // An empty queue is still stored, as "[]". Only deleteSyncMutations removes the key.
        QVERIFY(repository().saveSyncMutations({}, u"abc"_s));
        QCOMPARE(defaults().data(key), "[]"_ba);
        repository().deleteSyncMutations(u"abc"_s);
        QCOMPARE(defaults().data(key), std::nullopt);
    }

    // An entry that cannot be read costs only itself: the pending deletion beside it stays,
    // and the stored bytes are kept aside before the next save replaces them.
    void damagedQueueKeepsEveryReadableEntry_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<Queue>("queue"); // what loads
        QTest::addColumn<bool>("keptAside");

        const auto deletion = DraftSyncMutation::remove(u"abc"_s, uuid(2), at(40), uuid(12));
        // An entry whose operation is one the reader does not know.
        auto unknown = DraftSyncMutation::upsert(u"abc"_s, draft(1, 10), at(30), uuid(11)).toJson();
        unknown.insert(u"operation"_s, u"archive"_s);
        // A deletion's stored form relabelled as an upsert, so it carries no draft.
        auto withoutDraft = deletion.toJson();
        withoutDraft.insert(u"operation"_s, u"upsert"_s);
        // What that relabelled entry reads back as: the same mutation with the operation upsert.
        auto upsertWithoutDraft = deletion;
        upsertWithoutDraft.operation = DraftSyncOperation::upsert;

        QTest::newRow("an unknown operation before a pending deletion")
            << json(QJsonArray{unknown, deletion.toJson()}) << Queue{deletion} << true;
        QTest::newRow("an element that is no object")
            << json(QJsonArray{deletion.toJson(), 3}) << Queue{deletion} << true;
        QTest::newRow("an entry missing its id") << json([&] {
            auto entry = deletion.toJson();
            entry.remove(u"id"_s);
            return QJsonArray{entry, deletion.toJson()};
        }()) << Queue{deletion} << true;
        // Readable: the draft of an upsert is optional in the stored form.
        QTest::newRow("an upsert without a draft")
            << json(QJsonArray{withoutDraft}) << Queue{upsertWithoutDraft} << false;
        // A single object where an array is expected reads as an empty queue.
        QTest::newRow("an object, not an array") << json(deletion.toJson()) << Queue{} << true;
        QTest::newRow("not JSON") << "[{"_ba << Queue{} << true;
    }
    void damagedQueueKeepsEveryReadableEntry()
    {
        QFETCH(QByteArray, stored);
        QFETCH(Queue, queue);
        QFETCH(bool, keptAside);
        const auto key = u"quillet.drafts.syncQueue.abc"_s;
        QVERIFY(defaults().setData(key, stored));
        QCOMPARE(repository().loadSyncMutations(u"abc"_s), queue);
        QCOMPARE(defaults().data(key), stored);

        // The readable part is written back. Where the load was not whole, the original bytes go
        // to ".backup" first.
        QVERIFY(repository().saveSyncMutations(queue, u"abc"_s));
        QCOMPARE(repository().loadSyncMutations(u"abc"_s), queue);
        QCOMPARE(defaults().data(key + u".backup"_s),
                 keptAside ? std::optional(stored) : std::nullopt);
        repository().deleteSyncMutations(u"abc"_s);
        QVERIFY(!defaults().contains(key));
        QVERIFY(defaults().keysKeptAside(key).isEmpty());
    }

    // Decoding the stored records in the background changes nothing that reading them gives:
    // a record reads as it would be read on the spot (with the clock of the read where the
    // record needs one), one changed after its decoding started reads as it is now, and what
    // was not wholly read is kept aside before a save as usual.
    void backgroundDecodingReadsAsReadingOnTheSpot_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<std::optional<QByteArray>>("changedTo"); // once decoding has started
        QTest::addColumn<bool>("keptAside");

        const auto snapshotKey = u"quillet.drafts.abc"_s;
        const auto queueKey = u"quillet.drafts.syncQueue.abc"_s;
        const auto current = json(storedSnapshot(1));
        auto withoutLoadedAt = storedSnapshot(1);
        withoutLoadedAt.remove(u"loadedAt"_s);
        const auto queue = json(DraftSyncMutation::queueToJson(
            {DraftSyncMutation::upsert(u"abc"_s, draft(1, 10), at(30), uuid(11))}));
        const auto otherQueue = json(DraftSyncMutation::queueToJson(
            {DraftSyncMutation::remove(u"abc"_s, uuid(2), at(40), uuid(12))}));

        const std::optional<QByteArray> unchanged;
        QTest::newRow("current snapshot") << snapshotKey << current << unchanged << false;
        QTest::newRow("snapshot that takes its time from the clock")
            << snapshotKey << json(withoutLoadedAt) << unchanged << true;
        QTest::newRow("legacy array")
            << snapshotKey << json(QJsonArray{draft(1, 10).toJson()}) << unchanged << false;
        QTest::newRow("snapshot that is not JSON")
            << snapshotKey << "\x89PNG"_ba << unchanged << true;
        QTest::newRow("snapshot changed meanwhile")
            << snapshotKey << current << std::optional(json(QJsonArray{draft(2, 20).toJson()}))
            << false;
        QTest::newRow("snapshot damaged meanwhile")
            << snapshotKey << current << std::optional("{\"drafts\": ["_ba) << true;
        QTest::newRow("queue") << queueKey << queue << unchanged << false;
        QTest::newRow("queue that is not JSON") << queueKey << "[{"_ba << unchanged << true;
        QTest::newRow("queue changed meanwhile")
            << queueKey << queue << std::optional(otherQueue) << false;
    }
    void backgroundDecodingReadsAsReadingOnTheSpot()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, stored);
        QFETCH(std::optional<QByteArray>, changedTo);
        QFETCH(bool, keptAside);
        QVERIFY(defaults().setData(key, stored));
        QDateTime now = at(100);
        // The clock reads `now` through a reference, so moving `now` changes what both
        // repositories see.
        const auto clock = [&now] { return now; };

        UserDefaultsDraftRepository inBackground(baseKey, defaults(), clock);
        // Decoding starts here, and any change to the stored bytes below lands after it has begun.
        inBackground.decodeInBackground();
        if (changedTo)
            QVERIFY(defaults().setData(key, *changedTo));
        // The clock moves to at(200) before either load. A snapshot without loadedAt must then
        // take at(200), the time of the read, in both repositories for them to compare equal.
        now = at(200);
        UserDefaultsDraftRepository onTheSpot(baseKey, defaults(), clock);
        // Both loads go through the same owner "abc", so the snapshot and queue rows are each
        // compared whichever key they wrote.
        QCOMPARE(inBackground.loadSnapshot(u"abc"_s), onTheSpot.loadSnapshot(u"abc"_s));
        QCOMPARE(inBackground.loadSyncMutations(u"abc"_s), onTheSpot.loadSyncMutations(u"abc"_s));

        // The bytes as they stand now, which the backup must hold when they were not wholly read.
        const auto unread = defaults().data(key);
        QVERIFY(inBackground.saveSnapshot({{draft(9, 99)}, u"abc"_s, at(1), std::nullopt, 1},
                                          u"abc"_s));
        // Both records are saved, so the row's key gets its backup check whichever record it is.
        QVERIFY(inBackground.saveSyncMutations({}, u"abc"_s));
        QCOMPARE(defaults().data(key + u".backup"_s), keptAside ? unread : std::nullopt);
    }

    void unencodableRecordsAreNotWritten()
    {
        // A date the JSON form cannot hold would be written as something that loads as empty.
        const QDateTime farFuture(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC);
        auto snapshot = DraftSnapshot::empty(u"abc"_s, at(0));
        snapshot.drafts = {draft(1, 10)};
        QVERIFY(repository().saveSnapshot(snapshot, u"abc"_s));
        auto broken = snapshot;
        broken.drafts.append({uuid(2), u"x"_s, at(0), farFuture});
        // The save fails with unencodable, and the earlier snapshot stays stored as it was.
        const auto snapshotSaved = repository().saveSnapshot(broken, u"abc"_s);
        QVERIFY(!snapshotSaved && snapshotSaved.error().is(DraftStorageError::unencodable));
        QCOMPARE(repository().loadSnapshot(u"abc"_s), snapshot);

        const Queue queue{DraftSyncMutation::remove(u"abc"_s, uuid(2), at(40), uuid(12))};
        QVERIFY(repository().saveSyncMutations(queue, u"abc"_s));
        // The queue behaves the same: the failing save leaves the earlier queue in place.
        const auto queueSaved = repository().saveSyncMutations(
            {DraftSyncMutation::remove(u"abc"_s, uuid(3), farFuture, uuid(13))}, u"abc"_s);
        QVERIFY(!queueSaved && queueSaved.error().is(DraftStorageError::unencodable));
        QCOMPARE(repository().loadSyncMutations(u"abc"_s), queue);
    }
};

QTEST_GUILESS_MAIN(TestDraftRepository)
#include "tst_draftrepository.moc"
