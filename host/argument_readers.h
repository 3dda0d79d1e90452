#pragma once

// The four readers of request arguments. A missing key, a value of another kind, or
// arguments that are not a map at all give the reader's fallback; they never fail.

#include <cstdint>
#include <string>

#include "channel/value.h"

namespace quorlin::host {

std::string readText(const channel::Value& arguments, const std::string& key);
bool readFlag(const channel::Value& arguments, const std::string& key);
// 32-bit and 64-bit integers and doubles, as a double.
double readNumber(const channel::Value& arguments, const std::string& key, double fallback);
const channel::Bytes& readBytes(const channel::Value& arguments, const std::string& key);

// A volume: the number clamped to 0..1 as a float; a NaN counts as the fallback.
float readVolume(const channel::Value& arguments, const std::string& key, double fallback);

// A number truncated toward zero into the 32-bit range (NaN gives 0).
std::int32_t truncateToInt32(double value);

} // namespace quorlin::host
