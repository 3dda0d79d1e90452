#include "host/audio/windows/audio_sessions.h"

#include <windows.h>

#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <functional>

#include "host/audio/windows/com_ptr.h"

namespace quorlin::host::audio::windows {

namespace {

std::string toUtf8(const wchar_t* text)
{
    if (!text || !*text)
        return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return {};
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), bytes, nullptr, nullptr);
    result.pop_back(); // the terminating null
    return result;
}

// A text a session hands out, freed with CoTaskMemFree; "" when it has none.
template <typename Getter>
std::string sessionText(Getter get)
{
    LPWSTR text = nullptr;
    std::string result;
    if (SUCCEEDED(get(&text)))
        result = toUtf8(text);
    CoTaskMemFree(text);
    return result;
}

struct Session {
    AudioStream stream;
    ISimpleAudioVolume* volume; // valid during the visit only
};

// Visits every session of the default output whose process and volume can be read;
// false when the device or its session list cannot be reached.
bool forEachSession(const std::function<void(const Session&)>& visit)
{
    ComPtr<IMMDeviceEnumerator> devices;
    ComPtr<IMMDevice> device;
    ComPtr<IAudioSessionManager2> manager;
    ComPtr<IAudioSessionEnumerator> sessions;
    int count = 0;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                devices.putVoid()))
        || FAILED(devices->GetDefaultAudioEndpoint(eRender, eConsole, device.put()))
        || FAILED(device->Activate(__uuidof(IAudioSessionManager2), CLSCTX_ALL, nullptr, manager.putVoid()))
        || FAILED(manager->GetSessionEnumerator(sessions.put())) || FAILED(sessions->GetCount(&count)))
        return false;

    for (int index = 0; index < count; ++index) {
        ComPtr<IAudioSessionControl> control;
        if (FAILED(sessions->GetSession(index, control.put())))
            continue;
        const auto control2 = control.as<IAudioSessionControl2>();
        DWORD processId = 0;
        if (!control2 || FAILED(control2->GetProcessId(&processId)))
            continue;
        const auto volume = control.as<ISimpleAudioVolume>();
        float level = 0;
        if (!volume || FAILED(volume->GetMasterVolume(&level)))
            continue;
        Session session{{}, volume.get()};
        session.stream.instanceId =
            sessionText([&](LPWSTR* text) { return control2->GetSessionInstanceIdentifier(text); });
        session.stream.processId = processId;
        session.stream.volume = {{level}};
        session.stream.rememberedAs = sessionText([&](LPWSTR* text) { return control2->GetSessionIdentifier(text); });
        visit(session);
    }
    return true;
}

} // namespace

std::optional<std::vector<AudioStream>> AudioSessionList::listStreams()
{
    std::vector<AudioStream> streams;
    if (!forEachSession([&](const Session& session) { streams.push_back(session.stream); }))
        return std::nullopt;
    return streams;
}

bool AudioSessionList::setVolume(const AudioStream& stream, const StreamVolume& volume)
{
    if (volume.channels.empty())
        return false;
    const std::string key = streamKey(stream);
    const auto level = static_cast<float>(volume.channels.front());
    bool set = false;
    forEachSession([&](const Session& session) {
        if (!set && streamKey(session.stream) == key)
            set = SUCCEEDED(session.volume->SetMasterVolume(level, nullptr));
    });
    return set;
}

StreamVolume AudioSessionList::turnedDown(const StreamVolume& original, float factor) const
{
    const float level = original.channels.empty() ? 1.0f : static_cast<float>(original.channels.front());
    return {{std::clamp(level * factor, 0.0f, 1.0f)}};
}

} // namespace quorlin::host::audio::windows
