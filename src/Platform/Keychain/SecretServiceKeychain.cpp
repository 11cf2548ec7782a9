#include "SecretServiceKeychain.h"
#include "SecretLibrary.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <utility>

struct SecretServiceKeychain::Session {
    SecretLibrary library;
    int busTimeoutMs = 0;
    // Both set by the first operation, which loads the library; null when it cannot be loaded.
    const SecretCalls *calls = nullptr;
    GCancellable *cancellable = nullptr;

    Session(QString libraryFileName, int busTimeoutMs_)
        : library(std::move(libraryFileName))
        , busTimeoutMs(busTimeoutMs_)
    {}
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;
    ~Session()
    {
        if (cancellable)
            g_object_unref(cancellable);
    }

    void load()
    {
        if (calls || !(calls = library.calls()))
            return;
        cancellable = calls->g_cancellable_new();
    }
};

namespace {

using Status = Keychain::Status;
using SessionPtr = std::shared_ptr<const SecretServiceKeychain::Session>;

constexpr auto secretServiceName = "org.freedesktop.secrets";
constexpr auto contentType = "text/plain";
constexpr auto serviceAttribute = "service";
constexpr auto accountAttribute = "account";

// --- GLib values held by C++ owners, so that they are released in coroutine frames too. ---

struct ErrorFree {
    void operator()(GError *error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct HashTableUnref {
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct SecretValueUnref {
    const SecretCalls *calls;
    void operator()(SecretValue *value) const { calls->secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

struct VariantUnref {
    void operator()(GVariant *variant) const { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// Shared, so that it can be handed from one coroutine to the next.
template<typename T> std::shared_ptr<T> adopt(T *object)
{
    return std::shared_ptr<T>(object, [](T *p) {
        if (p)
            g_object_unref(p);
    });
}

std::shared_ptr<GList> adoptItems(GList *items)
{
    return std::shared_ptr<GList>(items,
                                  [](GList *list) { g_list_free_full(list, g_object_unref); });
}

// --- Waiting for GLib's answers. ---

// Calls still waiting for their answer in this process.
int callsWaiting = 0;

// Qt drives GLib's main loop on Linux, unless it was built without GLib or QT_NO_GLIB is set;
// then the answers are fetched here, every few milliseconds while any call waits.
void keepGLibTurning()
{
    auto *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || dispatcher->inherits("QEventDispatcherGlib") ||
        !QCoreApplication::instance())
        return;
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setInterval(std::chrono::milliseconds(5));
        QObject::connect(timer, &QTimer::timeout, [] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            if (callsWaiting == 0)
                timer->stop();
        });
    }
    timer->start();
}

// One GIO call whose answer a coroutine awaits: start the call with `finished` and the
// address of this (a local of the coroutine), then co_await Answer{&call}. GIO always
// answers later, from the main loop, never inside the call that starts it.
//
// A call that ends because the keychain went (its cancellable cancelled) wakes nobody: the
// operations awaiting it belong to stores that went before the keychain, and resuming them
// would run their code on freed objects. Their frames stay suspended until the process ends.
struct PendingCall {
    GAsyncResult *result = nullptr;
    std::coroutine_handle<> waiter;
    const SecretCalls *calls;
    GCancellable *cancellable;

    explicit PendingCall(const SecretServiceKeychain::Session &session)
        : calls(session.calls)
        , cancellable(session.cancellable)
    {
        ++callsWaiting;
        keepGLibTurning();
    }
    PendingCall(const PendingCall &) = delete;
    PendingCall &operator=(const PendingCall &) = delete;
    ~PendingCall()
    {
        if (result)
            g_object_unref(result);
        else
            --callsWaiting;
    }

    static void finished(GObject *, GAsyncResult *result, gpointer data)
    {
        auto *call = static_cast<PendingCall *>(data);
        --callsWaiting;
        call->result = static_cast<GAsyncResult *>(g_object_ref(result));
        if (call->calls->g_cancellable_is_cancelled(call->cancellable))
            return;
        if (call->waiter)
            std::exchange(call->waiter, nullptr).resume();
    }
};

// The awaitable of a PendingCall; a plain pointer, as the coroutine machinery may copy it.
struct Answer {
    PendingCall *call;

    [[nodiscard]] bool await_ready() const noexcept { return call->result != nullptr; }
    void await_suspend(std::coroutine_handle<> handle) const noexcept { call->waiter = handle; }
    [[nodiscard]] GAsyncResult *await_resume() const noexcept { return call->result; }
};

// --- Items. ---

// Generic passwords identified by service and account. The schema name is not matched, so
// items made by other programs with the same two attributes (secret-tool) are found too.
const SecretSchema *genericPasswordSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "com.northwick.quillet.desktop.GenericPassword";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {serviceAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {accountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

AttributesPtr attributesFor(const SecretCalls &calls, const QString &service,
                            const QString &account)
{
    return AttributesPtr(calls.secret_attributes_build(
        genericPasswordSchema(), serviceAttribute, service.toUtf8().constData(), accountAttribute,
        account.toUtf8().constData(), nullptr));
}

void logError(const char *operation, const GError *error)
{
    qCDebug(lcKeychain, "%s failed: %s", operation, error ? error->message : "item is locked");
}

// True when the bus daemon's answer to NameHasOwner is true, or its ListActivatableNames
// holds the Secret Service.
bool namesSecretService(GVariant *reply)
{
    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(b)"))) {
        gboolean answer = FALSE;
        g_variant_get(reply, "(b)", &answer);
        return answer;
    }
    const gchar **names = nullptr;
    g_variant_get(reply, "(^a&s)", &names);
    bool found = false;
    for (auto name = names; name && *name && !found; ++name)
        found = g_strcmp0(*name, secretServiceName) == 0;
    g_free(names);
    return found;
}

QCoro::Task<bool> askBus(std::shared_ptr<GDBusConnection> bus, const char *method,
                         GVariant *parameters, const GVariantType *replyType, SessionPtr session)
{
    const SecretCalls &calls = *session->calls;
    PendingCall call(*session);
    calls.g_dbus_connection_call(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", method, parameters, replyType,
                                 G_DBUS_CALL_FLAGS_NONE, session->busTimeoutMs,
                                 session->cancellable, &PendingCall::finished, &call);
    GAsyncResult *result = co_await Answer{&call};
    GError *error = nullptr;
    const VariantPtr reply(calls.g_dbus_connection_call_finish(bus.get(), result, &error));
    const ErrorPtr failure(error);
    if (!reply) {
        logError(method, error);
        co_return false;
    }
    co_return namesSecretService(reply.get());
}

QCoro::Task<bool> secretServiceAvailable(SessionPtr session)
{
    if (!session->calls)
        co_return false;
    const SecretCalls &calls = *session->calls;
    // The same shared connection that libsecret uses, so both see the same bus.
    PendingCall connecting(*session);
    calls.g_bus_get(G_BUS_TYPE_SESSION, session->cancellable, &PendingCall::finished, &connecting);
    GAsyncResult *result = co_await Answer{&connecting};
    GError *error = nullptr;
    const auto bus = adopt(calls.g_bus_get_finish(result, &error));
    const ErrorPtr failure(error);
    if (!bus || calls.g_dbus_connection_is_closed(bus.get())) {
        logError("Connecting to the session bus", error);
        co_return false;
    }
    auto owned = askBus(bus, "NameHasOwner", g_variant_new("(s)", secretServiceName),
                        G_VARIANT_TYPE("(b)"), session);
    if (co_await std::move(owned))
        co_return true;
    auto activatable =
        askBus(bus, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), session);
    co_return co_await std::move(activatable);
}

// The process's Secret Service connection with a session for passing secrets; null when
// there is no such service.
QCoro::Task<std::shared_ptr<SecretService>> openSecretService(SessionPtr session)
{
    auto asking = secretServiceAvailable(session);
    if (!co_await std::move(asking))
        co_return std::shared_ptr<SecretService>();
    const SecretCalls &calls = *session->calls;
    PendingCall call(*session);
    calls.secret_service_get(SECRET_SERVICE_OPEN_SESSION, session->cancellable,
                             &PendingCall::finished, &call);
    GAsyncResult *result = co_await Answer{&call};
    GError *error = nullptr;
    auto secrets = adopt(calls.secret_service_get_finish(result, &error));
    const ErrorPtr failure(error);
    if (!secrets)
        logError("Opening the Secret Service", error);
    co_return secrets;
}

struct Found {
    Status status = Status::failure;
    std::shared_ptr<GList> items; // of SecretItem
};

// Every item stored for (service, account), unlocking a locked keyring on the way (which a
// desktop asks the user about). Searching with unlocking, rather than the plain lookup and
// clear calls, keeps items in a locked keyring from passing as absent.
QCoro::Task<Found> findItems(std::shared_ptr<SecretService> secrets, SessionPtr session,
                             QString service, QString account, SecretSearchFlags extraFlags)
{
    const SecretCalls &calls = *session->calls;
    const AttributesPtr attributes = attributesFor(calls, service, account);
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | extraFlags);
    PendingCall call(*session);
    calls.secret_service_search(secrets.get(), genericPasswordSchema(), attributes.get(), flags,
                                session->cancellable, &PendingCall::finished, &call);
    GAsyncResult *result = co_await Answer{&call};
    GError *error = nullptr;
    auto items = adoptItems(calls.secret_service_search_finish(secrets.get(), result, &error));
    const ErrorPtr failure(error);
    if (error) {
        logError("Searching", error);
        co_return Found{Status::failure, nullptr};
    }
    co_return Found{items ? Status::success : Status::itemNotFound, items};
}

// --- The operations: values only, as the keychain may be gone when an answer arrives. ---

QCoro::Task<Keychain::ReadResult> readItem(SessionPtr session, QString service, QString account)
{
    auto opening = openSecretService(session);
    const auto secrets = co_await std::move(opening);
    if (!secrets)
        co_return Keychain::ReadResult{Status::failure, {}};
    auto finding = findItems(secrets, session, service, account, SECRET_SEARCH_LOAD_SECRETS);
    const Found found = co_await std::move(finding);
    if (found.status != Status::success)
        co_return Keychain::ReadResult{found.status, {}};

    // Without a secret the item stayed locked: the user declined to unlock the keyring.
    const SecretCalls &calls = *session->calls;
    const SecretValuePtr value(
        calls.secret_item_get_secret(static_cast<SecretItem *>(found.items->data)),
        SecretValueUnref{&calls});
    if (!value) {
        logError("Reading", nullptr);
        co_return Keychain::ReadResult{Status::failure, {}};
    }
    gsize length = 0;
    const gchar *bytes = calls.secret_value_get(value.get(), &length);
    co_return Keychain::ReadResult{Status::success,
                                   QByteArray(bytes, static_cast<qsizetype>(length))};
}

QCoro::Task<Status> updateItems(SessionPtr session, QString service, QString account,
                                QByteArray data)
{
    auto opening = openSecretService(session);
    const auto secrets = co_await std::move(opening);
    if (!secrets)
        co_return Status::failure;
    auto finding = findItems(secrets, session, service, account, SECRET_SEARCH_ALL);
    const Found found = co_await std::move(finding);
    if (found.status != Status::success)
        co_return found.status;

    const SecretCalls &calls = *session->calls;
    const SecretValuePtr value(calls.secret_value_new(data.constData(), data.size(), contentType),
                               SecretValueUnref{&calls});
    for (GList *node = found.items.get(); node; node = node->next) {
        auto *item = static_cast<SecretItem *>(node->data);
        if (calls.secret_item_get_locked(item)) {
            logError("Updating", nullptr);
            co_return Status::failure;
        }
        PendingCall call(*session);
        calls.secret_item_set_secret(item, value.get(), session->cancellable,
                                     &PendingCall::finished, &call);
        GAsyncResult *result = co_await Answer{&call};
        GError *error = nullptr;
        const bool stored = calls.secret_item_set_secret_finish(item, result, &error);
        const ErrorPtr failure(error);
        if (!stored) {
            logError("Updating", error);
            co_return Status::failure;
        }
    }
    co_return Status::success;
}

QCoro::Task<Status> addItem(SessionPtr session, QString service, QString account, QByteArray data)
{
    auto opening = openSecretService(session);
    const auto secrets = co_await std::move(opening);
    if (!secrets)
        co_return Status::failure;

    const SecretCalls &calls = *session->calls;
    const AttributesPtr attributes = attributesFor(calls, service, account);
    const SecretValuePtr value(calls.secret_value_new(data.constData(), data.size(), contentType),
                               SecretValueUnref{&calls});
    // The label is what keyring managers such as Seahorse list.
    const QByteArray label = (account + u" (" + service + u')').toUtf8();
    PendingCall call(*session);
    calls.secret_service_store(secrets.get(), genericPasswordSchema(), attributes.get(),
                               SECRET_COLLECTION_DEFAULT, label.constData(), value.get(),
                               session->cancellable, &PendingCall::finished, &call);
    GAsyncResult *result = co_await Answer{&call};
    GError *error = nullptr;
    const bool stored = calls.secret_service_store_finish(secrets.get(), result, &error);
    const ErrorPtr failure(error);
    if (!stored) {
        logError("Adding", error);
        co_return Status::failure;
    }
    co_return Status::success;
}

QCoro::Task<Status> removeItems(SessionPtr session, QString service, QString account)
{
    auto opening = openSecretService(session);
    const auto secrets = co_await std::move(opening);
    if (!secrets)
        co_return Status::failure;
    auto finding = findItems(secrets, session, service, account, SECRET_SEARCH_ALL);
    const Found found = co_await std::move(finding);
    if (found.status != Status::success)
        co_return found.status;

    const SecretCalls &calls = *session->calls;
    for (GList *node = found.items.get(); node; node = node->next) {
        auto *item = static_cast<SecretItem *>(node->data);
        PendingCall call(*session);
        calls.secret_item_delete(item, session->cancellable, &PendingCall::finished, &call);
        GAsyncResult *result = co_await Answer{&call};
        GError *error = nullptr;
        const bool deleted = calls.secret_item_delete_finish(item, result, &error);
        const ErrorPtr failure(error);
        if (!deleted) {
            logError("Deleting", error);
            co_return Status::failure;
        }
    }
    co_return Status::success;
}

} // namespace

SecretServiceKeychain::SecretServiceKeychain(std::chrono::milliseconds busTimeout, QString library)
    : m_session(std::make_shared<Session>(std::move(library), static_cast<int>(busTimeout.count())))
{}

SecretServiceKeychain::~SecretServiceKeychain()
{
    if (m_session->cancellable)
        m_session->calls->g_cancellable_cancel(m_session->cancellable);
}

QCoro::Task<bool> SecretServiceKeychain::isAvailable() const
{
    m_session->load();
    return secretServiceAvailable(m_session);
}

QCoro::Task<Keychain::ReadResult> SecretServiceKeychain::read(QString service, QString account)
{
    m_session->load();
    return readItem(m_session, std::move(service), std::move(account));
}

QCoro::Task<Keychain::Status> SecretServiceKeychain::update(QString service, QString account,
                                                            QByteArray data)
{
    m_session->load();
    return updateItems(m_session, std::move(service), std::move(account), std::move(data));
}

QCoro::Task<Keychain::Status> SecretServiceKeychain::add(QString service, QString account,
                                                         QByteArray data)
{
    m_session->load();
    return addItem(m_session, std::move(service), std::move(account), std::move(data));
}

QCoro::Task<Keychain::Status> SecretServiceKeychain::remove(QString service, QString account)
{
    m_session->load();
    return removeItems(m_session, std::move(service), std::move(account));
}
