#pragma once

#include <pulse/pulseaudio.h>

#include "host/audio/linux/pulse_connection.h"
#include "host/audio/streamed_playback.h"

namespace quorlin::host::audio::pulse {

// One playback stream to the default sink for streamed turns, fed from libpulse's own
// thread whenever the server asks for more. It opens when there is something to play,
// plays silence while a turn waits, and once every turn has been played drains and
// disconnects. Nothing here waits for the server except for the connection itself.
class PulseStreamOutput final : public StreamOutput {
public:
    explicit PulseStreamOutput(PulseConnection& connection) : connection_(connection) {}
    ~PulseStreamOutput() override;

    void wake(StreamedPlayback& source) override;
    void cutOff() override;

private:
    // Under the lock (callbacks hold it): the stream's life and its feeding.
    void openStream();
    void closeStream();
    void fill();
    static void onState(pa_stream* stream, void* self);
    static void onWritable(pa_stream* stream, std::size_t bytes, void* self);
    static void onDrained(pa_stream* stream, int success, void* self);

    PulseConnection& connection_;
    StreamedPlayback* source_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool draining_ = false;
    bool cutOff_ = false;
};

} // namespace quorlin::host::audio::pulse
