#pragma once

#include <QLoggingCategory>
#include <QString>

#include <optional>

// GLib's D-Bus headers use `signals` as a member name, which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

// Every call the keychain makes into libsecret and GIO. Both are loaded only when the keychain
// is first used, so that starting the program pays neither for loading them nor for GIO's
// initialisation. GLib (which Qt loads anyway) and GObject (which costs next to nothing to
// load) stay linked: the keychain calls them directly.
#define QUILLET_SECRET_CALLS(CALL)                                                                 \
    CALL(g_cancellable_new)                                                                        \
    CALL(g_cancellable_cancel)                                                                     \
    CALL(g_cancellable_is_cancelled)                                                               \
    CALL(g_bus_get)                                                                                \
    CALL(g_bus_get_finish)                                                                         \
    CALL(g_dbus_connection_is_closed)                                                              \
    CALL(g_dbus_connection_call)                                                                   \
    CALL(g_dbus_connection_call_finish)                                                            \
    CALL(secret_attributes_build)                                                                  \
    CALL(secret_value_new)                                                                         \
    CALL(secret_value_get)                                                                         \
    CALL(secret_value_unref)                                                                       \
    CALL(secret_service_get)                                                                       \
    CALL(secret_service_get_finish)                                                                \
    CALL(secret_service_search)                                                                    \
    CALL(secret_service_search_finish)                                                             \
    CALL(secret_service_store)                                                                     \
    CALL(secret_service_store_finish)                                                              \
    CALL(secret_item_get_secret)                                                                   \
    CALL(secret_item_get_locked)                                                                   \
    CALL(secret_item_set_secret)                                                                   \
    CALL(secret_item_set_secret_finish)                                                            \
    CALL(secret_item_delete)                                                                       \
    CALL(secret_item_delete_finish)

// The keychain's log: failures only, never a stored value.
Q_DECLARE_LOGGING_CATEGORY(lcKeychain)

// The loaded calls, each under the name of the function it points to.
struct SecretCalls {
#define QUILLET_SECRET_CALL_MEMBER(name) decltype(&::name) name = nullptr;
    QUILLET_SECRET_CALLS(QUILLET_SECRET_CALL_MEMBER)
#undef QUILLET_SECRET_CALL_MEMBER
};

// libsecret, opened on the first call of `calls()` (on the main thread) and kept open for the
// rest of the process: GIO cannot be unloaded, and its worker thread and the objects it hands
// out outlive any one keychain. When the library cannot be opened or lacks one of the calls,
// the reason is logged once and `calls()` stays null.
class SecretLibrary {
public:
    // `fileName` as dlopen takes it: a library name found on the library path, or a path.
    explicit SecretLibrary(QString fileName);
    SecretLibrary(const SecretLibrary &) = delete;
    SecretLibrary &operator=(const SecretLibrary &) = delete;

    [[nodiscard]] const SecretCalls *calls();

private:
    QString m_fileName;
    bool m_tried = false;
    std::optional<SecretCalls> m_calls;
};
