#include "host/audio/linux/pulse_stream_output.h"

#include <vector>

namespace quorlin::host::audio::pulse {

namespace {

// The server's part of the latency; the jitter buffer is the playback's own.
constexpr std::uint32_t serverLatencyMs = 50;

const pa_sample_spec streamSpec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(StreamedPlayback::sampleRate), 1};

} // namespace

PulseStreamOutput::~PulseStreamOutput()
{
    cutOff();
}

void PulseStreamOutput::wake(StreamedPlayback& source)
{
    PulseConnection::Lock lock(connection_);
    if (cutOff_)
        return;
    source_ = &source;
    if (!stream_)
        openStream();
    else if (pa_stream_get_state(stream_) == PA_STREAM_READY)
        fill();
}

void PulseStreamOutput::cutOff()
{
    PulseConnection::Lock lock(connection_);
    cutOff_ = true;
    closeStream();
}

void PulseStreamOutput::openStream()
{
    pa_context* context = connection_.context();
    if (!context)
        return;
    stream_ = pa_stream_new(context, "Quorlin dub stream", &streamSpec, nullptr);
    if (!stream_)
        return;
    pa_stream_set_state_callback(stream_, onState, this);
    pa_stream_set_write_callback(stream_, onWritable, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(serverLatencyMs * PA_USEC_PER_MSEC, &streamSpec));
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    if (pa_stream_connect_playback(stream_, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
        closeStream();
}

void PulseStreamOutput::closeStream()
{
    if (!stream_)
        return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    // Disconnecting drops whatever the server still holds.
    if (pa_stream_get_state(stream_) == PA_STREAM_READY || pa_stream_get_state(stream_) == PA_STREAM_CREATING)
        pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    draining_ = false;
}

// Writes as much as the server asks for: speech, or silence while a turn waits. Once
// everything has been played, the stream drains instead and closes when it is done.
void PulseStreamOutput::fill()
{
    if (!stream_ || !source_ || cutOff_)
        return;
    if (source_->idle()) {
        if (!draining_) {
            draining_ = true;
            if (pa_operation* drain = pa_stream_drain(stream_, onDrained, this))
                pa_operation_unref(drain);
            else
                closeStream();
        }
        return;
    }
    std::size_t bytes = pa_stream_writable_size(stream_);
    if (bytes == static_cast<std::size_t>(-1))
        return;
    bytes &= ~std::size_t{1};
    if (bytes == 0)
        return;
    std::vector<std::int16_t> samples(bytes / 2);
    source_->read(samples.data(), samples.size());
    pa_stream_write(stream_, samples.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE);
}

void PulseStreamOutput::onState(pa_stream* stream, void* self)
{
    auto* output = static_cast<PulseStreamOutput*>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        output->fill();
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // The server went away: the next turn opens a new stream.
        output->closeStream();
        break;
    default:
        break;
    }
}

void PulseStreamOutput::onWritable(pa_stream*, std::size_t, void* self)
{
    static_cast<PulseStreamOutput*>(self)->fill();
}

// A turn that arrived while the stream drained keeps it open.
void PulseStreamOutput::onDrained(pa_stream* stream, int, void* self)
{
    auto* output = static_cast<PulseStreamOutput*>(self);
    if (stream != output->stream_)
        return;
    output->draining_ = false;
    if (output->source_->idle())
        output->closeStream();
    else
        output->fill();
}

} // namespace quorlin::host::audio::pulse
