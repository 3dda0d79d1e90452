// quorlin_fake_cloud: Google's speech services for the system test, on one address,
// scripted by a file and recorded to a log.
//
//   quorlin_fake_cloud --mode cloud|studio --script FILE --log FILE [--address 127.0.0.1] [--port 443]
//
// Prints "ready" once it listens; SIGTERM or SIGINT end it with exit code 0. Exit code 1:
// it cannot listen; 2: bad arguments, script or log file.

#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include "app/net/tls_library.h"
#include "tests/support/fake_google_services.h"
#include "tests/support/fake_studio_server.h"
#include "tests/system/fake_cloud/cloud_answers.h"
#include "tests/system/fake_cloud/event_log.h"
#include "tests/system/fake_cloud/fake_cloud_script.h"
#include "tests/system/fake_cloud/studio_answers.h"

namespace {

using namespace quorlin;
using namespace quorlin::fakecloud;

constexpr const char* usage =
    "usage: quorlin_fake_cloud --mode cloud|studio --script FILE --log FILE [--address 127.0.0.1] [--port 443]\n";

struct Arguments {
    bool studio = false;
    QString script;
    QString log;
    QHostAddress address{QHostAddress::LocalHost};
    quint16 port = 443;
};

// Returns the exit code so that main can return the call directly. The message goes to stderr,
// which leaves stdout to the ready line alone.
int badArguments(const std::string& message)
{
    std::fprintf(stderr, "quorlin_fake_cloud: %s\n%s", message.c_str(), usage);
    return 2;
}

// The arguments, or the message saying what is wrong with them.
std::optional<Arguments> parseArguments(int argc, char** argv, std::string& error)
{
    std::map<std::string, std::string> values;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name != "--mode" && name != "--script" && name != "--log" && name != "--address" && name != "--port") {
            error = "unknown argument " + name;
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return std::nullopt;
        }
        // The increment consumes the value, so the loop's own step lands on the next name. A
        // repeated name overwrites the earlier value, and a value is taken as it stands: "--script
        // --log" makes "--log" the script path.
        values[name] = argv[++i];
    }
    // Only presence counts here, so an empty value passes and is left to the later steps.
    for (const char* required : {"--mode", "--script", "--log"}) {
        if (!values.contains(required)) {
            error = std::string("missing ") + required;
            return std::nullopt;
        }
    }

    Arguments arguments;
    if (values["--mode"] != "cloud" && values["--mode"] != "studio") {
        error = "--mode must be cloud or studio, not " + values["--mode"];
        return std::nullopt;
    }
    arguments.studio = values["--mode"] == "studio";
    arguments.script = QString::fromLocal8Bit(values["--script"]);
    arguments.log = QString::fromLocal8Bit(values["--log"]);
    // Without --address the first condition stops the test and the default, LocalHost, stays.
    if (values.contains("--address") && !arguments.address.setAddress(QString::fromLocal8Bit(values["--address"]))) {
        error = "--address is not an IP address: " + values["--address"];
        return std::nullopt;
    }
    if (values.contains("--port")) {
        bool ok = false;
        const uint port = QString::fromLocal8Bit(values["--port"]).toUInt(&ok);
        // toUInt clears ok for text, negative numbers and overflow. The range has to be checked
        // before the cast below, which would turn 65536 into 0.
        if (!ok || port == 0 || port > 65535) {
            error = "--port must be a number from 1 to 65535, not " + values["--port"];
            return std::nullopt;
        }
        arguments.port = static_cast<quint16>(port);
    }
    return arguments;
}

// SIGTERM and SIGINT reach the event loop through a socket pair.
int signalSocket[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write are allowed, so it
// leaves Qt alone. The byte's value means nothing; its arrival makes the other end readable and
// wakes the notifier.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalSocket[0], &byte, 1);
}

// The socket pair and its notifier come before the handlers, so that a signal always has somewhere
// to write. A byte written before the event loop runs waits in the socket and ends the loop soon
// after it starts. Returns false when a system call fails.
bool quitOnSignals(QCoreApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSocket) != 0)
        return false;
    // Owned by app, which must therefore exist before this function is called.
    auto* notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // A reader that closed its end of stderr must not end the server on the next warning.
    ::signal(SIGPIPE, SIG_IGN);
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

int cannotListen(const Arguments& arguments, const QString& reason)
{
    std::fprintf(stderr, "quorlin_fake_cloud: cannot listen on %s:%u: %s\n",
                 arguments.address.toString().toLocal8Bit().constData(), static_cast<unsigned>(arguments.port),
                 reason.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    quorlin::net::keepTlsLibraryUntilProcessEnd();
    // Passed by reference to the answers below. Locals are destroyed in reverse order, so
    // declaring the log and the script first makes them outlive the answers.
    EventLog log;
    std::string error;
    // Reads the untouched command line: QCoreApplication takes argc by reference and may remove
    // options it knows.
    const std::optional<Arguments> arguments = parseArguments(argc, argv, error);
    if (!arguments)
        return badArguments(error);

    QCoreApplication app(argc, argv);
    Script script;
    try {
        script = readScript(arguments->script);
    } catch (const ScriptError& e) {
        std::fprintf(stderr, "quorlin_fake_cloud: bad script: %s\n", e.what());
        return 2;
    }
    // Opened only after the script has been read, so a bad script ends the program before the log
    // file is touched.
    if (!log.open(arguments->log)) {
        std::fprintf(stderr, "quorlin_fake_cloud: cannot write the log %s: %s\n",
                     arguments->log.toLocal8Bit().constData(), log.errorString().toLocal8Bit().constData());
        return 2;
    }
    // Needs app for the notifier, and comes before listening so that a signal sent after the ready
    // line already finds its handler.
    if (!quitOnSignals(app)) {
        std::perror("quorlin_fake_cloud: cannot handle signals");
        return 1;
    }

    // Only the pair for the chosen mode is created; the pointers live in main so that both objects
    // last through app.exec().
    std::unique_ptr<test::FakeGoogleServices> cloud;
    std::unique_ptr<CloudAnswers> cloudAnswers;
    std::unique_ptr<test::FakeStudioServer> studio;
    std::unique_ptr<StudioAnswers> studioAnswers;
    if (arguments->studio) {
        studio = std::make_unique<test::FakeStudioServer>();
        // The answers are installed before listen, so the first connection already finds its
        // callbacks.
        studioAnswers = std::make_unique<StudioAnswers>(*studio, script, log);
        if (!studio->listen(arguments->address, arguments->port))
            return cannotListen(*arguments, studio->errorString());
    } else {
        test::FakeGoogleServices::Options options;
        options.address = arguments->address;
        options.port = arguments->port;
        options.recordRequests = false;
        cloud = std::make_unique<test::FakeGoogleServices>(options);
        cloudAnswers = std::make_unique<CloudAnswers>(*cloud, script, log);
        if (!cloud->listen())
            return cannotListen(*arguments, cloud->errorString());
    }

    std::fputs("ready\n", stdout);
    // stdout is normally buffered in full when it is a pipe; without the flush, a test waiting for
    // the line would not see it while the server runs.
    std::fflush(stdout);
    return app.exec();
}
