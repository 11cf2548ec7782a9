/*
 * Reads headers, query items, the bearer credential and the declared body type from a DevRequest.
 * Header names are matched without regard to case, and a missing header reads as empty.
 */
#include "DevRequest.h"

using namespace Qt::StringLiterals;

QByteArray DevRequest::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString DevRequest::queryValue(const QString &key) const
{
    return query.queryItemValue(key, QUrl::FullyDecoded);
}

std::optional<QString> DevRequest::bearerToken() const
{
    // The scheme is matched without regard to case: "Bearer abc" and "BEARER abc" both give abc,
    // while a bare "Bearer" is trimmed to six characters and fails the size check.
    static constexpr QByteArrayView scheme = "bearer ";
    const QByteArray value = header("Authorization").trimmed();
    if (value.size() <= scheme.size() || !value.first(scheme.size()).toLower().startsWith(scheme))
        return std::nullopt;
    const QString token = QString::fromUtf8(value.sliced(scheme.size())).trimmed();
    if (token.isEmpty())
        return std::nullopt;
    return token;
}

bool DevRequest::hasJsonBody() const
{
    const QByteArray type = header("Content-Type");
    const qsizetype parameters = type.indexOf(';');
    // Only the part before the first ';' is compared, so "application/json; charset=utf-8" passes
    // and "application/json-patch" does not.
    return (parameters < 0 ? type : type.first(parameters))
               .trimmed()
               .compare("application/json", Qt::CaseInsensitive) == 0;
}
