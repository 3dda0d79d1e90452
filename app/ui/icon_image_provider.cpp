/*
 * Turns an icon id with an optional colour into a picture: the id is split at its query, the SVG
 * is read from the resources, recoloured as text and painted onto a transparent canvas. An empty
 * name, an invalid colour, an unreadable file or a broken SVG gives a null image, and size is then
 * left unwritten.
 */
#include "app/ui/icon_image_provider.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QUrlQuery>

namespace quorlin::ui {

IconImageProvider::IconImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage IconImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const qsizetype query = id.indexOf(u'?');
    // Without a query, indexOf gives -1 and left(-1) returns the whole id.
    const QString name = id.left(query);
    // The colour comes without its "#", which would start the URL's fragment.
    const QString hex = query < 0 ? QString() : QUrlQuery(id.mid(query + 1)).queryItemValue(QStringLiteral("color"));
    const QColor color = hex.isEmpty() ? QColor(Qt::black) : QColor::fromString(u'#' + hex);

    QFile file(QStringLiteral(":/Quorlin/icons/%1.svg").arg(name));
    if (name.isEmpty() || !color.isValid() || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};

    // Without a size from the view: the drawing's own 24 × 24.
    const QSize pixels =
        requestedSize.width() > 0 && requestedSize.height() > 0 ? requestedSize : renderer.defaultSize();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The replaced text carries only RGB, so alpha is applied here: color=80ff0000 paints #ff0000
    // at 128/255, about half opacity.
    painter.setOpacity(color.alphaF());
    renderer.render(&painter);
    painter.end();
    if (size)
        *size = pixels;
    return image;
}

} // namespace quorlin::ui
