#pragma once

#include <string>

#include <QCoro/QCoroTask>

#include "channel/messenger.h"
#include "channel/qt/platform_exception.h"

namespace quorlin::channel {

// The logic's end of a method channel: a request is awaited as a coroutine.
class MethodChannel {
public:
    MethodChannel(Messenger& messenger, std::string name) : messenger_(&messenger), name_(std::move(name)) {}

    const std::string& name() const { return name_; }

    // Yields the success value; throws PlatformException for an error reply and
    // NotImplementedException when the host does not know the method.
    QCoro::Task<Value> invoke(std::string method, Value arguments = {}) const;

private:
    Messenger* messenger_;
    std::string name_;
};

} // namespace quorlin::channel
