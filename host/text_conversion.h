#pragma once

#include <string>
#include <string_view>

namespace quorlin::host {

// A text argument as the operating system receives it: cut at the first null byte,
// every invalid UTF-8 sequence replaced by U+FFFD. Valid input comes back unchanged.
std::string toSystemText(std::string_view utf8);

} // namespace quorlin::host
