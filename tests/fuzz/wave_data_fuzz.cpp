// Synthesised audio on its way to the speakers: the WAVE header removal of the engine,
// then the host's WAV clip around the PCM, read back; and arbitrary bytes read as a clip.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/engine/wave_header.h"
#include "host/audio/wav_clip.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorlin;
using namespace quorlin::host::audio;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray audio = fuzz::bytes(data, size);
    const QByteArray pcm = stripWaveHeader(audio);
    fuzz::check(pcm == audio || (pcm.size() == audio.size() - 44 && audio.endsWith(pcm)),
                "the header removal keeps the audio or drops the first 44 bytes");

    const std::vector<std::uint8_t> samples(pcm.begin(), pcm.end());
    for (const float volume : {0.0f, 0.37f, 1.0f}) {
        const std::vector<std::uint8_t> clip = buildWavClip(samples, volume, 24000);
        const std::optional<ClipPcm> read = clipPcm(clip);
        fuzz::check(read && read->sampleRate == 24000 && read->size == samples.size(), "a clip reads back");
        if (volume == 1.0f)
            fuzz::check(std::equal(samples.begin(), samples.end(), read->data), "full volume keeps the samples");
    }

    const std::vector<std::uint8_t> raw(data, data + size);
    if (const std::optional<ClipPcm> read = clipPcm(raw))
        fuzz::check(read->data >= raw.data() && read->data + read->size <= raw.data() + raw.size(),
                    "a clip's samples lie inside it");
    return 0;
}
