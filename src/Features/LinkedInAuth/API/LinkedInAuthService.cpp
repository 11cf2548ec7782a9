#include "LinkedInAuthService.h"

#include "AppJson.h"
#include "DisconnectRequest.h"
#include "ErrorEnvelope.h"
#include "LinkedInAuthError.h"
#include "ResultEnvelope.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Any status outside 2xx is `server` with the error envelope's message, or "Request failed
// with status <code>." when the body is no envelope.
Error failedRequest(const HttpResponse &response)
{
    const QString fallback =
        LinkedInAuthErrorText::requestFailedPrefix + QString::number(response.status) + u'.';
    return linkedInAuthError(LinkedInAuthError::server,
                             ErrorEnvelope::message(response.body, fallback));
}

// An answer's body read as one JSON object by `fromJson`.
template<typename T>
Result<T> decodeObject(const QByteArray &body, Result<T> (*fromJson)(const JsonReader &))
{
    auto object = AppJson::decodeObject(body);
    if (!object)
        return fail(object.error());
    return fromJson(JsonReader(std::move(*object)));
}

Result<StartResponse> decodeStart(const QByteArray &body)
{
    return decodeObject(body, &StartResponse::fromJson);
}

Result<ResultEnvelope> decodeResult(const QByteArray &body)
{
    return decodeObject(body, &ResultEnvelope::fromJson);
}

} // namespace

LinkedInAuthService::LinkedInAuthService(QUrl apiBaseURL, QString callbackURLScheme,
                                         LinkedInTokenStore &tokenStore,
                                         WebAuthenticationSession &sheet)
    : m_api(std::move(apiBaseURL), requestTimeout, &failedRequest)
    , m_callbackURLScheme(std::move(callbackURLScheme))
    , m_tokenStore(tokenStore)
    , m_sheet(sheet)
{}

void LinkedInAuthService::requireEphemeralSignInOnce()
{
    m_requiresEphemeralSignIn = true;
}

QCoro::Task<Result<LinkedInToken>> LinkedInAuthService::signIn()
{
    // Each step is started outside its co_await: GCC 12 may destroy the temporaries of a
    // coroutine call inside a co_await expression twice.
    const QPointer<LinkedInAuthService> self(this);
    auto starting = startFlow();
    const auto start = co_await std::move(starting);
    if (!self)
        co_return fail(linkedInAuthError(LinkedInAuthError::cancelled));
    if (!start)
        co_return fail(start.error());

    auto opening = openAuthorization(start->authURL);
    const auto callbackURL = co_await std::move(opening);
    if (!self)
        co_return fail(linkedInAuthError(LinkedInAuthError::cancelled));
    if (!callbackURL)
        co_return fail(callbackURL.error());

    if (!callbackURL->isEmpty()) {
        auto forwarding = completeInterceptedCallback(*callbackURL);
        const auto forwarded = co_await std::move(forwarding);
        if (!self)
            co_return fail(linkedInAuthError(LinkedInAuthError::cancelled));
        if (!forwarded)
            co_return fail(forwarded.error());
    }

    auto polling = pollResult(start->state);
    auto token = co_await std::move(polling);
    if (!self)
        co_return fail(linkedInAuthError(LinkedInAuthError::cancelled));
    if (!token)
        co_return fail(token.error());
    // Stored before it is handed on, so that a restart right after the connection keeps it.
    // Started outside the co_await (GCC 12, as elsewhere).
    auto saving = m_tokenStore.save(*token);
    co_await std::move(saving);
    co_return *token;
}

QCoro::Task<Result<StartResponse>> LinkedInAuthService::startFlow()
{
    return m_api.send(m_api.request(QByteArrayLiteral("GET"), startPath), &decodeStart);
}

QCoro::Task<Result<QUrl>> LinkedInAuthService::openAuthorization(QUrl authURL)
{
    // The preference is used up by this sheet, whether or not it manages to open.
    const bool ephemeral = std::exchange(m_requiresEphemeralSignIn, false);
    auto callbackURL = co_await m_sheet.start(std::move(authURL), m_callbackURLScheme, ephemeral);
    if (!callbackURL) {
        if (callbackURL.error().is(WebAuthenticationSession::Failure::cancelled))
            co_return fail(linkedInAuthError(LinkedInAuthError::cancelled));
        if (callbackURL.error().is(WebAuthenticationSession::Failure::missingWindow))
            co_return fail(linkedInAuthError(LinkedInAuthError::missingWindow));
        co_return fail(callbackURL.error());
    }
    co_return *callbackURL;
}

bool LinkedInAuthService::isServerCallback(const QUrl &callbackURL) const
{
    // Both hosts absent count as equal: QUrl gives an empty host for either.
    return callbackURL.host() == apiBaseURL().host() && callbackURL.path() == callbackPath;
}

QCoro::Task<Result<void>> LinkedInAuthService::completeInterceptedCallback(QUrl callbackURL)
{
    if (!isServerCallback(callbackURL))
        co_return Result<void>{};

    // The callback usually arrives under the application's own scheme, which no HTTP client
    // can fetch: it is delivered to the server under the API's scheme and port instead, with
    // host, path and query as they came. An http or https callback is fetched unchanged.
    QUrl target = callbackURL;
    if (target.scheme() != "http"_L1 && target.scheme() != "https"_L1) {
        target.setScheme(apiBaseURL().scheme());
        target.setPort(apiBaseURL().port());
    }
    auto forwarding = m_api.send(m_api.requestTo(QByteArrayLiteral("GET"), std::move(target)));
    co_return co_await std::move(forwarding);
}

QCoro::Task<Result<LinkedInToken>> LinkedInAuthService::pollResult(QString state)
{
    const HttpRequest request =
        m_api.request(QByteArrayLiteral("GET"), resultPath,
                      {{stateQueryItem, state}, {waitQueryItem, waitSeconds}});
    if (!request.url.isValid() || request.url.isEmpty())
        co_return fail(linkedInAuthError(LinkedInAuthError::invalidStartURL));

    // Back to back, with no pause of our own: the server holds each request for a while.
    const QPointer<LinkedInAuthService> self(this);
    for (int attempt = 0;; ++attempt) {
        // Started outside the co_await: GCC 12 may destroy the temporaries of a coroutine call
        // inside a co_await expression twice.
        auto polling = m_api.send(request, &decodeResult);
        auto result = co_await std::move(polling);
        if (!self)
            co_return fail(linkedInAuthError(LinkedInAuthError::cancelled));
        if (!result)
            co_return fail(result.error());

        if (result->status == ResultEnvelope::done) {
            if (!result->token)
                co_return fail(linkedInAuthError(LinkedInAuthError::server,
                                                 LinkedInAuthErrorText::tokenMissing));
            co_return std::move(*result->token);
        }
        if (result->status == ResultEnvelope::pending) {
            if (attempt + 1 >= maxResultRequests)
                co_return fail(linkedInAuthError(LinkedInAuthError::timedOut));
            continue;
        }
        if (result->status == ResultEnvelope::failed) {
            const QString message = result->errorDescription.value_or(
                result->error.value_or(LinkedInAuthErrorText::authorizationFailed));
            co_return fail(linkedInAuthError(LinkedInAuthError::server, message));
        }
        co_return fail(
            linkedInAuthError(LinkedInAuthError::server, LinkedInAuthErrorText::unexpectedStatus));
    }
}

QCoro::Task<Result<void>> LinkedInAuthService::postMember(const QString &path,
                                                          const QString &memberID,
                                                          const QString &accessToken) const
{
    HttpRequest request = m_api.request(QByteArrayLiteral("POST"), path);
    request.setBearerToken(accessToken);
    request.setJsonBody(AppJson::encode(DisconnectRequest{memberID}.toJson()));
    return m_api.send(std::move(request));
}

QCoro::Task<Result<void>> LinkedInAuthService::disconnect(QString memberID, QString accessToken)
{
    return postMember(disconnectPath, std::move(memberID), std::move(accessToken));
}

QCoro::Task<Result<void>> LinkedInAuthService::deleteAccount(QString memberID, QString accessToken)
{
    return postMember(deleteAccountPath, std::move(memberID), std::move(accessToken));
}
