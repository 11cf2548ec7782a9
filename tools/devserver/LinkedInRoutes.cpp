#include "LinkedInRoutes.h"

#include "ApiErrors.h"
#include "DevServer.h"
#include "WireFormat.h"

#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <expected>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

DevResponse unknownState(int status)
{
    return DevResponse::error(status, u"invalid_state"_s,
                              u"This LinkedIn sign-in is unknown or has expired."_s);
}

// A disconnect or delete request: the member its body names ({"linkedInId": "<member id>"}),
// and the member its bearer token stands for, absent when the server does not know the token.
struct AccountRequest {
    QString memberId;
    std::optional<QString> tokenMember;
};

// The account request, or the refusal of one that proves nothing: without a bearer token
// (401), without a JSON body (415) or one that names no member (400), or with another
// member's token (403).
std::expected<AccountRequest, DevResponse> readAccountRequest(const DevRequest &request,
                                                              const DevData &data)
{
    const auto token = request.bearerToken();
    if (!token)
        return std::unexpected(ApiErrors::invalidToken());
    if (!request.hasJsonBody())
        return std::unexpected(ApiErrors::notJson());
    const auto json = Wire::decodeObject(request.body);
    if (!json)
        return std::unexpected(ApiErrors::invalidRequest(json.error()));
    const auto memberId = json->string(u"linkedInId"_s);
    if (!memberId)
        return std::unexpected(ApiErrors::invalidRequest(memberId.error()));
    if (memberId->isEmpty())
        return std::unexpected(ApiErrors::invalidRequest(u"\"linkedInId\" is empty"_s));
    const auto tokenMember = data.memberForToken(*token);
    if (tokenMember && *tokenMember != *memberId)
        return std::unexpected(ApiErrors::memberMismatch());
    return AccountRequest{*memberId, tokenMember};
}

} // namespace

LinkedInRoutes::LinkedInRoutes(DevStore &store, AuthorizationFlows &flows,
                               const SignInPage &signInPage, QUrl origin)
    : m_store(store)
    , m_flows(flows)
    , m_signInPage(signInPage)
    , m_origin(std::move(origin))
{}

void LinkedInRoutes::install(DevServer &server)
{
    server.route("GET", startPath, [this](const DevRequest &request) { return start(request); });
    server.route("GET", callbackPath,
                 [this](const DevRequest &request) { return callback(request); });
    server.routeDeferred("GET", resultPath, [this](const DevRequest &request, DevReply reply) {
        result(request, std::move(reply));
    });
    server.route("POST", disconnectPath,
                 [this](const DevRequest &request) { return disconnect(request); });
    server.route("POST", deletePath,
                 [this](const DevRequest &request) { return deleteAccount(request); });
}

DevResponse LinkedInRoutes::start(const DevRequest &) const
{
    const QString state = m_flows.begin();
    QUrl pollUrl = m_origin.resolved(QUrl(resultPath));
    pollUrl.setQuery(QUrlQuery{{u"state"_s, state}});
    return DevResponse::json({
        {u"authUrl"_s, m_signInPage.pageUrl(state).toString(QUrl::FullyEncoded)},
        {u"state"_s, state},
        {u"redirectUri"_s, m_origin.resolved(QUrl(callbackPath)).toString(QUrl::FullyEncoded)},
        {u"pollUrl"_s, pollUrl.toString(QUrl::FullyEncoded)},
    });
}

DevResponse LinkedInRoutes::callback(const DevRequest &request) const
{
    // The sign-in page settles the flow itself; a callback forwarded here only has to name a
    // flow this server knows, and the application then polls for its result.
    if (!m_flows.find(request.queryValue(u"state"_s)))
        return unknownState(400);
    return DevResponse::html(u"<!doctype html><title>LinkedIn</title>"
                             "<p>LinkedIn sign-in received. You can return to Quillet.</p>"_s);
}

void LinkedInRoutes::result(const DevRequest &request, DevReply reply)
{
    const QString state = request.queryValue(u"state"_s);
    if (state.isEmpty()) {
        reply.send(ApiErrors::invalidRequest(u"The query item \"state\" is missing."_s));
        return;
    }
    const auto *flow = m_flows.find(state);
    if (!flow) {
        reply.send(unknownState(404));
        return;
    }
    // "wait" asks to hold a pending answer that many seconds, two at most.
    bool isNumber = false;
    double seconds = request.queryValue(u"wait"_s).toDouble(&isNumber);
    if (!isNumber || !(seconds > 0))
        seconds = 0;
    const std::chrono::milliseconds wait(
        std::llround(std::min(seconds * 1000, double(longestWait.count()))));
    if (flow->status == AuthorizationFlows::Flow::Status::Pending && wait.count() > 0) {
        m_flows.hold(state, std::move(reply), wait);
        return;
    }
    reply.send(DevResponse::json(flow->resultJson()));
}

DevResponse LinkedInRoutes::disconnect(const DevRequest &request)
{
    const auto account = readAccountRequest(request, m_store.data());
    if (!account)
        return account.error();
    // A token this server does not know (revoked by a disconnect elsewhere, or never issued
    // here) stands for no connection, so there is none to drop and nothing changes; saying so
    // lets the application log out instead of keeping an account nobody can disconnect.
    if (!account->tokenMember)
        return DevResponse::json({{u"status"_s, u"disconnected"_s}});
    // Every token of the member stops working, on every machine it was given to.
    if (!m_store.update([&](DevData &data) { data.revokeTokens(account->memberId); }))
        return ApiErrors::storageFailed();
    return DevResponse::json({{u"status"_s, u"disconnected"_s}});
}

DevResponse LinkedInRoutes::deleteAccount(const DevRequest &request)
{
    const auto account = readAccountRequest(request, m_store.data());
    if (!account)
        return account.error();
    // Deleting needs the proof that disconnecting can do without: reporting a deletion that
    // did not happen would leave the member's data here while the application says it is gone.
    if (!account->tokenMember)
        return ApiErrors::invalidToken();
    if (!m_store.update([&](DevData &data) { data.removeMember(account->memberId); }))
        return ApiErrors::storageFailed();
    return DevResponse::json({{u"status"_s, u"deleted"_s}});
}
