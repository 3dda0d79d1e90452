#include "host/audio/windows/wasapi_stream_output.h"

#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <cstdint>

#include "host/audio/windows/com_ptr.h"

namespace quorlin::host::audio::windows {

namespace {

// The device's buffer, in 100 ns units: the engine's part of the latency (the jitter
// buffer is the playback's own).
constexpr REFERENCE_TIME deviceBuffer = 400'000; // 40 ms
// A render event comes every device period; the wait's limit only bounds a cut-off's
// reaction when the device has stopped signalling.
constexpr DWORD eventWaitMs = 50;

WAVEFORMATEX streamFormat()
{
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = static_cast<DWORD>(StreamedPlayback::sampleRate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    return format;
}

// One render stream on the default output; empty members when it could not be opened.
struct RenderStream {
    ThreadComApartment com; // first: entered until every interface below is released
    ComPtr<IAudioClient> client;
    ComPtr<IAudioRenderClient> render;
    HANDLE event = nullptr;
    UINT32 bufferFrames = 0;

    ~RenderStream()
    {
        render.reset();
        client.reset();
        if (event)
            CloseHandle(event);
    }

    bool open()
    {
        ComPtr<IMMDeviceEnumerator> devices;
        ComPtr<IMMDevice> device;
        if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                    devices.putVoid()))
            || FAILED(devices->GetDefaultAudioEndpoint(eRender, eConsole, device.put()))
            || FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr, client.putVoid())))
            return false;
        const WAVEFORMATEX format = streamFormat();
        const DWORD flags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM
                            | AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
        event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        return event && SUCCEEDED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, deviceBuffer, 0, &format, nullptr))
               && SUCCEEDED(client->SetEventHandle(event)) && SUCCEEDED(client->GetBufferSize(&bufferFrames))
               && SUCCEEDED(client->GetService(__uuidof(IAudioRenderClient), render.putVoid()));
    }

    // The frames the device has not played yet; nullopt when the device is gone.
    bool padding(UINT32& frames) { return SUCCEEDED(client->GetCurrentPadding(&frames)); }

    bool write(StreamedPlayback& source, UINT32 frames)
    {
        if (frames == 0)
            return true;
        BYTE* data = nullptr;
        if (FAILED(render->GetBuffer(frames, &data)))
            return false;
        source.read(reinterpret_cast<std::int16_t*>(data), frames);
        return SUCCEEDED(render->ReleaseBuffer(frames, 0));
    }
};

} // namespace

WasapiStreamOutput::~WasapiStreamOutput()
{
    cutOff();
}

void WasapiStreamOutput::wake(StreamedPlayback& source)
{
    std::lock_guard lock(lock_);
    if (cutOff_.load() || running_)
        return;
    // A thread that has ended (or is ending) leaves nothing behind that needs the lock.
    if (thread_.joinable())
        thread_.join();
    running_ = true;
    thread_ = std::thread([this, &source] { render(source); });
}

void WasapiStreamOutput::cutOff()
{
    std::thread ending;
    {
        std::lock_guard lock(lock_);
        cutOff_.store(true);
        ending = std::move(thread_);
    }
    if (ending.joinable())
        ending.join();
}

bool WasapiStreamOutput::finished(StreamedPlayback& source, bool deviceEmpty)
{
    std::lock_guard lock(lock_);
    if (cutOff_.load() || (deviceEmpty && source.idle())) {
        running_ = false;
        return true;
    }
    return false;
}

void WasapiStreamOutput::render(StreamedPlayback& source)
{
    RenderStream stream;
    bool playing = stream.open() && stream.write(source, stream.bufferFrames) && SUCCEEDED(stream.client->Start());
    while (playing) {
        WaitForSingleObject(stream.event, eventWaitMs);
        UINT32 padding = 0;
        if (!stream.padding(padding))
            break;
        if (finished(source, padding == 0)) {
            stream.client->Stop();
            return;
        }
        // Everything has been handed to the device: let it drain.
        if (source.idle())
            continue;
        playing = stream.write(source, stream.bufferFrames - padding);
    }
    // The device could not be opened or went away: the next turn tries again.
    std::lock_guard lock(lock_);
    running_ = false;
}

} // namespace quorlin::host::audio::windows
