#pragma once

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <mutex>

namespace quorlin::host::audio::pulse {

// What every capture stream on the capture thread is built on: its own (non-threaded)
// main loop and its own connection to the server, run only by that thread. The loop is
// registered with the device's wake target, so that wake() from another thread can
// interrupt a wait.
class PulseCaptureLoop {
public:
    struct WakeTarget {
        std::mutex mutex;
        pa_mainloop* mainloop = nullptr;
    };

    explicit PulseCaptureLoop(WakeTarget& wakeTarget);
    virtual ~PulseCaptureLoop();
    PulseCaptureLoop(const PulseCaptureLoop&) = delete;
    PulseCaptureLoop& operator=(const PulseCaptureLoop&) = delete;

    // Wakes the loop of `target` (any thread); does nothing while none is registered.
    static void wake(WakeTarget& target);

protected:
    // Connects to the server (bounded); false when it cannot.
    bool connect(const char* name);

    // Runs the main loop once, waiting at most `timeoutUs` (-1: no limit) for something to happen.
    bool iterate(int timeoutUs);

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
    bool await(pa_operation* operation);

    // Waits (bounded) until the stream is ready; false when it failed or did not get ready.
    bool awaitReady(pa_stream* stream);

    pa_mainloop* mainloop_;
    pa_context* context_ = nullptr;

private:
    WakeTarget& wakeTarget_;
};

// Ends a record stream: no more callbacks, disconnected, released.
void releaseRecordStream(pa_stream* stream);

// Buffer attributes asking for packets of `fragment` of `spec`.
pa_buffer_attr recordAttributes(pa_usec_t fragment, const pa_sample_spec& spec);

} // namespace quorlin::host::audio::pulse
