#include "app/ui/caption_overlay_state.h"

#include <algorithm>

#include <QVariantMap>

#include "app/ui/transcript_model.h"

namespace quorlin::ui {

CaptionOverlayState::CaptionOverlayState(AppController& app, TranscriptModel& lines, QObject* parent)
    : QObject(parent), app_(app), lines_(lines)
{
    connect(&app_, &AppController::preferencesChanged, this, &CaptionOverlayState::preferencesChanged);
    connect(&lines_, &TranscriptModel::countChanged, this, &CaptionOverlayState::captionsChanged);
}

CaptionOverlayState::~CaptionOverlayState() = default;

QVariantList CaptionOverlayState::captions() const
{
    QVariantList captions;
    const auto& lines = lines_.lines();
    const std::size_t count = std::min<std::size_t>(2, lines.size());
    for (std::size_t i = count; i-- > 0;) {
        captions.append(QVariantMap{{QStringLiteral("translatedText"), lines[i].translatedText},
                                    {QStringLiteral("sourceText"), lines[i].sourceText}});
    }
    return captions;
}

void CaptionOverlayState::setShown(bool shown)
{
    if (shown == this->shown())
        return;
    AppPreferences record = preferences();
    record.captionOverlayShown = shown;
    store(std::move(record));
}

void CaptionOverlayState::setClickThrough(bool enabled)
{
    if (enabled == clickThrough())
        return;
    AppPreferences record = preferences();
    record.captionOverlayClickThrough = enabled;
    store(std::move(record));
}

void CaptionOverlayState::changeFontSize(int step)
{
    const int size = std::clamp(fontSize() + step, smallestFont, largestFont);
    if (size == fontSize())
        return;
    AppPreferences record = preferences();
    record.captionOverlayFontSize = size;
    store(std::move(record));
}

void CaptionOverlayState::storeGeometry(int x, int y, int width, int height)
{
    if (placed() && x == windowX() && y == windowY() && width == windowWidth() && height == windowHeight())
        return;
    AppPreferences record = preferences();
    record.captionOverlayX = x;
    record.captionOverlayY = y;
    record.captionOverlayWidth = width;
    record.captionOverlayHeight = height;
    store(std::move(record));
}

void CaptionOverlayState::store(AppPreferences record)
{
    // The record is in place once the write has begun; the file follows.
    write(&app_, std::move(record));
    emit preferencesChanged();
}

// By value: the overlay may be gone when the write ends; the controller outlives it.
QCoro::Task<> CaptionOverlayState::write(AppController* app, AppPreferences record)
{
    try {
        co_await app->updatePreferences(std::move(record));
    } catch (const std::exception&) {
        // Not shown to the user; the record in memory keeps the new value.
    }
}

} // namespace quorlin::ui
