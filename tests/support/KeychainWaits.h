#pragma once

// Waits for the stores and keychain calls that answer asynchronously, for tests over the
// session's real keyring, whose answers arrive through the event loop.

#include <QTest>

#include <utility>

namespace KeychainWaits {

inline constexpr int timeoutMs = 30000;

// Until `store` has read what it keeps (isLoading() false); false on time-out.
template<typename Store> [[nodiscard]] bool loaded(const Store &store)
{
    return QTest::qWaitFor([&store] { return !store.isLoading(); }, timeoutMs);
}

// Until `store` has no save running (isSaving() false); false on time-out.
template<typename Store> [[nodiscard]] bool saved(const Store &store)
{
    return QTest::qWaitFor([&store] { return !store.isSaving(); }, timeoutMs);
}

} // namespace KeychainWaits
