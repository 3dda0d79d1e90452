/*
 * Walks the audio sessions of the default output to list them as streams, to set the volume of
 * one, and to name the processes behind them. Each of these goes through forEachSession, which
 * fetches the device and its session list anew and releases them on return. A stream from an
 * earlier listing is therefore found again by its key and not through a kept interface. COM must
 * already be initialised on the calling thread.
 */
#include "host/audio/windows/audio_sessions.h"

#include <windows.h>

#include <audiopolicy.h>
#include <mmdeviceapi.h>

#include <algorithm>
#include <functional>

#include "host/audio/windows/com_ptr.h"
#include "host/audio/windows/program_processes.h"

namespace quorlin::host::audio::windows {

namespace {

} // namespace

std::string wideToUtf8(const wchar_t* text)
{
    if (!text || !*text)
        return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminating null, so 1 means no text and 0 means the conversion
    // failed.
    if (bytes <= 1)
        return {};
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), bytes, nullptr, nullptr);
    result.pop_back(); // the terminating null
    return result;
}

namespace {

// A text a session hands out, freed with CoTaskMemFree; "" when it has none.
template <typename Getter>
std::string sessionText(Getter get)
{
    LPWSTR text = nullptr;
    std::string result;
    if (SUCCEEDED(get(&text)))
        result = wideToUtf8(text);
    // CoTaskMemFree accepts null, so a getter that failed needs no case of its own.
    CoTaskMemFree(text);
    return result;
}

// What a visitor receives: a description it may copy and keep, and two borrowed pointers that the
// ComPtrs of the current loop step own.
struct Session {
    AudioStream stream;
    ISimpleAudioVolume* volume;    // valid during the visit only
    IAudioSessionControl* control; // the same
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
    // The conditions run in order and stop at the first failure, so each call can rely on the
    // interface obtained by the one before it.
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
        Session session{{}, volume.get(), control.get()};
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

std::vector<SessionProcess> sessionProcesses()
{
    std::vector<SessionProcess> processes;
    forEachSession([&](const Session& session) {
        const auto processId = static_cast<DWORD>(session.stream.processId.value_or(0));
        SessionProcess process{processId, processId ? processImagePath(processId) : std::string(), {}};
        if (process.path.empty())
            return; // the system sounds, or a process we may not read
        const std::string name = sessionText([&](LPWSTR* text) { return session.control->GetDisplayName(text); });
        if (name.rfind('@', 0) != 0) // "@..." points into a resource file
            process.displayName = name;
        // Entries are not merged: a process with two sessions is listed twice.
        processes.push_back(std::move(process));
    });
    return processes;
}

// With one program captured, only its sessions are underneath the dub.
std::optional<std::vector<AudioStream>> AudioSessionList::listStreams()
{
    // Without a capture device, or with no single program captured, the name is empty and
    // onCapturedOutput keeps its default below.
    const std::string program = capture_ ? capture_->capturedProgram() : std::string();
    std::vector<AudioStream> streams;
    if (!forEachSession([&](const Session& session) {
            AudioStream stream = session.stream;
            // The process id can be dereferenced because forEachSession sets it before each visit.
            // A process whose path cannot be read gives "", which sameProgram never matches, so
            // its sessions count as not captured.
            if (!program.empty())
                stream.onCapturedOutput = sameProgram(processImagePath(static_cast<DWORD>(*stream.processId)), program);
            streams.push_back(std::move(stream));
        }))
        return std::nullopt;
    return streams;
}

// Looks for the stream by key in a fresh walk. The result is false when its session has gone, the
// list cannot be reached or Windows refuses the volume.
bool AudioSessionList::setVolume(const AudioStream& stream, const StreamVolume& volume)
{
    if (volume.channels.empty())
        return false;
    const std::string key = streamKey(stream);
    const auto level = static_cast<float>(volume.channels.front());
    bool set = false;
    forEachSession([&](const Session& session) {
        // A visitor cannot end the walk, so the flag makes the remaining visits do nothing after a
        // success. After a failed attempt, a later session with the same key is still tried.
        if (!set && streamKey(session.stream) == key)
            set = SUCCEEDED(session.volume->SetMasterVolume(level, nullptr));
    });
    return set;
}

StreamVolume AudioSessionList::turnedDown(const StreamVolume& original, float factor) const
{
    // An original without channels counts as full volume. A level of 0.8 with factor 0.25 gives
    // 0.2, and results outside 0 to 1 are clamped.
    const float level = original.channels.empty() ? 1.0f : static_cast<float>(original.channels.front());
    return {{std::clamp(level * factor, 0.0f, 1.0f)}};
}

} // namespace quorlin::host::audio::windows
