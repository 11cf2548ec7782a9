/*
 * Makes requests under the client's base URL with its time-out, and sends them through Http::send,
 * failing on a transport error or on any status outside 2xx as the given mapping says.
 */
#include "ApiClient.h"

ApiClient::ApiClient(QUrl baseURL, std::chrono::milliseconds timeout, FailureMapping failure)
    : m_baseURL(std::move(baseURL))
    , m_timeout(timeout)
    , m_failure(std::move(failure))
{}

HttpRequest ApiClient::request(QByteArray method, const QString &path,
                               const Http::QueryItems &query) const
{
    return requestTo(std::move(method), Http::url(m_baseURL, path, query));
}

HttpRequest ApiClient::requestTo(QByteArray method, QUrl url) const
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    request.timeout = m_timeout;
    return request;
}

QCoro::Task<Result<void>> ApiClient::send(HttpRequest request) const
{
    // A decoder that ignores the body, so any 2xx answer succeeds and the client's own failure
    // mapping handles the rest.
    return send(std::move(request), [](const QByteArray &) { return Result<void>{}; });
}

QCoro::Task<Result<HttpResponse>> ApiClient::exchange(HttpRequest request, FailureMapping failure)
{
    auto sending = Http::send(std::move(request));
    auto response = co_await std::move(sending);
    if (!response)
        co_return fail(response.error());
    // A 3xx that Http::send did not follow also fails here.
    if (!Http::isSuccess(response->status))
        co_return fail(failure(*response));
    co_return std::move(response);
}
