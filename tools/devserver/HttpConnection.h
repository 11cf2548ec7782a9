#pragma once

#include "DevRequest.h"

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

class DevReply;
struct DevResponse;

// One client connection of the development server: reads HTTP/1.1 requests off the socket one
// at a time and writes each answer before it reads the next. Everything is read within limits
// as it arrives, so no request makes the server hold more than the limits: a declared body
// larger than the body limit is refused before any of it is read, a chunked body is cut off
// where it passes the limit, and a head that does not end within the head limit (which is
// also what follows a body longer than it said) is refused. A refused connection answers,
// then reads and discards for a moment so that the client sees the answer, and closes.
class HttpConnection : public QObject {
    Q_OBJECT

public:
    struct Limits {
        qsizetype head = 64 * 1024;
        qsizetype body = 32 * 1024 * 1024;
    };
    // Receives each complete request with the channel to answer it on.
    using Handler = std::function<void(DevRequest, DevReply)>;

    // Takes over `socket`; the connection goes when the socket closes.
    HttpConnection(QTcpSocket *socket, Limits limits, Handler handler);

    [[nodiscard]] QTcpSocket *socket() const { return m_socket; }
    // Writes the answer to the request being handled, then goes on with the next one. Called
    // by DevReply only.
    void respond(const DevResponse &response);

private:
    enum class Phase {
        Head,      // reading a request's head
        Body,      // reading `m_remaining` more bytes of a body of declared length
        ChunkSize, // reading a chunk's size line
        ChunkData, // reading `m_remaining` more bytes of a chunk
        ChunkEnd,  // reading the line break after a chunk's data
        Trailer,   // reading trailer lines up to the empty one
        Handling,  // the request is with its handler; nothing is read
        Closing,   // the last answer is written; input is discarded until the socket closes
        Refused,   // as Closing, after a refusal: the connection lingers before it closes
    };

    void process();
    [[nodiscard]] bool isReading() const;
    // One step of reading; false when it needs more input than has arrived.
    [[nodiscard]] bool step();
    [[nodiscard]] bool readHead();
    [[nodiscard]] bool readChunkSize();
    [[nodiscard]] bool readTrailer();
    // Takes up to `m_remaining` bytes of input into the body.
    void takeBody();
    void dispatch();
    // Answers `response` and closes the connection without reading further requests.
    void refuse(const DevResponse &response);
    void closeGracefully();

    QTcpSocket *m_socket;
    Limits m_limits;
    Handler m_handler;
    Phase m_phase = Phase::Head;
    QByteArray m_input; // read but not yet taken
    DevRequest m_request;
    qint64 m_remaining = 0;
    qsizetype m_trailerSize = 0;
    bool m_closeAfterAnswer = false;
    QTimer m_lingering;
};
