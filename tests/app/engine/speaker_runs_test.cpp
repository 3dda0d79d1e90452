#include <gmock/gmock.h>

#include "app/core/exception.h"
#include "app/engine/recognition_result.h"
#include "app/engine/speaker_runs.h"
#include "tests/support/audio_stand_in.h"

namespace quorlin {
namespace {

using namespace std::chrono_literals;

using nlohmann::json;

struct OffsetCase {
    json value;
    std::optional<qint64> expected;
};

class TimeOffsetTest : public testing::TestWithParam<OffsetCase> {};

TEST_P(TimeOffsetTest, SecondsBecomeRoundedMilliseconds)
{
    const json& value = GetParam().value;
    EXPECT_EQ(timeOffsetMs(value.is_discarded() ? nullptr : &value), GetParam().expected) << value.dump();
}

INSTANTIATE_TEST_SUITE_P(Offsets, TimeOffsetTest,
                         testing::Values(OffsetCase{"0s", 0}, OffsetCase{"0.200s", 200}, OffsetCase{"1.300s", 1300},
                                         OffsetCase{"0.0005s", 1}, OffsetCase{"-0.0005s", -1}, OffsetCase{"0.0004s", 0},
                                         OffsetCase{" 2.5s ", 2500}, OffsetCase{"2", 2000}, OffsetCase{1.5, 1500},
                                         OffsetCase{3, 3000}, OffsetCase{nullptr, std::nullopt},
                                         OffsetCase{json(json::value_t::discarded), std::nullopt},
                                         OffsetCase{"abc", std::nullopt}, OffsetCase{"1.2.3s", std::nullopt},
                                         OffsetCase{"NaNs", std::nullopt}, OffsetCase{"1e400s", std::nullopt},
                                         OffsetCase{"0x10s", std::nullopt}, OffsetCase{"", std::nullopt},
                                         // Hundreds of thousands of digits: read without running out of stack.
                                         OffsetCase{std::string(300000, '1') + "s", std::nullopt},
                                         OffsetCase{"0." + std::string(300000, '0') + "4s", 0}));

struct GroupCase {
    const char* what;
    const char* words;
    QList<SpeakerUtterance> expected;
};

class GroupSpeakerWordsTest : public testing::TestWithParam<GroupCase> {};

TEST_P(GroupSpeakerWordsTest, GroupsConsecutiveWordsOfOneSpeaker)
{
    EXPECT_EQ(groupSpeakerWords(json::parse(GetParam().words)), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Words, GroupSpeakerWordsTest,
    testing::Values(
        GroupCase{
            "no labels",
            R"([{"word":"hello","startTime":"0.100s","endTime":"0.400s"},{"word":"world","startTime":"0.500s","endTime":"0.900s"}])",
            {{"1", "hello world", 100, 900}}},
        GroupCase{
            "labels 1 1 2 1",
            R"([{"word":"a","speakerTag":1},{"word":"b","speakerTag":1},{"word":"c","speakerTag":2},{"word":"d","speakerTag":1}])",
            {{"1", "a b", {}, {}}, {"2", "c", {}, {}}, {"1", "d", {}, {}}}},
        GroupCase{"blank words neither count nor split",
                  R"([{"word":"a","speakerTag":1},{"word":"  ","speakerTag":2},{"word":"b","speakerTag":1}])",
                  {{"1", "a b", {}, {}}}},
        GroupCase{"speakerLabel wins over speakerTag",
                  R"([{"word":"a","speakerLabel":"A","speakerTag":2},{"word":"b","speakerLabel":null,"speakerTag":2}])",
                  {{"A", "a", {}, {}}, {"2", "b", {}, {}}}},
        GroupCase{"earliest start and latest end",
                  R"([{"word":"a","startTime":"1s","endTime":"3s"},{"word":"b","startTime":"0.5s","endTime":"2s"}])",
                  {{"1", "a b", 500, 3000}}},
        GroupCase{"non-objects and numbers as words", R"([1,"x",null,{"word":7},{"word":null}])", {{"1", "7", {}, {}}}},
        GroupCase{"no words", "[]", {}}, GroupCase{"not a list", R"({"word":"a"})", {}}));

TEST(SpeakerAudioTest, SlicesWithMarginsOrFallsBackToTheWholeUtterance)
{
    const QByteArray utterance(test::capturedBytes(3s), '\1');
    const auto whole = QByteArrayView(utterance);

    const auto slice = speakerAudio(whole, {"1", "x", 1000, 2000});
    // 100 ms of margin on either side.
    EXPECT_EQ(slice.data(), utterance.constData() + test::capturedBytes(900ms)) << "a view into the utterance";
    EXPECT_EQ(slice.size(), test::capturedBytes(1200ms));

    EXPECT_EQ(speakerAudio(whole, {"1", "x", 0, 2990}).size(), utterance.size()) << "clamped at both ends";
    EXPECT_EQ(speakerAudio(whole, {"1", "x", 0, 1}).size(), test::capturedBytes(101ms));
    for (const SpeakerUtterance& run : {SpeakerUtterance{"1", "x", {}, 100}, SpeakerUtterance{"1", "x", 500, 500},
                                        SpeakerUtterance{"1", "x", 600, 500}, SpeakerUtterance{"1", "x", 4000, 5000}}) {
        EXPECT_EQ(speakerAudio(whole, run).data(), utterance.constData());
        EXPECT_EQ(speakerAudio(whole, run).size(), utterance.size());
    }
}

TEST(ReadRecognitionTest, JoinsTranscriptsAndKeepsTheLongestWordList)
{
    const auto speech = readRecognition(json::parse(R"({"results":[
        {"alternatives":[{"transcript":" Hello there ","words":[{"word":"Hello"},{"word":"there"}]}]},
        "not an object", {"alternatives":[]}, {"alternatives":["x"]}, {},
        {"alternatives":[{"transcript":null,"words":[{"word":"a"},{"word":"b"}]}]},
        {"alternatives":[{"transcript":"Hi","words":[{"word":"Hello","speakerTag":1},{"word":"there","speakerTag":1},{"word":"Hi","speakerTag":2}]}]}]})"));
    EXPECT_EQ(speech.transcript, "Hello there Hi");
    ASSERT_EQ(speech.bestWords.size(), 3u);
    EXPECT_EQ(speech.bestWords[2]["speakerTag"], 2);

    // One passage: its words without speakers, then the same words with them.
    const auto tagged = readRecognition(json::parse(R"({"results":[
        {"alternatives":[{"transcript":"Thank you","words":[{"word":"Thank"},{"word":"you"}]}]},
        {"alternatives":[{"words":[{"word":"Thank","speakerTag":2},{"word":"you","speakerTag":2}]}]}]})"));
    EXPECT_EQ(tagged.transcript, "Thank you");
    EXPECT_EQ(tagged.bestWords[0]["speakerTag"], 2);

    EXPECT_EQ(readRecognition(json::parse("{}")).transcript, "");
    EXPECT_EQ(readRecognition(json::parse(R"({"results":null})")).transcript, "");
    EXPECT_THROW(readRecognition(json::parse(R"({"results":{"a":1}})")), Exception);
}

} // namespace
} // namespace quorlin
