#include "app/studio/studio_transcript.h"

#include <utility>

#include "app/core/clock.h"

namespace quorlin {

void appendTranscript(QString& buffer, const QString& text)
{
    if (text.isEmpty())
        return;
    if (!buffer.isEmpty() && !buffer.endsWith(QLatin1Char(' ')) && !text.startsWith(QLatin1Char(' ')))
        buffer += QLatin1Char(' ');
    buffer += text;
}

StudioTranscript::StudioTranscript(Clock& clock, std::chrono::milliseconds quiet, LineCallback onLine)
    : clock_(clock), quiet_(quiet), onLine_(std::move(onLine)),
      quietTimer_(clock.createTimer(true, [this] { flush(); }))
{
}

StudioTranscript::~StudioTranscript() = default;

void StudioTranscript::add(const std::optional<QString>& heard, const std::optional<QString>& spoken)
{
    if (heard) {
        appendTranscript(heard_, *heard);
        if (!heardTurn_.open)
            heardTurn_ = StudioHeardTurn{heardTurn_.number + 1, clock_.now(), clock_.now(), true};
        heardTurn_.until = clock_.now();
    }
    if (spoken)
        appendTranscript(spoken_, *spoken);
    if (heard || spoken)
        quietTimer_->start(quiet_);
}

void StudioTranscript::flush()
{
    quietTimer_->stop();
    heardTurn_.open = false;
    const QString source = std::exchange(heard_, {}).trimmed();
    const QString translated = std::exchange(spoken_, {}).trimmed();
    if ((!source.isEmpty() || !translated.isEmpty()) && onLine_)
        onLine_(source, translated);
}

} // namespace quorlin
