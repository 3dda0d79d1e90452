// Studio server messages read by the wire module alone: what one message says, as a text
// and as a binary frame, and audio parts that come back as they were sent.

#include <cstddef>
#include <cstdint>
#include <exception>

#include <QStringDecoder>

#include "app/studio/studio_wire.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorlin;

namespace {

std::optional<StudioServerMessage> readOrNothing(const QByteArray& message, bool binary, bool* failed)
{
    try {
        return readStudioMessage(message, binary);
    } catch (const std::exception&) {
        *failed = true;
        return std::nullopt;
    }
}

void checkConsistent(const StudioServerMessage& m)
{
    const int kinds = int(m.error.has_value()) + int(m.setupComplete) + int(m.goAway.has_value());
    const bool content = m.heard || m.spoken || !m.audio.isEmpty() || m.audioUnreadable || m.turnComplete;
    fuzz::check(kinds <= 1 && !(kinds == 1 && content), "an error, setup or goAway message says nothing else");
    fuzz::check(!m.goAway || m.goAway->count() >= 0, "no negative time left");
    fuzz::check((!m.heard || !m.heard->isEmpty()) && (!m.spoken || !m.spoken->isEmpty()),
                "transcription fragments are never empty");
    fuzz::check(!(m.audioUnreadable && m.turnComplete), "an unreadable message completes no turn");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    bool binaryFailed = false;
    const auto binary = readOrNothing(input, true, &binaryFailed);
    if (binary)
        checkConsistent(*binary);

    // Valid UTF-8 reads the same in either kind of frame.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = decoder.decode(input);
    if (!decoder.hasError()) {
        bool textFailed = false;
        const auto text = readOrNothing(input, false, &textFailed);
        fuzz::check(textFailed == binaryFailed && text.has_value() == binary.has_value(),
                    "text and binary frames are read alike");
        if (text)
            fuzz::check(text->audio == binary->audio && text->heard == binary->heard, "same content either way");
    }

    // The input as the audio of a turn comes back unchanged.
    const QByteArray turn =
        R"({"serverContent":{"modelTurn":{"parts":[{"inlineData":{"data":")" + input.toBase64() + R"("}}]}}})";
    const auto audio = readStudioMessage(turn, true);
    fuzz::check(audio && audio->audio.size() == 1 && audio->audio.front() == input, "audio comes back as sent");
    return 0;
}
