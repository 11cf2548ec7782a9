/*
 * Converts between the server's JSON and typed values. encode and decodeObject move a top-level
 * object to and from bytes. writeDate/readDate and writeId/readId fix the text forms of timestamps
 * and UUIDs. WireObject carries the dotted path that led to each object, so every typed getter can
 * fail with a message naming the exact field, such as "drafts[2].createdAt" is missing.
 * DraftRecord::fromJson is built on those getters.
 */
#include "WireFormat.h"

#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::StringLiterals;

namespace {

// The decimal number written with exactly `count` digits from `from`.
std::optional<int> digits(QStringView text, qsizetype from, qsizetype count)
{
    // Callers must keep from plus count within text; readDate checks the length first. Only ASCII
    // digits pass, so signs and spaces are refused.
    int value = 0;
    for (const QChar c : text.sliced(from, count)) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

namespace Wire {

QByteArray encode(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

DevResult<WireObject> decodeObject(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // The message carries Qt's error text and the byte offset. A valid document whose top level is
    // an array is refused next.
    if (error.error != QJsonParseError::NoError)
        return failure(
            u"invalid JSON: %1 at offset %2"_s.arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        return failure(u"expected a JSON object"_s);
    return WireObject(document.object());
}

QString writeDate(const QDateTime &date)
{
    // Milliseconds are dropped, and the output is always the 20-character Z form that readDate
    // accepts.
    return date.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
}

std::optional<QDateTime> readDate(QStringView text)
{
    // 2025-03-01T08:00:00Z (20 characters) or 2025-03-01T08:00:00+01:00 (25).
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    // Separators must sit at fixed positions 4, 7, 10, 13 and 16.
    const auto is = [text](qsizetype index, char16_t c) { return text.at(index) == QChar(c); };
    if (!is(4, u'-') || !is(7, u'-') || !is(10, u'T') || !is(13, u':') || !is(16, u':'))
        return std::nullopt;
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    // QDate and QTime reject impossible values such as month 13, 2025-02-30 or hour 24.
    const QDate date(*year, *month, *day);
    const QTime time(*hour, *minute, *second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    int offsetSeconds = 0;
    if (text.size() == 20) {
        if (!is(19, u'Z'))
            return std::nullopt;
    } else {
        const bool ahead = is(19, u'+');
        if ((!ahead && !is(19, u'-')) || !is(22, u':'))
            return std::nullopt;
        const auto offsetHours = digits(text, 20, 2);
        const auto offsetMinutes = digits(text, 23, 2);
        if (!offsetHours || !offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59)
            return std::nullopt;
        // The offset is subtracted to reach UTC. "+01:00" gives 3600, so 08:00 becomes 07:00Z;
        // "-05:30" gives -19800, so 08:00 becomes 13:30Z.
        offsetSeconds = (*offsetHours * 60 + *offsetMinutes) * 60 * (ahead ? 1 : -1);
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

QString writeId(const QUuid &id)
{
    // The result is uppercase without braces: 36 characters with hyphens at 8, 13, 18 and 23, the
    // exact shape readId accepts.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> readId(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    // The shape is checked by hand before QUuid::fromString, so braced or other loose forms are
    // refused. Either letter case passes.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphen ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

} // namespace Wire

WireObject::WireObject(QJsonObject object, QString path)
    : m_object(std::move(object))
    , m_path(std::move(path))
{}

QString WireObject::pathOf(const QString &key) const
{
    // At the root the path is just the key; under "draft", the key "id" becomes "draft.id".
    return m_path.isEmpty() ? key : m_path + u'.' + key;
}

DevResult<QJsonValue> WireObject::member(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    // null counts as missing, so each getter that goes through member refuses it with the same
    // message.
    if (value.isUndefined() || value.isNull())
        return failure(u"\"%1\" is missing"_s.arg(pathOf(key)));
    return value;
}

DevResult<QString> WireObject::string(const QString &key) const
{
    const auto value = member(key);
    if (!value)
        return failure(value.error());
    if (!value->isString())
        return failure(u"\"%1\" is not a string"_s.arg(pathOf(key)));
    return value->toString();
}

DevResult<QDateTime> WireObject::date(const QString &key) const
{
    const auto text = string(key);
    if (!text)
        return failure(text.error());
    const auto date = Wire::readDate(*text);
    if (!date)
        return failure(u"\"%1\" is not a date such as 2025-03-01T08:00:00Z (whole seconds)"_s.arg(
            pathOf(key)));
    return *date;
}

DevResult<QJsonArray> WireObject::array(const QString &key) const
{
    const auto value = member(key);
    if (!value)
        return failure(value.error());
    if (!value->isArray())
        return failure(u"\"%1\" is not an array"_s.arg(pathOf(key)));
    return value->toArray();
}

DevResult<WireObject> WireObject::object(const QString &key) const
{
    const auto value = member(key);
    if (!value)
        return failure(value.error());
    if (!value->isObject())
        return failure(u"\"%1\" is not an object"_s.arg(pathOf(key)));
    return WireObject(value->toObject(), pathOf(key));
}

DevResult<WireObject> WireObject::optionalObject(const QString &key) const
{
    const QJsonValue value = m_object.value(key);
    // An absent or null object becomes an empty one that keeps its path. Reads from it then fail
    // with a "parent.key is missing" message instead of failing here, while a present non-object
    // still fails.
    if (value.isUndefined() || value.isNull())
        return WireObject({}, pathOf(key));
    return object(key);
}

DevResult<WireObject> WireObject::element(const QString &key, const QJsonArray &array,
                                          qsizetype index) const
{
    const QString path = u"%1[%2]"_s.arg(pathOf(key)).arg(index);
    // An index past the end gives an undefined value, and so the same "is not an object" failure.
    // The path names the element, for example "drafts[2]".
    const QJsonValue value = array.at(index);
    if (!value.isObject())
        return failure(u"\"%1\" is not an object"_s.arg(path));
    return WireObject(value.toObject(), path);
}

QJsonObject DraftRecord::toJson() const
{
    return {
        {u"id"_s, Wire::writeId(id)},
        {u"body"_s, body},
        {u"createdAt"_s, Wire::writeDate(createdAt)},
        {u"updatedAt"_s, Wire::writeDate(updatedAt)},
    };
}

DevResult<DraftRecord> DraftRecord::fromJson(const WireObject &json)
{
    // Fields are read in the order id, body, createdAt, updatedAt, and the first failure is
    // returned unchanged.
    const auto idText = json.string(u"id"_s);
    if (!idText)
        return failure(idText.error());
    const auto id = Wire::readId(*idText);
    if (!id)
        return failure(u"\"%1\" is not a draft id (a UUID)"_s.arg(json.pathOf(u"id"_s)));
    const auto body = json.string(u"body"_s);
    if (!body)
        return failure(body.error());
    const auto createdAt = json.date(u"createdAt"_s);
    if (!createdAt)
        return failure(createdAt.error());
    const auto updatedAt = json.date(u"updatedAt"_s);
    if (!updatedAt)
        return failure(updatedAt.error());
    return DraftRecord{*id, *body, *createdAt, *updatedAt};
}
