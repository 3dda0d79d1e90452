#pragma once

// The values that cross the channels between the application logic and the host.
// A Value owns its contents: copying a Value copies every byte, so nothing that
// crosses a channel is shared between the two sides.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace quorlin::channel {

class Value;

using Bytes = std::vector<std::uint8_t>;
using ValueMap = std::map<std::string, Value>;

class Value {
public:
    using Storage =
        std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string, Bytes, ValueMap>;

    Value() = default;
    Value(bool v) : storage_(v) {}
    Value(std::int32_t v) : storage_(v) {}
    Value(std::int64_t v) : storage_(v) {}
    Value(double v) : storage_(v) {}
    Value(std::string v) : storage_(std::move(v)) {}
    Value(const char* v) : storage_(std::string(v)) {}
    Value(Bytes v) : storage_(std::move(v)) {}
    Value(ValueMap v) : storage_(std::move(v)) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }

    template <typename T>
    bool is() const
    {
        return std::holds_alternative<T>(storage_);
    }

    // The contents as T, or nullptr when the value holds another kind.
    template <typename T>
    const T* as() const
    {
        return std::get_if<T>(&storage_);
    }

    const Storage& storage() const { return storage_; }

    friend bool operator==(const Value&, const Value&) = default;

private:
    Storage storage_;
};

// A printable form for test failures and diagnostics; byte arrays show their length only.
std::string describe(const Value& value);

} // namespace quorlin::channel
