#include "host/audio/linux/pulse_capture.h"

#include <pulse/pulseaudio.h>

#include <string>

namespace quorlin::host::audio::pulse {

namespace {

using namespace std::chrono_literals;

// While the output is awake the server hands over a packet per fragment, and every packet
// wakes this thread (the main thread only for sound: digital silence is gathered, see
// SilenceHold). 50 ms keeps a session listening to silence cheap (20 packets a second) and
// is still far finer than the engine's 220 ms silence check; without a fragment size the
// server would grant two-second fragments.
constexpr pa_usec_t fragmentTime = 50 * PA_USEC_PER_MSEC;
constexpr std::chrono::milliseconds setupLimit = 2000ms;

// The mix format for the packet conversion; formats it cannot read are asked for as
// float, which the server converts to.
MixFormat mixFormatFor(pa_sample_spec& sampleSpec)
{
    MixFormat format;
    format.sampleRate = sampleSpec.rate;
    format.channels = sampleSpec.channels;
    switch (sampleSpec.format) {
    case PA_SAMPLE_S16LE:
        format.kind = SampleKind::Integer;
        format.bitsPerSample = 16;
        break;
    case PA_SAMPLE_S32LE:
        format.kind = SampleKind::Integer;
        format.bitsPerSample = 32;
        break;
    default:
        sampleSpec.format = PA_SAMPLE_FLOAT32LE;
        format.kind = SampleKind::Float;
        format.bitsPerSample = 32;
        break;
    }
    return format;
}

// A main loop, a context and (once opened) a record stream, all owned by one thread.
class PulseCaptureStream final : public CaptureStream {
public:
    PulseCaptureStream(std::atomic<std::uint32_t>& capturedSink, PulseCaptureDevice::WakeTarget& wakeTarget)
        : mainloop_(pa_mainloop_new()), capturedSink_(capturedSink), wakeTarget_(wakeTarget)
    {
        const std::lock_guard lock(wakeTarget_.mutex);
        wakeTarget_.mainloop = mainloop_;
    }

    ~PulseCaptureStream() override
    {
        {
            const std::lock_guard lock(wakeTarget_.mutex);
            wakeTarget_.mainloop = nullptr;
        }
        capturedSink_.store(PA_INVALID_INDEX);
        if (stream_) {
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_mainloop_free(mainloop_);
    }

    bool open();

    MixFormat format() const override { return format_; }

    void waitForPacket() override
    {
        iterate(packetArrived_ ? 0 : -1);
        packetArrived_ = false;
    }

    std::optional<std::size_t> nextPacketFrames() override
    {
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
        packet.data = data_;
        packet.frames = frames_;
        packet.silent = data_ == nullptr; // a hole in the recording
        return true;
    }

    void releasePacket() override
    {
        pa_stream_drop(stream_);
        peeked_ = false;
    }

private:
    // Runs the main loop once, waiting at most `timeoutUs` (-1: no limit) for something to happen.
    bool iterate(int timeoutUs)
    {
        return pa_mainloop_prepare(mainloop_, timeoutUs) >= 0 && pa_mainloop_poll(mainloop_) >= 0
               && pa_mainloop_dispatch(mainloop_) >= 0;
    }

    // Runs the main loop until `done` holds; false at the limit or when the loop fails.
    template <typename Done>
    bool iterateUntil(Done done, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !iterate(static_cast<int>(left.count())))
                return false;
        }
        return true;
    }

    // Waits for an operation (bounded) and releases it.
    bool await(pa_operation* operation)
    {
        if (!operation)
            return false;
        const bool finished =
            iterateUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, setupLimit);
        if (!finished)
            pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return finished;
    }

    pa_mainloop* mainloop_;
    std::atomic<std::uint32_t>& capturedSink_;
    PulseCaptureDevice::WakeTarget& wakeTarget_;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    MixFormat format_;
    std::size_t frameBytes_ = 0;
    bool packetArrived_ = false;

    bool peeked_ = false;
    const std::uint8_t* data_ = nullptr;
    std::size_t frames_ = 0;
};

bool PulseCaptureStream::open()
{
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Quorlin");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "Quorlin");
    context_ = pa_context_new_with_proplist(pa_mainloop_get_api(mainloop_), "Quorlin capture", properties);
    pa_proplist_free(properties);
    if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    pa_context* const context = context_;
    const bool connected = iterateUntil(
        [context] {
            const auto state = pa_context_get_state(context);
            return state == PA_CONTEXT_READY || state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
        },
        setupLimit);
    if (!connected || pa_context_get_state(context_) != PA_CONTEXT_READY)
        return false;

    struct Sink {
        std::string name;
        bool found = false;
        std::uint32_t index = PA_INVALID_INDEX;
        pa_sample_spec sampleSpec{};
        pa_channel_map map{};
        std::string monitor;
    } sink;
    await(pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* server, void* data) {
            if (server && server->default_sink_name)
                static_cast<Sink*>(data)->name = server->default_sink_name;
        },
        &sink));
    if (sink.name.empty())
        return false;
    await(pa_context_get_sink_info_by_name(
        context_, sink.name.c_str(),
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* result = static_cast<Sink*>(data);
            if (eol != 0 || !info || !info->monitor_source_name)
                return;
            result->found = true;
            result->index = info->index;
            result->sampleSpec = info->sample_spec;
            result->map = info->channel_map;
            result->monitor = info->monitor_source_name;
        },
        &sink));
    if (!sink.found || !pa_sample_spec_valid(&sink.sampleSpec))
        return false;

    format_ = mixFormatFor(sink.sampleSpec);
    frameBytes_ = format_.bytesPerFrame();
    stream_ = pa_stream_new(context_, "Quorlin capture", &sink.sampleSpec,
                            pa_channel_map_valid(&sink.map) ? &sink.map : nullptr);
    if (!stream_)
        return false;
    pa_stream_set_read_callback(
        stream_,
        [](pa_stream*, std::size_t, void* self) { static_cast<PulseCaptureStream*>(self)->packetArrived_ = true; },
        this);

    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(fragmentTime, &sink.sampleSpec));
    // Listening must not keep an idle output awake: the server may suspend it, as it would
    // without us, and then no packet comes until something plays (as with WASAPI loopback).
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE
                                                      | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    if (pa_stream_connect_record(stream_, sink.monitor.c_str(), &attributes, flags) < 0)
        return false;
    pa_stream* const stream = stream_;
    const bool ready = iterateUntil(
        [stream] {
            const auto state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
        },
        setupLimit);
    if (!ready || pa_stream_get_state(stream_) != PA_STREAM_READY)
        return false;
    capturedSink_.store(sink.index);
    return true;
}

} // namespace

std::unique_ptr<CaptureStream> PulseCaptureDevice::open()
{
    auto stream = std::make_unique<PulseCaptureStream>(capturedSink_, wakeTarget_);
    if (!stream->open())
        return nullptr;
    return stream;
}

void PulseCaptureDevice::wake()
{
    const std::lock_guard lock(wakeTarget_.mutex);
    if (wakeTarget_.mainloop)
        pa_mainloop_wakeup(wakeTarget_.mainloop);
}

} // namespace quorlin::host::audio::pulse
