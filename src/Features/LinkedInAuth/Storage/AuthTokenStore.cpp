#include "AuthTokenStore.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcTokenStore, "quillet.linkedin.tokenstore", QtInfoMsg)
} // namespace

// Each keychain call is started outside its co_await: GCC 12 may destroy the temporaries of a
// coroutine call inside a co_await expression twice.

AuthTokenStore::AuthTokenStore(Keychain &keychain, QString key)
    : m_keychain(keychain)
    , m_key(std::move(key))
{}

QCoro::Task<std::optional<LinkedInToken>> AuthTokenStore::load()
{
    const auto turn = co_await m_queue.next();
    auto reading = m_keychain.read(service, m_key);
    const auto item = co_await std::move(reading);
    if (item.status != Keychain::Status::success)
        co_return std::nullopt;
    auto token = LinkedInToken::decode(item.data);
    if (!token) {
        // The description names the member that failed, never a value.
        qCDebug(lcTokenStore) << "Stored token not readable:" << token.error().description;
        co_return std::nullopt;
    }
    co_return std::optional(std::move(*token));
}

QCoro::Task<> AuthTokenStore::save(LinkedInToken token)
{
    const auto turn = co_await m_queue.next();
    const QByteArray data = token.encoded();
    auto updating = m_keychain.update(service, m_key, data);
    if (co_await std::move(updating) == Keychain::Status::itemNotFound) {
        auto adding = m_keychain.add(service, m_key, data);
        co_await std::move(adding);
    }
}

QCoro::Task<> AuthTokenStore::clear()
{
    const auto turn = co_await m_queue.next();
    auto removing = removeItem();
    co_await std::move(removing);
}

QCoro::Task<> AuthTokenStore::clearAccountDeletionData()
{
    const auto turn = co_await m_queue.next();
    auto removing = removeItem();
    co_await std::move(removing);
    auto again = removeItem();
    co_await std::move(again);
}

QCoro::Task<> AuthTokenStore::removeItem()
{
    auto removing = m_keychain.remove(service, m_key);
    co_await std::move(removing);
}
