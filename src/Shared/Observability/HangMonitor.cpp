#include "HangMonitor.h"

#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace {

constexpr int maximumFrames = 128;
// How long the watchdog waits for the main thread's signal handler to take the stack.
constexpr auto captureTimeout = std::chrono::milliseconds(200);

// Filled by the signal handler: return addresses into memory that exists before any signal,
// then the count, then the flag the watchdog waits for.
void *capturedFrames[maximumFrames];
std::atomic<int> capturedCount = 0;
std::atomic<bool> captureDone = false;
// One capture at a time, whichever monitor asks.
std::mutex captureMutex;
std::once_flag handlerInstalled;

int stackSignal()
{
    // A real-time signal nothing else in the program uses.
    return SIGRTMIN + 4;
}

void onStackSignal(int)
{
    const int savedErrno = errno;
    const int count = ::backtrace(capturedFrames, maximumFrames);
    capturedCount.store(count, std::memory_order_release);
    captureDone.store(true, std::memory_order_release);
    errno = savedErrno;
}

void installStackHandler()
{
    // The first backtrace() loads the unwinder; that must not happen inside the handler.
    void *frame = nullptr;
    ::backtrace(&frame, 1);
    struct sigaction action {};
    action.sa_handler = onStackSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(stackSignal(), &action, nullptr);
}

// The stack of `thread` now, innermost first, without this handler's own frame.
QList<quint64> stackOf(pthread_t thread)
{
    const std::scoped_lock lock(captureMutex);
    captureDone = false;
    if (::pthread_kill(thread, stackSignal()) != 0)
        return {};
    const auto deadline = std::chrono::steady_clock::now() + captureTimeout;
    while (!captureDone.load(std::memory_order_acquire)) {
        if (std::chrono::steady_clock::now() > deadline)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int count = capturedCount.load(std::memory_order_acquire);
    QList<quint64> frames;
    for (int i = count > 1 ? 1 : 0; i < count; ++i)
        frames.append(quint64(reinterpret_cast<quintptr>(capturedFrames[i])));
    return frames;
}

qint64 steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

struct HangMonitor::Watchdog {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    // Guarded by `mutex`.
    bool pingOutstanding = false;
    qint64 pingSentAt = 0;
    bool hangNoticed = false;
    QList<quint64> frames;
    pthread_t watched{};
};

HangMonitor::HangMonitor(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    if (!m_options.clock)
        m_options.clock = steadyMilliseconds;
}

HangMonitor::~HangMonitor()
{
    if (!m_watchdog)
        return;
    {
        const std::scoped_lock lock(m_watchdog->mutex);
        m_watchdog->stopping = true;
    }
    m_watchdog->wake.notify_all();
    m_watchdog->thread.join();
}

void HangMonitor::start()
{
    if (m_watchdog)
        return;
    if (m_options.captureStack)
        std::call_once(handlerInstalled, installStackHandler);
    m_watchdog = std::make_unique<Watchdog>();
    Watchdog &watchdog = *m_watchdog;
    watchdog.watched = ::pthread_self();

    const auto post = [this](qint64 sentAt) {
        // Dropped by Qt when this object is gone; the destructor stops the thread first.
        QMetaObject::invokeMethod(
            this, [this, sentAt] { answerPing(sentAt); }, Qt::QueuedConnection);
    };
    // The first ping goes out now, so that a hang right after start counts from here.
    watchdog.pingOutstanding = true;
    watchdog.pingSentAt = m_options.clock();
    post(watchdog.pingSentAt);

    watchdog.thread = std::thread([this, &watchdog, post] {
        std::unique_lock lock(watchdog.mutex);
        while (!watchdog.wake.wait_for(lock, m_options.pollInterval,
                                       [&watchdog] { return watchdog.stopping; })) {
            const qint64 now = m_options.clock();
            if (!watchdog.pingOutstanding) {
                watchdog.pingOutstanding = true;
                watchdog.pingSentAt = now;
                post(now);
            } else if (!watchdog.hangNoticed &&
                       now - watchdog.pingSentAt >= m_options.threshold.count()) {
                watchdog.hangNoticed = true;
                if (m_options.captureStack) {
                    const qint64 sentAt = watchdog.pingSentAt;
                    lock.unlock();
                    QList<quint64> frames = stackOf(watchdog.watched);
                    lock.lock();
                    // Unless the main thread came back meanwhile: then the stack is not the
                    // hang's.
                    if (watchdog.hangNoticed && watchdog.pingSentAt == sentAt)
                        watchdog.frames = std::move(frames);
                }
            }
        }
    });
}

void HangMonitor::answerPing(qint64 sentAt)
{
    bool hang = false;
    QList<quint64> frames;
    {
        const std::scoped_lock lock(m_watchdog->mutex);
        hang = m_watchdog->hangNoticed;
        frames = std::exchange(m_watchdog->frames, {});
        m_watchdog->hangNoticed = false;
        m_watchdog->pingOutstanding = false;
    }
    if (hang)
        emit hangEnded(m_options.clock() - sentAt, frames);
}
