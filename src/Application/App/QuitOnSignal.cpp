#include "QuitOnSignal.h"

#include <QCoreApplication>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array quitSignals{SIGTERM, SIGHUP, SIGINT};

// The write end of the pipe the handler reports through; -1 while no QuitOnSignal exists.
volatile sig_atomic_t reportTo = -1;
std::array<struct sigaction, quitSignals.size()> previousActions{};

// Only async-signal-safe calls here: one byte down the pipe, errno left as it was.
void onQuitSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    if (reportTo >= 0)
        (void)::write(reportTo, &byte, 1);
    errno = saved;
}

} // namespace

QuitOnSignal::QuitOnSignal(QObject *parent)
    : QObject(parent)
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // without the pipe the signals keep their default action
    reportTo = m_pipe[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &QuitOnSignal::received);

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < quitSignals.size(); ++i)
        ::sigaction(quitSignals[i], &action, &previousActions[i]);
}

QuitOnSignal::~QuitOnSignal()
{
    if (m_pipe[0] < 0)
        return;
    for (std::size_t i = 0; i < quitSignals.size(); ++i)
        ::sigaction(quitSignals[i], &previousActions[i], nullptr);
    reportTo = -1;
    m_notifier.reset();
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void QuitOnSignal::received()
{
    char bytes[16];
    while (::read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
    m_requested = true;
    QCoreApplication::quit();
}
