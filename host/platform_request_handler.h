#pragma once

#include "channel/messenger.h"
#include "channel/method.h"
#include "host/audio_control.h"
#include "host/host_volumes.h"
#include "host/platform_services.h"
#include "host/window_control.h"

namespace quorlin::host {

// Error codes and messages of the platform channel.
inline constexpr const char* secretStoreCode = "SECRET_STORE";
inline constexpr const char* secretStoreMessage = "Windows Credential Manager could not store the API key.";
inline constexpr const char* startupRegistryCode = "STARTUP_REGISTRY";
inline constexpr const char* startupRegistryMessage = "Windows could not update the startup setting.";
inline constexpr const char* programCaptureMessage =
    "This system can only capture everything it plays (one program needs Windows 10 build 20348 or later).";
inline constexpr const char* openUrlCode = "OPEN_URL";
inline constexpr const char* openUrlEmptyMessage = "The URL was empty.";
inline constexpr const char* openUrlRefusedMessage = "Only http and https addresses can be opened.";

// Answers the requests of "quorlin/platform". Main thread only; every request is
// answered exactly once: before handle() returns, or for the secret requests when the
// secret store has answered.
class PlatformRequestHandler {
public:
    PlatformRequestHandler(PlatformServices& services, AudioControl& audio, HostVolumes& volumes)
        : services_(services), audio_(audio), volumes_(volumes)
    {
    }

    // The main window, while it exists (nullptr otherwise).
    void setWindow(WindowControl* window) { window_ = window; }

    void handle(const channel::MethodCall& call, channel::MethodResult result);

private:
    channel::MethodReply answerAtOnce(const channel::MethodCall& call);
    void readSecret(const channel::Value& arguments, channel::MethodResult result);
    void writeSecret(const channel::Value& arguments, channel::MethodResult result);
    channel::MethodReply setRunAtStartup(const channel::Value& arguments);
    channel::MethodReply setCloseToTray(const channel::Value& arguments);
    channel::MethodReply setSourceVolume(const channel::Value& arguments);
    channel::MethodReply setDubVolume(const channel::Value& arguments);
    channel::MethodReply listAudioPrograms();
    channel::MethodReply playPcm(const channel::Value& arguments);
    channel::MethodReply openUrl(const channel::Value& arguments);

    PlatformServices& services_;
    AudioControl& audio_;
    HostVolumes& volumes_;
    WindowControl* window_ = nullptr;
};

} // namespace quorlin::host
