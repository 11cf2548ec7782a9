#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

// Turns the signals that ask a program to end (SIGTERM from a session that logs out or a
// service manager, SIGHUP from a closed terminal, SIGINT from Ctrl+C) into an ordinary quit, so
// that the program ends the way closing its window ends it: what typing of the last moments
// left uncopied is written, and every write in flight finishes. Killed by the signal's default
// action instead, it would lose up to a second of typing.
//
// Each handler serves once (SA_RESETHAND): a second signal of the same kind, while the first
// quit is still under way, ends the program at once, as the sender expects of a stuck one.
// One per process, made after the application object; the previous handlers come back when it
// is destroyed.
class QuitOnSignal : public QObject {
public:
    explicit QuitOnSignal(QObject *parent = nullptr);
    ~QuitOnSignal() override;
    QuitOnSignal(const QuitOnSignal &) = delete;
    QuitOnSignal &operator=(const QuitOnSignal &) = delete;

    // Whether such a signal has come. One that comes before the application's event loop
    // runs cannot end it (quitting then does nothing): the caller checks this before it
    // enters the loop, and does not enter it.
    [[nodiscard]] bool isRequested() const { return m_requested; }

private:
    void received();

    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_requested = false;
};
