// How answers from remote services become JSON and their values text.
#include <gtest/gtest.h>

#include "app/core/json_text.h"

namespace quorlin {
namespace {

using Fault = JsonReading::Fault;

TEST(JsonText, ReadsOnlyStrictUtf8AndBoundedJson)
{
    EXPECT_EQ(strictUtf8("caf\xc3\xa9"), QString::fromUtf8("café"));
    // A sequence cut off at the end is as invalid as a wrong byte in the middle.
    EXPECT_FALSE(strictUtf8("{}\xc3").has_value());
    EXPECT_FALSE(strictUtf8("{\"a\": \"\xff\"}").has_value());

    struct Case {
        const char* name;
        std::string text;
        Fault fault;
    };
    // Built in place: "\"" + std::string(500, '[') + "\"" trips a false -Wrestrict of
    // MinGW's g++ 12 at -O3.
    std::string bracketsInAString(502, '[');
    bracketsInAString.front() = bracketsInAString.back() = '"';
    const Case cases[] = {
        {"object", R"({"a": [1, {"b": null}]})", Fault::None},
        {"a hundred levels", std::string(100, '[') + std::string(100, ']'), Fault::None},
        {"a hundred and one levels", std::string(101, '[') + std::string(101, ']'), Fault::TooDeep},
        {"brackets in a string do not nest", bracketsInAString, Fault::None},
        {"a page", "<html>502</html>", Fault::NotJson},
        {"a number too large", "1e400", Fault::NotJson},
        {"cut short", R"({"a": )", Fault::NotJson},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonReading reading = readBoundedJson(c.text);
        EXPECT_EQ(reading.fault, c.fault);
        // A parse failure says where the parser stopped, for the failure text to quote.
        EXPECT_EQ(reading.parserMessage.empty(), c.fault != Fault::NotJson) << reading.parserMessage;
    }
}

TEST(JsonText, GivesEveryValueAsText)
{
    const nlohmann::json values = nlohmann::json::parse(R"({"s": "Hi ☺", "n": 2, "f": 1.5, "o": {"a": [true]},
        "z": null})");
    struct Case {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {{"s", "Hi ☺"}, {"n", "2"}, {"f", "1.5"}, {"o", R"({"a":[true]})"}, {"z", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(jsonTextForm(&values[c.key]), QString::fromUtf8(c.expected)) << c.key;
    EXPECT_EQ(jsonTextForm(nullptr), QString());
}

} // namespace
} // namespace quorlin
