#pragma once

// A scriptable stand-in for the host's end of "quorlin/platform", for tests of the
// application logic through the real channel layer. It records every request and
// answers with what a test scripted; unscripted requests get the answers a healthy
// host would give, and unknown names are "not implemented".

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "channel/contract.h"
#include "channel/messenger.h"

namespace quorlin::test {

class FakePlatformHost {
public:
    using Handler = std::function<channel::MethodReply(const channel::Value& arguments)>;

    explicit FakePlatformHost(channel::Messenger& messenger, std::string appDataDirectory = {})
        : appDataDirectory_(std::move(appDataDirectory))
    {
        messenger.setDeferredMethodHandler(channel::platformChannelName,
                                           [this](const channel::MethodCall& call, channel::MethodResult result) {
                                               if (holding.count(call.method)) {
                                                   calls.push_back(call);
                                                   held.push_back(result);
                                               } else {
                                                   result.send(handle(call));
                                               }
                                           });
    }

    // Replaces the answer to one method.
    void on(const std::string& method, Handler handler) { handlers_[method] = std::move(handler); }

    std::map<std::string, std::string> secrets; // what "writeSecret" stored, "readSecret" reads
    std::vector<channel::MethodCall> calls;     // every request in arrival order
    std::set<std::string> holding;              // methods whose requests wait unanswered...
    std::vector<channel::MethodResult> held;    // ...here, until the test answers them

    std::vector<std::string> methodNames() const
    {
        std::vector<std::string> names;
        for (const auto& call : calls)
            names.push_back(call.method);
        return names;
    }

    static std::string text(const channel::Value& arguments, const std::string& key)
    {
        const auto* map = arguments.as<channel::ValueMap>();
        const auto it = map ? map->find(key) : channel::ValueMap::const_iterator{};
        if (!map || it == map->end() || !it->second.as<std::string>())
            return {};
        return *it->second.as<std::string>();
    }

private:
    channel::MethodReply handle(const channel::MethodCall& call)
    {
        calls.push_back(call);
        if (const auto it = handlers_.find(call.method); it != handlers_.end())
            return it->second(call.arguments);
        using namespace channel::platform;
        if (call.method == GetAppDataDirectory::method)
            return channel::success(appDataDirectory_);
        if (call.method == ReadSecret::method) {
            const auto it = secrets.find(text(call.arguments, ReadSecret::nameKey));
            return channel::success(it == secrets.end() ? std::string() : it->second);
        }
        if (call.method == WriteSecret::method) {
            secrets[text(call.arguments, WriteSecret::nameKey)] = text(call.arguments, WriteSecret::valueKey);
            return channel::success();
        }
        if (call.method == StartAudioCapture::method)
            return channel::success(true);
        for (const char* known : {SetCloseToTray::method, SetRunAtStartup::method, StopAudioCapture::method,
                                  SetSourceVolume::method, SetDubVolume::method, PlayPcm::method, StreamPcm::openMethod,
                                  StreamPcm::appendMethod, StreamPcm::finishMethod, OpenUrl::method}) {
            if (call.method == known)
                return channel::success();
        }
        return channel::notImplemented();
    }

    std::string appDataDirectory_;
    std::map<std::string, Handler> handlers_;
};

} // namespace quorlin::test
