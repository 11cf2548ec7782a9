#include "AfterFirstFrame.h"

#include <QQuickWindow>
#include <QTimer>

#include <memory>

void afterFirstFrame(QQuickWindow &window, std::function<void()> work)
{
    // frameSwapped may come from the render thread, queued to this one, several times before
    // the first arrives: the connection is dropped at the first. The work then waits one more
    // turn of the event loop, so that the input and updates that came with the frame go first.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [connection, work = std::move(work), window = &window]() mutable {
            if (!*connection)
                return;
            QObject::disconnect(*connection);
            *connection = {};
            QTimer::singleShot(0, window, std::move(work));
        },
        Qt::QueuedConnection);
}
