#pragma once

// A loopback relay in front of the development server that can hold what the application
// sends: while held, requests wait in the relay (the application sees them on their way)
// until release() passes them on. Answers always pass straight back. It relays bytes, not
// HTTP, so it changes nothing in what either side sends. It can also stand in for a failing
// server: a request that starts with given bytes gets a given answer instead.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>
#include <vector>

class HoldingRelay : public QObject {
public:
    HoldingRelay() = default;
    HoldingRelay(const HoldingRelay &) = delete;
    HoldingRelay &operator=(const HoldingRelay &) = delete;
    // The sockets go before this object: nothing they signal on the way may reach it.
    ~HoldingRelay() override
    {
        for (const auto &pipe : m_pipes) {
            if (pipe->client)
                QObject::disconnect(pipe->client, nullptr, this, nullptr);
            QObject::disconnect(pipe->upstream.get(), nullptr, this, nullptr);
        }
    }

    // Listens on a free loopback port and relays every connection to `target`'s port.
    [[nodiscard]] bool start(const QUrl &target)
    {
        m_targetPort = quint16(target.port());
        QObject::connect(&m_listener, &QTcpServer::newConnection, this, [this] { accept(); });
        return m_listener.listen(QHostAddress::LocalHost);
    }

    [[nodiscard]] QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_listener.serverPort()));
    }

    void hold() { m_holding = true; }
    void release()
    {
        m_holding = false;
        for (const auto &pipe : m_pipes)
            flush(*pipe);
    }

    // Requests that start with `requestStart` ("POST /path") get `answer`, and their
    // connection closes; they never reach the server. An empty `requestStart` stops that.
    void answerInstead(QByteArray requestStart, QByteArray answer)
    {
        m_refused = std::move(requestStart);
        m_refusal = std::move(answer);
    }

    // Everything held so far, in the order it arrived.
    [[nodiscard]] QByteArray held() const
    {
        QByteArray bytes;
        for (const auto &pipe : m_pipes)
            bytes += pipe->pending;
        return bytes;
    }

private:
    struct Pipe {
        QPointer<QTcpSocket> client;
        std::unique_ptr<QTcpSocket> upstream;
        QByteArray pending; // from the client, not yet passed on
        bool connected = false;
    };

    void accept()
    {
        while (QTcpSocket *client = m_listener.nextPendingConnection()) {
            auto pipe = std::make_unique<Pipe>();
            Pipe *p = pipe.get();
            p->client = client;
            p->upstream = std::make_unique<QTcpSocket>();
            QObject::connect(client, &QTcpSocket::readyRead, this, [this, p] {
                p->pending += p->client->readAll();
                if (!m_refused.isEmpty() && p->pending.startsWith(m_refused)) {
                    p->pending.clear();
                    p->client->write(m_refusal);
                    p->client->disconnectFromHost();
                    return;
                }
                flush(*p);
            });
            QObject::connect(client, &QTcpSocket::disconnected, this,
                             [p] { p->upstream->disconnectFromHost(); });
            QObject::connect(p->upstream.get(), &QTcpSocket::connected, this, [this, p] {
                p->connected = true;
                flush(*p);
            });
            QObject::connect(p->upstream.get(), &QTcpSocket::readyRead, this, [p] {
                if (p->client)
                    p->client->write(p->upstream->readAll());
            });
            QObject::connect(p->upstream.get(), &QTcpSocket::disconnected, this, [p] {
                if (p->client)
                    p->client->disconnectFromHost();
            });
            p->upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
            m_pipes.push_back(std::move(pipe));
        }
    }

    void flush(Pipe &pipe)
    {
        if (m_holding || !pipe.connected || pipe.pending.isEmpty())
            return;
        pipe.upstream->write(pipe.pending);
        pipe.pending.clear();
    }

    QTcpServer m_listener;
    quint16 m_targetPort = 0;
    bool m_holding = false;
    QByteArray m_refused;
    QByteArray m_refusal;
    std::vector<std::unique_ptr<Pipe>> m_pipes;
};
