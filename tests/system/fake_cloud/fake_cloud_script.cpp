/*
 * Turns the JSON script into a Script and refuses, with a ScriptError, whatever does not fit. The
 * helpers pass along a text saying where in the script they are, so a message can name the exact
 * place, such as "studio.turns[0].hz". An object's member names are checked before its values are
 * read, and defaults come from the Script and Tone objects being filled. The first problem ends
 * the parsing, so callers get a complete Script or none.
 */
#include "tests/system/fake_cloud/fake_cloud_script.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include <QFile>
#include <nlohmann/json.hpp>

namespace quorlin::fakecloud {

using nlohmann::json;

namespace {

// Being [[noreturn]], it lets callers go on after a failed check without an else or a dummy
// return.
[[noreturn]] void fail(const std::string& where, const std::string& what)
{
    throw ScriptError(where + ": " + what);
}

// A misspelt member such as "recognise" would otherwise be ignored and its answers silently
// missed. This is also the check that the value is an object, which the find() calls of the other
// helpers rely on.
void onlyMembers(const json& object, const std::string& where, std::initializer_list<const char*> names)
{
    if (!object.is_object())
        fail(where, "must be an object");
    for (const auto& [name, value] : object.items()) {
        bool known = false;
        for (const char* allowed : names)
            known = known || name == allowed;
        if (!known)
            fail(where, "unknown member \"" + name + "\"");
    }
}

const json& list(const json& object, const char* name, const std::string& where)
{
    // Static because a reference is returned; a local array would be gone by the time the caller
    // looped over it. The other result points into the parsed document and lives as long as that
    // does.
    static const json empty = json::array();
    const auto found = object.find(name);
    if (found == object.end())
        return empty;
    if (!found->is_array())
        fail(where + "." + name, "must be a list");
    return *found;
}

QString text(const json& object, const char* name, const std::string& where, bool required = false)
{
    const auto found = object.find(name);
    if (found == object.end()) {
        if (required)
            fail(where, std::string("missing \"") + name + "\"");
        return {};
    }
    // A member that is present with the wrong type is refused even when it is optional.
    if (!found->is_string())
        fail(where + "." + name, "must be a text");
    return QString::fromStdString(found->get<std::string>());
}

// No fallback means the member is required. Both limits are allowed values, and the fallback is
// returned without being checked against them.
double number(const json& object, const char* name, const std::string& where, std::optional<double> fallback,
              double low, double high)
{
    const auto found = object.find(name);
    if (found == object.end()) {
        if (!fallback)
            fail(where, std::string("missing \"") + name + "\"");
        return *fallback;
    }
    if (!found->is_number())
        fail(where + "." + name, "must be a number");
    const double value = found->get<double>();
    // NaN compares false with both limits, so it needs a test of its own.
    if (!std::isfinite(value) || value < low || value > high)
        fail(where + "." + name, "must be between " + std::to_string(low) + " and " + std::to_string(high));
    return value;
}

std::string at(const std::string& where, std::size_t index)
{
    return where + "[" + std::to_string(index) + "]";
}

// Leaves the member names to the callers, because a studio turn allows more of them than a
// synthesize entry. The upper limit of 11000 Hz stays below 12000, half the 24000 samples per
// second used for synthesized speech.
Tone tone(const json& object, const std::string& where)
{
    Tone result;
    result.hz = number(object, "hz", where, result.hz, 20.0, 11000.0);
    result.seconds = number(object, "seconds", where, result.seconds, 0.05, 60.0);
    return result;
}

std::vector<test::google_shapes::Word> words(const json& entry, const std::string& where)
{
    onlyMembers(entry, where, {"words"});
    std::vector<test::google_shapes::Word> result;
    const std::string listWhere = where + ".words";
    const json& items = list(entry, "words", where);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string itemWhere = at(listWhere, i);
        onlyMembers(items[i], itemWhere, {"word", "start", "end", "speaker"});
        test::google_shapes::Word word;
        word.word = text(items[i], "word", itemWhere, true);
        word.start = number(items[i], "start", itemWhere, std::nullopt, 0.0, 3600.0);
        // The word's own start is the lower limit: start 1 with end 0.5 is refused, while an end
        // equal to the start passes.
        word.end = number(items[i], "end", itemWhere, std::nullopt, word.start, 3600.0);
        const double speaker = number(items[i], "speaker", itemWhere, 1.0, 0.0, 100.0);
        // Read as a double first so that 1.5 is refused and not cut down to 1 by the cast.
        if (speaker != std::floor(speaker))
            fail(itemWhere + ".speaker", "must be a whole number");
        word.speaker = static_cast<int>(speaker);
        result.push_back(word);
    }
    return result;
}

} // namespace

Script parseScript(const QByteArray& bytes)
{
    json root;
    try {
        // This overload throws on bad input, an empty file included; the exception is turned into
        // a ScriptError so that callers have one type to catch.
        root = json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const json::exception& e) {
        throw ScriptError(std::string("not JSON: ") + e.what());
    }
    onlyMembers(root, "script", {"key", "recognize", "translate", "synthesize", "studio"});

    Script script;
    // Without the member the key stays unset, which means that any key is accepted; an unset key
    // and an empty text are therefore kept apart.
    if (root.contains("key"))
        script.key = text(root, "key", "script");

    const json& recognize = list(root, "recognize", "script");
    // An entry with no words is kept, as it holds its place in the turn order and stands for a
    // request in which nothing is recognized.
    for (std::size_t i = 0; i < recognize.size(); ++i)
        script.recognize.push_back(words(recognize[i], at("recognize", i)));

    const json& translate = list(root, "translate", "script");
    for (std::size_t i = 0; i < translate.size(); ++i) {
        // The entries are plain texts and not members of an object, so text() cannot read them and
        // the type is checked here.
        if (!translate[i].is_string())
            fail(at("translate", i), "must be a text");
        script.translate.push_back(QString::fromStdString(translate[i].get<std::string>()));
    }

    const json& synthesize = list(root, "synthesize", "script");
    for (std::size_t i = 0; i < synthesize.size(); ++i) {
        onlyMembers(synthesize[i], at("synthesize", i), {"hz", "seconds"});
        script.synthesize.push_back(tone(synthesize[i], at("synthesize", i)));
    }

    if (const auto studio = root.find("studio"); studio != root.end()) {
        onlyMembers(*studio, "studio", {"quietMs", "turns"});
        const double quiet = number(*studio, "quietMs", "studio", script.studioQuietMs, 10.0, 60000.0);
        // Fractions are accepted and rounded, so 500.6 becomes 501; the limit of 60000 keeps the
        // result well within an int.
        script.studioQuietMs = static_cast<int>(std::lround(quiet));
        const json& turns = list(*studio, "turns", "studio");
        for (std::size_t i = 0; i < turns.size(); ++i) {
            const std::string where = at("studio.turns", i);
            onlyMembers(turns[i], where, {"input", "output", "hz", "seconds"});
            // The values go in by position, so their order has to match the struct's members.
            // Braces evaluate from left to right, so a bad input is reported before a bad output
            // or tone.
            script.studioTurns.push_back(
                {text(turns[i], "input", where), text(turns[i], "output", where), tone(turns[i], where)});
        }
    }
    return script;
}

Script readScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ScriptError("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    try {
        return parseScript(file.readAll());
    } catch (const ScriptError& e) {
        // Puts the file's path before the place in the script, for example "a.json: script.key:
        // must be a text".
        throw ScriptError(path.toStdString() + ": " + e.what());
    }
}

} // namespace quorlin::fakecloud
