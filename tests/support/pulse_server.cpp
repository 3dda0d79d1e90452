#include "tests/support/pulse_server.h"

#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
        if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// Starts argv with the given environment; the child gets SIGTERM when this process dies.
pid_t spawnChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 bool quietOutput)
{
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
        if (::getppid() != parent)
            ::_exit(127);
        if (quietOutput) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execvpe(args[0], args.data(), env.data());
        ::_exit(127);
    }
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

bool PulseServer::installed()
{
    return onPath("pulseaudio") && onPath("pactl") && onPath("paplay");
}

PulseServer::PulseServer(PulseServerOptions options) : options_(std::move(options))
{
    char pattern[] = "/tmp/qpa.XXXXXX"; // short: socket paths are limited to 107 bytes
    folder_ = ::mkdtemp(pattern);
    fs::create_directories(fs::path(folder_) / "run");
    fs::create_directories(fs::path(folder_) / "home");
    fs::permissions(fs::path(folder_) / "run", fs::perms::owner_all);
    ::setenv("PULSE_SERVER", ("unix:" + folder_ + "/run/native").c_str(), 1);
    ::setenv("PULSE_COOKIE", (folder_ + "/cookie").c_str(), 1);
}

PulseServer::~PulseServer()
{
    stop();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

bool PulseServer::start()
{
    std::vector<std::string> env = currentEnvironment();
    env.push_back("PULSE_RUNTIME_PATH=" + folder_ + "/run");
    env.push_back("HOME=" + folder_ + "/home");
    std::vector<std::string> argv{"pulseaudio",
                                  "--daemonize=no",
                                  "--exit-idle-time=-1",
                                  "-n",
                                  "--disallow-exit=yes",
                                  "--realtime=no",
                                  "--high-priority=no",
                                  "--log-target=file:" + folder_ + "/pa.log",
                                  "--load=module-null-sink sink_name=virt " + options_.sinkArguments,
                                  "--load=module-native-protocol-unix auth-anonymous=1 socket=" + folder_
                                      + "/run/native"};
    if (options_.streamRestore)
        argv.push_back("--load=module-stream-restore");
    pid_ = spawnChild(argv, env, true);
    if (pid_ < 0)
        return false;
    return waitUntil([] { return runProgram({"pactl", "info"}).has_value(); }, 10s);
}

void PulseServer::stop(bool kill)
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, kill ? SIGKILL : SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string PulseServer::logText() const
{
    std::ifstream in(folder_ + "/pa.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv)
    : pid_(spawnChild(argv, currentEnvironment(), false))
{
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_)
{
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
    if (pid_ <= 0)
        return status;
    ::kill(pid_, signal);
    ::wait4(pid_, &status, 0, usage);
    pid_ = -1;
    return status;
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds limit)
{
    std::optional<int> result;
    waitUntil(
        [&] {
            int status = 0;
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
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    ::waitpid(pid, &status, 0);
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
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_array())
        return result;
    for (const auto& input : json) {
        SinkInputState state;
        state.index = input.value("index", 0u);
        for (const auto& channel : input["volume"])
            state.volume.push_back(channel.value("value", 0u));
        const auto& properties = input["properties"];
        state.processId = properties.value("application.process.id", "");
        state.applicationName = properties.value("application.name", "");
        result.push_back(state);
    }
    return result;
}

std::optional<SinkInputState> sinkInputOfProcess(pid_t pid)
{
    for (const auto& input : sinkInputs()) {
        if (input.processId == std::to_string(pid))
            return input;
    }
    return std::nullopt;
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

ChildProcess startSilentPlayer(const std::string& clientName, std::optional<std::uint32_t> volume)
{
    std::vector<std::string> argv{"paplay", "--raw", "--client-name=" + clientName};
    if (volume)
        argv.push_back("--volume=" + std::to_string(*volume));
    argv.push_back("/dev/zero");
    return ChildProcess(argv);
}

} // namespace quorlin::test
