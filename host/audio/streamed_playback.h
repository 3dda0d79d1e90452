#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace quorlin::host::audio {

// Dub speech that arrives while it is being made: turns of 16-bit mono PCM at the dub's
// rate, each opened, appended to chunk by chunk and finished, and played as one
// continuous stream. Turns play one after another, never over each other.
//
// Each turn first gathers a jitter buffer (or waits as long as it would take to play
// one) so that chunks arriving a little late do not break the sound. When a turn runs
// dry before it is finished (the network stalls), its last few milliseconds fade out
// and it gathers its buffer again, fading back in: silence, but no click.
//
// The writer is the main thread; the reader is the output's own thread.
class StreamedPlayback {
public:
    static constexpr std::int32_t sampleRate = 24000;
    static constexpr std::size_t jitterSamples = sampleRate * 150 / 1000;
    // Held back while a turn plays, so that there is always something left to fade out.
    static constexpr std::size_t fadeSamples = sampleRate * 5 / 1000;
    // What the device should hold while a turn plays or waits: when it would hold less and
    // no speech is there to give it, the turn runs dry.
    static constexpr std::size_t lowWaterSamples = sampleRate * 30 / 1000;
    // Speech no output plays (none could be opened) must not pile up over a long session:
    // beyond this much waiting, the oldest finished turns are dropped, and a turn that
    // alone holds this much takes no more.
    static constexpr std::size_t maxWaitingSamples = sampleRate * 60;

    // Opens a new turn, played after those before it; a turn still open is finished.
    // The turn's samples are scaled by `volume` (0 to 1).
    void open(float volume);
    // Adds to the open turn; dropped when no turn is open. An odd byte waits for its partner.
    void append(const std::uint8_t* data, std::size_t size);
    // The open turn ends after what it has; nothing happens when none is open.
    void finish();

    // Writes up to `room` samples for a device that still holds `queued` samples it has
    // not played: speech as soon as it may play, and silence only as far as needed to keep
    // the device from holding less than the low-water mark while a turn waits. Returns how
    // many samples were written; nothing once every turn has been played.
    std::size_t read(std::int16_t* out, std::size_t room, std::size_t queued);
    // True when every turn has been played to its end: the output may drain and close.
    bool idle() const;

private:
    struct Turn {
        std::deque<std::int16_t> samples;
        float volume = 1.0f;
        bool finished = false;
        std::optional<std::uint8_t> oddByte;
    };

    // Under the lock: whether the front turn may start (or start again) playing.
    bool mayPlay(const Turn& turn) const;
    void dropPlayedTurns();
    // Under the lock: keeps what waits within maxWaitingSamples before `incoming` more.
    bool makeRoomFor(std::size_t incoming);
    std::int16_t fadedIn(std::int16_t sample);

    mutable std::mutex lock_;
    std::deque<Turn> turns_;
    bool playing_ = false;
    std::size_t waited_ = 0;        // silence played while the front turn held speech it did not play yet
    std::size_t sinceStart_ = 0;    // samples played since the front turn last started, for the fade-in
    std::deque<std::int16_t> tail_; // the end of a turn that ran dry, faded out, still to be read
};

// Plays streamed turns on the default output of one operating system, pulling samples
// from a StreamedPlayback as its device needs them. While a turn waits or gathers its
// buffer the output plays silence; once the playback is idle it drains and closes.
class StreamOutput {
public:
    virtual ~StreamOutput() = default;
    // Main thread: `source` has something new to play; opens the output if it is closed.
    // The same source every time; it must outlive the output's use of it (see cutOff).
    virtual void wake(StreamedPlayback& source) = 0;
    // Once, when playback ends for good: the output closes at once and never reads again.
    virtual void cutOff() = 0;
};

} // namespace quorlin::host::audio
