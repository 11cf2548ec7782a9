#include "FeedbackRoutes.h"

#include "ApiErrors.h"
#include "DevServer.h"
#include "WireFormat.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

// A feedback record as stored: the body's texts (title and message trimmed) and each
// attachment with its decoded size.
DevResult<QJsonObject> feedbackRecord(const WireObject &json)
{
    QJsonObject record{
        {u"id"_s, Wire::writeId(QUuid::createUuid())},
        {u"receivedAt"_s, Wire::writeDate(QDateTime::currentDateTimeUtc())},
    };
    for (const QString &key : {u"name"_s, u"linkedInId"_s, u"email"_s, u"title"_s, u"message"_s}) {
        auto text = json.string(key);
        if (!text)
            return failure(text.error());
        record.insert(key, text->trimmed());
    }

    auto attachments = json.array(u"attachments"_s);
    if (!attachments)
        return failure(attachments.error());
    QJsonArray stored;
    for (qsizetype i = 0; i < attachments->size(); ++i) {
        auto attachment = json.element(u"attachments"_s, *attachments, i);
        if (!attachment)
            return failure(attachment.error());
        auto filename = attachment->string(u"filename"_s);
        if (!filename)
            return failure(filename.error());
        auto content = attachment->string(u"content"_s);
        if (!content)
            return failure(content.error());
        const auto decoded = QByteArray::fromBase64Encoding(
            content->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return failure(u"\"%1\" is not base64"_s.arg(attachment->pathOf(u"content"_s)));
        stored.append(QJsonObject{{u"filename"_s, *filename},
                                  {u"size"_s, decoded.decoded.size()},
                                  {u"content"_s, *content}});
    }
    record.insert(u"attachments"_s, stored);
    return record;
}

} // namespace

FeedbackRoutes::FeedbackRoutes(DevStore &store)
    : m_store(store)
{}

void FeedbackRoutes::install(DevServer &server)
{
    server.route("POST", feedbackPath,
                 [this](const DevRequest &request) { return receive(request); });
}

DevResponse FeedbackRoutes::receive(const DevRequest &request)
{
    const auto json = Wire::decodeObject(request.body);
    if (!json)
        return ApiErrors::invalidRequest(json.error());
    const auto record = feedbackRecord(*json);
    if (!record)
        return ApiErrors::invalidRequest(record.error());
    if (record->value(u"message"_s).toString().isEmpty())
        return DevResponse::error(422, u"empty_message"_s, u"Feedback message is empty."_s);
    if (!m_store.update([&](DevData &data) { data.feedback.append(*record); }))
        return ApiErrors::storageFailed();
    return DevResponse::json({{u"id"_s, record->value(u"id"_s)}}, 201);
}
