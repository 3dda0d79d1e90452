/*
 * Passes audio chunks to the current listener's sink, with one lock around replacing, testing and
 * sending.
 */
#include "host/audio_event_sink.h"

namespace quorlin::host {

void AudioEventSink::setSink(std::unique_ptr<channel::EventSink> sink)
{
    // Declared before the lock, so the earlier sink is destroyed after unlocking, when no send can
    // still reach it.
    std::unique_ptr<channel::EventSink> old;
    std::lock_guard lock(sinkLock_);
    old = std::exchange(audioSink_, std::move(sink));
}

void AudioEventSink::clear()
{
    setSink(nullptr);
}

bool AudioEventSink::hasSink()
{
    std::lock_guard lock(sinkLock_);
    return audioSink_ != nullptr;
}

void AudioEventSink::send(const std::uint8_t* data, std::size_t size)
{
    std::lock_guard lock(sinkLock_);
    if (!audioSink_ || size == 0)
        return;
    audioSink_->success(channel::Value(channel::Bytes(data, data + size)));
}

} // namespace quorlin::host
