/*
 * Keeps sign-in flows in memory, keyed by a random state string, along with the result requests
 * waiting on them. begin opens a pending flow. complete and refuse both go through settle, which
 * records the outcome and answers every request held for that state at once. hold parks a DevReply
 * in m_held under a fresh id; a single-shot timer answers it if nothing settles first, and a
 * socket disconnect drops it. Expiry is measured with the injected clock from startedAt; expired
 * flows are removed only in begin, and find hides them until then.
 */
#include "AuthorizationFlows.h"

#include "DevResponse.h"

#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

#include <array>

using namespace Qt::StringLiterals;

// Failed breaks out of the switch, so the error object is built after it and every path returns a
// value.
QJsonObject AuthorizationFlows::Flow::resultJson() const
{
    switch (status) {
    case Status::Pending:
        return {{u"status"_s, u"pending"_s}};
    case Status::Done:
        return {{u"status"_s, u"done"_s}, {u"token"_s, token}};
    case Status::Failed:
        break;
    }
    return {
        {u"status"_s, u"error"_s}, {u"error"_s, error}, {u"errorDescription"_s, errorDescription}};
}

AuthorizationFlows::AuthorizationFlows(Clock now, QObject *parent)
    : QObject(parent)
    , m_now(std::move(now))
{}

bool AuthorizationFlows::hasExpired(const Flow &flow) const
{
    // A flow counts as expired once exactly `lifetime` has passed: one started at t reads as
    // expired at t + 10 minutes.
    return m_now() - flow.startedAt >= lifetime;
}

QString AuthorizationFlows::begin()
{
    // Purging happens only here, so stale flows stay in m_flows until the next begin, with find
    // masking them meanwhile.
    m_flows.removeIf([this](const auto &entry) { return hasExpired(entry.value()); });
    std::array<quint32, 4> random{};
    // Fills 4 × 32 = 128 bits from the system generator; hex encoding gives two digits per byte,
    // so the 16 bytes become 32 digits.
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    const QString state = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(random.data()), sizeof random).toHex());
    Flow flow;
    flow.startedAt = m_now();
    m_flows.insert(state, flow);
    return state;
}

const AuthorizationFlows::Flow *AuthorizationFlows::find(const QString &state) const
{
    const auto it = m_flows.constFind(state);
    return it == m_flows.cend() || hasExpired(it.value()) ? nullptr : &it.value();
}

void AuthorizationFlows::complete(const QString &state, QJsonObject token)
{
    settle(state, Flow::Status::Done, std::move(token), {}, {});
}

void AuthorizationFlows::refuse(const QString &state, QString error, QString errorDescription)
{
    settle(state, Flow::Status::Failed, {}, std::move(error), std::move(errorDescription));
}

void AuthorizationFlows::settle(const QString &state, Flow::Status status, QJsonObject token,
                                QString error, QString errorDescription)
{
    const auto it = m_flows.find(state);
    if (it == m_flows.end())
        return;
    // The flow keeps the time it began: settling does not extend its life.
    it->status = status;
    it->token = std::move(token);
    it->error = std::move(error);
    it->errorDescription = std::move(errorDescription);
    // Ids are collected first because release erases entries from m_held, which would break
    // iteration over it.
    QList<quint64> waiting;
    for (const auto &[id, held] : m_held) {
        if (held.state == state)
            waiting.append(id);
    }
    for (const quint64 id : waiting)
        release(id);
}

void AuthorizationFlows::hold(const QString &state, DevReply reply, std::chrono::milliseconds wait)
{
    QTcpSocket *socket = reply.socket();
    if (!socket)
        return;
    // Pre-increment makes the first id 1. The lambdas capture the id rather than an iterator, so a
    // hold that is already gone is simply not found.
    const quint64 id = ++m_lastHoldId;
    const auto gone = connect(socket, &QTcpSocket::disconnected, this, [this, id] {
        const auto it = m_held.find(id);
        if (it != m_held.end()) {
            it->second.reply.abandon();
            m_held.erase(it);
        }
    });
    m_held.emplace(id, Held{state, std::move(reply), gone});
    // Whichever of settle, this timer or the disconnect comes first removes the entry; the others
    // then find nothing. Passing this as the context means the functor does not run once this
    // object is destroyed.
    QTimer::singleShot(wait, Qt::PreciseTimer, this, [this, id] { release(id); });
}

void AuthorizationFlows::release(quint64 holdId)
{
    const auto it = m_held.find(holdId);
    if (it == m_held.end())
        return;
    // The entry is moved out and erased before sending, so nothing later can answer it a second
    // time.
    Held held = std::move(it->second);
    m_held.erase(it);
    // Drops the disconnect handler, which is no longer needed once the reply is answered here.
    disconnect(held.clientGone);
    const Flow *flow = find(held.state);
    // An unknown or expired state answers with the result of a default Flow, which reads as
    // pending.
    held.reply.send(DevResponse::json(flow ? flow->resultJson() : Flow{}.resultJson()));
}
