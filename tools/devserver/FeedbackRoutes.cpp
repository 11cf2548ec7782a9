/*
 * Accepts feedback posted as JSON, keeps its texts as a record with an id and receive time of the
 * server's own, and stores each base64 image in an attachment file of its own. readFeedback
 * decodes and checks the body, and receive then writes the images through
 * DevStore::writeAttachment. Only after that does receive append the record that names the images,
 * through DevStore::update. If any write fails, the files written so far are removed, and the
 * answer is a storage failure.
 */
#include "FeedbackRoutes.h"

#include "ApiErrors.h"
#include "DevServer.h"
#include "WireFormat.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

// One attachment as decoded from the body, before it has a file.
struct Attachment {
    QString filename; // as sent
    QByteArray bytes;
};

// A feedback body as read: its texts (title and message trimmed) in the record to keep, and
// the decoded attachments.
struct Feedback {
    QJsonObject record;
    QList<Attachment> attachments;
};

// Fails at the first field that is missing or has the wrong type, with that field's error. The id
// and receive time are made here, so the body cannot choose them.
DevResult<Feedback> readFeedback(const WireObject &json)
{
    QJsonObject record{
        {u"id"_s, Wire::writeId(QUuid::createUuid())},
        {u"receivedAt"_s, Wire::writeDate(QDateTime::currentDateTimeUtc())},
    };
    // All five texts must be present as strings, and all of them are trimmed, so " hi " is kept as
    // "hi".
    for (const QString &key : {u"name"_s, u"linkedInId"_s, u"email"_s, u"title"_s, u"message"_s}) {
        auto text = json.string(key);
        if (!text)
            return failure(text.error());
        record.insert(key, text->trimmed());
    }

    auto attachments = json.array(u"attachments"_s);
    if (!attachments)
        return failure(attachments.error());
    QList<Attachment> decodedAttachments;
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
        // With AbortOnBase64DecodingErrors, any character outside base64 fails the whole body
        // instead of being skipped.
        const auto decoded = QByteArray::fromBase64Encoding(
            content->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return failure(u"\"%1\" is not base64"_s.arg(attachment->pathOf(u"content"_s)));
        decodedAttachments.append({*filename, decoded.decoded});
    }
    return Feedback{record, decodedAttachments};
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
    if (!request.hasJsonBody())
        return ApiErrors::notJson();
    const auto json = Wire::decodeObject(request.body);
    if (!json)
        return ApiErrors::invalidRequest(json.error());
    auto feedback = readFeedback(*json);
    if (!feedback)
        return ApiErrors::invalidRequest(feedback.error());
    QJsonObject &record = feedback->record;
    // The check comes after trimming, so a message of only spaces counts as empty and gets 422.
    if (record.value(u"message"_s).toString().isEmpty())
        return DevResponse::error(422, u"empty_message"_s, u"Feedback message is empty."_s);

    // The images go to files first; the record that names them is saved only once they are
    // all written, and a record that cannot be saved takes its files with it.
    const QString id = record.value(u"id"_s).toString();
    QStringList files;
    QJsonArray attachments;
    for (qsizetype i = 0; i < feedback->attachments.size(); ++i) {
        const Attachment &attachment = feedback->attachments.at(i);
        // Positions count from 1. For example, the second image of feedback X sent as "a.jpg" is
        // named by attachmentFileName(X, 2, "a.jpg").
        const auto file = m_store.writeAttachment(
            DevStore::attachmentFileName(id, i + 1, attachment.filename), attachment.bytes);
        if (!file) {
            m_store.removeAttachments(files);
            return ApiErrors::storageFailed();
        }
        files.append(*file);
        // The record keeps the name as sent, the decoded size in bytes, and the path relative to
        // the data file's folder.
        attachments.append(QJsonObject{{u"filename"_s, attachment.filename},
                                       {u"size"_s, attachment.bytes.size()},
                                       {u"file"_s, *file}});
    }
    record.insert(u"attachments"_s, attachments);
    if (!m_store.update([&](DevData &data) { data.feedback.append(record); })) {
        m_store.removeAttachments(files);
        return ApiErrors::storageFailed();
    }
    // The new feedback's id, with status 201.
    return DevResponse::json({{u"id"_s, id}}, 201);
}
