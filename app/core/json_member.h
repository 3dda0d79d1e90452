#pragma once

#include <nlohmann/json.hpp>

namespace quorlin {

// A member of a JSON object; nullptr when the value is not an object, or when the member
// is missing or null. Answers from outside are read through it, so that a null stands
// for "absent" everywhere.
inline const nlohmann::json* jsonMember(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

} // namespace quorlin
