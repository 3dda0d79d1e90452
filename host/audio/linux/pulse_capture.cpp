#include "host/audio/linux/pulse_capture.h"

#include <pulse/pulseaudio.h>

#include <string>

#include "host/audio/linux/pulse_program_capture.h"

namespace quorlin::host::audio::pulse {

namespace {

// While the output is awake the server hands over a packet per fragment, and every packet
// wakes this thread (the main thread only for sound: digital silence is gathered, see
// SilenceHold). 50 ms keeps a session listening to silence cheap (20 packets a second) and
// is still far finer than the engine's 220 ms silence check; without a fragment size the
// server would grant two-second fragments.
constexpr pa_usec_t fragmentTime = 50 * PA_USEC_PER_MSEC;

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

// A record stream of the default sink's monitor, on the capture thread's own loop.
class PulseCaptureStream final : public CaptureStream, private PulseCaptureLoop {
public:
    PulseCaptureStream(std::atomic<std::uint32_t>& capturedSink, WakeTarget& wakeTarget)
        : PulseCaptureLoop(wakeTarget), capturedSink_(capturedSink)
    {
    }

    ~PulseCaptureStream() override
    {
        capturedSink_.store(PA_INVALID_INDEX);
        if (stream_)
            releaseRecordStream(stream_);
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
    std::atomic<std::uint32_t>& capturedSink_;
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
    if (!connect("Quorlin capture"))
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

    pa_buffer_attr attributes = recordAttributes(fragmentTime, sink.sampleSpec);
    // Listening must not keep an idle output awake: the server may suspend it, as it would
    // without us, and then no packet comes until something plays (as with WASAPI loopback).
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE
                                                      | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
    if (pa_stream_connect_record(stream_, sink.monitor.c_str(), &attributes, flags) < 0)
        return false;
    if (!awaitReady(stream_))
        return false;
    capturedSink_.store(sink.index);
    return true;
}

} // namespace

std::unique_ptr<CaptureStream> PulseCaptureDevice::open()
{
    if (const std::string program = capturedProgram(); !program.empty())
        return openProgramCapture(program, wakeTarget_);
    auto stream = std::make_unique<PulseCaptureStream>(capturedSink_, wakeTarget_);
    if (!stream->open())
        return nullptr;
    return stream;
}

void PulseCaptureDevice::wake()
{
    PulseCaptureLoop::wake(wakeTarget_);
}

void PulseCaptureDevice::setProgram(const std::string& program)
{
    const std::lock_guard lock(programMutex_);
    program_ = program;
}

std::string PulseCaptureDevice::capturedProgram() const
{
    const std::lock_guard lock(programMutex_);
    return program_;
}

} // namespace quorlin::host::audio::pulse
