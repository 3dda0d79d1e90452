#pragma once

namespace quorlin::host::windows {

enum class ConsoleOutcome {
    Attached,  // started from a console: output goes there
    Allocated, // started under a debugger without a console: a console of its own
    None,      // neither (a normal start from the desktop) or the process already had one
};

// Lets a windowed program write to a console: the console of the process that started it
// (a command prompt), or, under a debugger without one, a new console. Standard output
// and error are reopened on it so printf, std::cout and std::cerr reach it.
ConsoleOutcome attachToConsole();

} // namespace quorlin::host::windows
