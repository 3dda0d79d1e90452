#pragma once

// A private audio server for one test process, with a null sink as its default output,
// plus helpers to run the standard PulseAudio tools against it: PulseAudio itself, or,
// when QUORLIN_TEST_AUDIO_SERVER is "pipewire", PipeWire with WirePlumber and its pulse
// server (on a private D-Bus session). The servers die with the test process
// (parent-death signal) even when the test is killed.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorlin::test {

struct PulseServerOptions {
    // Arguments of module-null-sink besides its name (PipeWire takes the rate and the
    // channels but keeps float samples).
    std::string sinkArguments = "format=float32le rate=48000 channels=2";
    // Load module-stream-restore (desktops do; the bare server does not). PipeWire
    // always remembers stream volumes (WirePlumber).
    bool streamRestore = false;
};

class PulseServer {
public:
    // True when the programs of the chosen server are installed.
    static bool installed();
    // The chosen server: "pulseaudio" or "pipewire".
    static std::string kind();

    // Makes a fresh folder and points this process's PulseAudio clients (PULSE_SERVER)
    // at the server's socket in it. Does not start the server.
    explicit PulseServer(PulseServerOptions options = {});
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Starts the server and waits (bounded) until it answers; false if it does not.
    bool start();
    // Ends the server with SIGTERM (or SIGKILL) and waits for it.
    void stop(bool kill = false);

    const std::string& folder() const { return folder_; }
    std::string logText() const;

private:
    bool startPulseAudio();
    bool startPipeWire();
    bool failed(const std::string& what);

    PulseServerOptions options_;
    std::string folder_;
    std::vector<pid_t> pids_; // in start order
    std::string socket_;
};

// A child process, ended with SIGTERM (and waited for) when the object goes.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Sends `signal` and waits for the process; returns its wait status and, when asked,
    // the resources it used.
    int end(int signal, ::rusage* usage = nullptr);
    // Waits (bounded) for the process to exit by itself; nullopt on time-out.
    std::optional<int> wait(std::chrono::milliseconds limit);

private:
    pid_t pid_ = -1;
};

// Runs a program to its end and returns what it wrote to standard output; nullopt when
// it did not exit with 0.
std::optional<std::string> runProgram(const std::vector<std::string>& argv);

// A sink input as pactl reports it.
struct SinkInputState {
    std::uint32_t index = 0;
    std::uint32_t sink = 0;
    std::vector<std::uint32_t> volume; // per channel
    std::string processId;
    std::string applicationName;
    // How much of the stream the server holds ahead of the sink, as it reports it.
    double bufferLatencyUsec = 0;
};
std::vector<SinkInputState> sinkInputs();
std::optional<SinkInputState> sinkInputOfProcess(pid_t pid);

// Another output: a null sink with the given module arguments besides its name.
bool loadNullSink(const std::string& name, const std::string& arguments = {});
// Makes `name` the default sink, as the user does in the sound settings, and waits
// (bounded) until the server reports it.
bool setDefaultSink(const std::string& name);
std::optional<std::uint32_t> sinkIndex(const std::string& name);
// What the server reports of the sink `name`: "RUNNING", "IDLE" or "SUSPENDED" (empty if none).
std::string sinkState(const std::string& name);
// Waits (bounded) until the process's stream plays on the sink `name`.
bool playsOn(pid_t pid, const std::string& sinkName);
// Moves the process's stream to the sink `name`, as the user does in a mixer, and
// waits (bounded) until it plays there.
bool moveStreamOfProcess(pid_t pid, const std::string& sinkName);

// Polls `done` every 20 ms until it holds or `limit` passes.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// An endless stream of silence standing in for another program's playback, from a
// process of its own. With a volume (0..65536) it returns once the stream plays at it;
// without one the server's memory of the program decides.
ChildProcess startSilentPlayer(const std::string& clientName, std::optional<std::uint32_t> volume);

// Another program playing a mono sine tone of `frequency` Hz for two minutes: a copy of paplay
// named `binary` in `folder`, so that the server knows it as a program of its own (its
// binary's name, and its application name too).
ChildProcess startTonePlayer(const std::string& folder, const std::string& binary, double frequency);

} // namespace quorlin::test
