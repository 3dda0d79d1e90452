// The capture loop's packet conversion with arbitrary mix formats, channel counts and
// packet sizes, as a stream delivers them.
//
// Input: kind (1 byte, odd = integer), sample rate (4 bytes, little-endian), channels
// (1 byte), bits per sample (1 byte); then packets: a 2-byte little-endian header whose
// low 12 bits count the frames and whose top bit marks a silent packet, and the frames'
// bytes (a short last packet keeps its whole frames, as the sound server's reader does).

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/audio/audio_capture.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorlin;
using namespace quorlin::host::audio;

namespace {

// Enough for every path; silent packets cost no input, so without a budget a short input
// could ask for hours of audio.
constexpr std::uint64_t frameBudget = 1 << 16;

class FuzzStream final : public CaptureStream {
public:
    FuzzStream(const MixFormat& format, const uint8_t* data, size_t size, std::uint64_t& delivered)
        : format_(format), data_(data), left_(size), delivered_(delivered)
    {
    }

    MixFormat format() const override { return format_; }
    void waitForPacket() override {}

    std::optional<std::size_t> nextPacketFrames() override
    {
        if (!packet_.empty() || silentFrames_ != 0)
            return frames_;
        if (left_ < 2 || delivered_ >= frameBudget)
            return std::nullopt;
        const unsigned header = data_[0] | (data_[1] << 8);
        data_ += 2;
        left_ -= 2;
        const std::size_t frameBytes = format_.bytesPerFrame();
        frames_ = header & 0x0FFF;
        if (frames_ == 0)
            return 0;
        if (header & 0x8000) {
            silentFrames_ = frames_;
            return frames_;
        }
        if (frameBytes != 0)
            frames_ = std::min(frames_, left_ / frameBytes);
        if (frames_ == 0)
            return 0;
        // Its own allocation of the exact size, so that a read past the packet is caught.
        packet_.assign(data_, data_ + frames_ * frameBytes);
        data_ += packet_.size();
        left_ -= packet_.size();
        if (packet_.empty())
            packet_.push_back(0); // a packet of frames without bytes still has an address
        return frames_;
    }

    bool getPacket(CapturePacket& packet) override
    {
        packet.frames = frames_;
        packet.silent = silentFrames_ != 0;
        packet.data = packet.silent ? nullptr : packet_.data();
        delivered_ += frames_;
        return true;
    }

    void releasePacket() override
    {
        packet_.clear();
        silentFrames_ = 0;
    }

private:
    MixFormat format_;
    const uint8_t* data_;
    std::size_t left_;
    std::vector<std::uint8_t> packet_;
    std::size_t frames_ = 0;
    std::size_t silentFrames_ = 0;
    std::uint64_t& delivered_;
};

class FuzzDevice final : public CaptureDevice {
public:
    explicit FuzzDevice(std::unique_ptr<FuzzStream> stream) : stream_(std::move(stream)) {}
    std::unique_ptr<CaptureStream> open() override { return std::move(stream_); }

private:
    std::unique_ptr<FuzzStream> stream_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t formatBytes = 7;
    if (size < formatBytes)
        return 0;
    MixFormat format;
    format.kind = (data[0] & 1) ? SampleKind::Integer : SampleKind::Float;
    std::memcpy(&format.sampleRate, data + 1, 4);
    format.channels = data[5];
    format.bitsPerSample = data[6];

    std::uint64_t frames = 0;
    FuzzDevice device(std::make_unique<FuzzStream>(format, data + formatBytes, size - formatBytes, frames));
    std::atomic<bool> running{true};
    std::uint64_t samples = 0;
    CaptureHooks hooks;
    hooks.send = [&](const std::uint8_t* chunk, std::size_t bytes) {
        fuzz::check(chunk && bytes != 0 && bytes % 2 == 0, "a chunk holds whole 16-bit samples");
        samples += bytes / 2;
    };
    hooks.now = [] { return std::chrono::steady_clock::time_point{}; };
    captureLoop(device, running, hooks);

    // One sample per crossing of the mix rate, nothing lost between packets; a mix slower
    // than the output gives one sample per frame.
    if (format.sampleRate != 0 && format.bitsPerSample != 0) {
        const std::uint64_t expected =
            format.sampleRate >= captureOutputRate ? frames * captureOutputRate / format.sampleRate : frames;
        fuzz::check(samples == expected, "the output matches the frames delivered");
    }
    return 0;
}
