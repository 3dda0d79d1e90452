#pragma once

// Recording stand-ins for what the request handler drives, writing into one log so a
// test sees the order of everything that happened.

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "channel/contract.h"
#include "channel/messenger.h"
#include "host/audio_control.h"
#include "host/platform_request_handler.h"
#include "host/platform_services.h"
#include "host/window_control.h"
#include "tests/support/task_queue.h"

namespace quorlin::host::test {

using Log = std::vector<std::string>;

class FakeServices final : public PlatformServices {
public:
    explicit FakeServices(Log& log) : log_(log) {}
    std::string appDataDirectory() override { return "/home/u/.config/Quorlin"; }
    void readSecret(const std::string& name, std::function<void(std::string)> done) override
    {
        log_.push_back("readSecret " + name);
        answer([done, secret = std::string(name == "known" ? "s3cret" : "")] { done(secret); });
    }
    void writeSecret(const std::string& name, const std::string& value, std::function<void(bool)> done) override
    {
        log_.push_back("writeSecret " + name + "=" + value);
        answer([done, stored = acceptWrites] { done(stored); });
    }
    bool setRunAtStartup(bool enabled) override
    {
        log_.push_back(std::string("setRunAtStartup ") + (enabled ? "on" : "off"));
        return acceptStartup;
    }
    void openUrl(const std::string& url) override { log_.push_back("openUrl " + url); }

    bool acceptWrites = true;
    bool acceptStartup = true;

    // While set, the secret store answers only when answerHeldSecrets() is called.
    bool holdSecrets = false;
    void answerHeldSecrets()
    {
        for (const auto& answer : std::exchange(held_, {}))
            answer();
    }

private:
    void answer(std::function<void()> answer)
    {
        if (holdSecrets)
            held_.push_back(std::move(answer));
        else
            answer();
    }

    Log& log_;
    std::vector<std::function<void()>> held_;
};

class RecordingAudio final : public AudioControl {
public:
    explicit RecordingAudio(Log& log) : log_(log) {}
    void startCapture() override { log_.push_back("startCapture"); }
    void setCapturedProgram(const std::string& program) override { log_.push_back("setCapturedProgram " + program); }
    std::optional<std::vector<AudioProgram>> listPrograms() override { return programs; }
    void stopCapture() override { log_.push_back("stopCapture"); }
    void applySourceVolume(float volume) override { log_.push_back("applySourceVolume " + text(volume)); }
    void playPcm(const std::vector<std::uint8_t>& data, std::int32_t sampleRate, float volume) override
    {
        log_.push_back("playPcm " + std::to_string(data.size()) + " bytes " + std::to_string(sampleRate) + " Hz "
                       + text(volume));
    }

    static std::string text(float v)
    {
        std::ostringstream out;
        out << v;
        return out.str();
    }

    // What listPrograms answers; nullopt: one program cannot be captured here.
    std::optional<std::vector<AudioProgram>> programs =
        std::vector<AudioProgram>{{"firefox", "Firefox", "firefox"}, {"mpv", "mpv", ""}};

private:
    Log& log_;
};

class RecordingWindow final : public WindowControl {
public:
    explicit RecordingWindow(Log& log) : log_(log) {}
    void setCloseToTray(bool enabled) override
    {
        log_.push_back(std::string("setCloseToTray ") + (enabled ? "on" : "off"));
    }

private:
    Log& log_;
};

// The logic's end of "quorlin/platform" for tests of the request handler: requests go
// through a real messenger whose main-thread queue runs by hand.
class PlatformClient {
public:
    explicit PlatformClient(PlatformRequestHandler& handler)
    {
        messenger_.setDeferredMethodHandler(channel::platformChannelName,
                                            [&handler](const channel::MethodCall& call, channel::MethodResult result) {
                                                handler.handle(call, std::move(result));
                                            });
    }

    // Sends a request and runs the main thread's work; its reply joins `replies` once
    // the handler answers.
    void send(channel::MethodCall call)
    {
        messenger_.invokeMethod(channel::platformChannelName, std::move(call),
                                [this](channel::MethodReply reply) { replies.push_back(std::move(reply)); });
        queue_.runAll();
    }

    // The reply to a request that is answered at once.
    channel::MethodReply answer(channel::MethodCall call)
    {
        const auto before = replies.size();
        send(std::move(call));
        if (replies.size() != before + 1)
            throw std::logic_error("the request was not answered at once");
        return replies.back();
    }

    std::vector<channel::MethodReply> replies;

private:
    quorlin::test::TaskQueue queue_;
    channel::Messenger messenger_{queue_.executor()};
};

} // namespace quorlin::host::test
