#include "host/audio/windows/wasapi_stream_output.h"

#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <cstdint>

#include "host/audio/windows/com_ptr.h"

namespace quorlin::host::audio::windows {

namespace {

// What the device may hold of a turn, in 100 ns units: enough to ride out a busy machine.
// Speech goes to it as soon as it may play, silence only up to the playback's low-water
// mark, so this depth does not delay the start.
constexpr REFERENCE_TIME deviceBuffer = 1'000'000; // 100 ms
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
        return event
               && SUCCEEDED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, deviceBuffer, 0, &format, nullptr))
               && SUCCEEDED(client->SetEventHandle(event)) && SUCCEEDED(client->GetBufferSize(&bufferFrames))
               && SUCCEEDED(client->GetService(__uuidof(IAudioRenderClient), render.putVoid()));
    }

    // The frames the device has not played yet; false when the device is gone.
    bool padding(UINT32& frames) { return SUCCEEDED(client->GetCurrentPadding(&frames)); }

    // Hands the device what the playback has for it, up to `room` frames beside the
    // `queued` frames it has not played yet.
    bool write(StreamedPlayback& source, UINT32 room, UINT32 queued)
    {
        if (room == 0)
            return true;
        BYTE* data = nullptr;
        if (FAILED(render->GetBuffer(room, &data)))
            return false;
        const auto written = source.read(reinterpret_cast<std::int16_t*>(data), room, queued);
        return SUCCEEDED(render->ReleaseBuffer(static_cast<UINT32>(written), 0));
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
    bool playing = stream.open() && stream.write(source, stream.bufferFrames, 0) && SUCCEEDED(stream.client->Start());
    while (playing) {
        WaitForSingleObject(stream.event, eventWaitMs);
        UINT32 padding = 0;
        if (!stream.padding(padding))
            break;
        if (finished(source, padding == 0)) {
            stream.client->Stop();
            return;
        }
        playing = stream.write(source, stream.bufferFrames - padding, padding);
    }
    // The device could not be opened or went away: the next turn tries again.
    std::lock_guard lock(lock_);
    running_ = false;
}

} // namespace quorlin::host::audio::windows
