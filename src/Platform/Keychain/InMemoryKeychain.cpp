/*
 * Each operation first awaits Hold, which parks its coroutine in m_held only while holding is on,
 * and otherwise goes on at once. It then checks m_failing and acts on m_items, keyed by the
 * (service, account) pair. Because the failing check runs after the hold, a held operation sees
 * the failing set as it stands when it is released, not when it started. A failing operation
 * returns before touching m_items, so it changes nothing.
 */
#include "InMemoryKeychain.h"

QCoro::Task<Keychain::ReadResult> InMemoryKeychain::read(QString service, QString account)
{
    co_await Hold{this, Operation::read};
    if (m_failing.contains(Operation::read))
        co_return ReadResult{Status::failure, {}};
    const auto it = m_items.constFind({service, account});
    if (it == m_items.constEnd())
        co_return ReadResult{Status::itemNotFound, {}};
    co_return ReadResult{Status::success, *it};
}

QCoro::Task<Keychain::Status> InMemoryKeychain::update(QString service, QString account,
                                                       QByteArray data)
{
    co_await Hold{this, Operation::update};
    if (m_failing.contains(Operation::update))
        co_return Status::failure;
    const auto it = m_items.find({service, account});
    if (it == m_items.end())
        co_return Status::itemNotFound;
    *it = data;
    co_return Status::success;
}

QCoro::Task<Keychain::Status> InMemoryKeychain::add(QString service, QString account,
                                                    QByteArray data)
{
    co_await Hold{this, Operation::add};
    if (m_failing.contains(Operation::add))
        co_return Status::failure;
    // QMap::insert replaces an existing value, so adding twice for the same pair leaves one item
    // holding the later data.
    m_items.insert({service, account}, data);
    co_return Status::success;
}

QCoro::Task<Keychain::Status> InMemoryKeychain::remove(QString service, QString account)
{
    co_await Hold{this, Operation::remove};
    if (m_failing.contains(Operation::remove))
        co_return Status::failure;
    // QMap::remove returns how many entries went; with unique keys that is 0 or 1.
    co_return m_items.remove({service, account}) > 0 ? Status::success : Status::itemNotFound;
}

void InMemoryKeychain::setFailing(Operation operation, bool failing)
{
    if (failing)
        m_failing.insert(operation);
    else
        m_failing.remove(operation);
}

QList<InMemoryKeychain::Operation> InMemoryKeychain::held() const
{
    QList<Operation> operations;
    for (const auto &held : m_held)
        operations.append(held.operation);
    return operations;
}

bool InMemoryKeychain::releaseOne()
{
    if (m_held.isEmpty())
        return false;
    // The entry leaves m_held before resume. The resumed operation runs to its end inside this
    // call, and anything it starts while holding is on is appended after the entries still
    // waiting.
    m_held.takeFirst().waiter.resume();
    return true;
}

void InMemoryKeychain::releaseAll()
{
    // Each pass takes the oldest entry, so operations that released ones start meanwhile are run
    // as well, until m_held is empty.
    while (releaseOne()) {
    }
}

std::optional<QByteArray> InMemoryKeychain::data(const QString &service,
                                                 const QString &account) const
{
    const auto it = m_items.constFind({service, account});
    if (it == m_items.constEnd())
        return std::nullopt;
    return *it;
}
