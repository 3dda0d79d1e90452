#pragma once

#include <pulse/proplist.h>

#include <string>

namespace quorlin::host::audio::pulse {

// How a program is known across its streams and its runs: the name of its binary, or
// where its streams do not say, its application name ("" when they say neither). A
// stream's number would not survive the program's next stream.
std::string programIdentity(const pa_proplist* properties);

// What the user sees: the application name, or the binary's name.
std::string programName(const pa_proplist* properties);

// The icon's name in the desktop's icon theme ("" when the program gives none).
std::string programIcon(const pa_proplist* properties);

} // namespace quorlin::host::audio::pulse
