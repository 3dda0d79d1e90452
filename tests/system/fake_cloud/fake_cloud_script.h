#pragma once

// The answers the fake cloud gives, read from a JSON script file. Each list of the HTTP
// services is answered in turn and starts over at its end, so long runs keep getting
// answers; each studio turn is answered once.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QByteArray>
#include <QString>

#include "tests/support/fake_google_services.h"

namespace quorlin::fakecloud {

struct Tone {
    double hz = 440.0;
    double seconds = 0.5;
};

struct StudioTurn {
    QString input;  // the input transcription sent back
    QString output; // the output transcription sent back
    Tone tone;      // the translated audio
};

struct Script {
    std::optional<QString> key; // empty: every key is accepted
    std::vector<std::vector<test::google_shapes::Word>> recognize;
    std::vector<QString> translate;
    std::vector<Tone> synthesize;
    int studioQuietMs = 700;
    std::vector<StudioTurn> studioTurns;
};

// A script that cannot be used; what() names the member at fault.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Script parseScript(const QByteArray& text);
Script readScript(const QString& path);

// The n-th answer of a list that starts over at its end; null for an empty list.
template <typename T>
const T* answerInTurn(const std::vector<T>& answers, std::size_t n)
{
    return answers.empty() ? nullptr : &answers[n % answers.size()];
}

} // namespace quorlin::fakecloud
