#pragma once

#include <QLatin1StringView>
#include <QObject>
#include <QSize>
#include <QTimer>

#include <chrono>
#include <optional>

class QWindow;
class UserDefaults;

// The main window's size between runs, kept in the user-defaults store: the window opens at
// the size it last had, fitted to the screen it opens on and never below its minimum.
class WindowSize : public QObject {
    Q_OBJECT

public:
    static constexpr QSize defaultSize{900, 650};
    static constexpr QSize minimumSize{720, 500};
    // Stored as "<width>x<height>" in whole points.
    static constexpr QLatin1StringView key{"window.size"};
    // A resize is stored once the window has kept its size this long, not at every step of
    // a drag.
    static constexpr std::chrono::milliseconds settleTime{500};

    explicit WindowSize(UserDefaults &defaults, QObject *parent = nullptr);
    // Stores a size still waiting for its resize to settle.
    ~WindowSize() override;

    // The size the window last had, if one was stored and reads as a size.
    [[nodiscard]] std::optional<QSize> stored() const;
    // The size to open at: `stored` (else the default), no larger than `available` (the
    // screen's room for windows; ignored when empty), and then no smaller than the minimum.
    [[nodiscard]] static QSize fitted(std::optional<QSize> stored, QSize available);
    [[nodiscard]] static std::optional<QSize> parse(QByteArrayView text);

    // Stores the window's size whenever it settles, and as it closes; maximised and
    // full-screen sizes are the screen's, not the user's, and are not stored.
    void follow(QWindow &window);

private:
    void store();

    UserDefaults &m_defaults;
    // The size of the last resize, until it is stored.
    std::optional<QSize> m_pending;
    QTimer m_settle;
};
