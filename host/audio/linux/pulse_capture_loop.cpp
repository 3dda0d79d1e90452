/*
 * Drives libpulse by hand on the calling thread: libpulse callbacks run only inside iterate(), so
 * the state they touch needs no lock. connect() has to come first, because operations and streams
 * are made on its context; connect(), await() and awaitReady() all spin iterateUntil() until a
 * state settles. The loop pointer in the wake target is what other threads reach, and its mutex
 * covers registering, waking and unregistering.
 */
#include "host/audio/linux/pulse_capture_loop.h"

namespace quorlin::host::audio::pulse {

namespace {

using namespace std::chrono_literals;

// Bounds each wait separately: connecting and then awaiting two requests can take up to 6 s.
constexpr std::chrono::milliseconds setupLimit = 2000ms;

} // namespace

PulseCaptureLoop::PulseCaptureLoop(WakeTarget& wakeTarget) : mainloop_(pa_mainloop_new()), wakeTarget_(wakeTarget)
{
    const std::lock_guard lock(wakeTarget_.mutex);
    wakeTarget_.mainloop = mainloop_;
}

PulseCaptureLoop::~PulseCaptureLoop()
{
    {
        // Unregistering comes first: a wake() in progress holds the mutex, so the loop outlives
        // it, and a later one finds null.
        const std::lock_guard lock(wakeTarget_.mutex);
        wakeTarget_.mainloop = nullptr;
    }
    if (context_) {
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    pa_mainloop_free(mainloop_);
}

void PulseCaptureLoop::wake(WakeTarget& target)
{
    // Held across the wake-up call, so the destructor cannot free the loop between the check and
    // the call.
    const std::lock_guard lock(target.mutex);
    if (target.mainloop)
        pa_mainloop_wakeup(target.mainloop);
}

bool PulseCaptureLoop::connect(const char* name)
{
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Quorlin");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "Quorlin");
    context_ = pa_context_new_with_proplist(pa_mainloop_get_api(mainloop_), name, properties);
    pa_proplist_free(properties);
    if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    pa_context* const context = context_;
    // Failure states end the wait too, so a refused connection returns at once; the state is then
    // read again to tell which it was.
    const bool connected = iterateUntil(
        [context] {
            const auto state = pa_context_get_state(context);
            return state == PA_CONTEXT_READY || state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
        },
        setupLimit);
    return connected && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

bool PulseCaptureLoop::iterate(int timeoutUs)
{
    return pa_mainloop_prepare(mainloop_, timeoutUs) >= 0 && pa_mainloop_poll(mainloop_) >= 0
           && pa_mainloop_dispatch(mainloop_) >= 0;
}

bool PulseCaptureLoop::await(pa_operation* operation)
{
    if (!operation)
        return false;
    const bool finished =
        iterateUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, setupLimit);
    // The callback data may be a local of the caller, so an abandoned operation must not deliver
    // its answer later.
    if (!finished)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return finished;
}

bool PulseCaptureLoop::awaitReady(pa_stream* stream)
{
    const bool settled = iterateUntil(
        [stream] {
            const auto state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED;
        },
        setupLimit);
    return settled && pa_stream_get_state(stream) == PA_STREAM_READY;
}

void releaseRecordStream(pa_stream* stream)
{
    // Callbacks go first, so that disconnecting cannot call into an owner that is being destroyed.
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

pa_buffer_attr recordAttributes(pa_usec_t fragment, const pa_sample_spec& spec)
{
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    // For 50 ms of mono float at 48000 Hz this is 2400 frames of 4 bytes, 9600 bytes.
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(fragment, &spec));
    return attributes;
}

} // namespace quorlin::host::audio::pulse
