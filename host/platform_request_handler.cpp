/*
 * Routes each method call by its name and sends back the reply. The two secret requests pass the
 * result object into a callback, so a slow store can answer later without blocking; the others
 * build a reply that is sent before handle() returns. Volume requests update the shared
 * HostVolumes, and playPcm() reads the dub volume from there.
 */
#include "host/platform_request_handler.h"

#include "channel/contract.h"
#include "host/argument_readers.h"
#include "host/text_conversion.h"
#include "host/url_policy.h"

namespace quorlin::host {

using channel::MethodReply;
using channel::Value;
using namespace channel::platform;

void PlatformRequestHandler::handle(const channel::MethodCall& call, channel::MethodResult result)
{
    if (call.method == ReadSecret::method)
        readSecret(call.arguments, std::move(result));
    else if (call.method == WriteSecret::method)
        writeSecret(call.arguments, std::move(result));
    else
        result.send(answerAtOnce(call));
}

MethodReply PlatformRequestHandler::answerAtOnce(const channel::MethodCall& call)
{
    const std::string& method = call.method;
    const Value& arguments = call.arguments;

    if (method == GetAppDataDirectory::method)
        return channel::success(services_.appDataDirectory());
    if (method == SetRunAtStartup::method)
        return setRunAtStartup(arguments);
    if (method == SetCloseToTray::method)
        return setCloseToTray(arguments);
    if (method == StartAudioCapture::method) {
        // The program is set before the start, so that capture begins with this request's choice
        // and not an earlier one.
        audio_.setCapturedProgram(readText(arguments, StartAudioCapture::programKey));
        audio_.startCapture();
        return channel::success(true);
    }
    if (method == ListAudioPrograms::method)
        return listAudioPrograms();
    if (method == StopAudioCapture::method) {
        audio_.stopCapture();
        return channel::success();
    }
    if (method == SetSourceVolume::method)
        return setSourceVolume(arguments);
    if (method == SetDubVolume::method)
        return setDubVolume(arguments);
    if (method == PlayPcm::method)
        return playPcm(arguments);
    if (method == OpenUrl::method)
        return openUrl(arguments);
    return channel::notImplemented();
}

void PlatformRequestHandler::readSecret(const Value& arguments, channel::MethodResult result)
{
    // The test for an empty name is made on the converted text, since that is what the services
    // receive. An empty name reads as "" without asking them.
    const auto name = toSystemText(readText(arguments, ReadSecret::nameKey));
    if (name.empty()) {
        result.send(channel::success(std::string()));
        return;
    }
    // The lambda holds its own copy of `result`, because the callback may run after this method
    // has returned.
    services_.readSecret(name, [result](std::string secret) { result.send(channel::success(std::move(secret))); });
}

void PlatformRequestHandler::writeSecret(const Value& arguments, channel::MethodResult result)
{
    const auto value = readText(arguments, WriteSecret::valueKey);
    const auto name = toSystemText(readText(arguments, WriteSecret::nameKey));
    // Unlike in readSecret(), an empty name is an error here: nothing gets stored, and the caller
    // has to learn that.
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
    if (!services_.setRunAtStartup(readFlag(arguments, SetRunAtStartup::enabledKey)))
        return channel::error(startupRegistryCode, startupRegistryMessage);
    return channel::success();
}

MethodReply PlatformRequestHandler::setCloseToTray(const Value& arguments)
{
    // Without a window the flag is dropped and the request still succeeds.
    if (window_)
        window_->setCloseToTray(readFlag(arguments, SetCloseToTray::enabledKey));
    return channel::success();
}

MethodReply PlatformRequestHandler::setSourceVolume(const Value& arguments)
{
    const float volume = readVolume(arguments, SetSourceVolume::volumeKey, SetSourceVolume::defaultVolume);
    // The shared value changes before the audio side is told, so code that reads it during
    // applySourceVolume() sees the new volume.
    volumes_.sourceVolume.exchange(volume);
    audio_.applySourceVolume(volume);
    return channel::success();
}

MethodReply PlatformRequestHandler::listAudioPrograms()
{
    // A null result means the list is unavailable and gives an error; an empty list is a success
    // with an empty map.
    const auto playing = audio_.listPrograms();
    if (!playing)
        return channel::error(ListAudioPrograms::unavailableCode, programCaptureMessage);
    channel::ValueMap programs;
    for (const AudioProgram& program : *playing) {
        programs.emplace(program.id, channel::ValueMap{{ListAudioPrograms::nameKey, program.name},
                                                       {ListAudioPrograms::iconKey, program.icon}});
    }
    return channel::success(std::move(programs));
}

MethodReply PlatformRequestHandler::setDubVolume(const Value& arguments)
{
    // Stored without a call to audio_; playPcm() loads it as the fallback for later requests.
    volumes_.dubVolume.exchange(readVolume(arguments, SetDubVolume::volumeKey, SetDubVolume::defaultVolume));
    return channel::success();
}

MethodReply PlatformRequestHandler::playPcm(const Value& arguments)
{
    const auto& data = readBytes(arguments, PlayPcm::dataKey);
    const auto sampleRate = truncateToInt32(readNumber(arguments, PlayPcm::sampleRateKey, PlayPcm::dubSampleRate));
    // A volume given here goes to this one call and is not written back to volumes_.
    const float volume = readVolume(arguments, PlayPcm::volumeKey, volumes_.dubVolume.load());
    // Data under two bytes or a rate of zero or less plays nothing, yet the request succeeds: one
    // byte is skipped, two bytes with a positive rate are passed on.
    if (data.size() >= 2 && sampleRate > 0)
        audio_.playPcm(data, sampleRate, volume);
    return channel::success();
}

MethodReply PlatformRequestHandler::openUrl(const Value& arguments)
{
    const auto url = toSystemText(readText(arguments, OpenUrl::urlKey));
    if (url.empty())
        return channel::error(openUrlCode, openUrlEmptyMessage);
    // The check runs on the converted text, the same string that is opened below. Empty and
    // refused addresses share an error code and differ in the message.
    if (!isOpenableWebAddress(url))
        return channel::error(openUrlCode, openUrlRefusedMessage);
    services_.openUrl(url);
    return channel::success();
}

} // namespace quorlin::host
