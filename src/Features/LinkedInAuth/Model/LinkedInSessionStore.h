#pragma once

#include "LinkedInPostCredential.h"
#include "LinkedInToken.h"
#include "LinkedInTokenStore.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

// The connected LinkedIn account as the whole application sees it: the current token, held
// in memory and kept in the token store, and the last account message for the account
// screens. Lives on the main thread. Restoring the stored token brings back a connection made
// in an earlier run; until the store has answered, isLoading() is true and the account is
// neither connected nor signed out. A token set, removed or deleted meanwhile wins over the
// one that arrives.
class LinkedInSessionStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY tokenChanged)
    Q_PROPERTY(bool hasToken READ hasToken NOTIFY tokenChanged)
    Q_PROPERTY(QString memberID READ memberID NOTIFY tokenChanged)
    Q_PROPERTY(QString name READ name NOTIFY tokenChanged)
    Q_PROPERTY(QString pictureURL READ pictureURL NOTIFY tokenChanged)
    Q_PROPERTY(QString email READ email NOTIFY tokenChanged)
    Q_PROPERTY(QString displayHeadline READ displayHeadline NOTIFY tokenChanged)
    Q_PROPERTY(QDateTime connectedAt READ connectedAt NOTIFY tokenChanged)
    Q_PROPERTY(
        QString statusMessage READ statusMessage WRITE setStatusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(bool hasStatusMessage READ hasStatusMessage NOTIFY statusMessageChanged)

public:
    static constexpr QLatin1StringView loggedOutMessage{"Logged out."};

    // When the stored token is read: as the store is built, or at the first restoreStored()
    // (the application waits for its first frame, which needs no account, so that reading the
    // keychain does not delay it).
    enum class Restore { atOnce, whenAsked };

    // `tokenStore` must outlive the store.
    explicit LinkedInSessionStore(LinkedInTokenStore &tokenStore, Restore when = Restore::atOnce,
                                  QObject *parent = nullptr);

    // Starts reading the stored token, unless it was started already or a token was set or
    // removed meanwhile (which the stored one would not replace).
    void restoreStored();

    [[nodiscard]] const std::optional<LinkedInToken> &token() const { return m_token; }
    // The stored token has not arrived yet (and nothing replaced it meanwhile).
    [[nodiscard]] bool isLoading() const { return m_isLoading; }

    // A token is present and neither its access token nor its member id is empty.
    [[nodiscard]] bool isConnected() const;
    // The token's access token and member id, whether empty or not; absent without a token.
    [[nodiscard]] std::optional<LinkedInPostCredential> postCredential() const;

    // Profile fields of the token for the screens; empty (or an invalid date) without one.
    [[nodiscard]] bool hasToken() const { return m_token.has_value(); }
    [[nodiscard]] QString memberID() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString pictureURL() const;
    [[nodiscard]] QString email() const;
    [[nodiscard]] QString displayHeadline() const;
    [[nodiscard]] QDateTime connectedAt() const;

    // The last account message: an error text, "Logged out.", "Account deleted.". Empty and
    // hasStatusMessage() false while there is none.
    [[nodiscard]] QString statusMessage() const { return m_statusMessage.value_or(QString()); }
    [[nodiscard]] bool hasStatusMessage() const { return m_statusMessage.has_value(); }
    void setStatusMessage(const QString &message);
    void clearStatusMessage();

    // Makes `token` the connected account: clears the message, then stores the token in the
    // background (the store keeps the order of its writes).
    void setToken(const LinkedInToken &token);
    // Forgets the account at once, and reports "Logged out." once its stored token is
    // removed, when the task completes. (Hides QObject::disconnect; call that one qualified.)
    QCoro::Task<> disconnect();
    // Forgets the account at once; the task completes when every stored copy of its token is
    // removed. The message is left to the caller.
    QCoro::Task<> deleteAccountData();

Q_SIGNALS:
    // Emitted when the token actually changes (restored, connect, log-out, account deletion).
    void tokenChanged();
    void statusMessageChanged();
    // Loading ended: the stored token arrived (announced first, when there was one), or a
    // token was set or removed before it did.
    void isLoadingChanged();

private:
    QCoro::Task<> restore();
    void assignToken(std::optional<LinkedInToken> token);
    void assignStatusMessage(std::optional<QString> message);

    LinkedInTokenStore &m_tokenStore;
    bool m_isLoading = true;
    bool m_isRestoring = false;
    std::optional<LinkedInToken> m_token;
    std::optional<QString> m_statusMessage;
};
