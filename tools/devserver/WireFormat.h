#pragma once

#include "DevResult.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

class WireObject;

// The server's own reading and writing of the API's JSON, kept apart from the application's
// code so that a mistake on one side shows up as a refusal on the other. Compact output;
// dates as RFC 3339 text in UTC with whole seconds and "Z"; ids as canonical UUIDs, written in
// upper case.
namespace Wire {

[[nodiscard]] QByteArray encode(const QJsonObject &object);
// One JSON object, nothing else.
[[nodiscard]] DevResult<WireObject> decodeObject(const QByteArray &bytes);

// "2025-03-01T08:00:00Z".
[[nodiscard]] QString writeDate(const QDateTime &date);
// "YYYY-MM-DDTHH:MM:SS" followed by "Z" or an offset "+HH:MM" / "-HH:MM"; no fraction of a
// second, no other form.
[[nodiscard]] std::optional<QDateTime> readDate(QStringView text);

// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
[[nodiscard]] QString writeId(const QUuid &id);
// The 36-character 8-4-4-4-12 form in either case; no braces, no other form.
[[nodiscard]] std::optional<QUuid> readId(QStringView text);

} // namespace Wire

// Checked access to the members of one JSON object. A failure names the member by its path
// from the top ("drafts.m[0].createdAt"). Members nobody asks for are ignored.
class WireObject {
public:
    explicit WireObject(QJsonObject object, QString path = {});

    [[nodiscard]] DevResult<QString> string(const QString &key) const;
    [[nodiscard]] DevResult<QDateTime> date(const QString &key) const;
    [[nodiscard]] DevResult<QJsonArray> array(const QString &key) const;
    [[nodiscard]] DevResult<WireObject> object(const QString &key) const;
    // An object member that may be absent, which reads as an empty object.
    [[nodiscard]] DevResult<WireObject> optionalObject(const QString &key) const;
    // Element `index` of the array member `key` (read through array()), which must be an
    // object.
    [[nodiscard]] DevResult<WireObject> element(const QString &key, const QJsonArray &array,
                                                qsizetype index) const;

    [[nodiscard]] bool contains(const QString &key) const { return m_object.contains(key); }
    [[nodiscard]] const QJsonObject &json() const { return m_object; }
    [[nodiscard]] QString pathOf(const QString &key) const;

private:
    [[nodiscard]] DevResult<QJsonValue> member(const QString &key) const;

    QJsonObject m_object;
    QString m_path;
};

// A draft as the server receives, keeps and sends it: "id", "body", "createdAt" and
// "updatedAt", all four required.
struct DraftRecord {
    QUuid id;
    QString body;
    QDateTime createdAt;
    QDateTime updatedAt;

    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] static DevResult<DraftRecord> fromJson(const WireObject &json);
};
