/*
 * Runs a private PulseAudio or PipeWire server in a temporary folder and inspects and steers it
 * through the pactl and paplay programs. Constructing a PulseServer sets PULSE_SERVER for the
 * whole process, so it has to come before the helpers and players meant for that server; start()
 * then spawns the daemons and stop() ends them. Each query runs pactl anew and parses its output,
 * and waitUntil() repeats such queries where the server takes a change in only after the command
 * has returned.
 */
#include "tests/support/pulse_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

extern char** environ;

namespace quorlin::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty PATH entry, which a shell takes for the current folder, is skipped.
        if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// Starts argv with the given environment; the child gets SIGTERM when this process dies.
pid_t spawnChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& outputFile)
{
    // Both pointer arrays are built before the fork, so the child need not allocate memory:
    // another thread may have held the heap's lock at that moment. They point into the caller's
    // strings, which outlive the exec.
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const auto& e : environment)
        env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl() took effect, no death signal would ever come; a
        // changed parent id reveals that.
        if (::getppid() != parent)
            ::_exit(127);
        if (!outputFile.empty()) {
            // Appending keeps the output of an earlier run when the server is restarted in the
            // same folder.
            const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(out, 1);
            ::dup2(out, 2);
        }
        ::execvpe(args[0], args.data(), env.data());
        ::_exit(127);
    }
    // A positive result only means that the fork worked. A program that could not be executed
    // shows up later, as a child that exited with 127.
    return pid;
}

std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    return env;
}

} // namespace

std::string PulseServer::kind()
{
    const char* chosen = std::getenv("QUORLIN_TEST_AUDIO_SERVER");
    // Unset or any other value means PulseAudio.
    return chosen && std::string(chosen) == "pipewire" ? "pipewire" : "pulseaudio";
}

bool PulseServer::installed()
{
    const bool tools = onPath("pactl") && onPath("paplay");
    if (kind() == "pipewire")
        return tools && onPath("pipewire") && onPath("wireplumber") && onPath("pipewire-pulse")
               && onPath("dbus-daemon");
    return tools && onPath("pulseaudio");
}

PulseServer::PulseServer(PulseServerOptions options) : options_(std::move(options))
{
    char pattern[] = "/tmp/qpa.XXXXXX"; // short: socket paths are limited to 107 bytes
    // mkdtemp() fills in the X's in place, which is why the pattern is a writable array and not a
    // literal.
    folder_ = ::mkdtemp(pattern);
    fs::create_directories(fs::path(folder_) / "run");
    fs::create_directories(fs::path(folder_) / "home");
    // Replaces the mode with 0700 whatever the umask was; a runtime folder must belong to its user
    // alone.
    fs::permissions(fs::path(folder_) / "run", fs::perms::owner_all);
    socket_ = kind() == "pipewire" ? folder_ + "/run/pulse/native" : folder_ + "/run/native";
    ::setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
    ::setenv("PULSE_COOKIE", (folder_ + "/cookie").c_str(), 1);
}

PulseServer::~PulseServer()
{
    // The servers must be gone before their folder is, or they could still write into it during
    // the removal.
    stop();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

bool PulseServer::start()
{
    // A restart finds the folder as the killed server left it.
    std::error_code ignored;
    // A stale socket file would also satisfy the waits in startPipeWire() at once, before the new
    // daemon listens. Only "run" is emptied; the logs beside it stay.
    for (const auto& entry : fs::directory_iterator(fs::path(folder_) / "run", ignored))
        fs::remove_all(entry.path(), ignored);
    const bool started = kind() == "pipewire" ? startPipeWire() : startPulseAudio();
    // The spawn alone proves little, so a successful "pactl info" counts as the sign that the
    // server is up.
    return started && waitUntil([] { return runProgram({"pactl", "info"}).has_value(); }, 10s);
}

bool PulseServer::startPulseAudio()
{
    std::vector<std::string> env = currentEnvironment();
    env.push_back("PULSE_RUNTIME_PATH=" + folder_ + "/run");
    env.push_back("HOME=" + folder_ + "/home");
    // Staying in the foreground keeps the server a direct child that stop() can signal and wait
    // for. With -n it skips its default script, so only the modules named here are loaded and the
    // null sink is the sole output. Each --load is a single argument, spaces included, as no shell
    // splits it.
    std::vector<std::string> argv{"pulseaudio",
                                  "--daemonize=no",
                                  "--exit-idle-time=-1",
                                  "-n",
                                  "--disallow-exit=yes",
                                  "--realtime=no",
                                  "--high-priority=no",
                                  "--log-target=file:" + folder_ + "/pa.log",
                                  "--load=module-null-sink sink_name=virt " + options_.sinkArguments,
                                  "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
    if (options_.streamRestore)
        argv.push_back("--load=module-stream-restore");
    const pid_t pid = spawnChild(argv, env, folder_ + "/pa.out");
    if (pid > 0)
        pids_.push_back(pid);
    return pid > 0;
}

bool PulseServer::startPipeWire()
{
    const std::string run = folder_ + "/run", home = folder_ + "/home";
    std::vector<std::string> env = currentEnvironment();
    for (const std::string& setting :
         {"XDG_RUNTIME_DIR=" + run, "PIPEWIRE_RUNTIME_DIR=" + run, "PULSE_RUNTIME_PATH=" + run + "/pulse",
          "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config", "XDG_STATE_HOME=" + home + "/.local/state",
          "DBUS_SESSION_BUS_ADDRESS=unix:path=" + run + "/bus"})
        env.push_back(setting);
    // The order matters twice: each program is started after those it needs, and stop() walks the
    // recorded pids backwards.
    const std::vector<std::vector<std::string>> programs{
        {"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + run + "/bus"},
        {"pipewire"},
        {"wireplumber"},
        {"pipewire-pulse"},
    };
    for (const auto& argv : programs) {
        const pid_t pid = spawnChild(argv, env, folder_ + "/" + argv[0] + ".log");
        // Programs already started stay in pids_ on each early return, so stop() still ends them.
        if (pid <= 0)
            return false;
        pids_.push_back(pid);
        // Each needs the one before it: WirePlumber gives up on a PipeWire not yet there.
        if (argv[0] == "dbus-daemon" && !waitUntil([&] { return fs::exists(run + "/bus"); }, 10s))
            return failed("the D-Bus session did not start");
        if (argv[0] == "pipewire" && !waitUntil([&] { return fs::exists(run + "/pipewire-0"); }, 10s))
            return failed("PipeWire did not start");
    }
    // The sink is loaded through pactl, which needs the pulse server to answer first.
    if (!waitUntil([] { return runProgram({"pactl", "info"}).has_value(); }, 10s))
        return failed("the pulse server did not answer");
    // The null sink as the default output (PipeWire keeps float samples whatever is asked).
    if (!loadNullSink("virt", options_.sinkArguments))
        return failed("the null sink could not be loaded");
    return setDefaultSink("virt") || failed("the null sink did not become the default");
}

// Returns false in every case, so that a caller can log the reason and fail in one statement;
// logText() shows the entry.
bool PulseServer::failed(const std::string& what)
{
    std::ofstream(folder_ + "/fixture.log", std::ios::app) << what << "\n";
    return false;
}

void PulseServer::stop(bool kill)
{
    // Last started, first ended: a daemon goes before the ones it depends on. Waiting for each
    // also reaps it, leaving no zombie.
    for (auto pid = pids_.rbegin(); pid != pids_.rend(); ++pid) {
        ::kill(*pid, kill ? SIGKILL : SIGTERM);
        int status = 0;
        ::waitpid(*pid, &status, 0);
    }
    pids_.clear();
}

std::string PulseServer::logText() const
{
    std::stringstream text;
    // The names must match the files the start functions write: startPipeWire() names each log
    // after its program, so a program added there needs an entry here.
    for (const char* name : {"fixture.log", "pa.log", "pa.out", "dbus-daemon.log", "pipewire.log", "wireplumber.log",
                             "pipewire-pulse.log"}) {
        std::ifstream in(folder_ + "/" + name);
        if (in)
            text << "--- " << name << "\n" << in.rdbuf();
    }
    return text.str();
}

// Without an output file the child writes to the test's own output.
ChildProcess::ChildProcess(const std::vector<std::string>& argv) : pid_(spawnChild(argv, currentEnvironment(), {})) {}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_)
{
    // Otherwise both destructors would signal and wait for the same process.
    other.pid_ = -1;
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0)
        end(SIGTERM);
}

int ChildProcess::end(int signal, ::rusage* usage)
{
    int status = 0;
    // Guards kill() as well: given -1 it would signal every process this user may signal. The
    // result is then 0, the same as the status of a clean exit.
    if (pid_ <= 0)
        return status;
    ::kill(pid_, signal);
    ::wait4(pid_, &status, 0, usage);
    // Once reaped, the number may be given to another process, so it must not be signalled again.
    pid_ = -1;
    return status;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit)
{
    // Holds the raw wait status, not the exit code: a program that exits with 1 gives 256, to be
    // read with WEXITSTATUS.
    std::optional<int> result;
    waitUntil(
        [&] {
            int status = 0;
            // With WNOHANG the call returns 0 while the child still runs, which leads to another
            // poll.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                result = status;
                pid_ = -1;
                return true;
            }
            return false;
        },
        limit);
    return result;
}

std::optional<std::string> runProgram(const std::vector<std::string>& argv)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's write end had to be closed first, or read() would never see the end of the
    // output. Reading comes before waitpid() because a pipe holds a limited amount: a child with
    // more to write would block and never exit.
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    // Checked only here so that both pipe ends are closed on this path too; there is no child to
    // wait for.
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal counts as failed too, whatever it had written.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

std::vector<SinkInputState> sinkInputs()
{
    std::vector<SinkInputState> result;
    const auto text = runProgram({"pactl", "-f", "json", "list", "sink-inputs"});
    if (!text)
        return result;
    // The last argument turns exceptions off: malformed text gives a discarded value, which is not
    // an array, and so an empty list.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_array())
        return result;
    for (const auto& input : json) {
        SinkInputState state;
        state.index = input.value("index", 0u);
        state.sink = input.value("sink", 0u);
        // The JSON library keeps object members sorted by key, so the values follow the channel
        // names and not the order in which pactl printed them.
        for (const auto& channel : input["volume"])
            state.volume.push_back(channel.value("value", 0u));
        const auto& properties = input["properties"];
        state.processId = properties.value("application.process.id", "");
        state.applicationName = properties.value("application.name", "");
        state.bufferLatencyUsec = input.value("buffer_latency_usec", 0.0);
        result.push_back(state);
    }
    return result;
}

std::optional<SinkInputState> sinkInputOfProcess(pid_t pid)
{
    // The first match wins if the process has several streams.
    for (const auto& input : sinkInputs()) {
        if (input.processId == std::to_string(pid))
            return input;
    }
    return std::nullopt;
}

bool loadNullSink(const std::string& name, const std::string& arguments)
{
    std::vector<std::string> load{"pactl", "load-module", "module-null-sink", "sink_name=" + name};
    // No shell splits the arguments, so it is done here: "rate=44100 channels=1" becomes two of
    // them.
    std::stringstream words(arguments);
    for (std::string argument; words >> argument;)
        load.push_back(argument);
    return runProgram(load).has_value();
}

bool setDefaultSink(const std::string& name)
{
    // PipeWire takes the choice only once WirePlumber knows the sink: ask until it shows.
    return waitUntil(
        [&] {
            // The outcome of the command is ignored; what the server then reports as its default
            // decides.
            runProgram({"pactl", "set-default-sink", name});
            const auto current = runProgram({"pactl", "get-default-sink"});
            return current && current->substr(0, current->find('\n')) == name;
        },
        10s);
}

std::optional<std::uint32_t> sinkIndex(const std::string& name)
{
    const auto text = runProgram({"pactl", "-f", "json", "list", "sinks"});
    const auto json = nlohmann::json::parse(text.value_or(""), nullptr, false);
    if (!json.is_array())
        return std::nullopt;
    for (const auto& sink : json) {
        if (sink.value("name", "") == name)
            return sink.value("index", 0u);
    }
    return std::nullopt;
}

std::string sinkState(const std::string& name)
{
    const auto text = runProgram({"pactl", "-f", "json", "list", "sinks"});
    const auto json = nlohmann::json::parse(text.value_or(""), nullptr, false);
    if (!json.is_array())
        return {};
    for (const auto& sink : json) {
        if (sink.value("name", "") == name)
            return sink.value("state", "");
    }
    return {};
}

bool playsOn(pid_t pid, const std::string& sinkName)
{
    return waitUntil(
        [&] {
            const auto input = sinkInputOfProcess(pid);
            // A sink that does not exist gives an empty optional, which never equals an index, so
            // polling goes on.
            return input && input->sink == sinkIndex(sinkName);
        },
        10s);
}

bool moveStreamOfProcess(pid_t pid, const std::string& sinkName)
{
    // A move asked for while PipeWire is still linking a new stream can be lost: ask
    // again until the stream plays there.
    return waitUntil(
        [&] {
            const auto input = sinkInputOfProcess(pid);
            if (!input)
                return false;
            if (input->sink == sinkIndex(sinkName))
                return true;
            // Success is not assumed after the request: the next poll looks where the stream is
            // and asks again if need be.
            runProgram({"pactl", "move-sink-input", std::to_string(input->index), sinkName});
            return false;
        },
        10s);
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    // The steady clock keeps the limit right when the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The deadline is looked at only after a failed check, so `done` runs at least once even
        // with a limit of 0. A slow check is not interrupted and can overrun the limit.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

ChildProcess startSilentPlayer(const std::string& clientName, std::optional<std::uint32_t> volume)
{
    // Raw zero samples are silence, and /dev/zero never runs out, so the player lasts until it is
    // ended.
    ChildProcess player({"paplay", "--raw", "--client-name=" + clientName, "/dev/zero"});
    // The program sets its volume once its stream exists (PipeWire ignores the volume a
    // stream is created with in favour of its memory of the program).
    if (volume) {
        const pid_t pid = player.pid();
        // A time-out is not reported: without a stream the query below finds nothing, and the
        // player is returned with its volume untouched.
        waitUntil([&] { return sinkInputOfProcess(pid).has_value(); }, 10s);
        if (const auto input = sinkInputOfProcess(pid)) {
            runProgram({"pactl", "set-sink-input-volume", std::to_string(input->index), std::to_string(*volume)});
            waitUntil(
                [&] {
                    const auto now = sinkInputOfProcess(pid);
                    // The first channel stands for all, since pactl given a single value applies
                    // it to each channel.
                    return now && !now->volume.empty() && now->volume[0] == *volume;
                },
                10s);
        }
    }
    return player;
}

ChildProcess startTonePlayer(const std::string& folder, const std::string& binary, double frequency)
{
    constexpr int rate = 16000;
    constexpr int seconds = 120;
    // The rounded frequency is part of the name, so 440 Hz for "a" gives "a-440.raw", and a later
    // call with the same name reuses the file.
    const fs::path tone = fs::path(folder) / (binary + "-" + std::to_string(std::lrint(frequency)) + ".raw");
    if (!fs::exists(tone)) {
        std::ofstream out(tone, std::ios::binary);
        // 16000 samples a second for 120 seconds at two bytes each make 3,840,000 bytes.
        for (int i = 0; i < rate * seconds; ++i) {
            // At 1000 Hz a cycle takes 16 samples: sample 4 is the peak, 12000, well below the
            // 16-bit limit of 32767.
            const auto sample =
                static_cast<std::int16_t>(std::lrint(12000 * std::sin(2 * M_PI * frequency * i / rate)));
            // Low byte first on any machine, to match the s16le given to the player: 12000 is
            // 0x2EE0 and is written as E0 2E.
            out.put(static_cast<char>(sample & 0xFF));
            out.put(static_cast<char>((static_cast<std::uint16_t>(sample) >> 8) & 0xFF));
        }
    }
    const fs::path program = fs::path(folder) / binary;
    // copy_file() fails on an existing target, so a second tone from the same program uses the
    // copy already there.
    if (!fs::exists(program))
        fs::copy_file("/usr/bin/paplay", program);
    return ChildProcess({program.string(), "--raw", "--format=s16le", "--rate=" + std::to_string(rate), "--channels=1",
                         "--client-name=" + binary, tone.string()});
}

} // namespace quorlin::test
