/*
 * Buffers streamed speech as a queue of turns and hands it out in pieces as an output asks for
 * samples. open, append and finish fill the newest turn, while read drains the oldest, all under
 * one lock. A turn starts once enough is buffered or it has waited long enough, fades in, and
 * fades out when it ends or runs dry. A faded-out remainder moves to tail_, which read empties
 * before anything else.
 */
#include "host/audio/streamed_playback.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorlin::host::audio {

namespace {

std::int16_t scaled(std::int16_t sample, float volume)
{
    // Rounds to nearest, halves away from zero: 3 at volume 0.5 becomes 2.
    const long value = std::lround(static_cast<float>(sample) * volume);
    return static_cast<std::int16_t>(std::clamp<long>(value, -32768, 32767));
}

std::int16_t faded(std::int16_t sample, std::size_t step, std::size_t steps)
{
    // The product is formed in long, where it cannot overflow for such short fades. Sample 1000 at
    // step 1 of 4 gives 250; step 0 gives silence.
    return static_cast<std::int16_t>(static_cast<long>(sample) * static_cast<long>(step) / static_cast<long>(steps));
}

} // namespace

void StreamedPlayback::open(float volume)
{
    std::lock_guard lock(lock_);
    // A turn left open would keep its last samples back and block the new one behind it.
    if (!turns_.empty())
        turns_.back().finished = true;
    Turn turn;
    turn.volume = std::clamp(volume, 0.0f, 1.0f);
    turns_.push_back(std::move(turn));
}

void StreamedPlayback::append(const std::uint8_t* data, std::size_t size)
{
    std::lock_guard lock(lock_);
    // makeRoomFor stands last because it may discard older turns and relies on there being at
    // least one. If the chunk still does not fit, all of it is dropped.
    if (turns_.empty() || turns_.back().finished || size == 0 || !makeRoomFor(size / 2))
        return;
    Turn& turn = turns_.back();
    std::size_t at = 0;
    // A chunk may end in the middle of a sample. A stored 0x34 followed by a chunk starting with
    // 0x12 gives 0x1234.
    if (turn.oddByte) {
        const auto low = *std::exchange(turn.oddByte, std::nullopt);
        turn.samples.push_back(scaled(static_cast<std::int16_t>(low | data[0] << 8), turn.volume));
        at = 1;
    }
    for (; at + 1 < size; at += 2)
        turn.samples.push_back(scaled(static_cast<std::int16_t>(data[at] | data[at + 1] << 8), turn.volume));
    if (at < size)
        turn.oddByte = data[at];
}

void StreamedPlayback::finish()
{
    std::lock_guard lock(lock_);
    if (!turns_.empty())
        turns_.back().finished = true;
}

bool StreamedPlayback::idle() const
{
    std::lock_guard lock(lock_);
    // The tail counts as well: its turn may already be gone while faded samples still wait to be
    // read.
    return turns_.empty() && tail_.empty();
}

bool StreamedPlayback::mayPlay(const Turn& turn) const
{
    if (turn.samples.empty())
        return false;
    // A finished turn need not fill the jitter buffer, as nothing more will come. An unfinished
    // short one may start after enough silence has been played in its place.
    return turn.finished || turn.samples.size() >= jitterSamples || waited_ >= jitterSamples;
}

void StreamedPlayback::dropPlayedTurns()
{
    // An empty turn that is still open stays, since more samples may follow.
    while (!turns_.empty() && turns_.front().finished && turns_.front().samples.empty()) {
        turns_.pop_front();
        playing_ = false;
        waited_ = 0;
    }
}

bool StreamedPlayback::makeRoomFor(std::size_t incoming)
{
    const auto waiting = [this] {
        std::size_t total = 0;
        for (const Turn& turn : turns_)
            total += turn.samples.size();
        return total;
    };
    // Drops whole turns, oldest first, even one that is playing, but never the newest. Resetting
    // playing_ and waited_ makes the next turn start with its own wait and fade-in.
    while (turns_.size() > 1 && waiting() + incoming > maxWaitingSamples) {
        turns_.pop_front();
        playing_ = false;
        waited_ = 0;
    }
    return turns_.back().samples.size() + incoming <= maxWaitingSamples;
}

std::int16_t StreamedPlayback::fadedIn(std::int16_t sample)
{
    if (sinceStart_ < fadeSamples)
        sample = faded(sample, sinceStart_, fadeSamples);
    ++sinceStart_;
    return sample;
}

std::size_t StreamedPlayback::read(std::int16_t* out, std::size_t room, std::size_t queued)
{
    std::lock_guard lock(lock_);
    std::size_t done = 0;
    for (;;) {
        while (done < room && !tail_.empty()) {
            out[done++] = tail_.front();
            tail_.pop_front();
        }
        dropPlayedTurns();
        if (done == room || turns_.empty())
            break;
        Turn& turn = turns_.front();
        if (!playing_) {
            if (!mayPlay(turn))
                break;
            playing_ = true;
            sinceStart_ = 0;
        }
        // Speech goes out as soon as it may; an open turn keeps its last few milliseconds
        // back, so that it can fade out if nothing follows them in time.
        const std::size_t kept = turn.finished ? 0 : std::min(turn.samples.size(), fadeSamples);
        // Not negative, since kept is at most the turn's size. If the turn holds only kept
        // samples, nothing goes out here.
        const std::size_t count = std::min(room - done, turn.samples.size() - kept);
        for (std::size_t i = 0; i < count; ++i) {
            std::int16_t sample = fadedIn(turn.samples.front());
            turn.samples.pop_front();
            // After the pop, the size is the number of samples left, so the fade falls to zero
            // exactly on the turn's last sample.
            if (turn.finished && turn.samples.size() < fadeSamples)
                sample = faded(sample, turn.samples.size(), fadeSamples);
            out[done++] = sample;
        }
        // The next round either stops on a full buffer or drops the finished turn and goes on to
        // the one behind it.
        if (done == room || turn.finished)
            continue;
        // The device still holds enough to wait for the next chunk.
        if (queued + done >= lowWaterSamples)
            break;
        // It would run empty: the turn runs dry, what it kept fading out.
        for (std::size_t left = turn.samples.size(); left > 0; --left) {
            // Here exactly the kept samples remain. With 4 of them the factors are 3/4, 2/4, 1/4
            // and 0; with none the loop, and its division by kept, is skipped.
            const std::int16_t sample = fadedIn(turn.samples.front());
            turn.samples.pop_front();
            tail_.push_back(faded(sample, left - 1, kept));
        }
        // The turn must pass mayPlay again before it resumes, and then fades in afresh.
        playing_ = false;
        waited_ = 0;
    }
    // Silence only keeps the device from running empty while a turn waits.
    if (!turns_.empty() && queued + done < lowWaterSamples) {
        // The subtraction cannot wrap, because queued + done is below the mark.
        const std::size_t silence = std::min(room - done, lowWaterSamples - queued - done);
        std::fill(out + done, out + done + silence, std::int16_t{0});
        done += silence;
        // A turn of fadeSamples or fewer would be kept back whole and go straight into the tail,
        // so its waiting does not count towards a start.
        if (turns_.front().samples.size() > fadeSamples)
            waited_ += silence;
    }
    return done;
}

} // namespace quorlin::host::audio
