#pragma once

#include <windows.h>

#include <string>

namespace quorlin::host::audio::windows {

// The full path of a process's executable in UTF-8; "" when the process cannot be read.
std::string processImagePath(DWORD processId);

// Whether two executable paths name the same program (Windows paths ignore case).
bool sameProgram(const std::string& a, const std::string& b);

// Whether this Windows can record one process tree (process loopback, Windows 10 build
// 20348 and later).
bool processLoopbackAvailable();

} // namespace quorlin::host::audio::windows
