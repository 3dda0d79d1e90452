/*
 * Finds the executable behind a process, compares two such paths, and tells whether this Windows
 * can capture a single program's sound. Paths are kept as UTF-8 and widened only to be compared.
 * Capture support needs both the activation function and a recent enough build.
 */
#include "host/audio/windows/program_processes.h"

#include <algorithm>
#include <iterator>

#include "host/audio/windows/audio_sessions.h"

namespace quorlin::host::audio::windows {

namespace {

// Measures first and converts second. With the length given, no terminating null is counted or
// written.
std::wstring toWide(const std::string& text)
{
    if (text.empty())
        return {};
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(std::max(count, 0)), L'\0');
    if (count > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), count);
    return result;
}

// The build number Windows really runs (GetVersionEx answers what the manifest allows).
DWORD windowsBuild()
{
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    FARPROC found = ntdll ? GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
    if (!found)
        return 0;
    OSVERSIONINFOW version{};
    // RtlGetVersion expects the structure's size to be filled in before the call.
    version.dwOSVersionInfoSize = sizeof(version);
    if (reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(found))(&version) != 0)
        return 0;
    // Builds too old for process loopback also answer 0: on version 10, build 20347 gives 0 and
    // 20348 gives 20348.
    return version.dwMajorVersion > 10 || (version.dwMajorVersion == 10 && version.dwBuildNumber >= 20348)
               ? version.dwBuildNumber
               : 0;
}

} // namespace

std::string processImagePath(DWORD processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return {};
    wchar_t path[MAX_PATH * 4];
    DWORD length = static_cast<DWORD>(std::size(path));
    std::string result;
    // The length goes in as the buffer's capacity and comes back as the path's length; a path that
    // does not fit makes the call fail and leaves the result empty.
    if (QueryFullProcessImageNameW(process, 0, path, &length))
        result = wideToUtf8(std::wstring(path, length).c_str());
    CloseHandle(process);
    return result;
}

bool sameProgram(const std::string& a, const std::string& b)
{
    const std::wstring left = toWide(a), right = toWide(b);
    // TRUE ignores case. The empty check keeps two unreadable paths from passing as the same
    // program.
    return !left.empty()
           && CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                   static_cast<int>(right.size()), TRUE)
                  == CSTR_EQUAL;
}

bool processLoopbackAvailable()
{
    HMODULE library = GetModuleHandleW(L"mmdevapi.dll");
    if (!library)
        library = LoadLibraryW(L"mmdevapi.dll");
    return library && GetProcAddress(library, "ActivateAudioInterfaceAsync") && windowsBuild() != 0;
}

} // namespace quorlin::host::audio::windows
