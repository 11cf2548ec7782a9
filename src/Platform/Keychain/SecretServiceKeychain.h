#pragma once

#include "Keychain.h"

#include <QString>

#include <chrono>
#include <memory>

// The user's keychain through the freedesktop Secret Service (GNOME Keyring, KWallet), by way
// of libsecret's asynchronous calls, whose answers arrive through GLib's main loop (the one
// Qt's event loop drives on Linux). Items carry the attributes "service" and "account", so
// that `secret-tool lookup service S account A` finds them, and are created in the default
// collection (the login keyring).
//
// Before each operation the session bus is asked, within `busTimeout`, whether a Secret
// Service runs or can be started; when there is no bus or no such service the operation
// reports failure quickly instead of waiting for D-Bus time-outs. A locked keyring makes the
// operation wait, without blocking anything, until the user answers the desktop's unlock
// prompt. Operations still running when the keychain is destroyed are cancelled and report
// failure.
//
// libsecret, and GIO with it, is loaded from `library` by the first operation rather than
// linked, as the keychain is needed only well after start-up; when it cannot be loaded, every
// operation reports failure.
class SecretServiceKeychain final : public Keychain {
public:
    static constexpr std::chrono::milliseconds defaultBusTimeout{1000};
    static constexpr auto defaultLibrary = "libsecret-1.so.0";

    explicit SecretServiceKeychain(std::chrono::milliseconds busTimeout = defaultBusTimeout,
                                   QString library = QString::fromLatin1(defaultLibrary));
    ~SecretServiceKeychain() override;

    [[nodiscard]] QCoro::Task<ReadResult> read(QString service, QString account) override;
    [[nodiscard]] QCoro::Task<Status> update(QString service, QString account,
                                             QByteArray data) override;
    [[nodiscard]] QCoro::Task<Status> add(QString service, QString account,
                                          QByteArray data) override;
    [[nodiscard]] QCoro::Task<Status> remove(QString service, QString account) override;

    // Whether the session bus has a Secret Service running or ready to be started.
    [[nodiscard]] QCoro::Task<bool> isAvailable() const;

    // What every operation carries with it, so that it never needs the keychain again.
    struct Session;

private:
    std::shared_ptr<Session> m_session;
};
