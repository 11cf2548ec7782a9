#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// Generic-password items of the user's keychain, each identified by a service and an account
// name. Every operation is asynchronous: it returns a task at once, which completes on the
// main thread with one of three outcomes, so callers can tell "there is nothing stored" apart
// from "the keychain refused". Nothing here waits on the keychain, not even on a prompt that
// asks the user to unlock it, so the window keeps drawing meanwhile.
class Keychain {
public:
    enum class Status {
        success,
        itemNotFound, // no item matches the service and account
        failure,      // the keychain is unavailable, locked or refused the operation
    };

    // The outcome of a read: `data` is the item's secret when `status` is success, else empty.
    struct ReadResult {
        Status status = Status::failure;
        QByteArray data;
    };

    Keychain() = default;
    Keychain(const Keychain &) = delete;
    Keychain &operator=(const Keychain &) = delete;
    virtual ~Keychain() = default;

    // The secret of the item for `service` and `account`.
    [[nodiscard]] virtual QCoro::Task<ReadResult> read(QString service, QString account) = 0;

    // Replaces the secret of the existing items for `service` and `account`; itemNotFound
    // when there is none, and then nothing is created.
    [[nodiscard]] virtual QCoro::Task<Status> update(QString service, QString account,
                                                     QByteArray data) = 0;

    // Stores a new item for `service` and `account` holding `data`.
    [[nodiscard]] virtual QCoro::Task<Status> add(QString service, QString account,
                                                  QByteArray data) = 0;

    // Deletes every item for `service` and `account`; itemNotFound when there was none.
    [[nodiscard]] virtual QCoro::Task<Status> remove(QString service, QString account) = 0;
};
