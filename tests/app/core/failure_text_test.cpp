// Library failure descriptions lose the code names that mean nothing to a user.
#include <gtest/gtest.h>

#include "app/core/failure_text.h"

namespace quorlin {
namespace {

TEST(FailureText, CodeNamesGoAndTheReasonStays)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"QWebSocketPrivate::processHandshake: Unhandled http status code: 403 (Forbidden).",
         "Unhandled http status code: 403 (Forbidden)."},
        {"Invalid statusline in response: QWebSocketPrivate::processHandshake: Unsupported http version",
         "Invalid statusline in response: Unsupported http version"},
        {"[json.exception.parse_error.101] parse error at line 1, column 1: syntax error",
         "parse error at line 1, column 1: syntax error"},
        {"std::bad_alloc", "Not enough memory."},
        {"std::bad_function_call", "An unexpected internal failure."},
        // Texts without code names stay as they are, addresses and times included.
        {"Connection refused", "Connection refused"},
        {"Host fe80::1: unreachable at 12:30 on https://example.com:443/a",
         "Host fe80::1: unreachable at 12:30 on https://example.com:443/a"},
        {"Exception: The URL was empty.", "Exception: The URL was empty."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutCodeNames(QString::fromUtf8(c.text)).toStdString(), c.expected) << c.text;
}

} // namespace
} // namespace quorlin
