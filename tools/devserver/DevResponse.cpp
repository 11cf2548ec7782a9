/*
 * Builds DevResponse values, whose fields are status, content type, body and extra headers, in
 * that order.
 */
#include "DevResponse.h"

#include "WireFormat.h"

using namespace Qt::StringLiterals;

DevResponse DevResponse::json(const QJsonObject &object, int status)
{
    return {status, "application/json"_ba, Wire::encode(object), {}};
}

DevResponse DevResponse::error(int status, const QString &error, const QString &description)
{
    // Errors use a JSON envelope with the same error and errorDescription keys that a failed
    // flow's result uses.
    return json({{u"error"_s, error}, {u"errorDescription"_s, description}}, status);
}

DevResponse DevResponse::html(const QString &page, int status)
{
    return {status, "text/html; charset=utf-8"_ba, page.toUtf8(), {}};
}

DevResponse DevResponse::png(QByteArray image)
{
    return {200, "image/png"_ba, std::move(image), {}};
}

DevResponse DevResponse::redirect(const QUrl &location)
{
    // The body stays empty; the target travels only in the Location header, percent-encoded by
    // toEncoded.
    return {302, "text/plain; charset=utf-8"_ba, {}, {{"Location"_ba, location.toEncoded()}}};
}

DevResponse DevResponse::empty(int status)
{
    // No content type is set, because no body follows.
    return {status, {}, {}, {}};
}
