/*
 * Checks two sets of rules without any network: after which audio chunk SpeechTurns reports a
 * turn, and what parseScript reads, fills in and refuses. Both the turn rules and the refusals are
 * tables, so a new rule usually needs just another row. The audio is generated here, with loudness
 * chosen to lie clearly on one side of the speech threshold or just under it.
 */
#include <cmath>
#include <numbers>
#include <vector>

#include <QtEndian>
#include <gmock/gmock.h>

#include "tests/system/fake_cloud/fake_cloud_script.h"
#include "tests/system/fake_cloud/speech_turns.h"

namespace quorlin::fakecloud {
namespace {

using testing::HasSubstr;

// --- When the fake studio server answers --------------------------------------------

constexpr int rate = 16000;

// 16 kHz mono audio of a sine at the given amplitude (RMS = amplitude / sqrt 2).
QByteArray chunk(double amplitude, int ms)
{
    // 100 ms gives 16000 * 100 / 1000 = 1600 samples, or 3200 bytes at two bytes each.
    const int samples = rate * ms / 1000;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        // At 300 Hz, 10 ms holds three whole periods, so any multiple of 10 ms has the full RMS of
        // amplitude / sqrt 2.
        const double value = amplitude * std::sin(2.0 * std::numbers::pi * 300.0 * i / rate);
        qToLittleEndian(static_cast<qint16>(std::lround(value)), pcm.data() + 2 * i);
    }
    return pcm;
}

// RMS about 2121, far above the murmur's 481, so it counts as speech whatever the exact threshold
// between them.
QByteArray loud(int ms)
{
    return chunk(3000.0, ms);
}
QByteArray murmur(int ms)
{
    return chunk(680.0, ms);
} // RMS 481: still quiet
QByteArray silence(int ms)
{
    return chunk(0.0, ms);
}

std::vector<QByteArray> repeated(const QByteArray& piece, int times)
{
    return std::vector<QByteArray>(static_cast<std::size_t>(times), piece);
}

// The parts only make long inputs easier to write: they are played one after the other, and the
// chunk index runs on from 0 across them.
struct TurnCase {
    const char* name;
    std::vector<std::vector<QByteArray>> parts;
    std::vector<int> turnsAfterChunk; // indexes into the chunks, in order
};

TEST(FakeStudioTurns, AnswerAfterSpeechAndEnoughQuietCountedInAudio)
{
    // The expected indexes follow from adding up quiet to 700 ms. In the first case 300 + 300 +
    // 100 reaches it at chunk 3. In the fourth, the 20 ms of speech at chunk 2 drops the first 600
    // ms, so 600 + 100 completes at chunk 4. In the fifth, chunks 2 to 21 are quiet without an
    // answer, speech comes at 22 and the next turn at 23.
    const std::vector<TurnCase> cases = {
        {"speech, then quiet until 700 ms", {{loud(100), silence(300), silence(300), silence(100)}}, {3}},
        {"quiet before any speech never answers", {repeated(silence(100), 30)}, {}},
        {"murmur under the threshold is quiet", {{loud(100)}, repeated(murmur(100), 7)}, {7}},
        {"speech inside the quiet starts the count again",
         {{loud(100), silence(600), loud(20), silence(600), silence(100)}},
         {4}},
        {"after a turn only new speech leads to the next",
         {{loud(100), silence(700)}, repeated(silence(100), 20), {loud(100), silence(700)}},
         {1, 23}},
        {"small chunks add up by their bytes", {{loud(100)}, repeated(silence(10), 70)}, {70}},
    };
    for (const TurnCase& c : cases) {
        // A new object for each case, since heard speech and counted quiet carry over from one
        // call to the next.
        SpeechTurns turns(700, rate);
        std::vector<int> answered;
        int index = 0;
        for (const auto& part : c.parts) {
            for (const QByteArray& pcm : part) {
                if (turns.hear(pcm))
                    answered.push_back(index);
                ++index;
            }
        }
        EXPECT_EQ(answered, c.turnsAfterChunk) << c.name;
    }
}

// --- Scripts ------------------------------------------------------------------------

TEST(FakeCloudScript, ReadsEveryAnswerAndStartsListsOver)
{
    const Script script = parseScript(R"({
        "key": "k",
        "recognize": [{"words": [{"word": "Hi", "start": 0.1, "end": 0.4, "speaker": 2}]}, {"words": []}],
        "translate": ["a", "b"],
        "synthesize": [{"hz": 880}],
        "studio": {"quietMs": 500, "turns": [{"input": "in", "output": "out", "seconds": 1.5}]}
    })");
    EXPECT_EQ(script.key, QStringLiteral("k"));
    ASSERT_EQ(script.recognize.size(), 2u);
    ASSERT_EQ(script.recognize[0].size(), 1u);
    EXPECT_EQ(script.recognize[0][0].word, QStringLiteral("Hi"));
    EXPECT_EQ(script.recognize[0][0].speaker, 2);
    EXPECT_DOUBLE_EQ(script.recognize[0][0].end, 0.4);
    EXPECT_TRUE(script.recognize[1].empty());
    // Index 3 in a list of two wraps to 3 % 2 = 1, the second text; below, index 5 in a list of
    // one wraps to 0.
    EXPECT_EQ(*answerInTurn(script.translate, 3), QStringLiteral("b"));
    EXPECT_DOUBLE_EQ(answerInTurn(script.synthesize, 5)->hz, 880.0);
    // The script gave only hz here and only seconds for the studio turn, so each tone shows the
    // default for the half left out.
    EXPECT_DOUBLE_EQ(script.synthesize[0].seconds, 0.5);
    EXPECT_EQ(script.studioQuietMs, 500);
    ASSERT_EQ(script.studioTurns.size(), 1u);
    EXPECT_EQ(script.studioTurns[0].output, QStringLiteral("out"));
    EXPECT_DOUBLE_EQ(script.studioTurns[0].tone.hz, 440.0);
    EXPECT_DOUBLE_EQ(script.studioTurns[0].tone.seconds, 1.5);

    const Script empty = parseScript("{}");
    EXPECT_FALSE(empty.key);
    EXPECT_EQ(empty.studioQuietMs, 700);
    // An empty list has nothing to start over with, so the result is a null pointer that callers
    // must check before using it.
    EXPECT_EQ(answerInTurn(empty.translate, 0), nullptr);
}

TEST(FakeCloudScript, RejectsWhatItCannotUseNamingWhere)
{
    // Each message is a fragment. The range cases stop at "must be between", which leaves the
    // printed limits free to change.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"{\"translate\": [", "not JSON"},
        {"[]", "script: must be an object"},
        {R"({"recognise": []})", "unknown member \"recognise\""},
        {R"({"key": 5})", "script.key: must be a text"},
        {R"({"translate": "a"})", "script.translate: must be a list"},
        {R"({"translate": ["a", 1]})", "translate[1]: must be a text"},
        {R"({"recognize": [{"words": [{"start": 0, "end": 1}]}]})", "recognize[0].words[0]: missing \"word\""},
        {R"({"recognize": [{"words": [{"word": "a", "start": 1, "end": 0.5}]}]})",
         "recognize[0].words[0].end: must be between"},
        {R"({"recognize": [{"words": [{"word": "a", "start": 0, "end": 1, "speaker": 1.5}]}]})",
         "speaker: must be a whole number"},
        {R"({"synthesize": [{"hz": "440"}]})", "synthesize[0].hz: must be a number"},
        {R"({"synthesize": [{"seconds": 0}]})", "synthesize[0].seconds: must be between"},
        {R"({"studio": {"quietMs": -1}})", "studio.quietMs: must be between"},
        {R"({"studio": {"turns": [{"text": "x"}]}})", "studio.turns[0]: unknown member \"text\""},
    };
    for (const auto& c : cases) {
        // Returning without an exception is the failure here. Any exception other than ScriptError
        // escapes the loop and fails the test as well.
        try {
            parseScript(c.script);
            ADD_FAILURE() << "accepted " << c.script;
        } catch (const ScriptError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.script;
        }
    }
}

} // namespace
} // namespace quorlin::fakecloud
