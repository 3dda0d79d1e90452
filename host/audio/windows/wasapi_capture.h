#pragma once

#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <mutex>
#include <string>

#include "host/audio/audio_capture.h"

namespace quorlin::host::audio::windows {

// Which endpoint the capture stream records, and how.
struct CaptureEndpoint {
    // The program records the default output as loopback...
    EDataFlow flow = eRender;
    DWORD streamFlags = AUDCLNT_STREAMFLAGS_LOOPBACK | AUDCLNT_STREAMFLAGS_EVENTCALLBACK;
    // ...and first tries the loopback of every process but its own tree (Windows 10
    // build 20348 and later), so its own dub never reaches recognition.
    bool excludeOwnProcessTree = true;
};

// Opens an event-driven shared-mode WASAPI capture stream on the capture thread: the
// thread enters COM's multithreaded apartment for as long as the stream lives, and every
// interface is released when the stream goes. Packets are read in the engine's mix format.
//
// With a program chosen (setProgram, its executable's path), open() records only that
// program's process tree (process loopback in include mode), waiting while it plays
// nothing. Where process loopback is missing the choice is dropped: everything is captured.
class WasapiCaptureDevice final : public CaptureDevice {
public:
    explicit WasapiCaptureDevice(CaptureEndpoint endpoint = {}) : endpoint_(endpoint) {}
    std::unique_ptr<CaptureStream> open() override;
    void setProgram(const std::string& program) override;

    // The executable path the next open() records ("" for everything). Any thread may ask.
    std::string capturedProgram() const;

private:
    CaptureEndpoint endpoint_;
    mutable std::mutex programMutex_;
    std::string program_;
};

} // namespace quorlin::host::audio::windows
