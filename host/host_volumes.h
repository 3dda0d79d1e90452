#pragma once

#include <atomic>

#include "channel/contract.h"

namespace quorlin::host {

// The two volumes the host keeps for the life of the process: set on the main
// thread by requests, read by the capture thread and playback.
struct HostVolumes {
    std::atomic<float> sourceVolume{1.0f};
    std::atomic<float> dubVolume{static_cast<float>(channel::platform::SetDubVolume::defaultVolume)};
};

} // namespace quorlin::host
