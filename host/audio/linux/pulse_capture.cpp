#include "host/audio/linux/pulse_capture.h"

#include <condition_variable>
#include <mutex>
#include <string>

namespace quorlin::host::audio::pulse {

namespace {

constexpr pa_usec_t fragmentTime = 20 * PA_USEC_PER_MSEC;

struct SinkFormat {
    bool found = false;
    pa_sample_spec spec{};
    pa_channel_map map{};
    std::string monitor;
};

// The mix format for the packet conversion; formats it cannot read are asked for as
// float, which the server converts to.
MixFormat mixFormatFor(pa_sample_spec& spec)
{
    MixFormat format;
    format.sampleRate = spec.rate;
    format.channels = spec.channels;
    switch (spec.format) {
    case PA_SAMPLE_S16LE:
        format.kind = SampleKind::Integer;
        format.bitsPerSample = 16;
        break;
    case PA_SAMPLE_S32LE:
        format.kind = SampleKind::Integer;
        format.bitsPerSample = 32;
        break;
    default:
        spec.format = PA_SAMPLE_FLOAT32LE;
        format.kind = SampleKind::Float;
        format.bitsPerSample = 32;
        break;
    }
    return format;
}

class PulseCaptureStream final : public CaptureStream {
public:
    PulseCaptureStream(PulseConnection& connection, pa_stream* stream, const MixFormat& format)
        : connection_(connection), stream_(stream), format_(format), frameBytes_(format.bytesPerFrame())
    {
    }

    ~PulseCaptureStream() override
    {
        PulseConnection::Lock lock(connection_);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
    }

    // Main loop thread: a packet arrived or the stream changed state.
    void wake()
    {
        {
            std::lock_guard lock(wakeLock_);
            woken_ = true;
        }
        wakeSignal_.notify_one();
        connection_.signal();
    }

    MixFormat format() const override { return format_; }

    void waitForPacket(std::chrono::milliseconds limit) override
    {
        std::unique_lock lock(wakeLock_);
        wakeSignal_.wait_for(lock, limit, [this] { return woken_; });
        woken_ = false;
    }

    std::optional<std::size_t> nextPacketFrames() override
    {
        PulseConnection::Lock lock(connection_);
        if (pa_stream_get_state(stream_) != PA_STREAM_READY)
            return std::nullopt;
        if (!peeked_) {
            const void* data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(stream_, &data, &bytes) < 0)
                return std::nullopt;
            if (bytes == 0)
                return 0;
            if (bytes < frameBytes_) {
                pa_stream_drop(stream_);
                return 0;
            }
            peeked_ = true;
            data_ = static_cast<const std::uint8_t*>(data);
            frames_ = bytes / frameBytes_;
        }
        return frames_;
    }

    bool getPacket(CapturePacket& packet) override
    {
        if (!peeked_)
            return false;
        pa_threaded_mainloop_lock(connection_.mainloop()); // held until releasePacket
        packet.data = data_;
        packet.frames = frames_;
        packet.silent = data_ == nullptr; // a hole in the recording
        return true;
    }

    void releasePacket() override
    {
        pa_stream_drop(stream_);
        peeked_ = false;
        pa_threaded_mainloop_unlock(connection_.mainloop());
    }

private:
    PulseConnection& connection_;
    pa_stream* stream_;
    MixFormat format_;
    std::size_t frameBytes_;

    std::mutex wakeLock_;
    std::condition_variable wakeSignal_;
    bool woken_ = false;

    bool peeked_ = false;
    const std::uint8_t* data_ = nullptr;
    std::size_t frames_ = 0;
};

} // namespace

std::unique_ptr<CaptureStream> PulseCaptureDevice::open()
{
    PulseConnection::Lock lock(connection_);
    pa_context* context = connection_.context();
    std::string sinkName;
    if (!context || !defaultSink(connection_, context, sinkName))
        return nullptr;

    SinkFormat sink;
    const bool listed = connection_.await(pa_context_get_sink_info_by_name(
        context, sinkName.c_str(),
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* result = static_cast<SinkFormat*>(data);
            if (eol != 0 || !info || !info->monitor_source_name)
                return;
            result->found = true;
            result->spec = info->sample_spec;
            result->map = info->channel_map;
            result->monitor = info->monitor_source_name;
        },
        &sink));
    if (!listed || !sink.found || !pa_sample_spec_valid(&sink.spec))
        return nullptr;

    const MixFormat format = mixFormatFor(sink.spec);
    pa_stream* stream = pa_stream_new(context, "Quorlin capture", &sink.spec,
                                      pa_channel_map_valid(&sink.map) ? &sink.map : nullptr);
    if (!stream)
        return nullptr;
    auto capture = std::make_unique<PulseCaptureStream>(connection_, stream, format);
    auto wake = [](pa_stream*, void* self) { static_cast<PulseCaptureStream*>(self)->wake(); };
    pa_stream_set_state_callback(stream, wake, capture.get());
    pa_stream_set_read_callback(
        stream, [](pa_stream*, std::size_t, void* self) { static_cast<PulseCaptureStream*>(self)->wake(); },
        capture.get());

    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(fragmentTime, &sink.spec));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream, sink.monitor.c_str(), &attributes, flags) < 0)
        return nullptr;
    const bool ready = connection_.waitFor(
        [stream] {
            const auto state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
        },
        connectLimit);
    if (!ready || pa_stream_get_state(stream) != PA_STREAM_READY)
        return nullptr;
    return capture;
}

} // namespace quorlin::host::audio::pulse
