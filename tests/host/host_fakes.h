#pragma once

// Recording stand-ins for what the request handler drives, writing into one log so a
// test sees the order of everything that happened.

#include <sstream>
#include <string>
#include <vector>

#include "host/audio_control.h"
#include "host/platform_services.h"
#include "host/window_control.h"

namespace quorlin::host::test {

using Log = std::vector<std::string>;

class FakeServices final : public PlatformServices {
public:
    explicit FakeServices(Log& log) : log_(log) {}
    std::string appDataDirectory() override { return "/home/u/.config/Quorlin"; }
    std::string readSecret(const std::string& name) override
    {
        log_.push_back("readSecret " + name);
        return name == "known" ? "s3cret" : "";
    }
    bool writeSecret(const std::string& name, const std::string& value) override
    {
        log_.push_back("writeSecret " + name + "=" + value);
        return acceptWrites;
    }
    bool setRunAtStartup(bool enabled) override
    {
        log_.push_back(std::string("setRunAtStartup ") + (enabled ? "on" : "off"));
        return acceptStartup;
    }
    void openUrl(const std::string& url) override { log_.push_back("openUrl " + url); }

    bool acceptWrites = true;
    bool acceptStartup = true;

private:
    Log& log_;
};

class RecordingAudio final : public AudioControl {
public:
    explicit RecordingAudio(Log& log) : log_(log) {}
    void startCapture() override { log_.push_back("startCapture"); }
    void stopCapture() override { log_.push_back("stopCapture"); }
    void applySourceVolume(float volume) override { log_.push_back("applySourceVolume " + text(volume)); }
    void playPcm(const std::vector<std::uint8_t>& data, std::int32_t sampleRate, float volume) override
    {
        log_.push_back("playPcm " + std::to_string(data.size()) + " bytes " + std::to_string(sampleRate)
                       + " Hz " + text(volume));
    }

    static std::string text(float v)
    {
        std::ostringstream out;
        out << v;
        return out.str();
    }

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

} // namespace quorlin::host::test
