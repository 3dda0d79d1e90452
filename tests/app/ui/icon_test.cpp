// The line icons: drawn from their SVG files in the asked colour and pixel size, and
// every icon the screens name exists.
#include <cstdlib>
#include <string>

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <gmock/gmock.h>

#include "app/ui/icon_image_provider.h"
#include "tests/app/ui/view_harness.h"

namespace quorlin::test {
namespace {

using ui::ShellState;

// Draws every SVG in the resource folder at two sizes and checks the pixels, so a new icon file is
// covered without being listed here.
TEST(Icons, DrawInTheAskedColourAtTheAskedPixelSize)
{
    ui::IconImageProvider provider;
    const QStringList files = QDir(QStringLiteral(":/Quorlin/icons")).entryList({QStringLiteral("*.svg")});
    ASSERT_FALSE(files.isEmpty());
    const QColor asked(0x38, 0xbd, 0xf8);
    for (const QString& file : files) {
        // Cuts off the four characters of ".svg".
        const QString name = file.chopped(4);
        for (const QSize pixels : {QSize(16, 16), QSize(48, 40)}) {
            SCOPED_TRACE(name.toStdString() + " " + std::to_string(pixels.width()));
            QSize reported;
            const QImage image = provider.requestImage(name + QStringLiteral("?color=38bdf8"), &reported, pixels);
            // Ends the test on a wrong size, before the pixel loops run.
            ASSERT_EQ(image.size(), pixels);
            EXPECT_EQ(reported, pixels);
            int solid = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // Faint edge pixels lose colour precision through their low alpha, so they are
                    // skipped. The others may differ by 3 per channel for rounding.
                    if (pixel.alpha() < 128)
                        continue;
                    ++solid;
                    ASSERT_LE(std::abs(pixel.red() - asked.red()), 3) << x << "," << y;
                    ASSERT_LE(std::abs(pixel.green() - asked.green()), 3) << x << "," << y;
                    ASSERT_LE(std::abs(pixel.blue() - asked.blue()), 3) << x << "," << y;
                }
            }
            // A fully transparent image would pass the colour checks, as every pixel is skipped;
            // this catches it.
            EXPECT_GT(solid, 0);
        }
    }
    QSize reported;
    EXPECT_TRUE(provider.requestImage(QStringLiteral("noSuchIcon?color=38bdf8"), &reported, {16, 16}).isNull());
}

// Icon images below `item`, hidden ones included: each names the icon it draws.
void collectIcons(QQuickItem* item, QList<QQuickItem*>& icons)
{
    const QUrl source = item->property("source").toUrl();
    if (source.scheme() == QLatin1String("image") && source.host() == QLatin1String("icons"))
        icons.append(item);
    for (QQuickItem* child : item->childItems())
        collectIcons(child, icons);
}

// Goes by the icons the pages really ask for, so a misspelt name in a page shows up as an image
// that is not ready.
TEST(Icons, EveryIconOnTheScreensLoads)
{
    ViewHarness harness;
    ASSERT_TRUE(harness.waitForShell());
    // The settings page exists only while shown; the live and transcript pages always.
    for (const ShellState::Page page : {ShellState::Live, ShellState::Settings}) {
        harness.shell().go(page);
        harness.settle();
        QList<QQuickItem*> icons;
        collectIcons(harness.window->contentItem(), icons);
        // Keeps the loop below from passing because the walk found nothing.
        EXPECT_GE(icons.size(), 10);
        for (QQuickItem* icon : icons) {
            constexpr int ready = 1; // Image.Ready
            EXPECT_EQ(icon->property("status").toInt(), ready) << icon->property("source").toString().toStdString();
        }
    }
}

} // namespace
} // namespace quorlin::test
