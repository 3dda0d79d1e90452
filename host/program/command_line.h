#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorlin::host {

// What a start asks of the program: to run, or only one of its answers on standard output.
enum class CommandLineRequest { Run, Help, Version };

// The request in the arguments after the program name. The first -h/--help or -v/--version
// decides; after "--" no argument counts as one of them. The application logic receives
// the arguments of a run unchanged, these included.
CommandLineRequest readCommandLine(const std::vector<std::string>& arguments);

// What --help prints: the usage and every option with its meaning.
std::string usageText();

// What --version prints.
std::string versionText(std::string_view version);

} // namespace quorlin::host
