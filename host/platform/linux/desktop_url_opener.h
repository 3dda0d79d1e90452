#pragma once

#include <string>

namespace quorlin::host {

// Hands the address to the desktop's URL handler; does nothing without a GUI application.
void openWithDesktop(const std::string& url);

} // namespace quorlin::host
