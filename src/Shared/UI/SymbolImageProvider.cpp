/*
 * Serves AppStyle's symbols as tinted images. url() packs the colour (hex ARGB without '#') and
 * the name into the image id. requestImage() splits the id at the first slash, resolves the name
 * to a theme SVG through AppStyle::symbol, reads it at the requested size and floods it with the
 * colour. install() registers the provider once per engine.
 */
#include "SymbolImageProvider.h"

#include "AppStyle.h"

#include <QImageReader>
#include <QPainter>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

SymbolImageProvider::SymbolImageProvider()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{}

QUrl SymbolImageProvider::url(const QString &name, const QColor &color)
{
    if (!AppStyle::hasSymbol(name))
        return {};
    return QUrl(u"image://%1/%2/%3"_s.arg(providerId, color.name(QColor::HexArgb).mid(1), name));
}

void SymbolImageProvider::install(QQmlEngine &engine)
{
    if (!engine.imageProvider(providerId))
        engine.addImageProvider(providerId, new SymbolImageProvider);
}

QImage SymbolImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype slash = id.indexOf(u'/');
    if (slash < 0)
        return {};
    // This puts back the '#' that url() dropped, so fromString parses the eight hex digits.
    const QColor color = QColor::fromString(u'#' + QStringView(id).left(slash));
    if (!color.isValid())
        return {};
    const QUrl file = AppStyle::symbol(id.mid(slash + 1));
    if (!file.isLocalFile())
        return {};
    QImageReader reader(file.toLocalFile());
    // The size is set before read() so the SVG is rendered at that size.
    if (requestedSize.isValid())
        reader.setScaledSize(requestedSize);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // SourceIn works on the image's alpha channel, which this format has.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // SourceIn keeps each pixel's coverage and replaces its colour.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    if (size)
        *size = image.size();
    return image;
}
