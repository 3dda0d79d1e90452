#pragma once

#include <stdexcept>
#include <string>

namespace quorlin::channel {

// The host answered a request with an error reply.
class PlatformException : public std::runtime_error {
public:
    PlatformException(std::string code, std::string message)
        : std::runtime_error("PlatformException(" + code + ", " + message + ", null, null)"), code_(std::move(code)),
          message_(std::move(message))
    {
    }
    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }

private:
    std::string code_;
    std::string message_;
};

// The host does not know the requested method.
class NotImplementedException : public std::runtime_error {
public:
    NotImplementedException(const std::string& method, const std::string& channel)
        : std::runtime_error("No implementation found for method " + method + " on channel " + channel)
    {
    }
};

} // namespace quorlin::channel
