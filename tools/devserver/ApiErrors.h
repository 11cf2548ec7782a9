#pragma once

#include "DevResponse.h"

#include <QByteArray>
#include <QString>

// The error envelopes the development server answers with, each text in one place.
namespace ApiErrors {

// 401: no bearer token, or one the server did not issue or has revoked.
[[nodiscard]] DevResponse invalidToken();
// 400: a request the endpoint cannot read; `description` says what is wrong.
[[nodiscard]] DevResponse invalidRequest(const QString &description);
// 403: the bearer token belongs to another member than the one the request names.
[[nodiscard]] DevResponse memberMismatch();
// 415: a body that should be JSON is not declared as "application/json".
[[nodiscard]] DevResponse notJson();
// 500: the data file could not be written; nothing was changed.
[[nodiscard]] DevResponse storageFailed();
[[nodiscard]] DevResponse notFound(const QByteArray &method, const QString &path);
[[nodiscard]] DevResponse methodNotAllowed(const QByteArray &method, const QString &path);
[[nodiscard]] DevResponse foreignHost();
// 413: a request body longer than `limit` bytes.
[[nodiscard]] DevResponse bodyTooLarge(qsizetype limit);
// 431: a request's head, or a chunked body's trailer, is longer than `limit` bytes.
[[nodiscard]] DevResponse headTooLarge(qsizetype limit);
// 501: a transfer coding other than chunked.
[[nodiscard]] DevResponse unsupportedTransferEncoding();

} // namespace ApiErrors
