#pragma once

// What the desktop has been told about one of the program's windows, read from outside Qt.
// On X: the window's properties, as a window manager reads them. On Wayland: the requests the
// program sent the compositor, from the compositor's protocol log (the file WAYLAND_PROTOCOL_LOG
// names; scripts/wayland-session has weston write it).

#include "XDisplay.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <cstring>

struct DesktopWindow {
    QString title;
    // How the desktop tells which application the window belongs to: on X the class of
    // WM_CLASS (matched to the desktop entry's StartupWMClass), on Wayland the application id
    // (the desktop entry's name).
    QString application;
    // The title of the window this one is kept above (its transient parent), if any.
    QString parentTitle;

    friend bool operator==(const DesktopWindow &, const DesktopWindow &) = default;

    // The window as the desktop knows it. On Wayland the window is found by its title.
    static DesktopWindow of(QWindow &window)
    {
        return QGuiApplication::platformName() == u"wayland" ? fromProtocolLog(window.title())
                                                             : fromX(window.winId());
    }

private:
    static DesktopWindow fromX(WId id)
    {
        const XDisplay display;
        const auto text = [&](xcb_window_t window, const char *name) {
            return QString::fromUtf8(display.property(window, name));
        };
        DesktopWindow found;
        // Window managers read one or the other; both must name the window.
        const QString name = text(id, "_NET_WM_NAME");
        const QString legacyName = text(id, "WM_NAME");
        found.title =
            name == legacyName ? name : name + QStringLiteral(" (WM_NAME \"%1\")").arg(legacyName);
        // WM_CLASS holds the instance name, then the class, each ended by a zero byte.
        found.application = text(id, "WM_CLASS").split(QChar(0)).value(1);
        const QByteArray parent = display.property(id, "WM_TRANSIENT_FOR");
        if (parent.size() == sizeof(xcb_window_t)) {
            xcb_window_t parentId = 0;
            std::memcpy(&parentId, parent.constData(), sizeof parentId);
            found.parentTitle = text(parentId, "_NET_WM_NAME");
        }
        return found;
    }

    // Replays the requests to xdg_toplevel objects that the log holds so far; the window is the
    // live one titled `title`.
    static DesktopWindow fromProtocolLog(const QString &title)
    {
        struct Toplevel {
            QString title;
            QString applicationId;
            QString parent;
        };
        QFile log(qEnvironmentVariable("WAYLAND_PROTOCOL_LOG"));
        if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
            return {QStringLiteral("no compositor protocol log in WAYLAND_PROTOCOL_LOG"), {}, {}};
        // Lines such as "[...][proto] client 0x5577 rq xdg_toplevel@19.set_title("Quillet")".
        static const QRegularExpression created(QStringLiteral(
            R"(\]\[proto\] client (\S+) rq xdg_surface@\d+\.get_toplevel\(new id xdg_toplevel@(\d+)\)$)"));
        static const QRegularExpression request(
            QStringLiteral(R"(\]\[proto\] client (\S+) rq xdg_toplevel@(\d+)\.(\w+)\((.*)\)$)"));
        static const QRegularExpression text(QStringLiteral(R"re(^"(.*)"$)re"));
        static const QRegularExpression toplevel(QStringLiteral(R"(^xdg_toplevel@(\d+)$)"));
        QHash<QString, Toplevel> live;
        while (!log.atEnd()) {
            const QString line = QString::fromUtf8(log.readLine()).trimmed();
            if (const auto match = created.match(line); match.hasMatch()) {
                live.insert(match.captured(1) + u'@' + match.captured(2), {});
                continue;
            }
            const auto match = request.match(line);
            if (!match.hasMatch())
                continue;
            const QString client = match.captured(1);
            const QString id = client + u'@' + match.captured(2);
            const QString method = match.captured(3);
            const QString argument = match.captured(4);
            if (method == u"destroy") {
                live.remove(id);
            } else if (method == u"set_title") {
                live[id].title = text.match(argument).captured(1);
            } else if (method == u"set_app_id") {
                live[id].applicationId = text.match(argument).captured(1);
            } else if (method == u"set_parent") {
                const auto parent = toplevel.match(argument);
                live[id].parent =
                    parent.hasMatch() ? client + u'@' + parent.captured(1) : QString();
            }
        }
        for (const auto &window : std::as_const(live)) {
            if (window.title == title) {
                const auto parent = live.constFind(window.parent);
                return {window.title, window.applicationId,
                        parent == live.cend() ? QString() : parent->title};
            }
        }
        return {};
    }
};

inline char *toString(const DesktopWindow &window)
{
    return QTest::toString(QStringLiteral(R"(title "%1", application "%2", parent "%3")")
                               .arg(window.title, window.application, window.parentTitle));
}
