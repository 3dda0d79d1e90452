#include "host/audio/linux/pulse_player.h"

#include <algorithm>

#include "host/audio/wav_clip.h"

namespace quorlin::host::audio::pulse {

namespace {

// How much longer than the clip itself the player waits for the server.
constexpr std::chrono::milliseconds playbackSlack{3000};

// The dub's latency through the server: small, so that a clip is heard soon after it is
// handed over (the server's default is about 250 ms), and enough to ride out a busy
// machine without underruns.
constexpr std::uint32_t playbackLatencyMs = 50;

bool streamSettled(pa_stream* stream)
{
    const auto state = pa_stream_get_state(stream);
    return state != PA_STREAM_CREATING && state != PA_STREAM_UNCONNECTED;
}

} // namespace

void PulsePlayer::play(const std::vector<std::uint8_t>& clip)
{
    const auto pcm = clipPcm(clip);
    if (!pcm || pcm->sampleRate <= 0 || pcm->size < 2)
        return;
    const std::size_t length = pcm->size & ~std::size_t{1}; // whole samples only
    const auto duration = std::chrono::milliseconds(length * 500 / static_cast<std::size_t>(pcm->sampleRate));

    PulseConnection::Lock lock(connection_);
    if (cutOff_)
        return;
    pa_context* context = connection_.context();
    if (!context)
        return;
    pa_sample_spec sampleSpec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(pcm->sampleRate), 1};
    if (!pa_sample_spec_valid(&sampleSpec))
        return;
    pa_stream* stream = pa_stream_new(context, "Quorlin dub", &sampleSpec, nullptr);
    if (!stream)
        return;
    auto wake = [](pa_stream*, void* connection) { static_cast<PulseConnection*>(connection)->signal(); };
    pa_stream_set_state_callback(stream, wake, &connection_);
    pa_stream_set_write_callback(
        stream, [](pa_stream*, std::size_t, void* connection) { static_cast<PulseConnection*>(connection)->signal(); },
        &connection_);

    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength =
        static_cast<std::uint32_t>(pa_usec_to_bytes(playbackLatencyMs * PA_USEC_PER_MSEC, &sampleSpec));
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    if (pa_stream_connect_playback(stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) >= 0
        && connection_.waitFor([this, stream] { return cutOff_ || streamSettled(stream); }, connectLimit) && !cutOff_
        && pa_stream_get_state(stream) == PA_STREAM_READY) {
        std::size_t offset = 0;
        bool failed = false;
        while (offset < length && !failed) {
            const bool writable = connection_.waitFor(
                [this, stream] {
                    return cutOff_ || pa_stream_get_state(stream) != PA_STREAM_READY
                           || pa_stream_writable_size(stream) >= 2;
                },
                duration + playbackSlack);
            if (!writable || cutOff_ || pa_stream_get_state(stream) != PA_STREAM_READY) {
                failed = true;
                break;
            }
            const std::size_t room = pa_stream_writable_size(stream) & ~std::size_t{1};
            const std::size_t count = std::min(room, length - offset);
            if (pa_stream_write(stream, pcm->data + offset, count, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                failed = true;
            offset += count;
        }
        // A clip that cannot be played to its end, or is cut off, ends here; nothing is reported.
        if (!failed)
            connection_.await(pa_stream_drain(stream, nullptr, nullptr), duration + playbackSlack,
                              [this] { return cutOff_; });
    }
    // Disconnecting drops whatever the server still holds of a clip that was cut off.
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

void PulsePlayer::cutOff()
{
    PulseConnection::Lock lock(connection_);
    cutOff_ = true;
    connection_.signal();
}

} // namespace quorlin::host::audio::pulse
