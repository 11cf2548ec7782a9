#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

// A D-Bus bus daemon of the test's own, started from `configFile` (a bus with no services and
// no service activation, say), so that nothing answers on it unless the test registers it.
// Stopped when it goes.
class PrivateBus {
public:
    explicit PrivateBus(const QString &configFile)
    {
        using namespace Qt::StringLiterals;
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStandardPaths::findExecutable(u"dbus-daemon"_s),
                        {u"--nofork"_s, u"--print-address=1"_s, u"--config-file="_s + configFile});
        if (QTest::qWaitFor([this] { return m_process.canReadLine(); }, 10'000))
            m_address = QString::fromUtf8(m_process.readLine().trimmed());
    }
    ~PrivateBus()
    {
        m_process.terminate();
        m_process.waitForFinished();
    }
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // The bus's address; empty when the daemon did not start.
    [[nodiscard]] const QString &address() const { return m_address; }

private:
    QProcess m_process;
    QString m_address;
};
