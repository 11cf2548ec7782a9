#pragma once

#include "Keychain.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <coroutine>
#include <optional>
#include <utility>

// A keychain held in memory, for tests and for running without a keyring. Operations finish
// at once, unless they are held: then each waits until it is released, standing for a
// keychain that answers late (a prompt, a slow service). Any operation can be made to fail,
// to stand for a keychain that refuses it.
class InMemoryKeychain final : public Keychain {
public:
    enum class Operation { read, update, add, remove };

    InMemoryKeychain() = default;
    // Held operations must have been released by then.
    ~InMemoryKeychain() override = default;

    [[nodiscard]] QCoro::Task<ReadResult> read(QString service, QString account) override;
    [[nodiscard]] QCoro::Task<Status> update(QString service, QString account,
                                             QByteArray data) override;
    [[nodiscard]] QCoro::Task<Status> add(QString service, QString account,
                                          QByteArray data) override;
    [[nodiscard]] QCoro::Task<Status> remove(QString service, QString account) override;

    // While set, `operation` reports failure and changes nothing.
    void setFailing(Operation operation, bool failing);

    // While set, operations started from now on wait before they act, until released.
    void setHolding(bool holding) { m_holding = holding; }
    // The operations waiting, oldest first.
    [[nodiscard]] QList<Operation> held() const;
    // Lets the oldest waiting operation act and finish; false when none waits.
    bool releaseOne();
    // Releases every waiting operation, in order, and those they start meanwhile.
    void releaseAll();

    // The stored secret, looked at without going through the operations above.
    [[nodiscard]] std::optional<QByteArray> data(const QString &service,
                                                 const QString &account) const;
    [[nodiscard]] qsizetype itemCount() const { return m_items.size(); }

private:
    using ItemKey = std::pair<QString, QString>;

    struct HeldOperation {
        Operation operation;
        std::coroutine_handle<> waiter;
    };
    // The awaitable of a held operation; a plain pointer, as the machinery may copy it.
    struct Hold {
        InMemoryKeychain *keychain;
        Operation operation;

        [[nodiscard]] bool await_ready() const noexcept { return !keychain->m_holding; }
        void await_suspend(std::coroutine_handle<> handle) const
        {
            keychain->m_held.append({operation, handle});
        }
        void await_resume() const noexcept {}
    };

    QMap<ItemKey, QByteArray> m_items;
    QSet<Operation> m_failing;
    bool m_holding = false;
    QList<HeldOperation> m_held;
};
