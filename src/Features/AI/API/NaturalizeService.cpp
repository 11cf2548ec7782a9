/*
 * Talks to an OpenAI-style chat-completions endpoint. requestBody wraps the draft in a system
 * message and a user message; naturalize() checks its inputs and sends that body with a bearer key
 * through the ApiClient; decodeRewrite reads the first choice's content from a successful body.
 * Failing responses go through the callback handed to the ApiClient, which turns the provider's
 * own error message, or a fixed fallback, into a server error. The service holds no state beyond
 * the client, so calls are independent.
 */
#include "NaturalizeService.h"

#include "AppJson.h"
#include "NaturalizeError.h"

#include <QJsonArray>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr auto roleKey = "role"_L1;
constexpr auto contentKey = "content"_L1;
constexpr auto modelKey = "model"_L1;
constexpr auto messagesKey = "messages"_L1;
constexpr auto temperatureKey = "temperature"_L1;
constexpr auto choicesKey = "choices"_L1;
constexpr auto messageKey = "message"_L1;
constexpr auto errorKey = "error"_L1;

struct ChatMessage {
    QString role;
    QString content;

    [[nodiscard]] QJsonObject toJson() const { return {{roleKey, role}, {contentKey, content}}; }

    // Both members must be strings. The first one that is missing or mistyped is returned as it
    // is, with its full path.
    static Result<ChatMessage> fromJson(const JsonReader &json)
    {
        auto role = json.string(roleKey);
        if (!role)
            return fail(role.error());
        auto content = json.string(contentKey);
        if (!content)
            return fail(content.error());
        return ChatMessage{*role, *content};
    }
};

QByteArray requestBody(const QString &text)
{
    // The system message comes first and carries the fixed instruction. The user message is the
    // prefix, a blank line and the draft as given, untrimmed.
    const QJsonArray messages{
        ChatMessage{NaturalizeService::systemRole, NaturalizeService::systemInstruction}.toJson(),
        ChatMessage{NaturalizeService::userRole,
                    NaturalizeService::userMessagePrefix + u"\n\n"_s + text}
            .toJson(),
    };
    return AppJson::encode(QJsonObject{
        {modelKey, NaturalizeService::model},
        {messagesKey, messages},
        {temperatureKey, NaturalizeService::temperature},
    });
}

// The content of each choice's message, in order; a malformed answer is a decoding error.
Result<QStringList> choiceContents(const QByteArray &body)
{
    auto object = AppJson::decodeObject(body);
    if (!object)
        return fail(object.error());
    const JsonReader json(std::move(*object));
    const auto choices = json.array(choicesKey);
    if (!choices)
        return fail(choices.error());
    QStringList contents;
    // Each choice must be an object with a message object holding role and content strings. One
    // malformed choice fails the whole answer with a path such as "choices[1].message.content".
    for (qsizetype i = 0; i < choices->size(); ++i) {
        const auto choice = json.element(choicesKey, *choices, i);
        if (!choice)
            return fail(choice.error());
        const auto message = choice->object(messageKey);
        if (!message)
            return fail(message.error());
        const auto chatMessage = ChatMessage::fromJson(*message);
        if (!chatMessage)
            return fail(chatMessage.error());
        contents.append(chatMessage->content);
    }
    return contents;
}

// The provider's error body: {"error": {"message": "..."}}.
std::optional<QString> providerMessage(const QByteArray &body)
{
    // An unreadable body, a missing error object or a non-string message each yield nothing, so
    // the caller falls back to its fixed text.
    auto object = AppJson::decodeObject(body);
    if (!object)
        return std::nullopt;
    const auto error = JsonReader(std::move(*object)).object(errorKey);
    if (!error)
        return std::nullopt;
    const auto message = error->string(messageKey);
    return message ? std::optional(*message) : std::nullopt;
}

Error serverError(QString message)
{
    return Error::service(NaturalizeError::server, std::move(message));
}

} // namespace

NaturalizeService::NaturalizeService(QUrl chatCompletionURL)
    : m_api(std::move(chatCompletionURL), timeout,
            [](const HttpResponse &response) { return serverError(failureMessage(response.body)); })
{}

QCoro::Task<Result<QString>> NaturalizeService::naturalize(QString text, AISettings settings) const
{
    // The draft is checked before the key, so a blank draft with no key reports emptyText. Only
    // the key is trimmed; the draft is sent as given.
    if (text.trimmed().isEmpty())
        co_return fail(Error::service(NaturalizeError::emptyText, NaturalizeErrorText::emptyText));
    const QString apiKey = settings.apiKey.trimmed();
    if (apiKey.isEmpty()) {
        co_return fail(
            Error::service(NaturalizeError::missingAPIKey, NaturalizeErrorText::missingAPIKey));
    }

    HttpRequest request = m_api.request(QByteArrayLiteral("POST"));
    request.setBearerToken(apiKey);
    request.setJsonBody(requestBody(text));

    // Started outside the co_await: GCC 12 may destroy the temporaries of a coroutine call
    // inside a co_await expression twice.
    auto sending = m_api.send(std::move(request), &decodeRewrite);
    co_return co_await std::move(sending);
}

Result<QString> NaturalizeService::decodeRewrite(const QByteArray &body)
{
    const auto contents = choiceContents(body);
    if (!contents)
        return fail(contents.error());
    // Only the first choice counts. An empty choices list, or a first content that is blank after
    // trimming, is a failed edit rather than a decoding error.
    const QString rewrite = contents->isEmpty() ? QString() : contents->first().trimmed();
    if (rewrite.isEmpty())
        return fail(serverError(NaturalizeErrorText::editFailed));
    return rewrite;
}

QString NaturalizeService::failureMessage(const QByteArray &body)
{
    return providerMessage(body).value_or(NaturalizeErrorText::editFailed);
}
