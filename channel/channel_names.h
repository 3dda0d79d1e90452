/*
 * Keeps requests and audio events apart under two fixed channel names.
 */
#pragma once

namespace quorlin::channel {

inline constexpr const char* platformChannelName = "quorlin/platform";
inline constexpr const char* audioChannelName = "quorlin/audio";

} // namespace quorlin::channel
