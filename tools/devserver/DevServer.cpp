/*
 * Accepts TCP connections on the loopback address and wraps each one in an HttpConnection, whose
 * request callback calls dispatch. Routes are checked in the order they were added. A request
 * first goes through refusal, which checks the Host header. The first route whose anchored pattern
 * matches the path and whose method equals the request's then handles it. Plain handlers are
 * wrapped into deferred ones that send their response at once.
 */
#include "DevServer.h"

#include "ApiErrors.h"
#include "HttpConnection.h"

#include <QTcpServer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A browser page on another site can reach a loopback server through a host name that it
// controls and points at 127.0.0.1 (DNS rebinding); only loopback names are served. The Host
// header must be one of them exactly, optionally followed by ":" and a port number.
bool isLoopbackHost(const QByteArray &hostHeader)
{
    const QByteArray host = hostHeader.trimmed().toLower();
    // After the prefix, only a colon and digits may follow: "localhost:8787" passes, while
    // "localhost.example" and "localhost:" fail.
    for (const QByteArrayView name : {"127.0.0.1", "localhost", "[::1]"}) {
        if (!host.startsWith(name))
            continue;
        const QByteArrayView port = QByteArrayView(host).sliced(name.size());
        if (port.isEmpty())
            return true;
        // A length of 2 to 6 means a colon followed by one to five digits.
        return port.size() >= 2 && port.size() <= 6 && port.front() == ':' &&
               std::ranges::all_of(port.sliced(1), [](char c) { return c >= '0' && c <= '9'; });
    }
    return false;
}

} // namespace

DevServer::DevServer(QObject *parent)
    : QObject(parent)
{}

DevResult<quint16> DevServer::listen(quint16 port)
{
    // The QTcpServer is parented to this object, which therefore owns it.
    m_tcp = new QTcpServer(this);
    if (!m_tcp->listen(QHostAddress::LocalHost, port)) {
        return failure(u"cannot listen on 127.0.0.1:%1: %2"_s.arg(port).arg(m_tcp->errorString()));
    }
    connect(m_tcp, &QTcpServer::newConnection, this, &DevServer::accept);
    // When port 0 was asked for, serverPort reports the port the system chose.
    return m_tcp->serverPort();
}

QUrl DevServer::origin() const
{
    QUrl url;
    url.setScheme(u"http"_s);
    url.setHost(u"127.0.0.1"_s);
    if (m_tcp)
        url.setPort(m_tcp->serverPort());
    return url;
}

void DevServer::route(QByteArrayView method, const QString &pathPattern, Handler handler)
{
    routeDeferred(method, pathPattern,
                  [handler = std::move(handler)](const DevRequest &request, DevReply reply) {
                      reply.send(handler(request));
                  });
}

void DevServer::routeDeferred(QByteArrayView method, const QString &pathPattern,
                              DeferredHandler handler)
{
    m_routes.push_back({method.toByteArray(),
                        QRegularExpression(QRegularExpression::anchoredPattern(pathPattern)),
                        std::move(handler)});
}

std::optional<DevResponse> DevServer::refusal(const DevRequest &request) const
{
    if (!isLoopbackHost(request.header("Host")))
        return ApiErrors::foreignHost();
    return std::nullopt;
}

void DevServer::accept()
{
    // Loops until nextPendingConnection returns null, since one newConnection signal may stand for
    // several waiting sockets.
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        // The server keeps no pointer to the connection; only the callback links it back to
        // dispatch.
        new HttpConnection(socket, {maximumHeadSize, maximumBodySize},
                           [this](DevRequest request, DevReply reply) {
                               dispatch(std::move(request), std::move(reply));
                           });
    }
}

void DevServer::dispatch(DevRequest request, DevReply reply)
{
    if (auto refused = refusal(request)) {
        reply.send(*refused);
        return;
    }
    QByteArrayList allowed;
    for (const Route &route : m_routes) {
        // The path is matched before the method, so a path known under other methods is answered
        // with 405 and an Allow header rather than 404.
        const auto match = route.path.match(request.path);
        if (!match.hasMatch())
            continue;
        if (route.method != request.method) {
            allowed.append(route.method);
            continue;
        }
        // mid(1) drops group 0, the whole match, and keeps only the pattern's own groups.
        request.captures = match.capturedTexts().mid(1);
        route.handler(request, reply);
        return;
    }
    if (!allowed.isEmpty()) {
        DevResponse response = ApiErrors::methodNotAllowed(request.method, request.path);
        // Allow lists the methods of every route whose pattern matched the path, for example "GET,
        // PUT".
        response.headers.append({"Allow"_ba, allowed.join(", ")});
        reply.send(response);
        return;
    }
    reply.send(ApiErrors::notFound(request.method, request.path));
}
