/*
 * Handles a publish request. It reads the multipart form, checks that the access token belongs to
 * the given member, and checks that the text is neither blank nor too long. It then appends the
 * post to the store and answers 201 with the post's new id.
 */
#include "PostRoutes.h"

#include "ApiErrors.h"
#include "DevServer.h"
#include "MultipartForm.h"
#include "WireFormat.h"

#include <QDateTime>
#include <QLocale>

using namespace Qt::StringLiterals;

PostRoutes::PostRoutes(DevStore &store)
    : m_store(store)
{}

void PostRoutes::install(DevServer &server)
{
    // The handler captures this, so the routes object must stay alive as long as the server can
    // call it.
    server.route("POST", postPath, [this](const DevRequest &request) { return publish(request); });
}

DevResponse PostRoutes::publish(const DevRequest &request)
{
    const auto form = MultipartForm::parse(request.header("Content-Type"), request.body);
    if (!form)
        return ApiErrors::invalidRequest(form.error());
    const auto accessToken = form->field(u"accessToken"_s);
    const auto memberId = form->field(u"memberId"_s);
    const auto commentary = form->field(u"commentary"_s);
    const QString timezone = form->field(u"timezone"_s).value_or(QString());
    // Required fields are checked in this order, and the first absent one is named. timezone is
    // optional and is stored empty when absent.
    for (const auto &[name, value] :
         {std::pair{"accessToken"_L1, &accessToken}, std::pair{"memberId"_L1, &memberId},
          std::pair{"commentary"_L1, &commentary}}) {
        if (!*value)
            return ApiErrors::invalidRequest(u"The form field \"%1\" is missing."_s.arg(name));
    }

    const auto owner = m_store.data().memberForToken(*accessToken);
    if (!owner)
        return ApiErrors::invalidToken();
    if (*owner != *memberId)
        return ApiErrors::memberMismatch();
    if (commentary->trimmed().isEmpty())
        return DevResponse::error(400, u"empty_post"_s, u"The post has no text."_s);
    // Length is measured on the trimmed text, but the stored commentary keeps its surrounding
    // whitespace. A 3,001-unit text gets 422, with both numbers grouped the English way as "3,000"
    // and "3,001".
    if (const qsizetype length = commentary->trimmed().size(); length > maximumLength)
        return DevResponse::error(
            422, u"post_too_long"_s,
            u"LinkedIn posts are limited to %1 characters; this one has %2."_s.arg(
                QLocale(QLocale::English).toString(maximumLength),
                QLocale(QLocale::English).toString(length)));

    const QString id = Wire::writeId(QUuid::createUuid());
    const QJsonObject post{
        {u"id"_s, id},
        {u"memberId"_s, *memberId},
        {u"commentary"_s, *commentary},
        {u"timezone"_s, timezone},
        {u"publishedAt"_s, Wire::writeDate(QDateTime::currentDateTimeUtc())},
    };
    if (!m_store.update([&](DevData &data) { data.posts.append(post); }))
        return ApiErrors::storageFailed();
    return DevResponse::json({{u"id"_s, id}}, 201);
}
