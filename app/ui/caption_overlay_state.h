#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/core/app_controller.h"

namespace quorlin::ui {

class TranscriptModel;

// The caption overlay: a small window over every other one with the two newest captions.
// Whether it shows, where, how big, its text size and whether it lets the mouse through
// are preferences, so they outlast the run. Main thread only.
class CaptionOverlayState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application state")

    Q_PROPERTY(bool shown READ shown NOTIFY preferencesChanged)
    Q_PROPERTY(bool clickThrough READ clickThrough NOTIFY preferencesChanged)
    Q_PROPERTY(int fontSize READ fontSize NOTIFY preferencesChanged)
    // False until the window has had a place on the desktop; it then starts at the bottom middle.
    Q_PROPERTY(bool placed READ placed NOTIFY preferencesChanged)
    Q_PROPERTY(int windowX READ windowX NOTIFY preferencesChanged)
    Q_PROPERTY(int windowY READ windowY NOTIFY preferencesChanged)
    Q_PROPERTY(int windowWidth READ windowWidth NOTIFY preferencesChanged)
    Q_PROPERTY(int windowHeight READ windowHeight NOTIFY preferencesChanged)
    Q_PROPERTY(bool subtitlesEnabled READ subtitlesEnabled NOTIFY preferencesChanged)
    // The two newest lines, oldest first, each {translatedText, sourceText}.
    Q_PROPERTY(QVariantList captions READ captions NOTIFY captionsChanged)

public:
    static constexpr int smallestFont = 14;
    static constexpr int largestFont = 72;

    CaptionOverlayState(AppController& app, TranscriptModel& lines, QObject* parent = nullptr);
    ~CaptionOverlayState() override;

    bool shown() const { return preferences().captionOverlayShown; }
    bool clickThrough() const { return preferences().captionOverlayClickThrough; }
    int fontSize() const { return preferences().captionOverlayFontSize; }
    bool placed() const { return preferences().captionOverlayX && preferences().captionOverlayY; }
    int windowX() const { return preferences().captionOverlayX.value_or(0); }
    int windowY() const { return preferences().captionOverlayY.value_or(0); }
    int windowWidth() const { return preferences().captionOverlayWidth; }
    int windowHeight() const { return preferences().captionOverlayHeight; }
    bool subtitlesEnabled() const { return preferences().subtitlesEnabled; }
    QVariantList captions() const;

    Q_INVOKABLE void setShown(bool shown);
    Q_INVOKABLE void setClickThrough(bool enabled);
    // Makes the text larger (a positive step) or smaller, within the limits.
    Q_INVOKABLE void changeFontSize(int step);
    // Where the user has put the window and how big it is now.
    Q_INVOKABLE void storeGeometry(int x, int y, int width, int height);

signals:
    void preferencesChanged();
    void captionsChanged();

private:
    const AppPreferences& preferences() const { return app_.preferences(); }
    void store(AppPreferences record);
    static QCoro::Task<> write(AppController* app, AppPreferences record);

    AppController& app_;
    TranscriptModel& lines_;
};

} // namespace quorlin::ui
