/*
 * Adapts the keychain to the AI key store interface: load, save and clear each wait for a turn
 * from the queue and keep `turn` alive until they return, so their keychain calls never interleave
 * with another operation of this store. Statuses become an optional key or a success flag, and the
 * key is stored as UTF-8 bytes. Text that fails to decode or encode counts as no key or as a
 * failed save.
 */
#include "KeychainAIAPIKeyStore.h"

#include <QStringDecoder>
#include <QStringEncoder>

// Each keychain call is started outside its co_await: GCC 12 may destroy the temporaries of a
// coroutine call inside a co_await expression twice.

KeychainAIAPIKeyStore::KeychainAIAPIKeyStore(Keychain &keychain)
    : m_keychain(keychain)
{}

QCoro::Task<std::optional<QString>> KeychainAIAPIKeyStore::load()
{
    const auto turn = co_await m_queue.next();
    auto reading = m_keychain.read(service, key);
    const auto item = co_await std::move(reading);
    if (item.status != Keychain::Status::success)
        co_return std::nullopt;
    // Stateless decoding treats the item as one complete text, so invalid UTF-8 sets hasError()
    // and the load reports nothing instead of a garbled key.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(item.data);
    if (decoder.hasError())
        co_return std::nullopt;
    co_return std::optional(std::move(text));
}

QCoro::Task<bool> KeychainAIAPIKeyStore::save(QString apiKey)
{
    // Encoding runs before taking a turn, so a key with no UTF-8 form fails without waiting for
    // the queue.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QByteArray data = encoder.encode(apiKey);
    if (encoder.hasError())
        co_return false;

    const auto turn = co_await m_queue.next();
    auto updating = m_keychain.update(service, key, data);
    const auto updated = co_await std::move(updating);
    // itemNotFound means no item exists yet, so the key is added instead; any other status is the
    // answer.
    if (updated == Keychain::Status::itemNotFound) {
        auto adding = m_keychain.add(service, key, data);
        co_return co_await std::move(adding) == Keychain::Status::success;
    }
    co_return updated == Keychain::Status::success;
}

QCoro::Task<bool> KeychainAIAPIKeyStore::clear()
{
    using Status = Keychain::Status;
    const auto turn = co_await m_queue.next();
    auto removingLocal = m_keychain.remove(service, key);
    const Status local = co_await std::move(removingLocal);
    auto removingSynchronised = m_keychain.remove(service, key);
    const Status synchronised = co_await std::move(removingSynchronised);
    // A local removal that found nothing still counts as success, and so does itemNotFound on the
    // second removal, so clearing a missing key succeeds.
    if (local != Status::success && local != Status::itemNotFound)
        co_return false;
    if (synchronised != Status::success)
        co_return synchronised == Status::itemNotFound;
    co_return true;
}
