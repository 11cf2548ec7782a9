#pragma once

#include "ErrorEnvelope.h"
#include "Http.h"
#include "HttpRequest.h"
#include "HttpResponse.h"
#include "Result.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <functional>
#include <limits>
#include <type_traits>
#include <utility>

// The one way to call a web service: build the request under the service's base URL with the
// client's time-out, send it through the shared HTTP client, pass a transport error on as it
// is, turn an answer outside 200 to 299 into the client's own error, and decode the body of a
// successful answer.
//
// Each client of a service holds one ApiClient and keeps only what is its own: its paths,
// headers and bodies, how a failing answer maps onto its error enumeration, and how its
// answers decode. A call carries copies of the mapping and the decoder, so it does not need
// its ApiClient (or the service holding it) to outlive it. Main thread only, as Http::send.
class ApiClient {
public:
    // What a failing answer (a status outside 200 to 299) means to the client.
    using FailureMapping = std::function<Error(const HttpResponse &response)>;

    ApiClient(QUrl baseURL, std::chrono::milliseconds timeout, FailureMapping failure);

    [[nodiscard]] const QUrl &baseURL() const { return m_baseURL; }
    [[nodiscard]] std::chrono::milliseconds timeout() const { return m_timeout; }

    // `method` to `path` under the base URL with `query` (see Http::url; an empty path is the
    // base URL itself), with the client's time-out.
    [[nodiscard]] HttpRequest request(QByteArray method, const QString &path = {},
                                      const Http::QueryItems &query = {}) const;
    // `method` to `url` exactly as given, with the client's time-out.
    [[nodiscard]] HttpRequest requestTo(QByteArray method, QUrl url) const;

    // Sends `request`. Success is any 2xx answer; its body is not read.
    [[nodiscard]] QCoro::Task<Result<void>> send(HttpRequest request) const;

    // What `decode` makes of a body.
    template<typename Decode> using DecodedBy = std::invoke_result_t<Decode &, const QByteArray &>;

    // Sends `request` and returns `decode(body)` of a 2xx answer. `decode` takes the body
    // (const QByteArray &) and returns a Result; a decoding error passes through as it is.
    template<typename Decode>
    [[nodiscard]] QCoro::Task<DecodedBy<Decode>> send(HttpRequest request, Decode decode) const
    {
        return decoded(std::move(request), m_failure, std::move(decode),
                       std::numeric_limits<qsizetype>::max());
    }

    // As send(request, decode), for answers that can be large: a body longer than
    // `largeAnswerBytes` is decoded on a worker thread, so that the window keeps drawing while
    // it is, and the call resumes here afterwards. `decode` must use nothing but its argument
    // and what it holds by value.
    template<typename Decode>
    [[nodiscard]] QCoro::Task<DecodedBy<Decode>> sendDecodingLargeAnswersAway(HttpRequest request,
                                                                              Decode decode) const
    {
        return decoded(std::move(request), m_failure, std::move(decode), largeAnswerBytes);
    }
    static constexpr qsizetype largeAnswerBytes = 64 * 1024;

    // The usual mapping for the maker's server: `code` with the error envelope's message, or
    // `fallback` when the body is no envelope.
    template<typename E>
    [[nodiscard]] static FailureMapping envelopeFailure(E code, QString fallback)
    {
        return [code, fallback = std::move(fallback)](const HttpResponse &response) {
            return Error::service(code, ErrorEnvelope::message(response.body, fallback));
        };
    }

private:
    // The answer of a 2xx status; the transport error or the mapped failure otherwise.
    [[nodiscard]] static QCoro::Task<Result<HttpResponse>> exchange(HttpRequest request,
                                                                    FailureMapping failure);

    // A body longer than `decodedAtOnce` bytes is decoded on a worker thread.
    template<typename Decode>
    [[nodiscard]] static QCoro::Task<DecodedBy<Decode>>
    decoded(HttpRequest request, FailureMapping failure, Decode decode, qsizetype decodedAtOnce)
    {
        // Started outside the co_await: GCC 12 may destroy the temporaries of a coroutine call
        // inside a co_await expression twice.
        auto exchanging = exchange(std::move(request), std::move(failure));
        const auto response = co_await std::move(exchanging);
        if (!response)
            co_return fail(response.error());
        if (response->body.size() <= decodedAtOnce)
            co_return decode(response->body);
        auto decoding = QtConcurrent::run(std::move(decode), response->body);
        co_return co_await std::move(decoding);
    }

    QUrl m_baseURL;
    std::chrono::milliseconds m_timeout;
    FailureMapping m_failure;
};
