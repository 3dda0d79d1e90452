#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <pulse/pulseaudio.h>

namespace quorlin::host::audio::pulse {

inline constexpr std::chrono::milliseconds connectLimit{2000};
inline constexpr std::chrono::milliseconds requestLimit{1500};

// One connection to the PulseAudio server (or PipeWire's pulse server), shared by the
// capture thread, the playback worker and the volume passes. libpulse runs on its own
// thread (a threaded main loop); every call into it happens under lock(). A context
// that failed (the server went away) is replaced on the next use.
//
// Nothing here waits without a limit: a stalled server makes calls fail, not hang.
// Never call a waiting function from a libpulse callback (the main loop's own thread).
class PulseConnection {
public:
    PulseConnection();
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    class Lock {
    public:
        explicit Lock(PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* mainloop_;
    };

    // Under the lock: a ready context, connecting anew if needed; nullptr when the
    // server cannot be reached.
    pa_context* context();

    // Under the lock: waits until `done` holds or `limit` has passed; returns `done()`.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

    // Under the lock: waits for the operation to end (cancelling it at the limit, or
    // once `giveUp` holds) and releases it. False when `operation` is null or did not finish.
    bool await(pa_operation* operation, std::chrono::milliseconds limit = requestLimit,
               const std::function<bool()>& giveUp = {});

    // Wakes every thread waiting in waitFor or await (also from callbacks).
    void signal();

    // Under the lock: the cookie that tells this server run from others (0 if unknown).
    std::uint32_t serverCookie() const { return serverCookie_; }

    // Under the lock: how many contexts have become ready; sink-input events of an
    // earlier context may have been missed.
    std::uint64_t contextsMade() const { return contextsMade_; }

    // Called on the main loop's thread for every sink-input event of the current context.
    using SinkInputObserver =
        std::function<void(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index)>;
    void setSinkInputObserver(SinkInputObserver observer);

    pa_threaded_mainloop* mainloop() { return mainloop_; }

private:
    void dropContext();
    static void onContextState(pa_context* context, void* self);
    static void onSubscription(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self);

    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    std::uint32_t serverCookie_ = 0;
    std::uint64_t contextsMade_ = 0;
    SinkInputObserver observer_;
};

} // namespace quorlin::host::audio::pulse
