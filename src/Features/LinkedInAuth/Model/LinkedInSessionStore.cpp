/*
 * Holds the connected account in memory and mirrors each change into the token store. Restoring
 * reads the stored token at most once, through restoreStored() and then restore(), and any
 * assignToken() before the answer ends loading so that the late answer is dropped. Setting,
 * log-out and deletion all go through assignToken() and assignStatusMessage(), which signal only
 * on an actual change.
 */
#include "LinkedInSessionStore.h"

#include <QPointer>

LinkedInSessionStore::LinkedInSessionStore(LinkedInTokenStore &tokenStore, Restore when,
                                           QObject *parent)
    : QObject(parent)
    , m_tokenStore(tokenStore)
{
    if (when == Restore::atOnce)
        restoreStored();
}

void LinkedInSessionStore::restoreStored()
{
    // A second call must not start a second read, and once a token was set or removed the stored
    // one would be dropped anyway.
    if (m_isRestoring || !m_isLoading)
        return;
    m_isRestoring = true;
    // The returned task is not kept: the read runs on by itself after its first wait.
    restore();
}

QCoro::Task<> LinkedInSessionStore::restore()
{
    const QPointer<LinkedInSessionStore> self(this);
    // Started outside the co_await: GCC 12 may destroy the temporaries of a coroutine call
    // inside a co_await expression twice.
    auto loading = m_tokenStore.load();
    auto token = co_await std::move(loading);
    // Loading already ended means assignToken() ran meanwhile, and its token wins over the stored
    // one.
    if (!self || !m_isLoading)
        co_return;
    m_isLoading = false;
    if (token) {
        m_token = std::move(token);
        Q_EMIT tokenChanged();
    }
    Q_EMIT isLoadingChanged();
}

bool LinkedInSessionStore::isConnected() const
{
    // A token with an empty access token or member id counts as present for hasToken() but not as
    // connected.
    return m_token && !m_token->accessToken.isEmpty() && !m_token->profile.memberID.isEmpty();
}

std::optional<LinkedInPostCredential> LinkedInSessionStore::postCredential() const
{
    if (!m_token)
        return std::nullopt;
    return LinkedInPostCredential{m_token->accessToken, m_token->profile.memberID};
}

QString LinkedInSessionStore::memberID() const
{
    return m_token ? m_token->profile.memberID : QString();
}

QString LinkedInSessionStore::name() const
{
    return m_token ? m_token->profile.name : QString();
}

QString LinkedInSessionStore::pictureURL() const
{
    return m_token ? m_token->profile.pictureURL.value_or(QString()) : QString();
}

QString LinkedInSessionStore::email() const
{
    return m_token ? m_token->profile.email.value_or(QString()) : QString();
}

QString LinkedInSessionStore::displayHeadline() const
{
    return m_token ? m_token->profile.displayHeadline().value_or(QString()) : QString();
}

QDateTime LinkedInSessionStore::connectedAt() const
{
    return m_token ? m_token->connectedAt : QDateTime();
}

void LinkedInSessionStore::setStatusMessage(const QString &message)
{
    assignStatusMessage(message);
}

void LinkedInSessionStore::clearStatusMessage()
{
    assignStatusMessage(std::nullopt);
}

void LinkedInSessionStore::setToken(const LinkedInToken &token)
{
    assignToken(token);
    assignStatusMessage(std::nullopt);
    // Runs on by itself; the token store finishes it before any later write.
    m_tokenStore.save(token);
}

QCoro::Task<> LinkedInSessionStore::disconnect()
{
    const QPointer<LinkedInSessionStore> self(this);
    // Forgotten in memory before the store is cleared, so the screens show no account while the
    // removal runs.
    assignToken(std::nullopt);
    auto clearing = m_tokenStore.clear();
    co_await std::move(clearing);
    if (self)
        assignStatusMessage(QString(loggedOutMessage));
}

QCoro::Task<> LinkedInSessionStore::deleteAccountData()
{
    assignToken(std::nullopt);
    auto clearing = m_tokenStore.clearAccountDeletionData();
    co_await std::move(clearing);
}

void LinkedInSessionStore::assignToken(std::optional<LinkedInToken> token)
{
    // A token set or removed before the stored one arrived replaces it.
    const bool wasLoading = std::exchange(m_isLoading, false);
    // No tokenChanged() when the token is unchanged, as when an absent token is removed again;
    // loading still ends below.
    if (token != m_token) {
        m_token = std::move(token);
        Q_EMIT tokenChanged();
    }
    if (wasLoading)
        Q_EMIT isLoadingChanged();
}

void LinkedInSessionStore::assignStatusMessage(std::optional<QString> message)
{
    // An empty string differs from no message here: setStatusMessage with empty text makes
    // hasStatusMessage() true.
    if (message == m_statusMessage)
        return;
    m_statusMessage = std::move(message);
    Q_EMIT statusMessageChanged();
}
