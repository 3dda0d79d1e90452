#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "host/audio/streamed_playback.h"

namespace quorlin::host::audio::windows {

// An event-driven shared-mode WASAPI render stream on the default output for streamed
// turns, on a render thread of its own that exists while there is something to play: the
// thread starts when a turn arrives, feeds the device from the playback (silence while a
// turn waits), and once every turn has been played waits for the device's buffer to empty
// and ends. The audio engine converts the dub's 24 kHz mono to the device's mix format.
class WasapiStreamOutput final : public StreamOutput {
public:
    WasapiStreamOutput() = default;
    ~WasapiStreamOutput() override;
    WasapiStreamOutput(const WasapiStreamOutput&) = delete;
    WasapiStreamOutput& operator=(const WasapiStreamOutput&) = delete;

    void wake(StreamedPlayback& source) override;
    void cutOff() override;

private:
    void render(StreamedPlayback& source);
    // Under lock_: the thread ends when everything has been played.
    bool finished(StreamedPlayback& source, bool deviceEmpty);

    std::mutex lock_;
    std::thread thread_;
    bool running_ = false; // under lock_
    std::atomic<bool> cutOff_{false};
};

} // namespace quorlin::host::audio::windows
