/*
 * Serves a member's drafts over three routes: listing them, storing one under its id, and deleting
 * one by id. Each route first turns the bearer token into a member through the store's data and
 * refuses a token the data does not know. It then works only on that member's own map of drafts,
 * keyed by UUID. Changes go through DevStore::update, so the file and the held data change
 * together or not at all; reads use the data as held.
 */
#include "DraftRoutes.h"

#include "ApiErrors.h"
#include "DevServer.h"
#include "WireFormat.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The member that the request's bearer token stands for. It is absent when there is no token or
// the data has no member for it, and every route answers that as an invalid token.
std::optional<QString> memberOf(const DevRequest &request, const DevData &data)
{
    const auto token = request.bearerToken();
    return token ? data.memberForToken(*token) : std::nullopt;
}

} // namespace

DraftRoutes::DraftRoutes(DevStore &store)
    : m_store(store)
{}

void DraftRoutes::install(DevServer &server)
{
    // The id is one path segment with no slash, and the handlers read it back as the request's
    // first capture.
    const QString onePath = draftsPath + u"/([^/]+)"_s;
    server.route("GET", draftsPath, [this](const DevRequest &request) { return list(request); });
    server.route("PUT", onePath, [this](const DevRequest &request) { return upsert(request); });
    server.route("DELETE", onePath, [this](const DevRequest &request) { return remove(request); });
}

DevResponse DraftRoutes::list(const DevRequest &request) const
{
    const auto member = memberOf(request, m_store.data());
    if (!member)
        return ApiErrors::invalidToken();
    QList<DraftRecord> drafts = m_store.data().drafts.value(*member).values();
    // Newest first by updatedAt. The sort is stable, so drafts with equal times keep the map's
    // order, which is by id.
    std::ranges::stable_sort(drafts, std::ranges::greater(), &DraftRecord::updatedAt);
    QJsonArray list;
    for (const DraftRecord &draft : drafts)
        list.append(draft.toJson());
    return DevResponse::json({{u"drafts"_s, list}});
}

DevResponse DraftRoutes::upsert(const DevRequest &request)
{
    const auto member = memberOf(request, m_store.data());
    if (!member)
        return ApiErrors::invalidToken();
    if (!request.hasJsonBody())
        return ApiErrors::notJson();
    const auto id = Wire::readId(request.captures.value(0));
    if (!id)
        return ApiErrors::invalidRequest(
            u"\"%1\" is not a draft id (a UUID)."_s.arg(request.captures.value(0)));
    const auto json = Wire::decodeObject(request.body);
    if (!json)
        return ApiErrors::invalidRequest(json.error());
    const auto draft = DraftRecord::fromJson(*json);
    if (!draft)
        return ApiErrors::invalidRequest(draft.error());
    // The body repeats its id, so a draft cannot be stored under a path other than its own.
    if (draft->id != *id)
        return ApiErrors::invalidRequest(u"The draft's \"id\" differs from the id in the path."_s);

    // The newer copy wins, so a change queued long ago on another machine cannot overwrite a
    // later edit; the caller merges the copy it gets back.
    const QMap<QUuid, DraftRecord> owned = m_store.data().drafts.value(*member);
    // Only a strictly newer stored copy wins and is returned without writing. With equal times the
    // sent copy is written again, so a resent draft still succeeds.
    if (const auto stored = owned.constFind(*id);
        stored != owned.cend() && stored->updatedAt > draft->updatedAt)
        return DevResponse::json(stored->toJson());
    // Inserting replaces any copy with the same id. For a member with no drafts yet, operator[]
    // creates the map first.
    if (!m_store.update([&](DevData &data) { data.drafts[*member].insert(*id, *draft); }))
        return ApiErrors::storageFailed();
    return DevResponse::json(draft->toJson());
}

DevResponse DraftRoutes::remove(const DevRequest &request)
{
    const auto member = memberOf(request, m_store.data());
    if (!member)
        return ApiErrors::invalidToken();
    const auto id = Wire::readId(request.captures.value(0));
    if (!id)
        return ApiErrors::invalidRequest(
            u"\"%1\" is not a draft id (a UUID)."_s.arg(request.captures.value(0)));
    // Deleting a draft the server does not hold succeeds: a retried delete whose first answer
    // was lost must not fail forever.
    if (m_store.data().drafts.value(*member).contains(*id) &&
        !m_store.update([&](DevData &data) { data.drafts[*member].remove(*id); }))
        return ApiErrors::storageFailed();
    // The answer is 204 both when the draft was removed and when it was never held.
    return DevResponse::empty(204);
}
