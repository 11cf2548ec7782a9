#pragma once

#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

// Notices when the main thread stays away from its event loop for too long. A watchdog
// thread posts a ping to the main thread's event loop and waits for it to be answered; a
// ping left unanswered for the threshold is a hang. The main thread's stack is taken at that
// moment (a signal to the main thread whose handler only records return addresses into
// memory prepared beforehand), and once the main thread is back and answers the ping,
// hangEnded() reports how long it was away. The main thread does nothing but answer pings.
class HangMonitor : public QObject {
    Q_OBJECT

public:
    // Monotonic milliseconds; called from the watchdog thread and the main thread.
    using Clock = std::function<qint64()>;

    struct Options {
        std::chrono::milliseconds threshold{2000};
        // How often the watchdog looks; also the longest delay of noticing a hang.
        std::chrono::milliseconds pollInterval{250};
        Clock clock; // empty: the steady clock
        bool captureStack = true;
    };

    explicit HangMonitor(Options options, QObject *parent = nullptr);
    ~HangMonitor() override;

    // Starts watching the thread this object lives in (call it there). Later calls do nothing.
    void start();

Q_SIGNALS:
    // The main thread answered again after a hang of `milliseconds`; `frames` are its return
    // addresses when the hang was noticed, innermost first (empty when they could not be
    // taken).
    void hangEnded(qint64 milliseconds, QList<quint64> frames);

private:
    struct Watchdog;

    void answerPing(qint64 sentAt);

    Options m_options;
    std::unique_ptr<Watchdog> m_watchdog;
};
