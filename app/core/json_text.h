#pragma once

// The one way text from a remote service becomes JSON, and JSON values become text.
// Every client of a remote service reads its answers with these, and reaches members
// with jsonMember (json_member.h).

#include <optional>
#include <string>
#include <string_view>

#include <QByteArrayView>
#include <QString>
#include <nlohmann/json.hpp>

namespace quorlin {

// The JSON value as text: a string as it is, other values in their JSON form; null
// and absent give "".
QString jsonTextForm(const nlohmann::json* value);

// `bytes` decoded as UTF-8; nothing when they are not valid UTF-8 throughout (a sequence
// cut off at the end included).
std::optional<QString> strictUtf8(QByteArrayView bytes);

// JSON text read with its nesting bounded by maxJsonNesting (json_nesting.h).
struct JsonReading {
    enum class Fault { None, TooDeep, NotJson };
    Fault fault = Fault::None;
    nlohmann::json value;      // when there is no fault
    std::string parserMessage; // NotJson: what the parser said, to quote
};
JsonReading readBoundedJson(std::string_view text);

} // namespace quorlin
