#pragma once

#include <atomic>

namespace quorlin::host {

// The two volumes the host keeps for the life of the process: set on the main
// thread by requests, read by the capture thread and playback.
struct HostVolumes {
    std::atomic<float> sourceVolume{1.0f};
    std::atomic<float> dubVolume{0.92f};
};

} // namespace quorlin::host
