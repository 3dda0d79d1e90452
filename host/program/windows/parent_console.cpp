#include "host/program/windows/parent_console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace quorlin::host::windows {

namespace {

// A stream the parent redirected (to a file or a pipe) already has a descriptor and keeps it.
bool reopenOnConsole(std::FILE* stream)
{
    return _fileno(stream) >= 0 || std::freopen("CONOUT$", "w", stream) != nullptr;
}

// Points stdout and stderr at the console; where reopening one fails it shares the
// other's descriptor.
void reopenStandardStreams()
{
    const bool outReopened = reopenOnConsole(stdout);
    const bool errReopened = reopenOnConsole(stderr);
    if (outReopened && !errReopened)
        _dup2(_fileno(stdout), 2);
    else if (errReopened && !outReopened)
        _dup2(_fileno(stderr), 1);
    std::ios::sync_with_stdio();
    std::cout.clear();
    std::cerr.clear();
    std::wcout.clear();
    std::wcerr.clear();
}

} // namespace

ConsoleOutcome attachToConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        reopenStandardStreams();
        return ConsoleOutcome::Attached;
    }
    if (IsDebuggerPresent() && AllocConsole()) {
        reopenStandardStreams();
        return ConsoleOutcome::Allocated;
    }
    return ConsoleOutcome::None;
}

} // namespace quorlin::host::windows
