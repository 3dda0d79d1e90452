#pragma once

// What the logic and the host say to each other on the two channels: their names, and
// for each request of "quorlin/platform" its method, its argument keys and what the host
// takes for an argument left out. Both ends, and the tests' stand-ins for either, name
// them only from here. The replies named below are successes; a request the host cannot
// carry out answers with an error code and message.
//
// "quorlin/audio" takes no arguments; each event is one chunk of captured audio as a
// byte array of 16-bit little-endian mono PCM at 16 kHz.

#include <cstdint>

namespace quorlin::channel {

inline constexpr const char* platformChannelName = "quorlin/platform";
inline constexpr const char* audioChannelName = "quorlin/audio";
// The rate of the captured audio on "quorlin/audio".
inline constexpr std::int32_t audioSampleRate = 16000;

namespace platform {

// Replies with the path of the application's data folder (text).
struct GetAppDataDirectory {
    static constexpr const char* method = "getAppDataDirectory";
};

// Replies with the secret stored under the name (text), "" when there is none.
struct ReadSecret {
    static constexpr const char* method = "readSecret";
    static constexpr const char* nameKey = "name";
};

struct WriteSecret {
    static constexpr const char* method = "writeSecret";
    static constexpr const char* nameKey = "name";
    static constexpr const char* valueKey = "value";
};

// A flag left out counts as false.
struct SetRunAtStartup {
    static constexpr const char* method = "setRunAtStartup";
    static constexpr const char* enabledKey = "enabled";
};

// A flag left out counts as false.
struct SetCloseToTray {
    static constexpr const char* method = "setCloseToTray";
    static constexpr const char* enabledKey = "enabled";
};

// Replies with true. The program to listen to is one id from ListAudioPrograms; left out
// or "", everything the computer plays. A program that plays nothing yet is waited for.
struct StartAudioCapture {
    static constexpr const char* method = "startAudioCapture";
    static constexpr const char* programKey = "program";
};

// Replies with the programs that play sound now: a map from each program's id (how it is
// chosen and remembered) to a map with its name and its icon's name in the desktop's
// icon theme ("" for none). Where the system cannot capture one program, an error with
// the code below.
struct ListAudioPrograms {
    static constexpr const char* method = "listAudioPrograms";
    static constexpr const char* unavailableCode = "PROGRAM_CAPTURE_UNAVAILABLE";
    static constexpr const char* nameKey = "name";
    static constexpr const char* iconKey = "icon";
};

struct StopAudioCapture {
    static constexpr const char* method = "stopAudioCapture";
};

// The other programs' volume, 0 to 1.
struct SetSourceVolume {
    static constexpr const char* method = "setSourceVolume";
    static constexpr const char* volumeKey = "volume";
    static constexpr double defaultVolume = 0.24;
};

// The volume of dub clips played without a volume of their own, 0 to 1.
struct SetDubVolume {
    static constexpr const char* method = "setDubVolume";
    static constexpr const char* volumeKey = "volume";
    static constexpr double defaultVolume = 0.92;
};

// Plays a clip of 16-bit little-endian mono PCM (a byte array) after those before it.
// Without a volume the dub volume holds; without a rate the clip is taken to be at the
// dub's rate, the rate of the speech the logic receives.
struct PlayPcm {
    static constexpr const char* method = "playPcm";
    static constexpr const char* dataKey = "data";
    static constexpr const char* sampleRateKey = "sampleRate";
    static constexpr const char* volumeKey = "volume";
    static constexpr std::int32_t dubSampleRate = 24000;
};

// Streams dub speech as it arrives, one turn at a time: open a turn, append its chunks of
// 16-bit little-endian mono PCM at the dub's rate (byte arrays) as they come, finish it.
// The host plays each turn as one continuous sound after the turns before it, with a
// short buffer against chunks that arrive late; a finished turn plays to its end. Opening
// a turn finishes the one still open; chunks while no turn is open are dropped. Without
// a volume the dub volume holds.
struct StreamPcm {
    static constexpr const char* openMethod = "openPcmStream";
    static constexpr const char* appendMethod = "appendPcmStream";
    static constexpr const char* finishMethod = "finishPcmStream";
    static constexpr const char* volumeKey = "volume";
    static constexpr const char* dataKey = "data";
    static constexpr std::int32_t sampleRate = PlayPcm::dubSampleRate;
};

// Opens an http or https address with the desktop's handler.
struct OpenUrl {
    static constexpr const char* method = "openUrl";
    static constexpr const char* urlKey = "url";
};

} // namespace platform

} // namespace quorlin::channel
