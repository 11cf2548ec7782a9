#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class HttpConnection;
class QTcpSocket;
struct DevResponse;

// The answer channel of one request. Answering writes one line on standard error: method,
// path, status and time, never a header, query or body. Copies share the channel; the first
// `send` answers and later ones do nothing. A handler may keep a copy to answer later: a client
// that has gone by then is skipped and logged as gone.
class DevReply {
public:
    DevReply(HttpConnection *connection, QByteArray method, QString path);

    void send(const DevResponse &response) const;
    // Gives up answering, for a client that has gone; logged as such.
    void abandon() const;

    // True while no answer was sent and the client is still connected.
    [[nodiscard]] bool isOpen() const;
    // The connection of the client, for learning when it goes; null once it has gone.
    [[nodiscard]] QTcpSocket *socket() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
