#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "host/audio/packet_conversion.h"

namespace quorlin::host::audio {

// One packet of the mix, valid until CaptureStream::releasePacket.
struct CapturePacket {
    const std::uint8_t* data = nullptr;
    std::size_t frames = 0;
    bool silent = false;
};

// A loopback stream of the default output, opened on the capture thread and used only
// there.
class CaptureStream {
public:
    virtual ~CaptureStream() = default;

    virtual MixFormat format() const = 0;

    // Waits until a packet may be ready, the stream fails or the device's wake() is called.
    // A stream whose device delivers nothing while something may still need turning down
    // bounds the wait itself (packetWait), so that the volume pass keeps its period; one
    // whose packets stop only when nothing plays on its output need not, and saves arming
    // a timer at every packet.
    virtual void waitForPacket() = 0;

    // Frames in the next packet (0 when none is ready); nullopt when the stream has
    // failed (for example the device or the audio server went away).
    virtual std::optional<std::size_t> nextPacketFrames() = 0;

    // The next packet; false when it cannot be had.
    virtual bool getPacket(CapturePacket& packet) = 0;
    virtual void releasePacket() = 0;
};

// Opens the loopback stream of the current default output; nullptr when it cannot.
class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;
    virtual std::unique_ptr<CaptureStream> open() = 0;

    // Makes a waitForPacket() of the stream this device opened return soon, whether it is
    // waiting now or about to; any thread may call it. Needed by streams whose wait has no
    // bound; for the others doing nothing is enough.
    virtual void wake() {}

    // The program whose sound the next open() captures, by the identity the program list
    // gives it; "" for everything the output plays. A device that cannot capture one
    // program ignores it.
    virtual void setProgram(const std::string& /*program*/) {}
};

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// What the capture thread uses besides its stream.
struct CaptureHooks {
    // Emits one converted chunk (never empty) on the audio event channel.
    std::function<void(const std::uint8_t* data, std::size_t size)> send;
    // The periodic volume pass, run every 800 ms while capturing.
    std::function<void()> volumePass;
    Clock now = [] { return std::chrono::steady_clock::now(); };
};

inline constexpr std::chrono::milliseconds packetWait{100};
inline constexpr std::chrono::milliseconds volumePassPeriod{800};

// The capture thread's body: opens a stream and converts and sends its packets while
// `running` is true. Returns quietly when the stream cannot be opened or fails.
void captureLoop(CaptureDevice& device, const std::atomic<bool>& running, const CaptureHooks& hooks);

// Starts and stops the capture thread. Main thread only.
//
// States: idle (not running, no thread), capturing, and failed: the thread could not
// open or keep its stream and has ended, but capture stays marked running, so a start
// does nothing until a stop.
class CaptureController {
public:
    CaptureController(CaptureDevice& device, CaptureHooks hooks) : device_(device), hooks_(std::move(hooks)) {}
    ~CaptureController();
    CaptureController(const CaptureController&) = delete;
    CaptureController& operator=(const CaptureController&) = delete;

    // Does nothing while capture is marked running; otherwise joins an ended thread and
    // starts a new one.
    void start();

    // Clears the mark, wakes the capture thread and waits for it to end. Returns whether
    // capture was marked running.
    bool stop();

    bool captureRunning() const { return captureRunning_.load(); }

private:
    CaptureDevice& device_;
    CaptureHooks hooks_;
    std::atomic<bool> captureRunning_{false};
    std::thread captureThread_;
};

} // namespace quorlin::host::audio
