#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <string_view>

#include "host/audio/native_audio.h"
#include "host/audio/system_audio.h"
#include "host/audio/windows/audio_sessions.h"
#include "host/audio/windows/playsound_player.h"
#include "host/audio/windows/session_programs.h"
#include "host/audio/windows/wasapi_capture.h"
#include "host/audio/windows/wasapi_stream_output.h"

namespace quorlin::host {

namespace {

namespace fs = std::filesystem;

// The record of turned-down sessions, beside the settings file.
constexpr const wchar_t* volumeRecordName = L"turned-down-streams";

fs::path defaultStateFolder()
{
    PWSTR roaming = nullptr;
    fs::path folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &roaming)))
        folder = fs::path(roaming) / L"Quorlin";
    CoTaskMemFree(roaming);
    return folder;
}

// The folder arrives as UTF-8; a plain std::string path would be read in the ANSI code page.
fs::path fromUtf8(const std::string& text)
{
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

// QUORLIN_CAPTURE=input records the default recording device instead of the output's
// loopback: for audio stacks without loopback (Wine, whose default recording device on
// PulseAudio is the output's monitor) and for routing through a virtual cable.
audio::windows::CaptureEndpoint captureEndpointOfEnvironment()
{
    wchar_t value[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"QUORLIN_CAPTURE", value, 16);
    if (length > 0 && length < 16 && std::wstring_view(value) == L"input")
        return {eCapture, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, false};
    return {};
}

struct WindowsParts {
    explicit WindowsParts(const fs::path& recordFile)
        : capture(captureEndpointOfEnvironment()), streams(audio::VolumeRecordFile(recordFile), &capture)
    {
    }

    audio::windows::WasapiCaptureDevice capture;
    audio::windows::PlaySoundPlayer player;
    audio::windows::WasapiStreamOutput streamOutput;
    audio::windows::AudioSessionList streams;
    audio::windows::SessionProgramList programs;
};

class WindowsSystemAudio final : private WindowsParts, public audio::NativeAudio {
public:
    WindowsSystemAudio(HostVolumes& volumes, AudioEventSink& sink, const fs::path& stateFolder)
        : WindowsParts(stateFolder / volumeRecordName),
          NativeAudio(
              volumes, sink,
              {capture, player, streamOutput, streams, GetCurrentProcessId(), streams.recordFile().load(), &programs})
    {
    }
};

} // namespace

std::unique_ptr<AudioControl> createSystemAudio(HostVolumes& volumes, AudioEventSink& sink,
                                                const std::string& stateFolder)
{
    return std::make_unique<WindowsSystemAudio>(volumes, sink,
                                                stateFolder.empty() ? defaultStateFolder() : fromUtf8(stateFolder));
}

} // namespace quorlin::host
