#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "app/engine/dubbing_session.h"
#include "app/engine/speech_path.h"
#include "app/studio/google_ai_studio_live_session.h"

namespace quorlin {

// The studio path: every captured chunk goes unchanged to a Gemini Live session, and the
// translated speech that comes back goes to the host as it arrives, one stream per turn,
// which the host plays without breaks (its own short buffer rides out late chunks). Each
// turn's transcriptions become one line; its delay runs from the last heard fragment of
// the turn's speech to the first of its dub handed to the host.
class StudioPath : public SpeechPath, public std::enable_shared_from_this<StudioPath> {
public:
    StudioPath(DubbingSession& session, QString apiKey);
    ~StudioPath() override;

    QCoro::Task<> open() override;
    void hear(QByteArrayView chunk) override;
    QCoro::Task<> stopSending() override;
    void finish() override;

private:
    void enqueueStudioAudio(const QByteArray& pcm);
    void finishDubStream();
    void finishStudioTurn(const QString& sourceText, const QString& translatedText);
    const GoogleAiStudioLiveSession* currentStudioSession() const;
    void measureStudioDelay();
    static QCoro::Task<> sendDubStream(std::shared_ptr<void> held, std::shared_ptr<StudioPath> self, const char* method,
                                       channel::Value arguments);

    DubbingSession& session_;
    QString apiKey_;
    std::unique_ptr<GoogleAiStudioLiveSession> liveSession_;
    // Kept until the path ends: a start still running may be inside it, and the delay of
    // its last turn may still be measured.
    std::unique_ptr<GoogleAiStudioLiveSession> closedSession_;
    bool dubStreamOpen_ = false; // a turn of translated speech is streaming to the host
    // The delay: the heard turn whose first dub was measured, a measurement waiting for
    // its turn's line, and the newest line with its turn.
    int measuredTurn_ = 0;
    std::optional<std::chrono::milliseconds> pendingStudioDelay_;
    int lastStudioTurn_ = 0;
    quint64 lastStudioLineId_ = 0;
};

} // namespace quorlin
