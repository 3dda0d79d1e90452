#include "host/audio/linux/pulse_stream_output.h"

#include <vector>

namespace quorlin::host::audio::pulse {

namespace {

// What the server may hold of a turn: enough to ride out a busy machine. Speech goes to it
// as soon as it may play, silence only up to the playback's low-water mark, so this
// depth does not delay the start.
constexpr std::uint32_t serverBufferMs = 100;
// How often the server asks for more, and how much it needs to start.
constexpr std::uint32_t requestMs = 10;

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
    const auto bytes = [](std::uint32_t ms) {
        return static_cast<std::uint32_t>(pa_usec_to_bytes(ms * PA_USEC_PER_MSEC, &streamSpec));
    };
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = bytes(serverBufferMs);
    attributes.prebuf = bytes(requestMs);
    attributes.minreq = bytes(requestMs);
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
    const std::size_t room = pa_stream_writable_size(stream_);
    const pa_buffer_attr* attributes = pa_stream_get_buffer_attr(stream_);
    if (room == static_cast<std::size_t>(-1) || !attributes)
        return;
    // What the server asks for is what its target holds less what it still has.
    const std::size_t queued = attributes->tlength > room ? attributes->tlength - room : 0;
    std::vector<std::int16_t> samples(room / 2);
    const std::size_t written = source_->read(samples.data(), samples.size(), queued / 2);
    if (written > 0)
        pa_stream_write(stream_, samples.data(), written * 2, nullptr, 0, PA_SEEK_RELATIVE);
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
