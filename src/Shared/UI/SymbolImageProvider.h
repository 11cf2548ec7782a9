#pragma once

#include <QColor>
#include <QQuickImageProvider>
#include <QUrl>

// The screens' symbols, tinted, for Image items: "image://symbol/<colour>/<name>", where the
// colour is #AARRGGBB without the '#' and the name one AppStyle maps ("doc.text", ...). An
// asynchronous Image has its symbol read and tinted on Qt's image thread. The symbol is drawn
// at the size asked for (an Image's sourceSize times the screen's pixel ratio), and every
// pixel takes the colour, its coverage kept as the alpha.
class SymbolImageProvider : public QQuickImageProvider {
public:
    static constexpr QLatin1StringView providerId{"symbol"};

    SymbolImageProvider();

    // The URL of `name` tinted with `color`; empty for a name AppStyle does not map.
    [[nodiscard]] static QUrl url(const QString &name, const QColor &color);

    // Adds the provider to `engine` unless it has one already.
    static void install(QQmlEngine &engine);

    // A null image for an id that is not <colour>/<name>, an unknown name or an unreadable
    // file.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
