#include "WindowSize.h"

#include "UserDefaults.h"

#include <QWindow>

#include <utility>

namespace {
// Larger than any screen: a stored size beyond it was not written by this program.
constexpr int largestSide = 100000;
} // namespace

WindowSize::WindowSize(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleTime);
    connect(&m_settle, &QTimer::timeout, this, &WindowSize::store);
}

WindowSize::~WindowSize()
{
    store();
}

std::optional<QSize> WindowSize::parse(QByteArrayView text)
{
    const qsizetype x = text.indexOf('x');
    if (x <= 0)
        return std::nullopt;
    bool widthOK = false;
    bool heightOK = false;
    const int width = text.first(x).toInt(&widthOK);
    const int height = text.sliced(x + 1).toInt(&heightOK);
    if (!widthOK || !heightOK || width <= 0 || height <= 0 || width > largestSide ||
        height > largestSide)
        return std::nullopt;
    return QSize(width, height);
}

std::optional<QSize> WindowSize::stored() const
{
    const auto value = m_defaults.data(QString(key));
    return value ? parse(*value) : std::nullopt;
}

QSize WindowSize::fitted(std::optional<QSize> stored, QSize available)
{
    QSize size = stored.value_or(defaultSize);
    if (!available.isEmpty())
        size = size.boundedTo(available);
    return size.expandedTo(minimumSize);
}

void WindowSize::follow(QWindow &window)
{
    const auto resized = [this, &window] {
        if ((window.windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0) {
            m_pending.reset();
            m_settle.stop();
            return;
        }
        m_pending = window.size();
        m_settle.start();
    };
    connect(&window, &QWindow::widthChanged, this, resized);
    connect(&window, &QWindow::heightChanged, this, resized);
    // A resize that has not settled when the window closes is stored then.
    connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            store();
    });
}

void WindowSize::store()
{
    m_settle.stop();
    const auto size = std::exchange(m_pending, std::nullopt);
    if (!size || size->isEmpty() || stored() == size)
        return;
    // A size that does not reach the disk is only the next start's default: nothing to say.
    (void)m_defaults.setData(QString(key), QByteArray::number(size->width()) + 'x' +
                                               QByteArray::number(size->height()));
}
