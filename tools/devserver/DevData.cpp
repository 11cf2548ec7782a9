/*
 * Converts DevData to and from the JSON of the data file and keeps the access-token index.
 * fromJson checks the format number first. It then walks each section through the WireObject
 * accessors, failing on the first malformed entry with that accessor's error text. Posts and
 * feedback are only checked element by element and kept as given. Tokens are keyed by the SHA-256
 * digest of the access token, so lookup, issuing and revoking all go through tokenDigest.
 */
#include "DevData.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace {

// toJson and fromJson share these keys, so both sides name each section alike.
constexpr auto formatKey = "format"_L1;
constexpr auto membersKey = "members"_L1;
constexpr auto tokensKey = "tokens"_L1;
constexpr auto draftsKey = "drafts"_L1;
constexpr auto postsKey = "posts"_L1;
constexpr auto feedbackKey = "feedback"_L1;

// The array member `key` of objects; an absent one reads as empty.
DevResult<QJsonArray> records(const WireObject &json, const QString &key)
{
    // Absence is checked first, so a missing section never reaches json.array and reads as an
    // empty array.
    if (!json.contains(key))
        return QJsonArray();
    auto array = json.array(key);
    if (!array)
        return failure(array.error());
    // Each element is passed through element only for its error; the array itself is returned
    // unchanged.
    for (qsizetype i = 0; i < array->size(); ++i) {
        if (auto element = json.element(key, *array, i); !element)
            return failure(element.error());
    }
    return *array;
}

} // namespace

QJsonObject DevData::toJson() const
{
    // QMap iterates in key order and QJsonObject keeps its keys sorted, so repeated saves write
    // sections in the same order.
    QJsonObject memberObject;
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        memberObject.insert(it.key(), it.value());
    QJsonObject tokenObject;
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
        tokenObject.insert(it.key(), it.value());
    QJsonObject draftObject;
    for (auto it = drafts.cbegin(); it != drafts.cend(); ++it) {
        QJsonArray list;
        // A member's drafts are written in QUuid order, the order of the inner map.
        for (const DraftRecord &draft : it.value())
            list.append(draft.toJson());
        draftObject.insert(it.key(), list);
    }
    return {
        {formatKey, format},      {membersKey, memberObject}, {tokensKey, tokenObject},
        {draftsKey, draftObject}, {postsKey, posts},          {feedbackKey, feedback},
    };
}

DevResult<DevData> DevData::fromJson(const WireObject &json)
{
    const QJsonValue version = json.json().value(formatKey);
    // The format must be a JSON number; a missing key or a string such as "1" both give this
    // message.
    if (!version.isDouble())
        return failure(u"\"format\" is missing"_s);
    // Any other number, such as 2 or 1.5, is refused before any section is read.
    if (version.toDouble() != format)
        return failure(u"unknown data format %1"_s.arg(version.toDouble()));

    DevData data;
    auto members = json.optionalObject(membersKey);
    if (!members)
        return failure(members.error());
    for (const QString &memberId : members->json().keys()) {
        auto profile = members->object(memberId);
        if (!profile)
            return failure(profile.error());
        // A profile needs string memberId and name fields; its other fields are kept unchecked,
        // and the inner memberId is not compared with the key.
        for (const QString &key : {u"memberId"_s, u"name"_s}) {
            if (auto text = profile->string(key); !text)
                return failure(text.error());
        }
        data.members.insert(memberId, profile->json());
    }

    auto tokens = json.optionalObject(tokensKey);
    if (!tokens)
        return failure(tokens.error());
    for (const QString &digest : tokens->json().keys()) {
        auto memberId = tokens->string(digest);
        if (!memberId)
            return failure(memberId.error());
        // Keys are stored as written and not hashed again, so the file must already hold digests.
        data.tokens.insert(digest, *memberId);
    }

    auto drafts = json.optionalObject(draftsKey);
    if (!drafts)
        return failure(drafts.error());
    for (const QString &memberId : drafts->json().keys()) {
        auto list = drafts->array(memberId);
        if (!list)
            return failure(list.error());
        // operator[] creates the member's entry, so an empty array still leaves an empty map under
        // that member.
        QMap<QUuid, DraftRecord> &owned = data.drafts[memberId];
        for (qsizetype i = 0; i < list->size(); ++i) {
            auto element = drafts->element(memberId, *list, i);
            if (!element)
                return failure(element.error());
            auto draft = DraftRecord::fromJson(*element);
            if (!draft)
                return failure(draft.error());
            // If one list repeats a draft id, the later record replaces the earlier one.
            owned.insert(draft->id, *draft);
        }
    }

    auto posts = records(json, postsKey);
    if (!posts)
        return failure(posts.error());
    data.posts = *posts;
    auto feedback = records(json, feedbackKey);
    if (!feedback)
        return failure(feedback.error());
    data.feedback = *feedback;
    return data;
}

QString DevData::tokenDigest(const QString &accessToken)
{
    // Hex of SHA-256 over the UTF-8 text: 64 lowercase digits, always the same for equal tokens.
    return QString::fromLatin1(
        QCryptographicHash::hash(accessToken.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QString> DevData::memberForToken(const QString &accessToken) const
{
    const auto it = tokens.constFind(tokenDigest(accessToken));
    if (it == tokens.cend())
        return std::nullopt;
    return it.value();
}

void DevData::issueToken(const QString &accessToken, const QString &memberId)
{
    // Issuing a token that is already known moves it to the given member.
    tokens.insert(tokenDigest(accessToken), memberId);
}

void DevData::revokeTokens(const QString &memberId)
{
    // Removes every digest that maps to this member, since one member may hold several tokens.
    tokens.removeIf([&](const auto &entry) { return entry.value() == memberId; });
}

void DevData::removeMember(const QString &memberId)
{
    revokeTokens(memberId);
    members.remove(memberId);
    drafts.remove(memberId);
}
