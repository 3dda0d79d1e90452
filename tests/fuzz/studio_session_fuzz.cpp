// Studio server messages: a conversation of text and binary messages through the session's
// message handling, with time passing between them so transcripts are handed on.
//
// Input: messages separated by NUL bytes; a message that starts with 'B' is a binary
// frame of the bytes after it, any other is a text frame ('T' in front is dropped).

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "app/core/app_preferences.h"
#include "app/studio/google_ai_studio_live_session.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/manual_clock.h"

using namespace quorlin;
using namespace std::chrono_literals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString key = QStringLiteral("AIzaFuzzKey+/=");
    // Failures may quote what the server sent; they never show the key.
    const auto noKey = [](const QString& failure) {
        fuzz::check(!failure.contains(key) && !failure.contains(QLatin1String(QUrl::toPercentEncoding(key))),
                    "a failure text shows no key");
    };
    test::ManualClock clock;
    AppPreferences preferences;
    qsizetype audioBytes = 0;
    GoogleAiStudioLiveSession session({.apiKey = key, .preferences = &preferences, .clock = &clock},
                                      {.onTranslatedAudio = [&](const QByteArray& pcm) { audioBytes += pcm.size(); },
                                       .onError = noKey,
                                       .onStatus = [](const QString&) {},
                                       .onTranscript = [](const QString&, const QString&) {}});

    for (const QByteArray& piece : fuzz::bytes(data, size).split('\0')) {
        if (piece.startsWith('B')) {
            session.onMessage(piece.sliced(1), true);
        } else {
            // The socket delivers text frames as text: what is not UTF-8 never arrives as is.
            const QByteArray text = piece.startsWith('T') ? piece.sliced(1) : piece;
            session.onMessage(QString::fromUtf8(text).toUtf8(), false);
        }
        clock.advance(350ms);
    }
    clock.advance(1s);
    return 0;
}
