#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// Where the user's AI API key is kept between runs. The operations are asynchronous and run
// one after another in the order they were started.
class AIAPIKeyStore {
public:
    AIAPIKeyStore() = default;
    AIAPIKeyStore(const AIAPIKeyStore &) = delete;
    AIAPIKeyStore &operator=(const AIAPIKeyStore &) = delete;
    virtual ~AIAPIKeyStore() = default;

    // The stored key; nothing when there is none or it cannot be read.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> load() = 0;
    // Stores `key`, replacing any stored one; whether it was stored.
    [[nodiscard]] virtual QCoro::Task<bool> save(QString key) = 0;
    // Removes the stored key; whether no key is stored afterwards (finding none counts).
    [[nodiscard]] virtual QCoro::Task<bool> clear() = 0;
};
