/*
 * Converts a drafts snapshot to and from its stored JSON object, and offers two ways to read one
 * back. fromJson is strict and returns the first error it meets. read salvages what it can from
 * the current object form or the legacy bare array, and reports how much it understood. read gets
 * its drafts through readDrafts, which skips unreadable and repeated drafts and, when there are
 * too many, keeps the newest through newest. toJson writes optional members only when they are
 * set, so fromJson reads their absence back as nullopt.
 */
#include "DraftSnapshot.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {
const auto draftsKey = u"drafts"_s;
const auto ownerIDKey = u"ownerID"_s;
const auto loadedAtKey = u"loadedAt"_s;
const auto lastSuccessfulSyncAtKey = u"lastSuccessfulSyncAt"_s;
const auto schemaVersionKey = u"schemaVersion"_s;
} // namespace

DraftSnapshot DraftSnapshot::empty(std::optional<QString> ownerID, QDateTime now)
{
    // No drafts, no last sync and the current schema version. This is also the fallback
    // bookkeeping that read() starts from.
    return {{}, std::move(ownerID), std::move(now), std::nullopt, currentSchemaVersion};
}

QJsonObject DraftSnapshot::toJson() const
{
    QJsonObject json{
        {draftsKey, draftsToJson(drafts)},
        {loadedAtKey, AppJson::encodeDate(loadedAt)},
        {schemaVersionKey, schemaVersion},
    };
    if (ownerID)
        json.insert(ownerIDKey, *ownerID);
    if (lastSuccessfulSyncAt)
        json.insert(lastSuccessfulSyncAtKey, AppJson::encodeDate(*lastSuccessfulSyncAt));
    return json;
}

Result<DraftSnapshot> DraftSnapshot::fromJson(const JsonReader &json)
{
    // Members are read in a fixed order and the first failure is returned as it is. A missing
    // optional member yields nullopt rather than an error.
    auto array = json.array(draftsKey);
    if (!array)
        return fail(array.error());
    auto drafts = draftsFromJson(*array, json.pathOf(draftsKey));
    if (!drafts)
        return fail(drafts.error());
    auto ownerID = json.optionalString(ownerIDKey);
    if (!ownerID)
        return fail(ownerID.error());
    auto loadedAt = json.date(loadedAtKey);
    if (!loadedAt)
        return fail(loadedAt.error());
    auto lastSuccessfulSyncAt = json.optionalDate(lastSuccessfulSyncAtKey);
    if (!lastSuccessfulSyncAt)
        return fail(lastSuccessfulSyncAt.error());
    auto schemaVersion = json.integer(schemaVersionKey);
    if (!schemaVersion)
        return fail(schemaVersion.error());
    // Clamped, so that a version beyond int stays "too new" instead of wrapping round.
    const auto version = int(std::clamp<qint64>(*schemaVersion, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
    return DraftSnapshot{std::move(*drafts), std::move(*ownerID), *loadedAt, *lastSuccessfulSyncAt,
                         version};
}

namespace {

// The `maxDrafts` most recently edited of `drafts`, in their stored order.
QList<Draft> newest(const QList<Draft> &drafts, qsizetype maxDrafts)
{
    // Indices are sorted rather than drafts, so the kept drafts can be put back in stored order.
    // For example, with updatedAt [t3, t1, t2] (t3 newest) and maxDrafts 2, the stable sort gives
    // [0, 2, 1], the resize keeps [0, 2], and the final sort keeps them as [0, 2]. Equal times
    // keep the lower index first.
    QList<qsizetype> order(drafts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return drafts.at(a).updatedAt > drafts.at(b).updatedAt;
    });
    // Only reached when drafts.size() exceeds maxDrafts, so this only ever shrinks the list. A
    // negative limit keeps nothing.
    order.resize(std::max<qsizetype>(maxDrafts, 0));
    std::sort(order.begin(), order.end());
    QList<Draft> kept;
    kept.reserve(order.size());
    for (const auto index : order)
        kept.append(drafts.at(index));
    return kept;
}

// The readable drafts of `array`, in order and without repeated ids; of more than
// `maxDrafts`, the most recently edited ones. False in `complete` when something was left out.
QList<Draft> readDrafts(const QJsonArray &array, qsizetype maxDrafts, bool &complete)
{
    QList<Draft> drafts;
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < array.size(); ++i) {
        const auto value = array.at(i);
        if (!value.isObject()) {
            complete = false;
            continue;
        }
        auto draft = Draft::fromJson(JsonReader(value.toObject()));
        // Ids are checked against those already kept, so the first draft with a given id wins and
        // later ones make the read incomplete.
        if (!draft || ids.contains(draft->id)) {
            complete = false;
            continue;
        }
        ids.insert(draft->id);
        drafts.append(std::move(*draft));
    }
    if (drafts.size() <= maxDrafts)
        return drafts;
    // Written by something else (another version, a hand edit): the list holds the newest,
    // and the stored value is kept aside before the next save replaces it.
    complete = false;
    return newest(drafts, maxDrafts);
}

} // namespace

DraftSnapshot::Read DraftSnapshot::read(const QJsonDocument &stored,
                                        const std::optional<QString> &ownerID, const QDateTime &now,
                                        qsizetype maxDrafts)
{
    // Starting from the empty snapshot means every member that cannot be read keeps its fallback
    // value.
    Read result{empty(ownerID, now), Readability::complete};
    bool complete = true;
    if (stored.isArray()) {
        result.snapshot.drafts = readDrafts(stored.array(), maxDrafts, complete);
    } else if (stored.isObject()) {
        const JsonReader json(stored.object());
        // A missing or mistyped "drafts" member leaves the list empty and marks the read partial.
        if (const auto array = json.array(draftsKey))
            result.snapshot.drafts = readDrafts(*array, maxDrafts, complete);
        else
            complete = false;
        const auto version = json.integer(schemaVersionKey);
        // The early return leaves ownerID, loadedAt and lastSuccessfulSyncAt at their fallbacks.
        // Readability is newer even if some drafts were skipped.
        if (version && *version > currentSchemaVersion) {
            // Its other members may mean something else now: only its drafts are shown.
            result.readability = Readability::newer;
            return result;
        }
        if (version)
            result.snapshot.schemaVersion =
                int(std::max<qint64>(*version, std::numeric_limits<int>::min()));
        const auto owner = json.optionalString(ownerIDKey);
        const auto loadedAt = json.date(loadedAtKey);
        const auto lastSync = json.optionalDate(lastSuccessfulSyncAtKey);
        // The three bookkeeping members are taken together or not at all, so a snapshot never
        // mixes a stored owner with a fallback loadedAt.
        if (owner && loadedAt && lastSync) {
            result.snapshot.ownerID = *owner;
            result.snapshot.loadedAt = *loadedAt;
            result.snapshot.lastSuccessfulSyncAt = *lastSync;
        }
        complete = complete && version && owner && loadedAt && lastSync;
    } else {
        // Neither an array nor an object, as with an empty document, gives an empty list with
        // partial readability.
        complete = false;
    }
    if (!complete)
        result.readability = Readability::partial;
    return result;
}

QJsonArray DraftSnapshot::draftsToJson(const QList<Draft> &drafts)
{
    QJsonArray array;
    for (const auto &draft : drafts)
        array.append(draft.toJson());
    return array;
}

Result<QList<Draft>> DraftSnapshot::draftsFromJson(const QJsonArray &array, const QString &path)
{
    QList<Draft> drafts;
    drafts.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // With path "drafts", element 2 is reported as "drafts[2]". With the default empty path it
        // is "[2]".
        const auto elementPath = u"%1[%2]"_s.arg(path).arg(i);
        const auto value = array.at(i);
        // The first element that is not an object, or not a readable draft, fails the whole array.
        if (!value.isObject())
            return fail(JsonReader::wrongType(elementPath, "an object"));
        auto draft = Draft::fromJson(JsonReader(value.toObject(), elementPath));
        if (!draft)
            return fail(draft.error());
        drafts.append(std::move(*draft));
    }
    return drafts;
}
