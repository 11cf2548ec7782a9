#include "FeedbackService.h"

#include "AppJson.h"
#include "FeedbackError.h"

#include <QJsonArray>

FeedbackService::FeedbackService(QUrl apiBaseURL)
    : m_api(std::move(apiBaseURL), timeout,
            ApiClient::envelopeFailure(FeedbackError::server, FeedbackErrorText::serverFallback))
{}

QCoro::Task<Result<void>> FeedbackService::send(QString title, QString message,
                                                std::optional<FeedbackSenderIdentity> identity,
                                                QList<FeedbackImageAttachment> attachments) const
{
    const QString trimmedMessage = message.trimmed();
    if (trimmedMessage.isEmpty()) {
        co_return fail(
            Error::service(FeedbackError::emptyMessage, FeedbackErrorText::emptyMessage));
    }

    QJsonArray attachmentsJson;
    for (const auto &attachment : attachments)
        attachmentsJson.append(attachment.toJson());
    // The JSON holds its own copy of every image; drop this one before the request is sent.
    attachments.clear();

    const FeedbackSenderIdentity sender = identity.value_or(FeedbackSenderIdentity{});
    HttpRequest request = m_api.request(QByteArrayLiteral("POST"), feedbackPath);
    request.setJsonBody(AppJson::encode(QJsonObject{
        {nameKey, sender.name},
        {linkedInIdKey, sender.linkedInID},
        {emailKey, sender.email.value_or(QString())},
        {titleKey, title.trimmed()},
        {messageKey, trimmedMessage},
        {attachmentsKey, std::move(attachmentsJson)},
    }));

    // Started outside the co_await: GCC 12 may destroy the temporaries of a coroutine call
    // inside a co_await expression twice.
    auto sending = m_api.send(std::move(request));
    co_return co_await std::move(sending);
}
