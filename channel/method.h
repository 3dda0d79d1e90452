#pragma once

// Requests and replies of a method channel. Every request gets exactly one reply:
// a success with a value, an error with a code and a message, or "not implemented".

#include <string>
#include <variant>

#include "channel/value.h"

namespace quorlin::channel {

struct MethodCall {
    MethodCall() = default;
    MethodCall(std::string m, Value args = {}) : method(std::move(m)), arguments(std::move(args)) {}
    std::string method;
    Value arguments;
};

struct SuccessReply {
    Value value;
    friend bool operator==(const SuccessReply&, const SuccessReply&) = default;
};

struct ErrorReply {
    std::string code;
    std::string message;
    friend bool operator==(const ErrorReply&, const ErrorReply&) = default;
};

struct NotImplementedReply {
    friend bool operator==(const NotImplementedReply&, const NotImplementedReply&) = default;
};

using MethodReply = std::variant<SuccessReply, ErrorReply, NotImplementedReply>;

inline MethodReply success(Value value = {})
{
    return SuccessReply{std::move(value)};
}
inline MethodReply error(std::string code, std::string message)
{
    return ErrorReply{std::move(code), std::move(message)};
}
inline MethodReply notImplemented()
{
    return NotImplementedReply{};
}

} // namespace quorlin::channel
