#pragma once

#include <pulse/def.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "host/audio/audio_capture.h"
#include "host/audio/linux/pulse_capture_loop.h"

namespace quorlin::host::audio::pulse {

// Records the monitor of the default sink in the sink's own sample format, in packets
// of 50 ms. A sink whose format has no reader in the packet conversion is
// recorded as 32-bit float (converted by the server) rather than turned into silence.
// The stream stays on that sink until capture stops, even when the default changes.
//
// The stream lives entirely on the capture thread: it has its own connection to the
// server and its own (non-threaded) main loop, which the capture thread runs while it
// waits for packets. So a packet costs no hand-over between threads. While the output is
// awake the server sends a packet per fragment even in silence, so the wait has no time
// limit (on a virtual machine, a timer armed and cancelled at every packet costs about as
// much as the packet itself); wake() interrupts it. The stream does not keep an idle output
// awake: while the server has it suspended no packet comes, and neither the volume pass
// nor anything else runs on this thread, since nothing plays there; the first packet
// after it wakes runs the pass.
//
// With a program chosen (setProgram), open() records only that program's streams instead
// (see openProgramCapture), wherever they play.
class PulseCaptureDevice final : public CaptureDevice {
public:
    std::unique_ptr<CaptureStream> open() override;
    void wake() override;
    void setProgram(const std::string& program) override;

    // The program the next open() records ("" for the whole default sink). Any thread may ask.
    std::string capturedProgram() const;

    // The index of the sink whose monitor the open stream records; PA_INVALID_INDEX
    // while no stream is open. Any thread may ask.
    std::uint32_t capturedSink() const { return capturedSink_.load(); }

private:
    std::atomic<std::uint32_t> capturedSink_{PA_INVALID_INDEX};
    PulseCaptureLoop::WakeTarget wakeTarget_;
    mutable std::mutex programMutex_;
    std::string program_;
};

} // namespace quorlin::host::audio::pulse
