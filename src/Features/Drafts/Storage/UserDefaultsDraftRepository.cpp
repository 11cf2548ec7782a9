#include "UserDefaultsDraftRepository.h"

#include "DraftPolicy.h"
#include "DraftStorageError.h"
#include "UserDefaults.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <ranges>

using namespace Qt::StringLiterals;

namespace {

constexpr auto signedOutOwner = "signed-out"_L1;
constexpr auto syncQueueInfix = ".syncQueue."_L1;

Error storageError(DraftStorageError error)
{
    switch (error) {
    case DraftStorageError::writeFailed:
        return Error::service(error, DraftStorageErrorMessage::writeFailed);
    case DraftStorageError::newerVersion:
        return Error::service(error, DraftStorageErrorMessage::newerVersion);
    case DraftStorageError::unencodable:
        return Error::service(error, DraftStorageErrorMessage::unencodable);
    }
    Q_UNREACHABLE();
    return {};
}

// `bytes` with every byte that does not belong to a well-formed UTF-8 sequence read as its
// Latin-1 character. The INI reader hands back a raw (unescaped) non-ASCII character of a
// hand-edited settings file as that one byte, which would make the whole record invalid
// JSON; this reads an accented letter back as itself.
QByteArray strayBytesAsLatin1(const QByteArray &bytes)
{
    QByteArray repaired;
    repaired.reserve(bytes.size() + 16);
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const uchar lead = data[i];
        // Sequence length by the lead byte, and the range of the byte after it, which rules
        // out overlong forms, surrogates and code points above U+10FFFF.
        qsizetype length = 0;
        uchar low = 0x80, high = 0xBF;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        bool wellFormed = length > 0 && i + length <= size;
        for (qsizetype k = 1; wellFormed && k < length; ++k) {
            const uchar next = data[i + k];
            wellFormed = k == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80;
        }
        if (wellFormed) {
            repaired.append(bytes.constData() + i, length);
            i += length;
        } else {
            repaired.append(char(0xC0 | (lead >> 6)));
            repaired.append(char(0x80 | (lead & 0x3F)));
            ++i;
        }
    }
    return repaired;
}

// A stored value as JSON; `exact` is false when stray bytes had to be read as Latin-1.
std::optional<QJsonDocument> parseStored(const QByteArray &bytes, bool &exact)
{
    exact = true;
    QJsonParseError error;
    auto document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError)
        return document;
    if (error.error != QJsonParseError::IllegalUTF8String)
        return std::nullopt;
    exact = false;
    document = QJsonDocument::fromJson(strayBytesAsLatin1(bytes), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

// What reading a snapshot's stored bytes gives, and whether it may be kept: only a whole record
// in the current form, which took nothing from `now`. Touches nothing but its arguments, so
// it runs on any thread.
std::pair<DraftSnapshot::Read, bool>
decodeSnapshot(const QByteArray &bytes, const std::optional<QString> &ownerID, const QDateTime &now)
{
    using Readability = DraftSnapshot::Readability;
    bool exact = true;
    const auto document = parseStored(bytes, exact);
    if (!document)
        return {{DraftSnapshot::empty(ownerID, now), Readability::partial}, false};
    auto read = DraftSnapshot::read(*document, ownerID, now, DraftPolicy::maxDrafts);
    if (!exact && read.readability == Readability::complete)
        read.readability = Readability::partial;
    const bool keep = document->isObject() && read.readability == Readability::complete &&
                      read.snapshot.ownerID == ownerID;
    return {std::move(read), keep};
}

// What reading a queue's stored bytes gives; nothing when they hold no JSON array. Runs on any
// thread, as decodeSnapshot().
std::optional<DraftSyncMutation::QueueRead> decodeQueue(const QByteArray &bytes)
{
    bool exact = true;
    const auto document = parseStored(bytes, exact);
    if (!document || !document->isArray())
        return std::nullopt;
    auto read = DraftSyncMutation::readQueue(document->array());
    read.isComplete = read.isComplete && exact;
    return read;
}

} // namespace

UserDefaultsDraftRepository::UserDefaultsDraftRepository(QString key, UserDefaults &defaults,
                                                         Clock clock)
    : m_key(std::move(key))
    , m_defaults(defaults)
    , m_clock(std::move(clock))
{}

QString UserDefaultsDraftRepository::scopedKey(const std::optional<QString> &ownerID) const
{
    return m_key + u'.' + (ownerID ? *ownerID : QString(signedOutOwner));
}

QString UserDefaultsDraftRepository::syncQueueKey(const QString &ownerID) const
{
    return m_key + syncQueueInfix + ownerID;
}

DraftSnapshot::Read
UserDefaultsDraftRepository::readSnapshot(const std::optional<QString> &ownerID) const
{
    using Readability = DraftSnapshot::Readability;
    const QString key = scopedKey(ownerID);
    const auto bytes = m_defaults.data(key);
    if (!bytes) {
        m_decodedSnapshots.remove(key);
        return {DraftSnapshot::empty(ownerID, m_clock()), Readability::complete};
    }
    // The signed-out key and a member named "signed-out" share a key, not an owner.
    if (const auto decoded = m_decodedSnapshots.constFind(key);
        decoded != m_decodedSnapshots.cend() && decoded->read.snapshot.ownerID == ownerID &&
        decoded->bytes == *bytes)
        return decoded->read;
    if (auto read = takeDecoding(m_snapshotDecodings, key, *bytes);
        read && read->snapshot.ownerID == ownerID) {
        m_decodedSnapshots.insert(key, {*bytes, *read});
        return *read;
    }
    auto [read, keep] = decodeSnapshot(*bytes, ownerID, m_clock());
    if (keep)
        m_decodedSnapshots.insert(key, {*bytes, read});
    else
        m_decodedSnapshots.remove(key);
    return read;
}

DraftSnapshot UserDefaultsDraftRepository::loadSnapshot(const std::optional<QString> &ownerID) const
{
    return readSnapshot(ownerID).snapshot;
}

// A record is written only when it reads back: a value that cannot be encoded faithfully (an
// invalid or out-of-range date) would otherwise replace good data with bytes that later load
// as empty.
Result<void> UserDefaultsDraftRepository::saveSnapshot(const DraftSnapshot &snapshot,
                                                       const std::optional<QString> &ownerID)
{
    const auto json = snapshot.toJson();
    const auto readBack = DraftSnapshot::fromJson(JsonReader(json));
    if (!readBack)
        return fail(storageError(DraftStorageError::unencodable));
    const auto stored = readSnapshot(ownerID).readability;
    if (stored == DraftSnapshot::Readability::newer)
        return fail(storageError(DraftStorageError::newerVersion));
    const QString key = scopedKey(ownerID);
    const QByteArray bytes = AppJson::encode(json);
    auto written = replace(key, bytes, stored == DraftSnapshot::Readability::complete);
    // What reading these bytes back gives, unless reading would cut or change the list.
    const auto ids = readBack->drafts | std::views::transform(&Draft::id);
    if (readBack->ownerID == ownerID && readBack->drafts.size() <= DraftPolicy::maxDrafts &&
        QSet<QUuid>(ids.begin(), ids.end()).size() == readBack->drafts.size())
        m_decodedSnapshots.insert(key, {bytes, {*readBack, DraftSnapshot::Readability::complete}});
    else
        m_decodedSnapshots.remove(key);
    return written;
}

void UserDefaultsDraftRepository::deleteDrafts(const std::optional<QString> &ownerID)
{
    removeWithBackups(scopedKey(ownerID));
}

DraftSyncMutation::QueueRead UserDefaultsDraftRepository::readQueue(const QString &ownerID) const
{
    const QString key = syncQueueKey(ownerID);
    const auto bytes = m_defaults.data(key);
    if (!bytes) {
        m_decodedQueues.remove(key);
        return {};
    }
    if (const auto decoded = m_decodedQueues.constFind(key);
        decoded != m_decodedQueues.cend() && decoded->bytes == *bytes)
        return decoded->read;
    auto read = takeDecoding(m_queueDecodings, key, *bytes);
    if (!read)
        read = decodeQueue(*bytes);
    if (!read)
        return {{}, false};
    m_decodedQueues.insert(key, {*bytes, *read});
    return *read;
}

QList<DraftSyncMutation>
UserDefaultsDraftRepository::loadSyncMutations(const QString &ownerID) const
{
    return readQueue(ownerID).queue;
}

Result<void>
UserDefaultsDraftRepository::saveSyncMutations(const QList<DraftSyncMutation> &mutations,
                                               const QString &ownerID)
{
    const auto json = DraftSyncMutation::queueToJson(mutations);
    auto readBack = DraftSyncMutation::queueFromJson(json);
    if (!readBack)
        return fail(storageError(DraftStorageError::unencodable));
    const QString key = syncQueueKey(ownerID);
    const QByteArray bytes = AppJson::encode(json);
    auto written = replace(key, bytes, readQueue(ownerID).isComplete);
    m_decodedQueues.insert(key, {bytes, {std::move(*readBack), true}});
    return written;
}

void UserDefaultsDraftRepository::deleteSyncMutations(const QString &ownerID)
{
    removeWithBackups(syncQueueKey(ownerID));
}

void UserDefaultsDraftRepository::decodeInBackground()
{
    const QString prefix = m_key + u'.';
    const QString queuePrefix = m_key + syncQueueInfix;
    const QString signedOutKey = scopedKey(std::nullopt); // read when the store starts
    const QDateTime now = m_clock();
    for (const QString &key : m_defaults.keys()) {
        if (!key.startsWith(prefix) || key == signedOutKey)
            continue;
        const auto bytes = m_defaults.data(key);
        if (!bytes)
            continue;
        if (key.startsWith(queuePrefix)) {
            m_queueDecodings.insert(
                key, {*bytes, QtConcurrent::run([bytes = *bytes] { return decodeQueue(bytes); })});
            continue;
        }
        auto decoding = QtConcurrent::run([bytes = *bytes, ownerID = key.mid(prefix.size()), now] {
            auto [read, keep] = decodeSnapshot(bytes, ownerID, now);
            return keep ? std::optional(std::move(read)) : std::nullopt;
        });
        m_snapshotDecodings.insert(key, {*bytes, std::move(decoding)});
    }
}

template<typename Read>
std::optional<Read>
UserDefaultsDraftRepository::takeDecoding(QHash<QString, Decoding<Read>> &decodings,
                                          const QString &key, const QByteArray &bytes)
{
    if (decodings.isEmpty())
        return std::nullopt;
    const auto decoding = decodings.take(key);
    if (!decoding.read.isValid() || decoding.bytes != bytes)
        return std::nullopt;
    return decoding.read.result();
}

Result<void> UserDefaultsDraftRepository::replace(const QString &key, const QByteArray &bytes,
                                                  bool storedWasRead)
{
    // The backup and the new value reach the disk together, or neither does.
    m_defaults.beginWrites();
    if (!storedWasRead)
        (void)m_defaults.keepAside(key); // inside the group: endWrites() tells
    (void)m_defaults.setData(key, bytes);
    if (!m_defaults.endWrites())
        return fail(storageError(DraftStorageError::writeFailed));
    return {};
}

void UserDefaultsDraftRepository::removeWithBackups(const QString &key)
{
    // Whatever is not removed now goes with the next write that succeeds.
    m_defaults.beginWrites();
    (void)m_defaults.remove(key);
    (void)m_defaults.discardKeptAside(key);
    (void)m_defaults.endWrites();
}

void UserDefaultsDraftRepository::beginWrites()
{
    m_defaults.beginWrites();
}

Result<void> UserDefaultsDraftRepository::endWrites()
{
    if (!m_defaults.endWrites())
        return fail(storageError(DraftStorageError::writeFailed));
    return {};
}

void UserDefaultsDraftRepository::endWritesInBackground(std::function<void(Result<void>)> done)
{
    m_defaults.endWritesInBackground([done = std::move(done)](bool written) {
        done(written ? Result<void>() : fail(storageError(DraftStorageError::writeFailed)));
    });
}
