#pragma once

#include "AccountAuthServicing.h"
#include "ApiClient.h"
#include "LinkedInTokenStore.h"
#include "Result.h"
#include "StartResponse.h"
#include "WebAuthenticationSession.h"

#include <QLatin1StringView>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>

// Connects a LinkedIn account through the maker's server, and tells the server to disconnect
// an account or delete it. A connection runs in four steps: the server opens a flow; the user
// signs in on the flow's authorization page in the sign-in sheet; a callback addressed to the
// server is handed on to it; the server is asked for the flow's result, back to back, until it
// is done, failed or out of attempts. The token is saved in the token store before it is
// returned; putting it in the session store is the caller's business.
//
// Disconnecting and deleting an account carry the account's access token as a bearer token,
// so that knowing a member id is not enough to do either; the sign-in requests carry no
// Authorization header. Main thread only; nothing guards against two sign-ins at once (the
// screens disable their button while one runs). A sign-in still running when the service goes
// (the program quitting) ends as cancelled when its next answer comes, without touching it.
class LinkedInAuthService final : public QObject, public AccountAuthServicing {
public:
    static constexpr QLatin1StringView startPath{"/api/linkedin/cli/start"};
    static constexpr QLatin1StringView callbackPath{"/api/linkedin/callback"};
    static constexpr QLatin1StringView resultPath{"/api/linkedin/cli/result"};
    static constexpr QLatin1StringView disconnectPath{"/api/linkedin/disconnect"};
    static constexpr QLatin1StringView deleteAccountPath{"/api/account/delete"};
    static constexpr QLatin1StringView stateQueryItem{"state"};
    static constexpr QLatin1StringView waitQueryItem{"wait"};
    // How long the server may hold one result request, in seconds.
    static constexpr QLatin1StringView waitSeconds{"2"};
    static constexpr int maxResultRequests = 45;
    // The time-out of every request; the server holds a result request for waitSeconds only.
    static constexpr std::chrono::milliseconds requestTimeout = std::chrono::seconds(60);

    LinkedInAuthService(QUrl apiBaseURL, QString callbackURLScheme, LinkedInTokenStore &tokenStore,
                        WebAuthenticationSession &sheet);

    [[nodiscard]] const QUrl &apiBaseURL() const { return m_api.baseURL(); }
    [[nodiscard]] const QString &callbackURLScheme() const { return m_callbackURLScheme; }
    [[nodiscard]] bool requiresEphemeralSignIn() const { return m_requiresEphemeralSignIn; }

    [[nodiscard]] QCoro::Task<Result<LinkedInToken>> signIn() override;
    // POST /api/linkedin/disconnect with the member id and the bearer token.
    [[nodiscard]] QCoro::Task<Result<void>> disconnect(QString memberID,
                                                       QString accessToken) override;
    // POST /api/account/delete with the member id and the bearer token.
    [[nodiscard]] QCoro::Task<Result<void>> deleteAccount(QString memberID,
                                                          QString accessToken) override;
    void requireEphemeralSignInOnce() override;

private:
    [[nodiscard]] QCoro::Task<Result<StartResponse>> startFlow();
    // The callback URL that ended the sheet; empty when it ended without one.
    [[nodiscard]] QCoro::Task<Result<QUrl>> openAuthorization(QUrl authURL);
    [[nodiscard]] QCoro::Task<Result<void>> completeInterceptedCallback(QUrl callbackURL);
    [[nodiscard]] QCoro::Task<Result<LinkedInToken>> pollResult(QString state);
    // Not a coroutine: every argument is copied into the request before it returns.
    [[nodiscard]] QCoro::Task<Result<void>> postMember(const QString &path, const QString &memberID,
                                                       const QString &accessToken) const;

    // Whether `callbackURL` names the server's own callback: the API's host and the callback
    // path, both compared exactly.
    [[nodiscard]] bool isServerCallback(const QUrl &callbackURL) const;
    // Any status outside 2xx is `server` with the error envelope's message, or "Request failed
    // with status <code>." when the body is no envelope.
    ApiClient m_api;
    QString m_callbackURLScheme;
    LinkedInTokenStore &m_tokenStore;
    WebAuthenticationSession &m_sheet;
    bool m_requiresEphemeralSignIn = false;
};
