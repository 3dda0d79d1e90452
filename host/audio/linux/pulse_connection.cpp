/*
 * Keeps one PulseAudio context alive on a threaded main loop and turns its asynchronous answers
 * into bounded waits. Callers take a Lock, fetch the context and start requests; waitFor() gives
 * the lock up while it sleeps, and callbacks on the loop's thread signal it to check its condition
 * again. context() does the connecting, subscribing and cookie lookup in one pass, using those
 * same waits. Sink-input events go straight from the loop's thread to the observer.
 */
#include "host/audio/linux/pulse_connection.h"

#include <sys/time.h>

namespace quorlin::host::audio::pulse {

namespace {

bool contextUsable(pa_context_state_t state)
{
    return state != PA_CONTEXT_FAILED && state != PA_CONTEXT_TERMINATED;
}

} // namespace

PulseConnection::Lock::Lock(PulseConnection& connection) : mainloop_(connection.mainloop_)
{
    pa_threaded_mainloop_lock(mainloop_);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(mainloop_);
}

PulseConnection::PulseConnection()
{
    mainloop_ = pa_threaded_mainloop_new();
    pa_threaded_mainloop_set_name(mainloop_, "quorlin-pulse");
    pa_threaded_mainloop_start(mainloop_);
}

PulseConnection::~PulseConnection()
{
    {
        // The scope ends before the loop is stopped: stopping joins the loop's thread, which needs
        // this lock to finish, so holding it would deadlock.
        Lock lock(*this);
        dropContext();
    }
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
}

void PulseConnection::dropContext()
{
    if (!context_)
        return;
    // Callbacks are cleared before disconnecting, so tearing down an old context neither signals
    // waiters nor reaches the observer.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    serverCookie_ = 0;
}

void PulseConnection::signal()
{
    // The 0 means the signalling side does not wait for a waiter to accept, so callbacks can
    // signal without blocking the loop.
    pa_threaded_mainloop_signal(mainloop_, 0);
}

void PulseConnection::onContextState(pa_context*, void* self)
{
    static_cast<PulseConnection*>(self)->signal();
}

void PulseConnection::onSubscription(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index,
                                     void* self)
{
    auto* connection = static_cast<PulseConnection*>(self);
    // libpulse dispatches callbacks with the loop's lock held, the lock under which
    // setSinkInputObserver() swaps the observer, so it cannot change during this call.
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SINK_INPUT && connection->observer_)
        connection->observer_(context, type, index);
}

void PulseConnection::setSinkInputObserver(SinkInputObserver observer)
{
    Lock lock(*this);
    observer_ = std::move(observer);
}

bool PulseConnection::waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    if (done())
        return true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, static_cast<pa_usec_t>(limit.count()) * PA_USEC_PER_MSEC);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
    // pa_threaded_mainloop_wait() has no time limit of its own. The timer only signals at the
    // limit, so that a silent server still lets the loop below look at its deadline.
    pa_time_event* timer = api->time_new(
        api, &when,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* loop) {
            pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
        },
        mainloop_);
    // A signal may be meant for another waiter or another event, so each wake-up checks the
    // condition afresh. The wait releases the lock while sleeping, so shared state may have
    // changed when it returns.
    while (!done() && std::chrono::steady_clock::now() < deadline)
        pa_threaded_mainloop_wait(mainloop_);
    api->time_free(timer);
    // Checked once more, so a condition that came true right at the limit still counts as success.
    return done();
}

bool PulseConnection::await(pa_operation* operation, std::chrono::milliseconds limit,
                            const std::function<bool()>& giveUp)
{
    if (!operation)
        return false;
    pa_operation_set_state_callback(
        operation, [](pa_operation*, void* self) { static_cast<PulseConnection*>(self)->signal(); }, this);
    const auto finished = [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; };
    // The result is not needed: the operation's own state, read below, tells whether it finished,
    // was given up or ran out of time.
    waitFor([&] { return finished() || (giveUp && giveUp()); }, limit);
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    if (!finished())
        pa_operation_cancel(operation);
    // A cancelled operation is no longer running either, so only the DONE state counts as success.
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_unref(operation);
    return done;
}

pa_context* PulseConnection::context()
{
    if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY)
        return context_;
    // A context that failed or terminated cannot be connected again, so it is released and a new
    // one made.
    dropContext();

    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Quorlin");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "Quorlin");
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(mainloop_), "Quorlin", properties);
    pa_proplist_free(properties);
    if (!context_)
        return nullptr;
    pa_context_set_state_callback(context_, &PulseConnection::onContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        dropContext();
        return nullptr;
    }
    pa_context* const context = context_;
    const bool settled = waitFor(
        [context] {
            const auto state = pa_context_get_state(context);
            return state == PA_CONTEXT_READY || !contextUsable(state);
        },
        connectLimit);
    if (!settled || pa_context_get_state(context_) != PA_CONTEXT_READY) {
        dropContext();
        return nullptr;
    }

    // Set before subscribing, so no event can arrive without a receiver.
    pa_context_set_subscribe_callback(context_, &PulseConnection::onSubscription, this);
    await(pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr));

    struct Info {
        bool done = false;
        std::uint32_t cookie = 0;
    } info;
    // The answer is optional: on failure the cookie stays 0 and the context is still returned.
    await(pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* server, void* data) {
            auto* result = static_cast<Info*>(data);
            if (server)
                result->cookie = server->cookie;
            result->done = true;
        },
        &info));
    serverCookie_ = info.cookie;
    ++contextsMade_;
    return context_;
}

} // namespace quorlin::host::audio::pulse
