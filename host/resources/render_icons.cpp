// Renders quorlin.svg into the PNG sizes of the hicolor theme and a Windows .ico that
// holds them. Run by the `quorlin_render_icons` target after the drawing changes:
//   render_icons <quorlin.svg> <output folder>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <cstdio>

namespace {

QByteArray pngOf(const QString& svgPath, int size)
{
    QImageReader reader(svgPath);
    reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return {};
    return png;
}

template <typename T>
void put(QByteArray& out, T value)
{
    const T little = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&little), sizeof little);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_icons <quorlin.svg> <output folder>\n");
        return 2;
    }
    const QString svg = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const int sizes[] = {16, 24, 32, 48, 64, 128, 256};

    QList<QByteArray> images;
    for (int size : sizes) {
        QByteArray png = pngOf(svg, size);
        QFile file(QStringLiteral("%1/quorlin-%2.png").arg(out).arg(size));
        if (png.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) {
            std::fprintf(stderr, "render_icons: cannot render size %d\n", size);
            return 1;
        }
        images.append(png);
    }

    // ICO: a directory of PNG-compressed images (Windows Vista and later).
    QByteArray ico;
    put<quint16>(ico, 0);
    put<quint16>(ico, 1);
    put<quint16>(ico, static_cast<quint16>(images.size()));
    quint32 offset = 6 + 16 * static_cast<quint32>(images.size());
    for (qsizetype i = 0; i < images.size(); ++i) {
        const int size = sizes[i];
        ico.append(static_cast<char>(size >= 256 ? 0 : size));
        ico.append(static_cast<char>(size >= 256 ? 0 : size));
        ico.append('\0');
        ico.append('\0');
        put<quint16>(ico, 1);
        put<quint16>(ico, 32);
        put<quint32>(ico, static_cast<quint32>(images[i].size()));
        put<quint32>(ico, offset);
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& png : images)
        ico.append(png);
    QFile icoFile(out + QStringLiteral("/quorlin.ico"));
    if (!icoFile.open(QIODevice::WriteOnly) || icoFile.write(ico) != ico.size()) {
        std::fprintf(stderr, "render_icons: cannot write quorlin.ico\n");
        return 1;
    }
    return 0;
}
