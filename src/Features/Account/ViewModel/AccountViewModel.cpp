/*
 * Turns the settings screens' account actions into calls on the auth service and the stores. Each
 * public action sets its busy flag, then starts a coroutine that awaits the server, updates the
 * session, draft and AI settings stores and clears the flag. The getters read straight through to
 * the session and AI settings stores, and the constructor forwards those stores' change signals as
 * changed() and aiSettingsChanged(), so the view model keeps no copies. Every coroutine holds a
 * QPointer and touches no member once the view model is gone.
 */
#include "AccountViewModel.h"

#include "AISettingsStore.h"
#include "AccountAuthServicing.h"
#include "DraftStore.h"
#include "LinkedInSessionStore.h"

#include <QPointer>

AccountViewModel::AccountViewModel(AccountAuthServicing &authService,
                                   LinkedInSessionStore &sessionStore, DraftStore &draftStore,
                                   AISettingsStore &aiSettingsStore, AppTelemetry::Function track,
                                   QLocale locale, QObject *parent)
    : QObject(parent)
    , m_authService(authService)
    , m_sessionStore(sessionStore)
    , m_draftStore(draftStore)
    , m_aiSettingsStore(aiSettingsStore)
    , m_track(std::move(track))
    , m_locale(std::move(locale))
{
    // With this object as context, the connections end with the view model: the stores never
    // call it after its end.
    QObject::connect(&m_sessionStore, &LinkedInSessionStore::tokenChanged, this,
                     &AccountViewModel::changed);
    QObject::connect(&m_sessionStore, &LinkedInSessionStore::statusMessageChanged, this,
                     &AccountViewModel::changed);
    QObject::connect(&m_sessionStore, &LinkedInSessionStore::isLoadingChanged, this,
                     &AccountViewModel::changed);
    // All four AI settings signals feed the single aiSettingsChanged(), so a change to any of them
    // refreshes every AI property bound to it.
    QObject::connect(&m_aiSettingsStore, &AISettingsStore::apiKeyChanged, this,
                     &AccountViewModel::aiSettingsChanged);
    QObject::connect(&m_aiSettingsStore, &AISettingsStore::statusMessageChanged, this,
                     &AccountViewModel::aiSettingsChanged);
    QObject::connect(&m_aiSettingsStore, &AISettingsStore::isLoadingChanged, this,
                     &AccountViewModel::aiSettingsChanged);
    QObject::connect(&m_aiSettingsStore, &AISettingsStore::isSavingChanged, this,
                     &AccountViewModel::aiSettingsChanged);
}

bool AccountViewModel::isConnected() const
{
    return m_sessionStore.isConnected();
}

bool AccountViewModel::isLoadingAccount() const
{
    return m_sessionStore.isLoading();
}

QString AccountViewModel::statusMessage() const
{
    return m_sessionStore.statusMessage();
}

bool AccountViewModel::hasStatusMessage() const
{
    return m_sessionStore.hasStatusMessage();
}

std::optional<LinkedInProfile> AccountViewModel::profile() const
{
    const auto &token = m_sessionStore.token();
    if (!token)
        return std::nullopt;
    return token->profile;
}

std::optional<QDateTime> AccountViewModel::connectedAtDate() const
{
    const auto &token = m_sessionStore.token();
    // An invalid connectedAt counts as no date, so connectedAt() gives a default QDateTime and
    // registeredText() shows the prefix alone.
    if (!token || !token->connectedAt.isValid())
        return std::nullopt;
    return token->connectedAt;
}

QString AccountViewModel::profileName() const
{
    const auto current = profile();
    return current ? current->name : QString();
}

QString AccountViewModel::profileHeadline() const
{
    const auto current = profile();
    return current ? current->displayHeadline().value_or(QString()) : QString();
}

bool AccountViewModel::hasProfileHeadline() const
{
    const auto current = profile();
    return current && current->displayHeadline().has_value();
}

QString AccountViewModel::profilePictureURL() const
{
    const auto current = profile();
    return current ? current->pictureURL.value_or(QString()) : QString();
}

QString AccountViewModel::registeredText() const
{
    const auto date = connectedAtDate();
    if (!date)
        return QString(registeredPrefix);
    // The stored instant is converted to local time before its date is taken, so the date shown is
    // the local calendar day of the connection.
    return registeredPrefix + m_locale.toString(date->toLocalTime().date(), QLocale::ShortFormat);
}

QString AccountViewModel::apiKey() const
{
    return m_aiSettingsStore.apiKey();
}

void AccountViewModel::setApiKey(const QString &apiKey)
{
    m_aiSettingsStore.setApiKey(apiKey);
}

QString AccountViewModel::aiStatusMessage() const
{
    return m_aiSettingsStore.statusMessage();
}

bool AccountViewModel::hasAIStatusMessage() const
{
    return m_aiSettingsStore.hasStatusMessage();
}

bool AccountViewModel::isLoadingAISettings() const
{
    return m_aiSettingsStore.isLoading();
}

bool AccountViewModel::isSavingAISettings() const
{
    return m_aiSettingsStore.isSaving();
}

void AccountViewModel::saveAISettings()
{
    m_aiSettingsStore.save();
}

void AccountViewModel::connect()
{
    // The start is tracked at once; linkedInConnected is tracked only after a successful sign-in.
    track(AppTelemetryEvent::linkedInConnectStarted);
    setConnecting(true);
    runConnect();
}

void AccountViewModel::logOut()
{
    // The credential is read before the flag is set and handed to the coroutine, so it works on
    // the account that was connected when the action began.
    auto account = m_sessionStore.postCredential();
    setLoggingOut(true);
    runLogOut(std::move(account));
}

void AccountViewModel::deleteAccount(std::function<void()> onSuccess)
{
    auto account = m_sessionStore.postCredential();
    setDeletingAccount(true);
    runDeleteAccount(std::move(account), std::move(onSuccess));
}

void AccountViewModel::deleteAccount()
{
    // The callback reaches the object only through the QPointer, so accountDeleted() is emitted
    // only while the view model exists.
    const QPointer<AccountViewModel> self(this);
    deleteAccount([self] {
        if (self)
            Q_EMIT self->accountDeleted();
    });
}

QCoro::Task<> AccountViewModel::runConnect()
{
    // The view model (and with it the stores) may be gone by the time an answer arrives.
    const QPointer<AccountViewModel> self(this);
    // Started outside the co_await: GCC 12 may destroy the temporaries of a coroutine call
    // inside a co_await expression twice.
    auto signIn = m_authService.signIn();
    const auto token = co_await std::move(signIn);
    // Once the view model is gone the result is dropped and isConnecting is not reset.
    if (!self)
        co_return;
    // A failed sign-in shows its error description as the session message; the store's token is
    // not touched.
    if (!token) {
        m_sessionStore.setStatusMessage(token.error().description);
        setConnecting(false);
        co_return;
    }
    m_sessionStore.setToken(*token);
    setConnecting(false);
    track(AppTelemetryEvent::linkedInConnected);
}

QCoro::Task<> AccountViewModel::runLogOut(std::optional<LinkedInPostCredential> account)
{
    const QPointer<AccountViewModel> self(this);
    // With no connected account there is nothing to revoke on the server, so logging out goes
    // straight to clearing the local session.
    if (account) {
        auto request = m_authService.disconnect(account->memberID, account->accessToken);
        const auto disconnected = co_await std::move(request);
        if (!self)
            co_return;
        if (!disconnected) {
            // The server still holds the connection: keep the account, here and in the
            // keychain, so that the user can try again.
            m_sessionStore.setStatusMessage(disconnected.error().description);
            setLoggingOut(false);
            co_return;
        }
    }
    auto clearing = m_sessionStore.disconnect();
    co_await std::move(clearing);
    // The flag is reset only if the view model outlived the clearing.
    if (self)
        setLoggingOut(false);
}

QCoro::Task<> AccountViewModel::runDeleteAccount(std::optional<LinkedInPostCredential> account,
                                                 std::function<void()> onSuccess)
{
    const QPointer<AccountViewModel> self(this);
    // memberID stays empty when no account is connected, and the draft store is then asked to
    // delete with no member id.
    std::optional<QString> memberID;
    if (account) {
        memberID = account->memberID;
        auto request = m_authService.deleteAccount(account->memberID, account->accessToken);
        const auto deleted = co_await std::move(request);
        if (!self)
            co_return;
        if (!deleted) {
            // Nothing local is touched: the account, its drafts and the AI key stay.
            m_sessionStore.setStatusMessage(deleted.error().description);
            setDeletingAccount(false);
            co_return;
        }
    }
    // The local steps run back to back, without suspending, so no screen sees a half-deleted
    // state between them. The keychain's removals then finish before the deletion is reported
    // done, so the stored token and key are gone once "Account deleted." shows.
    m_draftStore.deleteAccountData(memberID);
    // Both removals start before either is awaited, so neither waits for the other to begin.
    auto removingToken = m_sessionStore.deleteAccountData();
    auto removingKey = m_aiSettingsStore.clearAccountDeletionData();
    // Called before the first suspension, so it takes effect before any later sign-in can start.
    m_authService.requireEphemeralSignInOnce();
    co_await std::move(removingToken);
    co_await std::move(removingKey);
    // Only a view model that outlived both removals reports the deletion; the removals' outcomes
    // are not inspected here.
    if (!self)
        co_return;
    m_sessionStore.setStatusMessage(QString(accountDeletedMessage));
    setDeletingAccount(false);
    track(AppTelemetryEvent::accountDeleted);
    // onSuccess runs after the message, the flag and the telemetry, so a handler that leaves the
    // screen sees the final state.
    if (onSuccess)
        onSuccess();
}

void AccountViewModel::setConnecting(bool value)
{
    // Setting the same value emits nothing, so a reset after an early return sends no extra
    // notification.
    if (m_isConnecting == value)
        return;
    m_isConnecting = value;
    Q_EMIT isConnectingChanged();
}

void AccountViewModel::setLoggingOut(bool value)
{
    if (m_isLoggingOut == value)
        return;
    m_isLoggingOut = value;
    Q_EMIT isLoggingOutChanged();
}

void AccountViewModel::setDeletingAccount(bool value)
{
    if (m_isDeletingAccount == value)
        return;
    m_isDeletingAccount = value;
    Q_EMIT isDeletingAccountChanged();
}

void AccountViewModel::track(AppTelemetryEvent event) const
{
    // With an empty telemetry function nothing is tracked; each event is sent with an empty second
    // argument.
    if (m_track)
        m_track(event, {});
}
