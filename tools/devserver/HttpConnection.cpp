#include "HttpConnection.h"

#include "ApiErrors.h"
#include "DevReply.h"
#include "DevResponse.h"

#include <QUrl>
#include <QUrlQuery>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

constexpr QByteArrayView crlf = "\r\n";
// The most the socket holds that the connection has not read yet. While a request is with its
// handler nothing is read, so a client that sends on is held back by TCP, not by memory here.
constexpr qint64 socketBufferSize = 64 * 1024;
// The longest chunk-size line; chunk extensions are ignored, but not without bound.
constexpr qsizetype maximumChunkLine = 1024;
// How long a refused connection discards input before it closes. Closing at once, with the
// client's bytes unread, would reset the connection and could lose the answer on the way.
constexpr auto lingerTime = 2s;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue"_ba;
    case 200:
        return "OK"_ba;
    case 201:
        return "Created"_ba;
    case 204:
        return "No Content"_ba;
    case 302:
        return "Found"_ba;
    case 400:
        return "Bad Request"_ba;
    case 401:
        return "Unauthorized"_ba;
    case 403:
        return "Forbidden"_ba;
    case 404:
        return "Not Found"_ba;
    case 405:
        return "Method Not Allowed"_ba;
    case 409:
        return "Conflict"_ba;
    case 413:
        return "Content Too Large"_ba;
    case 415:
        return "Unsupported Media Type"_ba;
    case 421:
        return "Misdirected Request"_ba;
    case 422:
        return "Unprocessable Content"_ba;
    case 431:
        return "Request Header Fields Too Large"_ba;
    case 500:
        return "Internal Server Error"_ba;
    case 501:
        return "Not Implemented"_ba;
    default:
        return "Status"_ba;
    }
}

// A method or header name: RFC 9110 token characters only.
bool isToken(QByteArrayView text)
{
    static constexpr QByteArrayView punctuation = "!#$%&'*+-.^_`|~";
    return !text.isEmpty() && std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               punctuation.contains(c);
    });
}

bool isDigits(QByteArrayView text)
{
    return !text.isEmpty() &&
           std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool isHexDigits(QByteArrayView text)
{
    return !text.isEmpty() && std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// Whether the comma-separated header value `list` names `token`, without regard to case.
bool listContains(QByteArrayView list, QByteArrayView token)
{
    const QList<QByteArray> items = list.toByteArray().split(',');
    return std::ranges::any_of(items, [token](const QByteArray &item) {
        return item.trimmed().compare(token, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, Limits limits, Handler handler)
    : QObject(socket)
    , m_socket(socket)
    , m_limits(limits)
    , m_handler(std::move(handler))
{
    m_socket->setReadBufferSize(socketBufferSize);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::process);
    connect(m_socket, &QTcpSocket::disconnected, m_socket, &QObject::deleteLater);
    m_lingering.setSingleShot(true);
    connect(&m_lingering, &QTimer::timeout, this, [this] {
        m_socket->abort();
        m_socket->deleteLater();
    });
    QMetaObject::invokeMethod(this, &HttpConnection::process, Qt::QueuedConnection);
}

bool HttpConnection::isReading() const
{
    return m_phase != Phase::Handling && m_phase != Phase::Closing && m_phase != Phase::Refused;
}

void HttpConnection::process()
{
    while (isReading()) {
        if (step())
            continue;
        const qint64 available = m_socket->bytesAvailable();
        if (available <= 0)
            return;
        m_input += m_socket->read(std::min(available, socketBufferSize));
    }
    if (m_phase != Phase::Handling)
        m_socket->skip(m_socket->bytesAvailable());
}

bool HttpConnection::step()
{
    switch (m_phase) {
    case Phase::Head:
        return readHead();
    case Phase::Body:
        takeBody();
        if (m_remaining > 0)
            return false;
        dispatch();
        return true;
    case Phase::ChunkSize:
        return readChunkSize();
    case Phase::ChunkData:
        takeBody();
        if (m_remaining > 0)
            return false;
        m_phase = Phase::ChunkEnd;
        return true;
    case Phase::ChunkEnd:
        if (m_input.size() < crlf.size())
            return false;
        if (!m_input.startsWith(crlf)) {
            refuse(ApiErrors::invalidRequest(u"A chunk does not end where its size says."_s));
            return true;
        }
        m_input.remove(0, crlf.size());
        m_phase = Phase::ChunkSize;
        return true;
    case Phase::Trailer:
        return readTrailer();
    case Phase::Handling:
    case Phase::Closing:
    case Phase::Refused:
        break;
    }
    return false;
}

bool HttpConnection::readHead()
{
    // Empty lines before a request are allowed and skipped.
    while (m_input.startsWith(crlf))
        m_input.remove(0, crlf.size());
    const qsizetype end = m_input.indexOf("\r\n\r\n");
    if (end < 0 && m_input.size() <= m_limits.head)
        return false;
    if (end < 0 || end > m_limits.head) {
        refuse(ApiErrors::headTooLarge(m_limits.head));
        return true;
    }
    const QByteArray head = m_input.first(end);
    m_input.remove(0, end + 4);
    m_request = DevRequest{};
    m_closeAfterAnswer = false;

    QList<QByteArray> lines;
    for (qsizetype from = 0; from <= head.size();) {
        qsizetype to = head.indexOf(crlf, from);
        if (to < 0)
            to = head.size();
        lines.append(head.sliced(from, to - from));
        from = to + crlf.size();
    }
    const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
    if (requestLine.size() != 3 || !isToken(requestLine.at(0)) ||
        !requestLine.at(1).startsWith('/') ||
        (requestLine.at(2) != "HTTP/1.1" && requestLine.at(2) != "HTTP/1.0")) {
        refuse(ApiErrors::invalidRequest(u"The request line is not an HTTP/1.1 request line."_s));
        return true;
    }
    const QUrl target = QUrl::fromEncoded(requestLine.at(1));
    if (!target.isValid()) {
        refuse(ApiErrors::invalidRequest(u"The request's address is not valid."_s));
        return true;
    }
    m_request.method = requestLine.at(0);
    m_request.path = target.path();
    m_request.query = QUrlQuery(target);
    for (const QByteArray &line : std::as_const(lines)) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || !isToken(line.first(colon))) {
            refuse(ApiErrors::invalidRequest(u"A header line is not \"name: value\"."_s));
            return true;
        }
        m_request.headers.append({line.first(colon), line.sliced(colon + 1).trimmed()});
    }

    const QByteArray connection = m_request.header("Connection");
    m_closeAfterAnswer = requestLine.at(2) == "HTTP/1.0" ? !listContains(connection, "keep-alive")
                                                         : listContains(connection, "close");

    qsizetype lengthHeaders = 0;
    for (const auto &[name, value] : std::as_const(m_request.headers))
        lengthHeaders += name.compare("Content-Length", Qt::CaseInsensitive) == 0 ? 1 : 0;
    const QByteArray transferEncoding = m_request.header("Transfer-Encoding");
    const QByteArray contentLength = m_request.header("Content-Length");
    if (!transferEncoding.isEmpty()) {
        // Both would let two readers of the same bytes see different requests.
        if (lengthHeaders > 0) {
            refuse(ApiErrors::invalidRequest(
                u"A request may not have both Content-Length and Transfer-Encoding."_s));
            return true;
        }
        if (transferEncoding.toLower() != "chunked") {
            refuse(ApiErrors::unsupportedTransferEncoding());
            return true;
        }
        // Room for the largest body, taken by the pages that fill up only: growing the buffer
        // chunk by chunk would hold old and new copies at once, twice the limit at the end.
        m_request.body.reserve(m_limits.body);
        m_phase = Phase::ChunkSize;
    } else if (lengthHeaders > 0) {
        if (lengthHeaders > 1 || !isDigits(contentLength)) {
            refuse(ApiErrors::invalidRequest(u"The Content-Length is not one number."_s));
            return true;
        }
        // Past its leading zeros, a length with more digits than the limit has is too large
        // whatever the digits say, and would not fit a number.
        QByteArrayView digits(contentLength);
        while (digits.size() > 1 && digits.front() == '0')
            digits = digits.sliced(1);
        if (digits.size() > 15 || digits.toLongLong() > m_limits.body) {
            refuse(ApiErrors::bodyTooLarge(m_limits.body));
            return true;
        }
        m_remaining = digits.toLongLong();
        m_request.body.reserve(m_remaining);
        m_phase = Phase::Body;
    } else {
        m_remaining = 0;
        m_phase = Phase::Body;
    }
    if ((m_phase == Phase::ChunkSize || m_remaining > 0) &&
        listContains(m_request.header("Expect"), "100-continue"))
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    return true;
}

bool HttpConnection::readChunkSize()
{
    const qsizetype end = m_input.indexOf(crlf);
    if (end < 0) {
        if (m_input.size() <= maximumChunkLine)
            return false;
        refuse(ApiErrors::invalidRequest(u"A chunk-size line is too long."_s));
        return true;
    }
    QByteArray size = m_input.first(end);
    m_input.remove(0, end + crlf.size());
    if (const qsizetype extensions = size.indexOf(';'); extensions >= 0)
        size.truncate(extensions);
    size = size.trimmed();
    if (!isHexDigits(size) || size.size() > 15) {
        refuse(ApiErrors::invalidRequest(u"A chunk size is not a hexadecimal number."_s));
        return true;
    }
    m_remaining = size.toLongLong(nullptr, 16);
    if (m_remaining == 0) {
        m_trailerSize = 0;
        m_phase = Phase::Trailer;
    } else if (m_request.body.size() + m_remaining > m_limits.body) {
        refuse(ApiErrors::bodyTooLarge(m_limits.body));
    } else {
        m_phase = Phase::ChunkData;
    }
    return true;
}

bool HttpConnection::readTrailer()
{
    const qsizetype end = m_input.indexOf(crlf);
    if (end < 0) {
        if (m_trailerSize + m_input.size() <= m_limits.head)
            return false;
        refuse(ApiErrors::headTooLarge(m_limits.head));
        return true;
    }
    // Trailer fields are read past and dropped; the empty line ends the request.
    m_input.remove(0, end + crlf.size());
    m_trailerSize += end + crlf.size();
    if (m_trailerSize > m_limits.head)
        refuse(ApiErrors::headTooLarge(m_limits.head));
    else if (end == 0)
        dispatch();
    return true;
}

void HttpConnection::takeBody()
{
    const auto taken = qsizetype(std::min<qint64>(m_remaining, m_input.size()));
    m_request.body.append(m_input.first(taken));
    m_input.remove(0, taken);
    m_remaining -= taken;
}

void HttpConnection::dispatch()
{
    m_phase = Phase::Handling;
    m_request.body.squeeze();
    m_handler(m_request, DevReply(this, m_request.method, m_request.path));
}

void HttpConnection::refuse(const DevResponse &response)
{
    m_phase = Phase::Refused;
    m_closeAfterAnswer = true;
    // A head that could not be read has no method or path to log.
    const bool known = !m_request.method.isEmpty();
    DevReply(this, known ? m_request.method : "-"_ba, known ? m_request.path : u"-"_s)
        .send(response);
}

void HttpConnection::respond(const DevResponse &response)
{
    const bool bodiless = response.status == 204 || response.status == 304;
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                        reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        answer += "Content-Type: " + response.contentType + "\r\n";
    if (!bodiless)
        answer += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto &[name, value] : response.headers)
        answer += name + ": " + value + "\r\n";
    // Every answer is about live data: no client or proxy may serve it from a cache.
    answer += "Cache-Control: no-store\r\n";
    if (m_closeAfterAnswer)
        answer += "Connection: close\r\n";
    answer += "\r\n";
    if (!bodiless && m_request.method != "HEAD")
        answer += response.body;
    m_socket->write(answer);

    if (m_phase == Phase::Refused) {
        closeGracefully();
    } else if (m_closeAfterAnswer) {
        m_phase = Phase::Closing;
        m_socket->disconnectFromHost();
    } else {
        m_phase = Phase::Head;
        m_request = DevRequest{};
        // Input that came while the request was handled has been announced already.
        QMetaObject::invokeMethod(this, &HttpConnection::process, Qt::QueuedConnection);
    }
}

void HttpConnection::closeGracefully()
{
    m_input.clear();
    m_socket->skip(m_socket->bytesAvailable());
    // Once the answer is out, say that nothing more comes, so that the client reads the answer
    // to its end, and read and drop what it still sends until it closes or the time is up.
    const auto stopSending = [this] {
        if (m_socket->bytesToWrite() == 0)
            ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    };
    m_socket->flush();
    if (m_socket->bytesToWrite() == 0)
        stopSending();
    else
        connect(m_socket, &QTcpSocket::bytesWritten, this, stopSending);
    m_lingering.start(lingerTime);
}
