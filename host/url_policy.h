#pragma once

#include <string_view>

namespace quorlin::host {

// Only web addresses are handed to the desktop: "http://" or "https://" (any letter
// case) followed by something. Everything else (file:, javascript:, a bare path)
// could start a program or open a local file.
bool isOpenableWebAddress(std::string_view url);

} // namespace quorlin::host
