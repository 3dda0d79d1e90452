/*
 * Checks how SourceVolumeControl turns other programs' audio streams down, remembers their
 * original volumes and gives them back, and how VolumeRecordFile keeps those records on disk. The
 * fake stream list stands in for the audio system: the control lists its streams, sets volumes
 * through it and reports ended streams and changed records to it. Tests alter the fake between
 * calls to play a stream that moves, ends, refuses or cannot be reached. What counts in each test
 * is the order of calls, since a lowered volume must not be taken for an original.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "host/audio/source_volume.h"
#include "host/audio/volume_record_file.h"

using namespace quorlin::host::audio;

namespace {

// Streams with this process id count as the program's own and must keep their volume.
constexpr std::uint64_t ownPid = 100;

// Streams with one volume value each; a stream may refuse sets.
class FakeStreamList final : public AudioStreamList {
public:
    struct Stream {
        AudioStream info;
        bool refuses = false;
    };

    // The returned reference holds until the next add or remove, so callers use it at once.
    Stream& add(std::string id, std::optional<std::uint64_t> pid, double volume, std::string remembered = {})
    {
        Stream stream;
        stream.info.instanceId = std::move(id);
        stream.info.processId = pid;
        stream.info.volume.channels = {volume};
        stream.info.rememberedAs = std::move(remembered);
        // The handle is the stream's index in the vector, which setVolume uses to find it again.
        stream.info.handle = streams.size();
        streams.push_back(stream);
        return streams.back();
    }

    double volumeOf(const std::string& key) const
    {
        for (const auto& s : streams)
            if (streamKey(s.info) == key)
                return s.info.volume.channels.at(0);
        ADD_FAILURE() << "no stream " << key;
        // No real volume is negative, so the caller's comparison fails as well.
        return -1;
    }

    void remove(const std::string& key)
    {
        // Erasing shifts the later streams, so the handles are numbered anew; otherwise setVolume
        // would reach the wrong stream or throw.
        std::erase_if(streams, [&](const Stream& s) { return streamKey(s.info) == key; });
        for (std::size_t i = 0; i < streams.size(); ++i)
            streams[i].info.handle = i;
    }

    std::optional<std::vector<AudioStream>> listStreams() override
    {
        // Failed listings count too, as they also cost a round trip.
        ++listings;
        // No value means the output could not be asked, which differs from an empty list, where
        // every stream has ended.
        if (unreachable)
            return std::nullopt;
        std::vector<AudioStream> list;
        for (const auto& s : streams)
            list.push_back(s.info);
        return list;
    }

    bool setVolume(const AudioStream& stream, const StreamVolume& volume) override
    {
        Stream& target = streams.at(stream.handle);
        if (target.refuses)
            return false;
        target.info.volume = volume;
        // Refused sets return earlier, so this counts accepted changes alone.
        ++sets;
        return true;
    }

    StreamVolume turnedDown(const StreamVolume& original, float factor) const override
    {
        // The fake streams have a single channel, so just the first is scaled.
        return {{std::clamp(original.channels.at(0) * factor, 0.0, 1.0)}};
    }

    void streamEnded(const RecordedVolume& record) override { ended.push_back(record); }
    void recordsChanged(const VolumeRecords& records) override { saved.push_back(records); }
    // An equal mark means the list is unchanged since the last look; no value means the list
    // cannot tell.
    std::optional<std::uint64_t> changeMark() override { return mark; }

    std::vector<Stream> streams;
    bool unreachable = false;
    std::optional<std::uint64_t> mark;
    int listings = 0;
    int sets = 0;
    std::vector<RecordedVolume> ended;
    std::vector<VolumeRecords> saved;
};

} // namespace

TEST(SourceVolume, TurnsOthersDownToAFactorOfTheirOriginalAndGivesItBack)
{
    FakeStreamList list;
    list.add("a", 201, 0.5);
    list.add("b", 202, 0.0); // muted stays muted
    list.add("own", ownPid, 0.8);
    SourceVolumeControl control(list, ownPid);

    control.applySourceVolume(0.5f, false);
    control.applySourceVolume(0.5f, false); // not 0.25: the factor applies to the original
    EXPECT_DOUBLE_EQ(list.volumeOf("a"), 0.25);
    EXPECT_DOUBLE_EQ(list.volumeOf("b"), 0.0);
    EXPECT_DOUBLE_EQ(list.volumeOf("own"), 0.8);
    // The second pass finds "a" already at 0.25, and "b" at 0 is already where the factor would
    // put it, so neither is set again.
    EXPECT_EQ(list.sets, 1); // only "a" needed a change, once

    control.applySourceVolume(0.0f, false);
    EXPECT_DOUBLE_EQ(list.volumeOf("a"), 0.0);

    // The original survives a factor of 0, where it could not be worked back from the current
    // volume.
    control.applySourceVolume(1.0f, true);
    EXPECT_DOUBLE_EQ(list.volumeOf("a"), 0.5);
    EXPECT_DOUBLE_EQ(list.volumeOf("b"), 0.0);
    EXPECT_DOUBLE_EQ(list.volumeOf("own"), 0.8);
    EXPECT_TRUE(control.records().empty());
    ASSERT_FALSE(list.saved.empty());
    EXPECT_TRUE(list.saved.back().empty()); // the record of turned-down streams is dropped

    // After the restore the current volume is the new original.
    list.streams[0].info.volume.channels = {0.6};
    control.applySourceVolume(0.5f, false);
    EXPECT_DOUBLE_EQ(list.volumeOf("a"), 0.3);
}

TEST(SourceVolume, TurnsDownOnlyTheCapturedOutputAndGivesBackWhereverAStreamMoved)
{
    FakeStreamList list;
    list.add("moves", 201, 0.8);
    list.add("elsewhere", 202, 0.6).info.onCapturedOutput = false;
    SourceVolumeControl control(list, ownPid);
    control.applySourceVolume(0.5f, false);
    EXPECT_DOUBLE_EQ(list.volumeOf("moves"), 0.4);
    EXPECT_DOUBLE_EQ(list.volumeOf("elsewhere"), 0.6);

    list.streams[0].info.onCapturedOutput = false; // the user moved it to another output
    // The stream is still listed, only elsewhere, so this pass must keep its record and not report
    // it as ended. The original 0.8 is needed for the restore below.
    control.applySourceVolume(0.5f, false);
    control.applySourceVolume(1.0f, true);
    EXPECT_DOUBLE_EQ(list.volumeOf("moves"), 0.8);
    EXPECT_DOUBLE_EQ(list.volumeOf("elsewhere"), 0.6);
    EXPECT_TRUE(list.ended.empty());
}

TEST(SourceVolume, KeysStreamsWithoutInstanceIdByProcess)
{
    FakeStreamList list;
    list.add("", 4312, 0.4);
    list.add("", std::nullopt, 0.4); // cannot be known by anything: left alone
    SourceVolumeControl control(list, ownPid);

    control.applySourceVolume(0.5f, false);
    // Exactly one record exists, so the stream with neither an instance id nor a process id was
    // not recorded.
    EXPECT_THAT(control.records(), testing::ElementsAre(testing::Key("pid:4312")));
    EXPECT_DOUBLE_EQ(list.streams[1].info.volume.channels[0], 0.4);
}

TEST(SourceVolume, TurnsDownStreamsThatAppearLaterAndSkipsRefusals)
{
    FakeStreamList list;
    // A refusal must not stop the pass or keep later streams from being turned down.
    list.add("a", 201, 1.0).refuses = true;
    SourceVolumeControl control(list, ownPid);
    control.applySourceVolume(0.3f, false);
    EXPECT_DOUBLE_EQ(list.volumeOf("a"), 1.0);

    list.add("late", 203, 0.8);
    control.applySourceVolume(0.3f, false);
    // The float 0.3f is not exactly 0.3, so the product is compared with a tolerance; factors such
    // as 0.5 and 0.25 are exact.
    EXPECT_NEAR(list.volumeOf("late"), 0.24, 1e-6);

    control.applySourceVolume(1.0f, true);
    EXPECT_DOUBLE_EQ(list.volumeOf("late"), 0.8);
}

// A listing is a round trip to the audio system: the periodic pass asks for one only when
// the list has changed since the last or the factor moved, and every time when the list
// cannot tell.
TEST(SourceVolume, ThePeriodicPassListsTheStreamsOnlyAfterAChange)
{
    FakeStreamList list;
    list.add("a", 201, 1.0);
    list.mark = 7;
    SourceVolumeControl control(list, ownPid);
    control.refreshSourceVolume(0.5f);
    control.refreshSourceVolume(0.5f);
    // The second pass saw the same mark and the same factor, so it made no listing.
    EXPECT_EQ(list.listings, 1);
    EXPECT_DOUBLE_EQ(list.volumeOf("a"), 0.5);

    list.add("late", 203, 0.8);
    list.mark = 8;
    control.refreshSourceVolume(0.5f);
    EXPECT_NEAR(list.volumeOf("late"), 0.4, 1e-6);
    // The mark is still 8 here, so the new factor alone causes the third listing. The result is
    // 0.3 of the original 1.0, not of the lowered 0.5.
    control.refreshSourceVolume(0.3f);
    EXPECT_NEAR(list.volumeOf("a"), 0.3, 1e-6);
    EXPECT_EQ(list.listings, 3);

    control.applySourceVolume(1.0f, true); // given back: the next pass turns down again
    // Mark and factor equal those of the last periodic pass, yet the restore in between has undone
    // its work, so skipping the listing would leave the streams loud.
    control.refreshSourceVolume(0.3f);
    EXPECT_NEAR(list.volumeOf("a"), 0.3, 1e-6);

    list.mark.reset();
    control.refreshSourceVolume(0.3f);
    control.refreshSourceVolume(0.3f);
    // Three listings before the restore, one for it, one for the pass after it and two without a
    // mark make seven.
    EXPECT_EQ(list.listings, 7);
}

TEST(SourceVolume, AnUnreachableOutputChangesNothing)
{
    FakeStreamList list;
    list.add("a", 201, 1.0);
    SourceVolumeControl control(list, ownPid);
    control.applySourceVolume(0.5f, false);

    list.unreachable = true;
    control.applySourceVolume(1.0f, true);
    // Dropping the record here would lose the original 1.0 and leave the stream at 0.5 for good.
    EXPECT_EQ(control.records().size(), 1u); // kept for a restore that can reach it

    list.unreachable = false;
    control.applySourceVolume(1.0f, true);
    EXPECT_DOUBLE_EQ(list.volumeOf("a"), 1.0);
}

TEST(SourceVolume, AStreamThatEndedTurnedDownHasItsRememberedVolumeFixed)
{
    FakeStreamList list;
    list.add("a", 201, 0.9, "app:player");
    SourceVolumeControl control(list, ownPid);
    // This lowers the stream to 0.9 * 0.25 = 0.225, the volume at which its successor will appear.
    control.applySourceVolume(0.25f, false);

    // The program ends its stream and, told the lowered volume by the audio system's
    // memory, starts another one.
    list.remove("a");
    list.add("a2", 201, 0.225, "app:player");
    list.add("other", 301, 0.225, "app:other"); // another program that just plays at that volume
    control.applySourceVolume(0.25f, false);
    // The new stream matches the ended one in both remembered name and lowered volume, so it
    // inherits the original 0.9. Taking 0.225 as its original would turn it down twice, to about
    // 0.056.
    EXPECT_DOUBLE_EQ(control.records().at("a2").original.channels[0], 0.9);
    // The volume alone is not enough for a match: a different remembered name keeps 0.225 as the
    // original.
    EXPECT_DOUBLE_EQ(control.records().at("other").original.channels[0], 0.225);

    control.applySourceVolume(1.0f, true);
    EXPECT_DOUBLE_EQ(list.volumeOf("a2"), 0.9);
    ASSERT_EQ(list.ended.size(), 1u);
    EXPECT_EQ(list.ended[0].rememberedAs, "app:player");
    EXPECT_DOUBLE_EQ(list.ended[0].original.channels[0], 0.9);
}

TEST(SourceVolume, RecoversRecordsOfAnEarlierRun)
{
    FakeStreamList list;
    list.add("a", 201, 0.1);
    SourceVolumeControl control(list, ownPid);
    // A listed stream gets its recorded volume back directly. One that is gone can only be passed
    // to streamEnded, so that its remembered volume can be corrected.
    control.recoverFrom({{"a", {{{0.7}}, ""}}, {"gone", {{{0.5}}, "app:gone"}}});
    EXPECT_DOUBLE_EQ(list.volumeOf("a"), 0.7);
    ASSERT_EQ(list.ended.size(), 1u);
    EXPECT_EQ(list.ended[0].rememberedAs, "app:gone");
    EXPECT_TRUE(control.records().empty());
}

TEST(VolumeRecordFile, KeepsRecordsWhileThereAreAnyAndSurvivesOddTexts)
{
    // The random suffix keeps runs at the same time from sharing a folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("quorlin-records-" + std::to_string(std::random_device{}()));
    std::filesystem::remove_all(folder);
    // The folder "sub" does not exist yet, so save has to create the missing parents.
    VolumeRecordFile file(folder / "sub" / "record");

    // Tabs and line breaks also separate fields and records in the file, so they and the backslash
    // must survive as part of a name. Two channels and a fractional value check that the list of
    // volumes comes back unchanged.
    const VolumeRecords records{
        {"pulse:77:12", {{{65536, 32768.5}}, "sink-input-by-application-name:Tab\there\nand\\slash"}},
        {"pid:4312", {{{0.25}}, ""}},
    };
    ASSERT_TRUE(file.save(records));
    EXPECT_EQ(file.load(), records);

    // A line without fields, one whose volume is no number, one with a negative volume and an
    // empty line are each skipped without failing the load.
    EXPECT_TRUE(VolumeRecordFile::decode("garbage\nk\t\tnot-a-number\nk2\t\t-1\n\n").empty());

    // Saving no records removes the file, and loading a file that does not exist gives no records.
    ASSERT_TRUE(file.save({}));
    EXPECT_FALSE(std::filesystem::exists(file.path()));
    EXPECT_TRUE(file.load().empty());
    std::filesystem::remove_all(folder);
}
