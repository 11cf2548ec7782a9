/*
 * Loads libsecret on first use and fills a SecretCalls table with every function named in
 * QUILLET_SECRET_CALLS. calls() acts only on its first invocation. Later invocations return the
 * kept table, or null after a failure, without trying again or logging again.
 */
#include "SecretLibrary.h"

#include <QLoggingCategory>

#include <dlfcn.h>

#include <utility>

Q_LOGGING_CATEGORY(lcKeychain, "quillet.keychain", QtInfoMsg)

namespace {

// The address of `name` in the library opened as `handle` or in the libraries it depends on.
template<typename Function> bool resolve(void *handle, const char *name, Function &into)
{
    into = reinterpret_cast<Function>(dlsym(handle, name));
    return into != nullptr;
}

} // namespace

SecretLibrary::SecretLibrary(QString fileName)
    : m_fileName(std::move(fileName))
{}

const SecretCalls *SecretLibrary::calls()
{
    // std::exchange returns the old flag and sets it, so only the first call goes past this point.
    if (std::exchange(m_tried, true))
        return m_calls ? &*m_calls : nullptr;

    // RTLD_NOW binds every symbol while loading, so a broken dependency fails here rather than on
    // a later call.
    void *handle = dlopen(m_fileName.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qCWarning(lcKeychain, "The keychain is unavailable: %s", dlerror());
        return nullptr;
    }
    SecretCalls calls;
#define QUILLET_SECRET_CALL_RESOLVE(name)                                                          \
    if (!resolve(handle, #name, calls.name)) {                                                     \
        qCWarning(lcKeychain, "The keychain is unavailable: %s lacks %s", qPrintable(m_fileName),  \
                  #name);                                                                          \
        dlclose(handle);                                                                           \
        return nullptr;                                                                            \
    }
    // A missing call closes the handle and returns before m_calls is set, so a partly filled table
    // is never kept.
    QUILLET_SECRET_CALLS(QUILLET_SECRET_CALL_RESOLVE)
#undef QUILLET_SECRET_CALL_RESOLVE
    m_calls = calls;
    return &*m_calls;
}
