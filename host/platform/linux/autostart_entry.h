#pragma once

#include <filesystem>
#include <string>

// The desktop-session autostart entry (a .desktop file in $XDG_CONFIG_HOME/autostart).
namespace quorlin::host::autostart {

// The Exec value that starts `program` with no arguments: the path in double quotes,
// escaped as the Desktop Entry format requires.
std::string execValue(const std::filesystem::path& program);

// Writes the entry atomically, replacing an earlier one. False on any failure.
bool write(const std::filesystem::path& entry, const std::filesystem::path& program);

// Removes the entry; a missing entry counts as removed.
bool remove(const std::filesystem::path& entry);

} // namespace quorlin::host::autostart
