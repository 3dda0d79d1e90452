/*
 * Records one program by opening a record stream for each of its sink inputs and adding their
 * samples into one mono buffer. Server events and the initial list lead through consider() to a
 * sink query, whose answer opens the streams; readFrom() then adds each stream's audio at that
 * input's cursor. Packets are cut from the front of the buffer once the live inputs have filled
 * it, or once one lags too far. Callbacks run inside the loop iterations of the capture thread, so
 * inputs and buffer need no lock.
 */
#include "host/audio/linux/pulse_program_capture.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "host/audio/linux/pulse_program_identity.h"

namespace quorlin::host::audio::pulse {

namespace {

// Mono float at the usual output rate: the server mixes each stream down, the packet
// conversion takes it to 16 kHz as it does the whole output.
constexpr pa_sample_spec mixSpec{PA_SAMPLE_FLOAT32LE, 48000, 1};
constexpr pa_usec_t fragmentTime = 50 * PA_USEC_PER_MSEC;
// 14400 frames: how far the mix may run ahead of its slowest input before it is handed on without
// waiting.
constexpr std::size_t mixLag = 48000 * 3 / 10; // 300 ms

// Frame 0 of mix_ is the oldest one not handed over, and every cursor counts from there. Inputs
// are held by pointer because stream callbacks keep their addresses, which must not change while
// the stream exists.
class ProgramCaptureStream final : public CaptureStream, private PulseCaptureLoop {
public:
    ProgramCaptureStream(std::string program, WakeTarget& wakeTarget)
        : PulseCaptureLoop(wakeTarget), program_(std::move(program))
    {
    }

    ~ProgramCaptureStream() override
    {
        // Streams go before the base class disconnects their context, and before the Inputs their
        // callbacks point to are freed.
        for (auto& [index, input] : inputs_)
            dropStream(*input);
    }

    bool open();

    MixFormat format() const override { return {SampleKind::Float, mixSpec.rate, mixSpec.channels, 32}; }

    void waitForPacket() override
    {
        // With frames already waiting the loop is only polled; sleeping without a limit could
        // leave them lying until the next event.
        iterate(readyFrames() > 0 ? 0 : -1);
        // The state callback only marks an input as ended. Erasing it waits until the iteration is
        // over, when no callback of that stream is still running.
        sweepEndedStreams();
    }

    std::optional<std::size_t> nextPacketFrames() override
    {
        // Only a lost connection ends the capture; a single failed stream does not, since the
        // program may play on through others.
        if (pa_context_get_state(context_) != PA_CONTEXT_READY)
            return std::nullopt;
        // Until releasePacket() is called, repeated calls return the size of the same packet and
        // take nothing more from the mix.
        if (!handedOver_) {
            const std::size_t frames = readyFrames();
            if (frames == 0)
                return 0;
            // The frames are moved to a buffer of their own, because mix_ can grow and reallocate
            // while the caller still holds a pointer to the packet.
            packet_.assign(mix_.begin(), mix_.begin() + static_cast<std::ptrdiff_t>(frames));
            mix_.erase(mix_.begin(), mix_.begin() + static_cast<std::ptrdiff_t>(frames));
            // Cursors follow the new front. An input overtaken by the lag limit stops at 0: with a
            // cursor at 1000 and 2400 frames taken, its next samples land at the front, later than
            // they were played.
            for (auto& [index, input] : inputs_)
                input->cursor -= std::min(input->cursor, frames);
            handedOver_ = true;
        }
        return packet_.size();
    }

    bool getPacket(CapturePacket& packet) override
    {
        if (!handedOver_)
            return false;
        packet.data = reinterpret_cast<const std::uint8_t*>(packet_.data());
        packet.frames = packet_.size();
        packet.silent = false;
        return true;
    }

    void releasePacket() override { handedOver_ = false; }

private:
    // One sink input of the program and the record stream monitoring it (none until its
    // sink's monitor is known).
    struct Input {
        // libpulse hands a callback one pointer, the Input, and this leads from there back to the
        // mix.
        ProgramCaptureStream* owner = nullptr;
        std::uint32_t index = PA_INVALID_INDEX;
        std::uint32_t sink = PA_INVALID_INDEX;
        pa_stream* stream = nullptr;
        bool corked = false;
        // Stays set once the stream has been ready, so that sweepEndedStreams() can tell a stream
        // that ended from one that was refused.
        bool ready = false;
        bool ended = false;
        std::size_t cursor = 0; // frames of mix_ this input has filled
    };

    static void dropStream(Input& input)
    {
        if (input.stream)
            releaseRecordStream(input.stream);
        input.stream = nullptr;
    }

    // Frames every live input has filled, but at least all that exceeds the lag limit. With 20000
    // frames mixed and the slowest input at 12000, 12000 are ready; were it at 2000, 5600 would
    // be, which is 20000 less 14400. Corked, ended and streamless inputs are not waited for; with
    // no others, the whole mix is ready.
    std::size_t readyFrames() const
    {
        std::size_t waitedFor = mix_.size();
        for (const auto& [index, input] : inputs_) {
            if (input->stream && !input->corked && !input->ended)
                waitedFor = std::min(waitedFor, input->cursor);
        }
        const std::size_t lagging = mix_.size() > mixLag ? mix_.size() - mixLag : 0;
        return std::max(waitedFor, lagging);
    }

    void consider(const pa_sink_input_info& info);
    void monitorInputsOf(const pa_sink_info& sink);
    void readFrom(Input& input);
    void sweepEndedStreams();
    void askAbout(std::uint32_t index);

    const std::string program_;
    const std::uint64_t ownProcessId_ = static_cast<std::uint64_t>(getpid());
    std::map<std::uint32_t, std::unique_ptr<Input>> inputs_;
    std::vector<float> mix_;
    std::vector<float> packet_;
    bool handedOver_ = false;
};

bool ProgramCaptureStream::open()
{
    if (!connect("Quorlin capture"))
        return false;
    // The order closes a gap: callback, subscription, then list. An input that appears while the
    // list is fetched is reported by an event, and one seen twice is recognised in consider().
    pa_context_set_subscribe_callback(
        context_,
        [](pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* data) {
            auto* self = static_cast<ProgramCaptureStream*>(data);
            if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT)
                return;
            if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE) {
                if (const auto found = self->inputs_.find(index); found != self->inputs_.end()) {
                    // Only the stream goes; samples the input already added stay in the mix and
                    // are still handed over.
                    dropStream(*found->second);
                    self->inputs_.erase(found);
                }
                return;
            }
            self->askAbout(index);
        },
        this);
    if (!await(pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr)))
        return false;
    // A program that plays nothing yet is no failure: the list then brings no match, and later
    // events add its inputs.
    return await(pa_context_get_sink_input_info_list(
        context_,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
            if (eol == 0 && info)
                static_cast<ProgramCaptureStream*>(data)->consider(*info);
        },
        this));
}

// Does not wait for the answer, since it is also called from a callback, where the loop must not
// be run again. Releasing the reference does not cancel the request.
void ProgramCaptureStream::askAbout(std::uint32_t index)
{
    pa_operation* operation = pa_context_get_sink_input_info(
        context_, index,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
            if (eol == 0 && info)
                static_cast<ProgramCaptureStream*>(data)->consider(*info);
        },
        this);
    if (operation)
        pa_operation_unref(operation);
}

// Called for every new or changed sink input: starts monitoring the program's inputs,
// again on their new sink when they moved (the server ends a monitoring stream whose
// input moves).
void ProgramCaptureStream::consider(const pa_sink_input_info& info)
{
    if (programIdentity(info.proplist) != program_)
        return;
    // Leaves out streams of this very process, even when its identity matches the chosen program.
    // An input that states no process id is kept.
    if (const char* pid = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID);
        pid && std::to_string(ownProcessId_) == pid)
        return;
    if (info.sink == PA_INVALID_INDEX)
        return; // PipeWire assigns the sink later, with a change event
    // Creates an empty slot for an unknown index, hence the null checks that follow.
    auto& slot = inputs_[info.index];
    // Same sink and still alive: only the corked state is taken over, so volume changes and the
    // like do not restart the stream.
    if (slot && slot->sink == info.sink && !slot->ended) {
        slot->corked = info.corked != 0;
        return;
    }
    // The old stream's callbacks point to the Input that is replaced next, so the stream has to go
    // first.
    if (slot)
        dropStream(*slot);
    slot = std::make_unique<Input>();
    slot->owner = this;
    slot->index = info.index;
    slot->sink = info.sink;
    slot->corked = info.corked != 0;
    // Recording needs the name of the sink's monitor source, which the sink input's info does not
    // carry.
    pa_operation* operation = pa_context_get_sink_info_by_index(
        context_, info.sink,
        [](pa_context*, const pa_sink_info* sink, int eol, void* data) {
            if (eol == 0 && sink)
                static_cast<ProgramCaptureStream*>(data)->monitorInputsOf(*sink);
        },
        this);
    if (operation)
        pa_operation_unref(operation);
}

// The sink's monitor is known: every input waiting on it gets its record stream.
void ProgramCaptureStream::monitorInputsOf(const pa_sink_info& sink)
{
    if (!sink.monitor_source_name)
        return;
    for (auto& [index, input] : inputs_) {
        // Two inputs on one sink cause two queries; the first answer opens both streams, and the
        // second finds nothing left to do.
        if (input->stream || input->ended || input->sink != sink.index)
            continue;
        pa_stream* stream = pa_stream_new(context_, "Quorlin capture", &mixSpec, nullptr);
        if (!stream)
            continue;
        // Narrows the recording from the whole monitor to this one sink input; it has to be set
        // before connecting.
        if (pa_stream_set_monitor_stream(stream, index) < 0) {
            pa_stream_unref(stream);
            continue;
        }
        Input* const target = input.get();
        pa_stream_set_read_callback(
            stream,
            [](pa_stream*, std::size_t, void* data) {
                static_cast<Input*>(data)->owner->readFrom(*static_cast<Input*>(data));
            },
            target);
        pa_stream_set_state_callback(
            stream,
            [](pa_stream* s, void* data) {
                const auto state = pa_stream_get_state(s);
                if (state == PA_STREAM_READY)
                    static_cast<Input*>(data)->ready = true;
                if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
                    static_cast<Input*>(data)->ended = true;
            },
            target);
        pa_buffer_attr attributes = recordAttributes(fragmentTime, mixSpec);
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE
                                                          | PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND);
        // Stored before connecting, so a stream whose connection fails is released by the sweep
        // like any other.
        input->stream = stream;
        if (pa_stream_connect_record(stream, sink.monitor_source_name, &attributes, flags) < 0)
            input->ended = true;
    }
}

void ProgramCaptureStream::readFrom(Input& input)
{
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (input.stream && pa_stream_peek(input.stream, &data, &bytes) >= 0 && bytes > 0) {
        const std::size_t frames = bytes / sizeof(float);
        // New frames start as silence, so adding works for old and new ones alike. With 2400
        // frames mixed, a cursor at 1200 and 2400 arriving, the mix grows to 3600: half are added
        // to existing sound, half stand alone.
        if (mix_.size() < input.cursor + frames)
            mix_.resize(input.cursor + frames, 0.0f);
        if (data) { // null: a hole in the recording, silence
            const auto* bytesIn = static_cast<const std::uint8_t*>(data);
            for (std::size_t i = 0; i < frames; ++i) {
                float sample = 0;
                // Copied bytewise, so the server's buffer need not be aligned for float.
                std::memcpy(&sample, bytesIn + i * sizeof(float), sizeof(float));
                mix_[input.cursor + i] += sample;
            }
        }
        // Holes advance the cursor too, which keeps this input in step with the others.
        input.cursor += frames;
        // Ends the validity of the peeked data, so it comes after the samples are added.
        pa_stream_drop(input.stream);
    }
}

// A record stream the server ended (its input moved or went away): its input is asked
// about again and monitored anew where it plays now. One that never got ready is not
// retried until its input changes, so a refusal cannot turn into a busy loop.
void ProgramCaptureStream::sweepEndedStreams()
{
    std::vector<std::uint32_t> ended;
    for (auto it = inputs_.begin(); it != inputs_.end();) {
        if (it->second->ended) {
            dropStream(*it->second);
            // Read before the erase, which frees the Input.
            if (it->second->ready)
                ended.push_back(it->first);
            it = inputs_.erase(it);
        } else {
            ++it;
        }
    }
    // Asked only after the walk; the answers arrive in a later iteration and enter the inputs anew
    // through consider().
    for (std::uint32_t index : ended)
        askAbout(index);
}

} // namespace

// The stream keeps a reference to the wake target, which must therefore outlive it. When opening
// fails, the destructor releases whatever was already set up.
std::unique_ptr<CaptureStream> openProgramCapture(const std::string& program, PulseCaptureLoop::WakeTarget& wakeTarget)
{
    auto stream = std::make_unique<ProgramCaptureStream>(program, wakeTarget);
    if (!stream->open())
        return nullptr;
    return stream;
}

} // namespace quorlin::host::audio::pulse
