/*
 * Turns recovery copies into the recovery file's JSON and back. encode writes each copy's text and
 * savedAt under the current version, adding ownerID and draftID only when they are set. decode
 * checks the version, then reads each array element through readCopy and stops at the first
 * failure, so a caller gets either every copy or an error.
 */
#include "RecoveryCopy.h"

#include "AppJson.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {
const auto versionKey = u"version"_s;
const auto copiesKey = u"copies"_s;
const auto ownerIDKey = u"ownerID"_s;
const auto draftIDKey = u"draftID"_s;
const auto textKey = u"text"_s;
const auto savedAtKey = u"savedAt"_s;

Result<RecoveryCopy> readCopy(const JsonReader &json)
{
    auto ownerID = json.optionalString(ownerIDKey);
    if (!ownerID)
        return fail(ownerID.error());
    std::optional<QUuid> draftID;
    // An absent draftID means no draft was open; a present one must read as a UUID, or the copy
    // fails.
    if (json.contains(draftIDKey)) {
        auto id = json.uuid(draftIDKey);
        if (!id)
            return fail(id.error());
        draftID = *id;
    }
    auto text = json.string(textKey);
    if (!text)
        return fail(text.error());
    auto savedAt = json.date(savedAtKey);
    if (!savedAt)
        return fail(savedAt.error());
    return RecoveryCopy{std::move(*ownerID), draftID, std::move(*text), *savedAt};
}
} // namespace

namespace RecoveryCopyFile {

QByteArray encode(const QList<RecoveryCopy> &copies)
{
    QJsonArray array;
    for (const auto &copy : copies) {
        QJsonObject json{{textKey, copy.text}, {savedAtKey, AppJson::encodeDate(copy.savedAt)}};
        if (copy.ownerID)
            json.insert(ownerIDKey, *copy.ownerID);
        if (copy.draftID)
            json.insert(draftIDKey, AppJson::encodeUuid(*copy.draftID));
        array.append(json);
    }
    return AppJson::encode(QJsonObject{{versionKey, currentVersion}, {copiesKey, array}});
}

Result<QList<RecoveryCopy>> decode(const QByteArray &bytes)
{
    auto object = AppJson::decodeObject(bytes);
    if (!object)
        return fail(object.error());
    const JsonReader json(*object);
    auto version = json.integer(versionKey);
    if (!version)
        return fail(version.error());
    // Equality, not at most: version 0 or 2 is refused like damage, so EditorRecovery sets the
    // file aside instead of overwriting it.
    if (*version != currentVersion)
        return fail(Error::decoding(u"unknown version %1"_s.arg(*version)));
    auto array = json.array(copiesKey);
    if (!array)
        return fail(array.error());
    QList<RecoveryCopy> copies;
    for (qsizetype i = 0; i < array->size(); ++i) {
        auto element = json.element(copiesKey, *array, i);
        if (!element)
            return fail(element.error());
        auto copy = readCopy(*element);
        // One unreadable copy fails the whole decode; the copies read before it are dropped with
        // it.
        if (!copy)
            return fail(copy.error());
        copies.append(std::move(*copy));
    }
    return copies;
}

} // namespace RecoveryCopyFile
