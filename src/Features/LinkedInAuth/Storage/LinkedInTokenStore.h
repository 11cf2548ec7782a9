#pragma once

#include "LinkedInToken.h"

#include <QCoroTask>

#include <optional>

// Where the connected account's token is kept between runs. The operations are asynchronous,
// run one after another in the order they were started, and never report failure: a token
// that cannot be read counts as none, and a write that is refused leaves the stored state as
// it was.
class LinkedInTokenStore {
public:
    LinkedInTokenStore() = default;
    LinkedInTokenStore(const LinkedInTokenStore &) = delete;
    LinkedInTokenStore &operator=(const LinkedInTokenStore &) = delete;
    virtual ~LinkedInTokenStore() = default;

    // The stored token, if there is one and it can be read.
    [[nodiscard]] virtual QCoro::Task<std::optional<LinkedInToken>> load() = 0;
    // Stores `token`, replacing any stored one.
    virtual QCoro::Task<> save(LinkedInToken token) = 0;
    // Removes the stored token.
    virtual QCoro::Task<> clear() = 0;
    // Removes the stored token and every copy of it, for account deletion.
    virtual QCoro::Task<> clearAccountDeletionData() = 0;
};
