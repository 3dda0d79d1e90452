/*
 * Lists the programs the user can choose to capture. The audio sessions are reduced to one entry
 * per executable path, so a program with several processes or sessions shows up once, under the
 * name from its first listed session.
 */
#include "host/audio/windows/session_programs.h"

#include <algorithm>

#include "host/audio/windows/audio_sessions.h"
#include "host/audio/windows/program_processes.h"

namespace quorlin::host::audio::windows {

namespace {

// "C:\Program Files\VideoLAN\VLC\vlc.exe" -> "vlc"
std::string fileStem(const std::string& path)
{
    const auto slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A dot at position 0 is kept, so ".exe" stays ".exe" instead of becoming an empty name;
    // "my.app.exe" loses only its last part and gives "my.app".
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

} // namespace

std::optional<std::vector<AudioProgram>> SessionProgramList::listPrograms()
{
    if (!processLoopbackAvailable())
        return std::nullopt;
    std::vector<AudioProgram> programs;
    const DWORD own = GetCurrentProcessId();
    for (const SessionProcess& process : sessionProcesses()) {
        if (process.processId == own)
            continue;
        const bool known = std::any_of(programs.begin(), programs.end(),
                                       [&](const AudioProgram& other) { return sameProgram(other.id, process.path); });
        if (!known)
            programs.push_back(
                {process.path, process.displayName.empty() ? fileStem(process.path) : process.displayName, {}});
    }
    return programs;
}

} // namespace quorlin::host::audio::windows
