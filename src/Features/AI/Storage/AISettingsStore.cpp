/*
 * Holds the API key being edited and moves it to and from the key store asynchronously. An edit,
 * save or clear calls stopLoading() first, so a load finishing later is dropped instead of
 * overwriting the user's key. Overlapping saves share a counter that keeps isSaving true until the
 * last ends. Each coroutine checks a QPointer after awaiting, since the store may be destroyed
 * meanwhile.
 */
#include "AISettingsStore.h"

#include <QPointer>

// Each key-store call is started outside its co_await: GCC 12 may destroy the temporaries of
// a coroutine call inside a co_await expression twice.

AISettingsStore::AISettingsStore(AIAPIKeyStore &keyStore, Restore when, QObject *parent)
    : QObject(parent)
    , m_keyStore(keyStore)
{
    if (when == Restore::atOnce)
        restoreStored();
}

void AISettingsStore::restoreStored()
{
    // Starts at most one load, and none once an edit has stopped loading.
    if (m_isRestoring || !m_isLoading)
        return;
    m_isRestoring = true;
    restore();
}

QCoro::Task<> AISettingsStore::restore()
{
    const QPointer<AISettingsStore> self(this);
    auto loading = m_keyStore.load();
    const auto stored = co_await std::move(loading);
    if (!self || !m_isLoading)
        co_return;
    assignApiKey(stored.value_or(QString()));
    stopLoading();
}

void AISettingsStore::setApiKey(const QString &apiKey)
{
    if (apiKey == m_apiKey)
        return;
    stopLoading();
    assignApiKey(apiKey);
}

void AISettingsStore::save()
{
    stopLoading();
    const QString trimmed = m_apiKey.trimmed();
    assignApiKey(trimmed);
    store(trimmed);
}

QCoro::Task<> AISettingsStore::store(QString key)
{
    const QPointer<AISettingsStore> self(this);
    if (m_savesRunning++ == 0)
        Q_EMIT isSavingChanged();
    // A key that is blank after trimming clears the stored key instead of saving an empty one.
    auto storing = key.isEmpty() ? m_keyStore.clear() : m_keyStore.save(key);
    const bool stored = co_await std::move(storing);
    if (!self)
        co_return;
    assignStatusMessage(QString(stored ? savedMessage : saveFailedMessage));
    if (--m_savesRunning == 0)
        Q_EMIT isSavingChanged();
}

QCoro::Task<> AISettingsStore::clearAccountDeletionData()
{
    stopLoading();
    assignApiKey(QString());
    auto clearing = m_keyStore.clear();
    [[maybe_unused]] const bool cleared = co_await std::move(clearing);
}

void AISettingsStore::stopLoading()
{
    if (!m_isLoading)
        return;
    m_isLoading = false;
    Q_EMIT isLoadingChanged();
}

void AISettingsStore::assignApiKey(const QString &apiKey)
{
    if (apiKey == m_apiKey)
        return;
    m_apiKey = apiKey;
    Q_EMIT apiKeyChanged();
}

void AISettingsStore::assignStatusMessage(std::optional<QString> message)
{
    if (message == m_statusMessage)
        return;
    m_statusMessage = std::move(message);
    Q_EMIT statusMessageChanged();
}
