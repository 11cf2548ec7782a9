/*
 * Maps draft syncing onto HTTP requests under the drafts path. Each call builds a request carrying
 * the access token as a bearer credential and hands it to the API client, which turns a failing
 * status into an error. List and upsert answers are decoded by the static decoders through a wire
 * struct that reads and writes the id, the body and both timestamps. An entry whose id is not a
 * UUID is dropped from a list, or replaced by the sent draft in an upsert answer, instead of
 * failing.
 */
#include "SyncedDraftsService.h"

#include "AppJson.h"

using namespace Qt::StringLiterals;

namespace {

// The wire form of a draft. Its "id" is any string: an entry whose id is no UUID still
// decodes, but has no draft form.
struct SyncedDraft {
    QString id;
    QString body;
    QDateTime createdAt;
    QDateTime updatedAt;

    static SyncedDraft from(const Draft &draft)
    {
        // The id goes through AppJson's encoding, the same one that decodeUuid reads back in
        // draft().
        return {AppJson::encodeUuid(draft.id), draft.body, draft.createdAt, draft.updatedAt};
    }

    [[nodiscard]] QJsonObject toJson() const
    {
        return {
            {u"id"_s, id},
            {u"body"_s, body},
            {u"createdAt"_s, AppJson::encodeDate(createdAt)},
            {u"updatedAt"_s, AppJson::encodeDate(updatedAt)},
        };
    }

    // Fields are read in order and the first missing or mistyped one gives the error; an entry
    // with no body fails on the body even if its dates are also bad.
    static Result<SyncedDraft> fromJson(const JsonReader &json)
    {
        auto id = json.string(u"id"_s);
        if (!id)
            return fail(id.error());
        auto body = json.string(u"body"_s);
        if (!body)
            return fail(body.error());
        auto createdAt = json.date(u"createdAt"_s);
        if (!createdAt)
            return fail(createdAt.error());
        auto updatedAt = json.date(u"updatedAt"_s);
        if (!updatedAt)
            return fail(updatedAt.error());
        return SyncedDraft{*id, *body, *createdAt, *updatedAt};
    }

    // Only a bad id loses the draft form; fromJson() has already checked the other fields.
    [[nodiscard]] std::optional<Draft> draft() const
    {
        const auto uuid = AppJson::decodeUuid(id);
        if (!uuid)
            return std::nullopt;
        return Draft{*uuid, body, createdAt, updatedAt};
    }
};

} // namespace

SyncedDraftsService::SyncedDraftsService(QUrl apiBaseURL, std::chrono::milliseconds timeout)
    : m_api(std::move(apiBaseURL), timeout,
            ApiClient::envelopeFailure(SyncedDraftsError::server, fallbackMessage))
{}

HttpRequest SyncedDraftsService::authorizedRequest(QByteArray method, const QString &path,
                                                   const QString &accessToken) const
{
    HttpRequest request = m_api.request(std::move(method), path);
    request.setBearerToken(accessToken);
    return request;
}

QString SyncedDraftsService::draftPath(const QUuid &id)
{
    return draftsPath + u'/' + AppJson::encodeUuid(id);
}

QCoro::Task<Result<QList<Draft>>> SyncedDraftsService::listDrafts(QString accessToken)
{
    // 15 drafts can be megabytes of JSON: decoded away from the window.
    return m_api.sendDecodingLargeAnswersAway(
        authorizedRequest(QByteArrayLiteral("GET"), draftsPath, accessToken), &decodeDraftList);
}

QCoro::Task<Result<Draft>> SyncedDraftsService::upsertDraft(Draft draft, QString accessToken)
{
    HttpRequest request =
        authorizedRequest(QByteArrayLiteral("PUT"), draftPath(draft.id), accessToken);
    request.setJsonBody(AppJson::encode(SyncedDraft::from(draft).toJson()));
    return m_api.sendDecodingLargeAnswersAway(std::move(request),
                                              [sent = std::move(draft)](const QByteArray &body) {
                                                  return decodeUpsertAnswer(body, sent);
                                              });
}

QCoro::Task<Result<void>> SyncedDraftsService::deleteDraft(QUuid id, QString accessToken)
{
    return m_api.send(authorizedRequest(QByteArrayLiteral("DELETE"), draftPath(id), accessToken));
}

Result<QList<Draft>> SyncedDraftsService::decodeDraftList(const QByteArray &body)
{
    auto object = AppJson::decodeObject(body);
    if (!object)
        return fail(object.error());
    const JsonReader json(std::move(*object));
    const auto entries = json.array(draftsKey);
    if (!entries)
        return fail(entries.error());

    QList<Draft> drafts;
    // The entry count is an upper bound, since entries whose id is not a UUID are skipped.
    drafts.reserve(entries->size());
    for (qsizetype i = 0; i < entries->size(); ++i) {
        const auto entry = json.element(draftsKey, *entries, i);
        // One malformed entry fails the whole list: three entries whose second lacks "updatedAt"
        // give a decoding error, not two drafts.
        if (!entry)
            return fail(entry.error());
        const auto synced = SyncedDraft::fromJson(*entry);
        if (!synced)
            return fail(synced.error());
        if (auto draft = synced->draft())
            drafts.append(std::move(*draft));
    }
    return drafts;
}

Result<Draft> SyncedDraftsService::decodeUpsertAnswer(const QByteArray &body, const Draft &sent)
{
    auto object = AppJson::decodeObject(body);
    if (!object)
        return fail(object.error());
    const auto synced = SyncedDraft::fromJson(JsonReader(std::move(*object)));
    if (!synced)
        return fail(synced.error());
    // An answer with a UUID id yields the server's version of the draft, timestamps included.
    return synced->draft().value_or(sent);
}
