#pragma once

#include <QQuickImageProvider>

namespace quorlin::ui {

// Serves the line icons (qrc:/Quorlin/icons/<name>.svg) to the views as
// "image://icons/<name>?color=rrggbb": the drawing's `currentColor` becomes the asked
// colour, and the SVG is rendered at the requested pixel size, so an icon is sharp at any
// size and device pixel ratio. An unknown name gives no image (the view warns).
class IconImageProvider : public QQuickImageProvider {
public:
    IconImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace quorlin::ui
