#include "LinkedInPostService.h"

#include "AppJson.h"
#include "LinkedInPostError.h"
#include "MultipartFormDataBuilder.h"

#include <QTimeZone>
#include <QUuid>

using namespace Qt::StringLiterals;

LinkedInPostService::LinkedInPostService(QUrl apiBaseURL)
    : m_api(std::move(apiBaseURL), timeout,
            ApiClient::envelopeFailure(LinkedInPostError::server,
                                       LinkedInPostErrorText::serverFallback))
{}

QString LinkedInPostService::makeBoundary()
{
    return boundaryPrefix + AppJson::encodeUuid(QUuid::createUuid());
}

QCoro::Task<Result<void>>
LinkedInPostService::publish(QString text, std::optional<LinkedInPostCredential> credential) const
{
    const QString commentary = text.trimmed();
    if (commentary.isEmpty()) {
        co_return fail(
            Error::service(LinkedInPostError::emptyPost, LinkedInPostErrorText::emptyPost));
    }
    if (!credential || credential->accessToken.isEmpty() || credential->memberID.isEmpty()) {
        co_return fail(
            Error::service(LinkedInPostError::missingAuth, LinkedInPostErrorText::missingAuth));
    }

    const MultipartFormDataBuilder builder(makeBoundary());
    HttpRequest request = m_api.request(QByteArrayLiteral("POST"), postPath);
    request.setHeader(HttpRequest::contentTypeHeader,
                      "multipart/form-data; boundary=" + builder.boundary().toUtf8());
    request.body = builder.body({
        {accessTokenField, credential->accessToken},
        {memberIdField, credential->memberID},
        {commentaryField, commentary},
        {timezoneField, QString::fromUtf8(QTimeZone::systemTimeZoneId())},
    });

    // Started outside the co_await: GCC 12 may destroy the temporaries of a coroutine call
    // inside a co_await expression twice.
    auto sending = m_api.send(std::move(request), [](const QByteArray &body) -> Result<void> {
        // A web page in a success answer comes from something between the user and the server
        // (a captive portal, a proxy's page), not from the server: the post did not go out,
        // and the text must stay in the editor. Any other body is not read.
        if (body.trimmed().startsWith('<'))
            return fail(
                Error::service(LinkedInPostError::server, LinkedInPostErrorText::serverFallback));
        return {};
    });
    co_return co_await std::move(sending);
}
