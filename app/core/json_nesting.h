#pragma once

#include <string_view>

namespace quorlin {

// How deep the arrays and objects of JSON from outside may nest; no answer comes close.
// Writing a JSON value as text, copying or comparing it recurses once per level, so a
// few hundred kilobytes of brackets would otherwise exhaust the stack.
inline constexpr int maxJsonNesting = 100;

// True when the arrays and objects of the JSON `text` nest at most maxJsonNesting deep.
// Brackets inside strings do not count. For text that is not JSON the answer does not
// matter: the parser refuses it anyway.
inline bool jsonNestingWithinLimit(std::string_view text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxJsonNesting)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace quorlin
