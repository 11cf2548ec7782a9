/*
 * Gives one request a shared answer channel. The shared State holds the connection through a
 * QPointer, the method and path for the log line, a timer started at construction and a sent flag.
 * send and abandon both set the flag and log, so whichever runs first decides for every copy. send
 * turns into abandon when the client is no longer connected.
 */
#include "DevReply.h"

#include "DevResponse.h"
#include "HttpConnection.h"

#include <QElapsedTimer>
#include <QPointer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// "<method> <path> <status> <time>ms"; a client that went before its answer shows as gone.
void logLine(const QByteArray &method, const QString &path, int status, qint64 milliseconds)
{
    // Status 0 marks an abandoned reply in the log, since no real answer carries it.
    const QString statusText = status == 0 ? u"- (client gone)"_s : QString::number(status);
    const QString line =
        u"%1 %2 %3 %4ms\n"_s.arg(QString::fromLatin1(method), path, statusText).arg(milliseconds);
    std::fputs(line.toUtf8().constData(), stderr);
}

} // namespace

struct DevReply::State {
    // The QPointer reads null once the HttpConnection is destroyed; socket() and isOpen rely on
    // this.
    QPointer<HttpConnection> connection;
    QByteArray method;
    QString path;
    QElapsedTimer clock;
    bool sent = false;
};

DevReply::DevReply(HttpConnection *connection, QByteArray method, QString path)
    : m_state(std::make_shared<State>(
          State{connection, std::move(method), std::move(path), QElapsedTimer(), false}))
{
    m_state->clock.start();
}

QTcpSocket *DevReply::socket() const
{
    return m_state->connection ? m_state->connection->socket() : nullptr;
}

bool DevReply::isOpen() const
{
    const QTcpSocket *client = socket();
    return !m_state->sent && client && client->state() == QAbstractSocket::ConnectedState;
}

void DevReply::send(const DevResponse &response) const
{
    if (m_state->sent)
        return;
    if (!isOpen()) {
        abandon();
        return;
    }
    // The flag is set before respond, so any later send or abandon on any copy does nothing.
    m_state->sent = true;
    m_state->connection->respond(response);
    logLine(m_state->method, m_state->path, response.status, m_state->clock.elapsed());
}

void DevReply::abandon() const
{
    if (m_state->sent)
        return;
    m_state->sent = true;
    logLine(m_state->method, m_state->path, 0, m_state->clock.elapsed());
}
