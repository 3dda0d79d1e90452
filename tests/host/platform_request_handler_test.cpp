/*
 * Sends named requests to a PlatformRequestHandler and compares both the reply and the log of
 * calls that the fakes record. The table suite builds a new handler for each row, so rows cannot
 * influence one another. The fixture suite keeps one handler through a whole test, for behaviour
 * that spans requests, such as remembered volumes and secrets answered late. The fakes of a test
 * share one Log, so the order of calls across them is checked too, and an empty expected log means
 * that no recorded call was made.
 */
#include <cmath>
#include <limits>

#include <gmock/gmock.h>

#include "host/platform_request_handler.h"
#include "tests/host/host_fakes.h"

namespace quorlin::host {
namespace {

using channel::Bytes;
using channel::MethodReply;
using channel::Value;
using channel::ValueMap;
using test::FakeServices;
using test::Log;
using test::PlatformClient;
using test::RecordingAudio;
using test::RecordingWindow;
using testing::ElementsAreArray;

const MethodReply ok = channel::success();
const MethodReply secretStoreError =
    channel::error("SECRET_STORE", "Windows Credential Manager could not store the API key.");
const MethodReply startupError = channel::error("STARTUP_REGISTRY", "Windows could not update the startup setting.");
// This error and the next share the code OPEN_URL and differ only in the message, which is what
// separates an empty address from a refused one.
const MethodReply emptyUrlError = channel::error("OPEN_URL", "The URL was empty.");
const MethodReply refusedUrlError = channel::error("OPEN_URL", "Only http and https addresses can be opened.");

// One request with everything it should cause: the reply that comes back and the recorded calls in
// order. The text in what is printed when a row fails.
struct Case {
    const char* what;
    std::string method;
    Value arguments;
    MethodReply reply;
    Log log;
};

class PlatformRequestHandlerTest : public testing::TestWithParam<Case> {};

TEST_P(PlatformRequestHandlerTest, AnswersAndDoesWhatTheRequestAsks)
{
    const Case& c = GetParam();
    // The log is declared ahead of the fakes that write to it, so it is still alive when they are
    // destroyed in reverse order.
    Log log;
    FakeServices services(log);
    RecordingAudio audio(log);
    RecordingWindow window(log);
    HostVolumes volumes;
    PlatformRequestHandler handler(services, audio, volumes);
    // Gives the handler a window, which the fixture further down leaves out. The setCloseToTray
    // row needs it for its log entry.
    handler.setWindow(&window);
    PlatformClient client(handler);

    EXPECT_EQ(client.answer({c.method, c.arguments}), c.reply) << c.what;
    EXPECT_THAT(log, ElementsAreArray(c.log)) << c.what;
}

// The shortest clip the table expects to be played; the row with a single byte expects a normal
// reply but no playPcm call.
const Bytes twoBytes{1, 2};

// Wrong kinds count as absent: the integer 1 is not a true flag, and a volume given as "0.5" or
// NaN becomes 0.24. Numeric source volumes are clamped, so 2 gives 1 and -3 gives 0. Clip rates
// lose their fraction (16000.9 gives 16000) and stop at the 32-bit maximum (1e12 gives
// 2147483647). Text ends at a null byte, so the ten-byte address starting with one reads as empty.
// A broken byte in a secret's name turns into U+FFFD, while the secret's value keeps its bytes
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Requests, PlatformRequestHandlerTest,
    testing::Values(
        Case{"folder", "getAppDataDirectory", {}, channel::success("/home/u/.config/Quorlin"), {}},
        Case{
            "secret read", "readSecret", ValueMap{{"name", "known"}}, channel::success("s3cret"), {"readSecret known"}},
        Case{"secret read without arguments", "readSecret", {}, channel::success(""), {}},
        Case{"secret name of the wrong kind", "readSecret", ValueMap{{"name", 5}}, channel::success(""), {}},
        Case{"secret write", "writeSecret", ValueMap{{"name", "k"}, {"value", "v"}}, ok, {"writeSecret k=v"}},
        Case{"secret write without a name", "writeSecret", ValueMap{{"value", "v"}}, secretStoreError, {}},
        Case{"invalid UTF-8 in a name",
             "writeSecret",
             ValueMap{{"name", "a\xFF"
                               "b"},
                      {"value", "\xFF"}},
             ok,
             {"writeSecret a\xEF\xBF\xBD"
              "b=\xFF"}},
        Case{"startup on", "setRunAtStartup", ValueMap{{"enabled", true}}, ok, {"setRunAtStartup on"}},
        Case{
            "startup flag of the wrong kind", "setRunAtStartup", ValueMap{{"enabled", 1}}, ok, {"setRunAtStartup off"}},
        Case{"close to tray without arguments turns it off", "setCloseToTray", {}, ok, {"setCloseToTray off"}},
        Case{"capture start", "startAudioCapture", {}, channel::success(true), {"setCapturedProgram ", "startCapture"}},
        Case{"capture of one program",
             "startAudioCapture",
             ValueMap{{"program", "firefox"}},
             channel::success(true),
             {"setCapturedProgram firefox", "startCapture"}},
        Case{"program list",
             "listAudioPrograms",
             {},
             channel::success(ValueMap{{"firefox", ValueMap{{"name", "Firefox"}, {"icon", "firefox"}}},
                                       {"mpv", ValueMap{{"name", "mpv"}, {"icon", ""}}}}),
             {}},
        Case{"capture stop", "stopAudioCapture", {}, ok, {"stopCapture"}},
        Case{"source volume above 1", "setSourceVolume", ValueMap{{"volume", 2}}, ok, {"applySourceVolume 1"}},
        Case{"source volume as a string",
             "setSourceVolume",
             ValueMap{{"volume", "0.5"}},
             ok,
             {"applySourceVolume 0.24"}},
        Case{"source volume integer 0", "setSourceVolume", ValueMap{{"volume", 0}}, ok, {"applySourceVolume 0"}},
        Case{"source volume 64-bit",
             "setSourceVolume",
             ValueMap{{"volume", std::int64_t{-3}}},
             ok,
             {"applySourceVolume 0"}},
        Case{
            "source volume NaN", "setSourceVolume", ValueMap{{"volume", std::nan("")}}, ok, {"applySourceVolume 0.24"}},
        Case{"clip with defaults", "playPcm", ValueMap{{"data", twoBytes}}, ok, {"playPcm 2 bytes 24000 Hz 0.92"}},
        Case{"clip rate truncated",
             "playPcm",
             ValueMap{{"data", twoBytes}, {"sampleRate", 16000.9}, {"volume", 0.5}},
             ok,
             {"playPcm 2 bytes 16000 Hz 0.5"}},
        Case{"clip rate beyond 32 bits",
             "playPcm",
             ValueMap{{"data", twoBytes}, {"sampleRate", 1e12}},
             ok,
             {"playPcm 2 bytes 2147483647 Hz 0.92"}},
        Case{"one byte is dropped", "playPcm", ValueMap{{"data", Bytes{1}}}, ok, {}},
        Case{"rate 0 is dropped", "playPcm", ValueMap{{"data", twoBytes}, {"sampleRate", 0}}, ok, {}},
        Case{"web address",
             "openUrl",
             ValueMap{{"url", "https://quorlin.app/download"}},
             ok,
             {"openUrl https://quorlin.app/download"}},
        Case{"scheme in capitals",
             "openUrl",
             ValueMap{{"url", "HTTP://quorlin.app"}},
             ok,
             {"openUrl HTTP://quorlin.app"}},
        Case{"empty address", "openUrl", ValueMap{{"url", ""}}, emptyUrlError, {}},
        Case{"no arguments", "openUrl", {}, emptyUrlError, {}},
        Case{"address cut at a null byte",
             "openUrl",
             ValueMap{{"url", std::string("\0https://x", 10)}},
             emptyUrlError,
             {}},
        Case{"local file", "openUrl", ValueMap{{"url", "file:///etc/passwd"}}, refusedUrlError, {}},
        Case{"script", "openUrl", ValueMap{{"url", "javascript:alert(1)"}}, refusedUrlError, {}},
        Case{"bare path", "openUrl", ValueMap{{"url", "/usr/bin/xterm"}}, refusedUrlError, {}},
        Case{"scheme only", "openUrl", ValueMap{{"url", "https://"}}, refusedUrlError, {}},
        Case{"names are case-sensitive", "StartAudioCapture", {}, channel::notImplemented(), {}},
        Case{"unknown name", "exit", {}, channel::notImplemented(), {}}));

// One handler serves every request of a test, and no window is ever set on it.
class PlatformRequestHandlerStateTest : public testing::Test {
protected:
    // Members are initialised in the order they are declared, and each one below takes earlier
    // ones in its constructor, so this order has to stay.
    Log log;
    FakeServices services{log};
    RecordingAudio audio{log};
    HostVolumes volumes;
    PlatformRequestHandler handler{services, audio, volumes};
    PlatformClient client{handler};
};

TEST_F(PlatformRequestHandlerStateTest, VolumesAreKeptAndTheDubVolumeIsTheDefaultOfClips)
{
    // The starting source volume is 1, which is not the 0.24 that an unreadable setSourceVolume
    // argument leads to in the table.
    EXPECT_FLOAT_EQ(volumes.sourceVolume.load(), 1.0f);
    EXPECT_FLOAT_EQ(volumes.dubVolume.load(), 0.92f);

    client.answer({"setSourceVolume", ValueMap{{"volume", 0.3}}});
    client.answer({"setDubVolume", ValueMap{{"volume", 0.5}}});
    // The clip names no volume, so it takes the dub volume of 0.5 set just before. It has to be
    // sent ahead of the next request, which carries no volume and so puts the dub volume back to
    // 0.92.
    client.answer({"playPcm", ValueMap{{"data", Bytes{0, 0, 0, 0}}}});
    client.answer({"setDubVolume", {}});

    EXPECT_FLOAT_EQ(volumes.sourceVolume.load(), 0.3f);
    EXPECT_FLOAT_EQ(volumes.dubVolume.load(), 0.92f);
    // Two entries for four requests: changing the dub volume makes no recorded call and shows only
    // in volumes and in later clips.
    EXPECT_THAT(log, ElementsAreArray<std::string>({"applySourceVolume 0.3", "playPcm 4 bytes 24000 Hz 0.5"}));
}

TEST_F(PlatformRequestHandlerStateTest, RefusalsOfTheSystemBecomeErrorReplies)
{
    services.acceptWrites = false;
    services.acceptStartup = false;
    EXPECT_EQ(client.answer({"writeSecret", ValueMap{{"name", "k"}, {"value", "v"}}}), secretStoreError);
    // Turning the setting off can be refused as well, and that is reported with the same error as
    // turning it on.
    EXPECT_EQ(client.answer({"setRunAtStartup", ValueMap{{"enabled", false}}}), startupError);
    audio.programs.reset(); // the system cannot capture one program
    EXPECT_EQ(client.answer({"listAudioPrograms"}),
              channel::error("PROGRAM_CAPTURE_UNAVAILABLE", "This system can only capture everything it plays (one "
                                                            "program needs Windows 10 build 20348 or later)."));
}

TEST_F(PlatformRequestHandlerStateTest, SecretRequestsAreAnsweredWhenTheSecretStoreAnswers)
{
    // With this set the fake keeps secret requests open, so their replies arrive only after
    // answerHeldSecrets. Writes are refused as well, which shows that a late failure still reaches
    // the client as an error.
    services.holdSecrets = true;
    services.acceptWrites = false;
    client.send({"readSecret", ValueMap{{"name", "known"}}});
    client.send({"writeSecret", ValueMap{{"name", "k"}, {"value", "v"}}});
    client.send({"startAudioCapture"});
    EXPECT_THAT(client.replies, ElementsAreArray({channel::success(true)})) << "other requests are not held up";

    // Releases both held requests. The replies accumulate in order of arrival, so the capture
    // reply stays first although it was sent last, and the two secrets follow in the order they
    // were sent.
    services.answerHeldSecrets();
    EXPECT_THAT(client.replies,
                ElementsAreArray({channel::success(true), channel::success("s3cret"), secretStoreError}));
}

// The handler has to cope with having no window: the request succeeds and nothing is recorded,
// whereas the table's setCloseToTray row, which has a window, logs a call.
TEST_F(PlatformRequestHandlerStateTest, CloseToTrayWithoutAWindowIsStillAnswered)
{
    EXPECT_EQ(client.answer({"setCloseToTray", ValueMap{{"enabled", true}}}), ok);
    EXPECT_TRUE(log.empty());
}

} // namespace
} // namespace quorlin::host
