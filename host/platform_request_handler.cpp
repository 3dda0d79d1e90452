#include "host/platform_request_handler.h"

#include "host/argument_readers.h"
#include "host/text_conversion.h"
#include "host/url_policy.h"

namespace quorlin::host {

using channel::MethodReply;
using channel::Value;

namespace {
constexpr double defaultSourceVolume = 0.24;
constexpr double defaultDubVolume = 0.92;
constexpr double defaultSampleRate = 24000;
} // namespace

void PlatformRequestHandler::handle(const channel::MethodCall& call, channel::MethodResult result)
{
    if (call.method == "readSecret")
        readSecret(call.arguments, std::move(result));
    else if (call.method == "writeSecret")
        writeSecret(call.arguments, std::move(result));
    else
        result.send(answerAtOnce(call));
}

MethodReply PlatformRequestHandler::answerAtOnce(const channel::MethodCall& call)
{
    const std::string& method = call.method;
    const Value& arguments = call.arguments;

    if (method == "getAppDataDirectory")
        return channel::success(services_.appDataDirectory());
    if (method == "setRunAtStartup")
        return setRunAtStartup(arguments);
    if (method == "setCloseToTray")
        return setCloseToTray(arguments);
    if (method == "startAudioCapture") {
        audio_.startCapture();
        return channel::success(true);
    }
    if (method == "stopAudioCapture") {
        audio_.stopCapture();
        return channel::success();
    }
    if (method == "setSourceVolume")
        return setSourceVolume(arguments);
    if (method == "setDubVolume")
        return setDubVolume(arguments);
    if (method == "playPcm")
        return playPcm(arguments);
    if (method == "openUrl")
        return openUrl(arguments);
    return channel::notImplemented();
}

void PlatformRequestHandler::readSecret(const Value& arguments, channel::MethodResult result)
{
    const auto name = toSystemText(readText(arguments, "name"));
    if (name.empty()) {
        result.send(channel::success(std::string()));
        return;
    }
    services_.readSecret(name, [result](std::string secret) { result.send(channel::success(std::move(secret))); });
}

void PlatformRequestHandler::writeSecret(const Value& arguments, channel::MethodResult result)
{
    const auto value = readText(arguments, "value");
    const auto name = toSystemText(readText(arguments, "name"));
    if (name.empty()) {
        result.send(channel::error(secretStoreCode, secretStoreMessage));
        return;
    }
    services_.writeSecret(name, value, [result](bool stored) {
        result.send(stored ? channel::success() : channel::error(secretStoreCode, secretStoreMessage));
    });
}

MethodReply PlatformRequestHandler::setRunAtStartup(const Value& arguments)
{
    if (!services_.setRunAtStartup(readFlag(arguments, "enabled")))
        return channel::error(startupRegistryCode, startupRegistryMessage);
    return channel::success();
}

MethodReply PlatformRequestHandler::setCloseToTray(const Value& arguments)
{
    if (window_)
        window_->setCloseToTray(readFlag(arguments, "enabled"));
    return channel::success();
}

MethodReply PlatformRequestHandler::setSourceVolume(const Value& arguments)
{
    const float volume = readVolume(arguments, "volume", defaultSourceVolume);
    volumes_.sourceVolume.exchange(volume);
    audio_.applySourceVolume(volume);
    return channel::success();
}

MethodReply PlatformRequestHandler::setDubVolume(const Value& arguments)
{
    volumes_.dubVolume.exchange(readVolume(arguments, "volume", defaultDubVolume));
    return channel::success();
}

MethodReply PlatformRequestHandler::playPcm(const Value& arguments)
{
    const auto& data = readBytes(arguments, "data");
    const auto sampleRate = truncateToInt32(readNumber(arguments, "sampleRate", defaultSampleRate));
    const float volume = readVolume(arguments, "volume", volumes_.dubVolume.load());
    if (data.size() >= 2 && sampleRate > 0)
        audio_.playPcm(data, sampleRate, volume);
    return channel::success();
}

MethodReply PlatformRequestHandler::openUrl(const Value& arguments)
{
    const auto url = toSystemText(readText(arguments, "url"));
    if (url.empty())
        return channel::error(openUrlCode, openUrlEmptyMessage);
    if (!isOpenableWebAddress(url))
        return channel::error(openUrlCode, openUrlRefusedMessage);
    services_.openUrl(url);
    return channel::success();
}

} // namespace quorlin::host
