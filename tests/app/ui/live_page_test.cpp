// The live dubbing page with real state objects, a real engine through the channel
// layer over the scriptable fake host, and the local fakes of Google's services.
#include <QAccessible>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>

#include "app/ui/session_remote.h"
#include "channel/contract.h"
#include "tests/app/ui/view_harness.h"
#include "tests/support/audio_stand_in.h"
#include "tests/support/engine_environment.h"
#include "tests/support/fake_google_services.h"
#include "tests/support/fake_studio_server.h"
#include "tests/support/manual_clock.h"

namespace quorlin::test {
namespace {

using namespace std::chrono_literals;
using ui::ShellState;

// A missing item counts as not shown, so a false result covers both an item that is hidden and one
// that was never made. In Qt Quick isVisible() also takes hidden parents into account.
bool shows(QQuickItem* item)
{
    return item && item->isVisible();
}

using AudioStream = AudioStreamStandIn;

// A press on the page or a call to toggleLive() makes the session build an engine from the
// environment set here, so its requests go to the local fakes and its time comes from the manual
// clock. Calls to the platform land in the fake host's log, which tests count and search. Starts,
// stops and stores finish in the event loop, so results are awaited with processEventsUntil.
class LivePage : public testing::Test {
protected:
    // The servers listen first, because the environment is built from their addresses. The session
    // can take that environment only once the shell is up, and must have it before the first
    // start.
    void SetUp() override
    {
        ASSERT_TRUE(google.listen()) << google.errorString().toStdString();
        ASSERT_TRUE(studio.listen());
        ASSERT_TRUE(harness.waitForShell());
        harness.messenger().setStreamHandler(channel::audioChannelName, audio);
        EngineEnvironment environment = fakeServicesEnvironment(google.origin(), studio.url());
        environment.clock = &clock;
        session().setEngineEnvironment(environment);
        // Fixes the language, since many tests compare texts word for word.
        setPreferences([](AppPreferences& p) { p.interfaceLanguage = QStringLiteral("en"); });
    }

    void TearDown() override
    {
        // A request the fake services did not expect fails the test that caused it, whatever else
        // that test checks.
        EXPECT_EQ(google.unexpectedRequestCount(), 0);
        // Stops a running session so its work ends before the fakes go away.
        if (harness.state && session().engine() && session().engine()->running()) {
            // The engine is running, so this toggle is a stop.
            session().toggleLive();
            EXPECT_TRUE(processEventsUntil([&] { return !session().stopping(); }));
        }
    }

    ShellState& shell() { return harness.shell(); }
    ui::LiveSessionState& session() { return harness.session(); }
    AppController& controller() { return harness.state->controller(); }
    QQuickItem* find(const char* name) { return harness.find(QString::fromLatin1(name)); }

    // Changes a copy of the current record and stores the whole of it, so fields the lambda leaves
    // alone keep their values. On return the update has run and the page has settled.
    template <typename Change>
    void setPreferences(Change change)
    {
        AppPreferences record = controller().preferences();
        change(record);
        runTask(controller().updatePreferences(record));
        harness.settle();
    }

    QJsonObject settingsFile()
    {
        QFile file(harness.folder() + QStringLiteral("/settings.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Counts over the host's whole log, so the number grows through a test and is never reset
    // between its steps.
    int callCount(const std::string& method) const
    {
        const auto names = harness.host->methodNames();
        return static_cast<int>(std::count(names.begin(), names.end(), method));
    }

    // Index of the last request of that name; -1 when there was none.
    int lastCall(const std::string& method) const
    {
        const auto names = harness.host->methodNames();
        // The index is signed so that the loop can run below 0 and end, also for an empty log.
        for (int i = static_cast<int>(names.size()) - 1; i >= 0; --i)
            if (names[static_cast<size_t>(i)] == method)
                return i;
        return -1;
    }

    // With voice dubbing off a start needs no Google key, which makes this the shortest way to a
    // live session.
    void startWithoutVoiceDub()
    {
        setPreferences([](AppPreferences& p) { p.dubbingEnabled = false; });
        session().toggleLive();
        // starting() turns false after a failed start as well, so live() is checked separately.
        ASSERT_TRUE(processEventsUntil([&] { return !session().starting(); }));
        ASSERT_TRUE(session().live());
        harness.settle();
    }

    // The same start over the fake studio server, which takes whatever key and target language it
    // is given. Callers wrap it in ASSERT_NO_FATAL_FAILURE, because an ASSERT in here returns from
    // this helper only.
    void startStudioPathWithoutVoiceDub()
    {
        studio.acceptAnyApiKey();
        studio.acceptAnyTargetCode();
        setPreferences([](AppPreferences& p) {
            p.googleMode = GoogleMode::AiStudio;
            p.dubbingEnabled = false;
        });
        session().toggleLive();
        ASSERT_TRUE(processEventsUntil([&] { return !session().starting(); }));
        ASSERT_TRUE(session().live()) << session().error().toStdString();
    }

    // Sends a real mouse press to the middle of the item, so the item has to be on screen,
    // uncovered and enabled for anything to happen. Tests that must avoid event processing call
    // the handler by name instead.
    void click(QQuickItem* item)
    {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(harness.window, Qt::LeftButton, {}, centre.toPoint());
    }

    static TranscriptLine line(const QString& translated, const char* gender)
    {
        return {QStringLiteral("source of ") + translated, translated, QStringLiteral("Speaker 1"),
                QString::fromLatin1(gender), QDateTime::currentDateTime()};
    }

    ManualClock clock;
    FakeGoogleServices google;
    FakeStudioServer studio;
    std::shared_ptr<AudioStream> audio = std::make_shared<AudioStream>();
    ViewHarness harness;
};

TEST_F(LivePage, VoiceDubWithoutTheModesKeyLeadsToSettingsAndStartsNothing)
{
    struct Case {
        const char* mode;
        bool cloudKey;
    };
    // The AI Studio mode needs its own key even when the Cloud key is there.
    for (const Case c : {Case{"cloud", false}, Case{"aiStudio", true}}) {
        SCOPED_TRACE(c.mode);
        // The first argument is the Cloud key and the second the AI Studio key, which stays empty
        // in both cases.
        runTask(controller().saveApiKeys(c.cloudKey ? QStringLiteral("cloud-key") : QString(), {}, {}));
        setPreferences([&](AppPreferences& p) { p.setGoogleModeWord(QString::fromLatin1(c.mode)); });
        // The press in the case before left the page on Settings, so every round goes back to Live
        // first.
        shell().go(ShellState::Live);
        harness.settle();
        click(find("startButton"));
        harness.settle();
        EXPECT_EQ(shell().page(), ShellState::Settings);
        EXPECT_EQ(session().error(), QStringLiteral("Add your Google API key before starting."));
        // The refusal comes before an engine is made, so there is nothing to undo.
        EXPECT_EQ(session().engine(), nullptr);
        EXPECT_FALSE(session().starting());
        EXPECT_EQ(callCount("startAudioCapture"), 0);
    }
}

TEST_F(LivePage, SessionRunsThroughConnectingRunningAndStopped)
{
    setPreferences([](AppPreferences& p) { p.dubbingEnabled = false; });
    // A caption from before the start, to show further down that neither the start nor the stop
    // clears the list.
    session().addLine(line(QStringLiteral("kept"), "MALE"));
    click(find("startButton"));
    // The start is under way: the button is disabled with a spinner and ignores presses.
    QQuickItem* button = find("startButton");
    EXPECT_EQ(text(button), QStringLiteral("Connecting"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(shows(find("startSpinner")));
    EXPECT_EQ(session().status(), QStringLiteral("Requesting system audio access…"));
    const auto firstEngine = session().engine();
    // A second toggle during the start must neither stop it nor replace the engine.
    session().toggleLive();
    EXPECT_EQ(session().engine(), firstEngine);

    ASSERT_TRUE(processEventsUntil([&] { return !session().starting(); }));
    harness.settle();
    EXPECT_TRUE(session().live());
    EXPECT_EQ(text(find("startButton")), QStringLiteral("Stop session"));
    EXPECT_EQ(text(find("liveCaption")), QStringLiteral("CAPTURING SYSTEM AUDIO"));
    EXPECT_TRUE(shows(find("liveEqualiser")));
    EXPECT_EQ(text(find("heroStatus")), QStringLiteral("Listening to system audio"));
    // One request also proves that the second toggle above asked for nothing.
    EXPECT_EQ(callCount("startAudioCapture"), 1);

    // Without a Cloud key the engine reports the first utterance's failure; the
    // session goes on and the banner shows the text without "Exception: ".
    ASSERT_TRUE(audio->sink);
    // One second of speech to the engine's loudness rule.
    audio->capture(alternatingPcm(test::capturedBytes(1s), 1000));
    // Lets the captured sound reach the engine before the clock moves, so that the pause comes
    // after the speech.
    QCoreApplication::processEvents();
    // The engine's time stands still until it is moved here: 1100 ms pass without further sound
    // and the test does not really wait.
    clock.advance(1100ms);
    ASSERT_TRUE(processEventsUntil([&] { return !session().error().isEmpty(); }));
    harness.settle();
    EXPECT_FALSE(session().error().startsWith(QStringLiteral("Exception")));
    EXPECT_THAT(session().error().toStdString(), testing::HasSubstr("Google API"));
    EXPECT_EQ(text(harness.find(QStringLiteral("errorText"))), session().error());
    EXPECT_TRUE(session().live());

    // Kept for the check after the stop: stopping must leave the banner's text in place, so the
    // user can still read it.
    const QString error = session().error();
    click(find("startButton"));
    ASSERT_TRUE(processEventsUntil([&] { return !session().stopping(); }));
    harness.settle();
    EXPECT_FALSE(session().live());
    EXPECT_EQ(session().status(), QStringLiteral("Ready to start"));
    EXPECT_EQ(text(find("startButton")), QStringLiteral("Start dubbing"));
    EXPECT_EQ(text(find("liveCaption")), QStringLiteral("LIVE DUBBING MODE"));
    EXPECT_FALSE(shows(find("liveEqualiser")));
    EXPECT_EQ(session().error(), error);
    // Still the one line added at the top: the failed utterance made no caption.
    EXPECT_EQ(session().lines()->rowCount(), 1);
    EXPECT_EQ(callCount("stopAudioCapture"), 1);
}

TEST_F(LivePage, EngineReportsAfterTheShellIsGoneChangeNothing)
{
    startWithoutVoiceDub();
    // Holding the engine here keeps it alive after the session state is disposed of, so it can
    // still send reports.
    const auto engine = session().engine();
    const QString status = session().status();
    session().dispose();
    // The engine's stop reports its own status, and a line finished late may follow.
    runTask(engine->stop());
    EXPECT_EQ(session().status(), status);
    // Still true, because the report of the stop is ignored once the state is disposed of. Its
    // values stay as they were at that moment.
    EXPECT_TRUE(session().live());
    EXPECT_EQ(session().lines()->rowCount(), 0);
    EXPECT_TRUE(session().error().isEmpty());
}

// The "Listen to" list asks the host when it opens: everything first, then the programs
// playing now by name. A program chosen there is stored by its id, a session asks capture
// for it alone and waits for it, and once it plays nothing it stays on the list as such.
TEST_F(LivePage, ListenToOffersThePlayingProgramsAndASessionListensToTheChosenOne)
{
    using channel::ValueMap;
    // The host answers with a map from program id to details, which says nothing about the order
    // on the list. The entry without a name tests the fallback to the id.
    harness.host->on("listAudioPrograms", [](const channel::Value&) {
        return channel::success(ValueMap{{"vlc", ValueMap{{"name", "VLC media player"}, {"icon", "vlc"}}},
                                         {"firefox", ValueMap{{"name", "Firefox"}, {"icon", "firefox"}}},
                                         {"nameless", ValueMap{}}});
    });
    QQuickItem* box = ViewHarness::findIn(find("liveListenTo"), QStringLiteral("listenToBox"));
    ASSERT_NE(box, nullptr);
    click(box);
    // Exactly one request: nothing is asked before the list is opened.
    ASSERT_TRUE(processEventsUntil([&] { return callCount("listAudioPrograms") == 1; }));
    harness.settle();
    const auto names = [this] {
        QStringList result;
        for (const QVariant& item : session().listenTo()->items())
            result.append(item.toMap().value(QStringLiteral("name")).toString());
        return result;
    };
    // "nameless" stands between Firefox and VLC only if case is ignored; a plain comparison would
    // put the small letter last.
    EXPECT_EQ(names(), QStringList({"Everything the computer plays", "Firefox", "nameless", "VLC media player"}));
    EXPECT_EQ(box->property("currentIndex").toInt(), 0);

    // Emits the box's own signal as a choice in the open list would. Index 3 is VLC in the order
    // checked above.
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 3));
    ASSERT_TRUE(processEventsUntil([&] { return controller().preferences().listenTo == "vlc"; }));
    // The name is stored beside the id, so the program can still be named when the host no longer
    // reports it.
    EXPECT_EQ(controller().preferences().listenToName, QStringLiteral("VLC media player"));
    harness.settle();
    EXPECT_EQ(box->property("currentIndex").toInt(), 3);

    startWithoutVoiceDub();
    // lastCall() gives -1 when there was no such request, so it may serve as an index only because
    // the start has just succeeded.
    const auto& start = harness.host->calls[static_cast<std::size_t>(lastCall("startAudioCapture"))];
    EXPECT_EQ(start.arguments, channel::Value(ValueMap{{"program", std::string("vlc")}}));
    // The session is live already; only the status tells that the chosen program has not been
    // heard yet.
    EXPECT_EQ(session().status(), QStringLiteral("Waiting for VLC media player to play sound"));

    harness.host->on("listAudioPrograms", [](const channel::Value&) { return channel::success(ValueMap{}); });
    session().listenTo()->refresh();
    // Two entries are left: everything, and the chosen program although the host no longer lists
    // it.
    ASSERT_TRUE(processEventsUntil([&] { return names().size() == 2; }));
    EXPECT_EQ(names().last(), QStringLiteral("VLC media player (plays nothing now)"));
    // The choice moved from index 3 to 1 with the shorter list, so the index has to be worked out
    // again from the stored id after a refresh.
    EXPECT_EQ(session().listenTo()->currentIndex(), 1);

    // A system that cannot capture one program says so.
    harness.host->on("listAudioPrograms", [](const channel::Value&) {
        // This error code, and not an empty answer, is what marks the choice of programs as
        // unavailable.
        return channel::error("PROGRAM_CAPTURE_UNAVAILABLE", "only everything");
    });
    session().listenTo()->refresh();
    ASSERT_TRUE(processEventsUntil([&] { return session().listenTo()->unavailable(); }));
    harness.settle();
    EXPECT_THAT(text(ViewHarness::findIn(find("liveListenTo"), QStringLiteral("listenToNote"))).toStdString(),
                testing::HasSubstr("Windows 10 build 20348"));
}

TEST_F(LivePage, FailedStartShowsTheFailureWithoutTheChannelTypeName)
{
    harness.host->on("startAudioCapture", [](const channel::Value&) {
        // The message contains the type name a second time on purpose: only the one at the front
        // may be removed, and the inner one has to survive.
        return channel::error("AUDIO_CAPTURE", "No output device (PlatformException( inside)");
    });
    setPreferences([](AppPreferences& p) { p.dubbingEnabled = false; });
    click(find("startButton"));
    ASSERT_TRUE(processEventsUntil([&] { return !session().starting(); }));
    harness.settle();
    EXPECT_EQ(session().status(), QStringLiteral("Capture could not start"));
    EXPECT_EQ(session().error(),
              QStringLiteral("AUDIO_CAPTURE, No output device (PlatformException( inside), null, null)"));
    // The failed engine is dropped, so the next press begins with a new one.
    EXPECT_EQ(session().engine(), nullptr);
    EXPECT_FALSE(session().live());
    QQuickItem* button = find("startButton");
    EXPECT_EQ(text(button), QStringLiteral("Start dubbing"));
    EXPECT_TRUE(button->isEnabled());
    // The engine undid its partial start.
    EXPECT_EQ(callCount("stopAudioCapture"), 1);
}

TEST_F(LivePage, FailedStudioStartShowsTheServiceMessageAlone)
{
    studio.acceptAnyApiKey();
    studio.acceptAnyTargetCode();
    // Answers the client's setup with an error message in place of an acceptance, so the start
    // fails at the service and not at the capture.
    studio.onSetup = [](FakeStudioServer& server) {
        server.send(R"({"error":{"code":400,"message":"Request contains an invalid argument."}})");
    };
    setPreferences([](AppPreferences& p) {
        p.googleMode = GoogleMode::AiStudio;
        p.dubbingEnabled = false;
    });
    click(find("startButton"));
    ASSERT_TRUE(processEventsUntil([&] { return !session().starting(); }));
    harness.settle();
    EXPECT_EQ(session().status(), QStringLiteral("Capture could not start"));
    // Only the "message" field is shown; neither the code 400 nor the JSON around it reaches the
    // user.
    EXPECT_EQ(session().error().toStdString(), "Request contains an invalid argument.");
    EXPECT_EQ(text(harness.find(QStringLiteral("errorText"))), session().error());
}

TEST_F(LivePage, ClosingTheShellEndsARunningStudioSessionProperly)
{
    ASSERT_NO_FATAL_FAILURE(startStudioPathWithoutVoiceDub());
    // A weak pointer, because a shared one would keep the engine alive and the last check here
    // could never come true.
    const std::weak_ptr<LiveDubbingEngine> engine = session().engine();

    harness.closeShell(); // what the program's exit does
    ASSERT_TRUE(processEventsUntil([&] { return studio.connectionEnded(); }));
    // 1000 is the WebSocket code for a normal close. A connection that was merely dropped would
    // not deliver it.
    EXPECT_EQ(studio.clientCloseCode(), std::optional<int>(1000)) << "closed, not aborted";
    // Capture has to be given back too, although the shell that started it is already closed.
    ASSERT_TRUE(processEventsUntil([&] { return callCount("stopAudioCapture") == 1; }));
    // The engine outlives the shell until its stop has finished, and then nothing may hold it any
    // longer.
    EXPECT_TRUE(processEventsUntil([&] { return engine.expired(); }));
}

// The page no longer claims to capture once the server has ended the session for good,
// shows why, and starts afresh on the next press.
TEST_F(LivePage, ASessionTheServerEndedLeavesThePageStoppedWithTheReason)
{
    ASSERT_NO_FATAL_FAILURE(startStudioPathWithoutVoiceDub());

    studio.close(QWebSocketProtocol::CloseCodeWrongDatatype, QStringLiteral("Location not supported"));
    // Nobody toggles here: the session must leave the live state by itself.
    ASSERT_TRUE(processEventsUntil([&] { return !session().live(); }));
    EXPECT_TRUE(processEventsUntil([&] { return callCount("stopAudioCapture") == 1; }));
    EXPECT_EQ(session().status(), QStringLiteral("Stopped"));
    EXPECT_TRUE(session().error().contains(QStringLiteral("Location not supported")))
        << session().error().toStdString();
    harness.settle();
    EXPECT_EQ(text(harness.find(QStringLiteral("errorText"))), session().error());

    // The session is no longer live, so this toggle starts one and does not stop anything.
    session().toggleLive();
    ASSERT_TRUE(processEventsUntil([&] { return !session().starting(); }));
    EXPECT_TRUE(session().live()) << session().error().toStdString();
    // One connection for each start: the session that was ended did not try to reconnect in
    // between.
    EXPECT_EQ(studio.connectionCount(), 2);
}

TEST_F(LivePage, TextsFromOutsideTakeTheDirectionOfTheirContent)
{
    // Mixes Persian with Latin words and digits. It begins with a Persian letter, so it counts as
    // right to left as a whole.
    const QString persian = QString::fromUtf8("اتصال Google Live API بسته شد — (کد 1011)");
    const QString english = QStringLiteral("Request contains an invalid argument (1011).");
    // Every item of these names must be aligned to the start of its own text.
    const auto expectAlignedByContent = [this](const char* language, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const QList<QQuickItem*> items = harness.findAll(QString::fromLatin1(name));
            // Without this a misspelt name would give an empty list and pass with nothing checked.
            ASSERT_FALSE(items.isEmpty()) << name;
            for (QQuickItem* item : items) {
                const QString shown = text(item);
                // The expected side comes from the text itself and never from the interface
                // language, which is the point of this test.
                const int expected = shown.isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft;
                EXPECT_EQ(item->property("effectiveHorizontalAlignment").toInt(), expected)
                    << language << " " << name << " " << shown.toStdString();
            }
        }
    };
    for (const char* language : {"en", "fa"}) {
        harness.setLanguage(language);
        // Two languages by two texts: each direction is seen both in an interface that runs the
        // same way and in one that runs against it.
        for (const QString& outside : {persian, english}) {
            session().setError(outside);
            session().setStatus(outside);
            // Lines pile up over the four rounds, so later rounds find several items of one name,
            // each judged by its own text.
            session().addLine(
                {outside, outside, QStringLiteral("1"), QStringLiteral("MALE"), QDateTime::currentDateTime()});
            shell().go(ShellState::Live);
            harness.settle();
            expectAlignedByContent(language, {"errorText", "heroStatus", "captionTranslated", "captionSource"});
            shell().go(ShellState::Transcript);
            harness.settle();
            expectAlignedByContent(language, {"cardTranslated", "cardSource"});
        }
    }
}

TEST_F(LivePage, PressDuringAStopWaitsForItSoCaptureStaysOn)
{
    // A studio-path session whose stop waits for the server to close the connection; the
    // next session takes the cloud path, whose start asks for capture at once.
    studio.setExpectedApiKey(QStringLiteral("studio-key"));
    studio.setExpectedTargetCode(QStringLiteral("fa"));
    // Voice dubbing stays on in this test, so each of the two modes needs its own key.
    runTask(controller().saveApiKeys(QStringLiteral("cloud-key"), QStringLiteral("studio-key"), {}));
    setPreferences([](AppPreferences& p) { p.googleMode = GoogleMode::AiStudio; });
    session().toggleLive();
    ASSERT_TRUE(processEventsUntil([&] { return !session().starting(); }));
    ASSERT_TRUE(session().live()) << session().error().toStdString();
    // Kept as a shared pointer, so the first engine's memory cannot be used again and the later
    // comparison of pointers really tells two engines apart.
    const auto first = session().engine();

    // Changed while the first session is live. That session goes on over the studio path, and only
    // the next start uses the new mode.
    setPreferences([](AppPreferences& p) { p.googleMode = GoogleMode::Cloud; });
    session().toggleLive();
    // Checked without processing events: the stop has begun but could not finish yet, which is the
    // state the press below needs.
    ASSERT_TRUE(session().stopping());
    // Idle look during the stop; a press now starts, disabled until the new start ends.
    EXPECT_FALSE(session().live());
    QQuickItem* button = find("startButton");
    EXPECT_EQ(text(button), QStringLiteral("Start dubbing"));
    ASSERT_TRUE(button->isEnabled());
    // Pressed through the button's own handler: a synthetic mouse click would let the
    // stop run on before the press arrives.
    QMetaObject::invokeMethod(button, "clicked");
    // The press is taken at once, even though the start itself has to wait for the stop.
    EXPECT_TRUE(session().starting());
    EXPECT_FALSE(find("startButton")->isEnabled());

    ASSERT_TRUE(processEventsUntil([&] { return !session().starting(); }));
    EXPECT_TRUE(session().live());
    EXPECT_NE(session().engine(), first);
    EXPECT_EQ(callCount("startAudioCapture"), 2);
    EXPECT_EQ(callCount("stopAudioCapture"), 1);
    // The counts alone would also fit a start followed by the late stop, which would leave the new
    // session without sound. The order in the log rules that out.
    EXPECT_GT(lastCall("startAudioCapture"), lastCall("stopAudioCapture"));
    EXPECT_EQ(session().status(), QStringLiteral("Listening to system audio"));

    // However long a stop takes, no engine is made for the new session before it ends:
    // here the host holds its answer to the end of capture until the test releases it.
    const auto second = session().engine();
    // From here on the host keeps its answer to this method in "held" until the test sends it.
    harness.host->holding.insert("stopAudioCapture");
    session().toggleLive();
    // Waits until the stop has really reached the host, so the next press falls in the middle of
    // it.
    ASSERT_TRUE(processEventsUntil([&] { return harness.host->held.size() == 1; }));
    ASSERT_TRUE(session().stopping());
    session().toggleLive();
    EXPECT_TRUE(session().starting());
    // Still the old engine: the new session has been asked for but not built.
    EXPECT_EQ(session().engine(), second);
    // Cleared before the answer is released, so that later stops, such as the one in TearDown, are
    // answered normally.
    harness.host->holding.clear();
    harness.host->held.front().send(channel::success());
    ASSERT_TRUE(processEventsUntil([&] { return !session().starting(); }));
    EXPECT_NE(session().engine(), second);
    EXPECT_TRUE(session().live());
    EXPECT_EQ(callCount("startAudioCapture"), 3);
}

TEST_F(LivePage, CaptionsCardShowsTheNoteThePlaceholderOrTheTwoNewestLines)
{
    harness.settle();
    EXPECT_TRUE(shows(find("captionsPlaceholder")));
    EXPECT_EQ(text(find("captionsPlaceholderText")),
              QStringLiteral("Spoken audio and its translation will appear here after you start."));
    EXPECT_FALSE(shows(find("captionsOffNote")));

    // Three lines for a card that shows two, so the oldest has to disappear.
    session().addLine(line(QStringLiteral("oldest"), "MALE"));
    session().addLine(line(QStringLiteral("middle"), "MALE"));
    session().addLine(line(QStringLiteral("newest"), "AUTO"));
    harness.settle();
    EXPECT_FALSE(shows(find("captionsPlaceholder")));
    QList<QQuickItem*> shown;
    for (QQuickItem* item : harness.findAll(QStringLiteral("captionLine")))
        if (item->isVisible())
            shown << item;
    ASSERT_EQ(shown.size(), 2);
    // Sorted by position on screen. Here the newest line is on top, unlike in the caption overlay,
    // where it is at the bottom.
    std::sort(shown.begin(), shown.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    EXPECT_EQ(text(ViewHarness::findIn(shown[0], QStringLiteral("captionTranslated"))), QStringLiteral("newest"));
    // The newest line was added with "AUTO", which the card shows as a female voice.
    EXPECT_EQ(text(ViewHarness::findIn(shown[0], QStringLiteral("captionGender"))), QStringLiteral("Female voice"));
    EXPECT_EQ(text(ViewHarness::findIn(shown[0], QStringLiteral("captionSource"))), QStringLiteral("source of newest"));
    EXPECT_EQ(text(ViewHarness::findIn(shown[1], QStringLiteral("captionTranslated"))), QStringLiteral("middle"));
    EXPECT_EQ(text(ViewHarness::findIn(shown[1], QStringLiteral("captionGender"))), QStringLiteral("Male voice"));
    EXPECT_EQ(text(ViewHarness::findIn(find("statCaptions"), QStringLiteral("statValue"))), QStringLiteral("On"));

    // The card's own switch turns captions off: the note shows although lines exist,
    // the summary follows and the settings file holds the new value.
    click(ViewHarness::findIn(find("captionsToggle"), QStringLiteral("toggleSwitch")));
    // Compared with an explicit false, because a key missing from the file would also read as
    // false through toBool().
    ASSERT_TRUE(processEventsUntil([&] { return settingsFile().value("subtitlesEnabled") == QJsonValue(false); }));
    harness.settle();
    EXPECT_TRUE(shows(find("captionsOffNote")));
    EXPECT_EQ(text(find("captionsOffNote")),
              QStringLiteral("Captions are off. Turn them on independently from the settings."));
    // Holds whether the caption items are hidden or gone, since a missing item counts as not
    // shown.
    EXPECT_FALSE(shows(find("captionLine")));
    EXPECT_FALSE(shows(find("captionsPlaceholder")));
    EXPECT_EQ(text(ViewHarness::findIn(find("statCaptions"), QStringLiteral("statValue"))), QStringLiteral("Off"));
}

TEST_F(LivePage, VolumesShowRoundedPercentagesWhileSlidersStayInRange)
{
    struct Case {
        double value;
        const char* percent;
        double position;
    };
    // The text rounds halves away from zero: 0.005 is 0.5 percent and shows 1%, and -0.125 is
    // -12.5 percent and shows -13%. The slider is held between 0 and 1, so 1.5 shows 150% with the
    // handle at the end.
    const Case cases[] = {
        {0.24, "24%", 0.24},  {0.92, "92%", 0.92},   {1.5, "150%", 1.0},
        {0.005, "1%", 0.005}, {-0.125, "-13%", 0.0}, {0.0, "0%", 0.0},
    };
    QQuickItem* row = find("originalVolumeRow");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        setPreferences([&](AppPreferences& p) { p.originalVolume = c.value; });
        EXPECT_EQ(text(ViewHarness::findIn(row, QStringLiteral("volumePercent"))), QString::fromLatin1(c.percent));
        QQuickItem* slider = ViewHarness::findIn(row, QStringLiteral("volumeSlider"));
        EXPECT_DOUBLE_EQ(slider->property("position").toDouble(), c.position);
    }
    // Shown only: the stored value stays as it was.
    EXPECT_EQ(controller().preferences().originalVolume, 0.0);
    setPreferences([](AppPreferences& p) { p.originalVolume = 1.5; });
    // The slider must not write its limited position back: 1.5 stays 1.5 in memory and, below, in
    // the file.
    EXPECT_EQ(controller().preferences().originalVolume, 1.5);
    EXPECT_EQ(settingsFile().value("originalVolume").toDouble(), 1.5);
}

TEST_F(LivePage, EverySliderStepIsStoredInOrderAndReachesAPresentEngine)
{
    // Key presses reach the slider only in an active window with the focus on it.
    harness.window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(harness.window));
    QQuickItem* slider = ViewHarness::findIn(find("originalVolumeRow"), QStringLiteral("volumeSlider"));
    slider->forceActiveFocus();
    // Without an engine nothing is sent to the host.
    QTest::keyClick(harness.window, Qt::Key_Right);
    // One press gives 0.34, and three more give 0.64 further down, so a step is 0.1. The
    // comparison allows a tiny difference because such sums are not exact in binary.
    ASSERT_TRUE(
        processEventsUntil([&] { return qAbs(settingsFile().value("originalVolume").toDouble() - 0.34) < 1e-9; }));
    EXPECT_EQ(callCount("setDubVolume"), 0);

    startWithoutVoiceDub();
    // Looked up and focused again, so the presses do not depend on what the start did to the page.
    slider = ViewHarness::findIn(find("originalVolumeRow"), QStringLiteral("volumeSlider"));
    slider->forceActiveFocus();
    // Three steps in one go: their stores overlap, the last value must win everywhere.
    QTest::keyClick(harness.window, Qt::Key_Right);
    QTest::keyClick(harness.window, Qt::Key_Right);
    QTest::keyClick(harness.window, Qt::Key_Right);
    // The controls hold the last value straight away, before the three stores have finished.
    EXPECT_NEAR(session().controls()->originalVolume(), 0.64, 1e-9);
    EXPECT_EQ(text(ViewHarness::findIn(find("originalVolumeRow"), QStringLiteral("volumePercent"))),
              QStringLiteral("64%"));
    // Each step is sent on its own and none are merged, so three presses give three requests.
    ASSERT_TRUE(processEventsUntil([&] { return callCount("setDubVolume") == 3; }));
    // Read without waiting: by the time the third request is out, the last value must already be
    // stored.
    EXPECT_NEAR(settingsFile().value("originalVolume").toDouble(), 0.64, 1e-9);
    const auto& last = harness.host->calls[static_cast<size_t>(lastCall("setSourceVolume"))];
    const auto* arguments = last.arguments.as<channel::ValueMap>();
    ASSERT_NE(arguments, nullptr);
    EXPECT_NEAR(*arguments->at("volume").as<double>(), 0.64, 1e-9);
    const auto& dub = harness.host->calls[static_cast<size_t>(lastCall("setDubVolume"))];
    // Only the original volume was moved. The dub volume is sent along with it, unchanged at 0.92.
    EXPECT_NEAR(*dub.arguments.as<channel::ValueMap>()->at("volume").as<double>(), 0.92, 1e-9);
}

TEST_F(LivePage, LayoutsSplitAtPageWidth780AndHeroWidth600)
{
    struct Case {
        int window; // the sidebar takes 244 from 940 up
        bool narrowPage;
        bool narrowHero;
    };
    // Each pair sits on both sides of a limit. 1024 - 244 leaves a page of 780, still wide, and
    // 1023 leaves 779. Below 940 there is no sidebar, so 648 is the page's own width and the last
    // one with a wide hero.
    const Case cases[] = {{1024, false, false}, {1023, true, false}, {648, true, false}, {647, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        harness.resize(c.window);
        QQuickItem* page = find("livePage");
        EXPECT_EQ(page->width(), c.window >= 940 ? c.window - 244 : c.window);
        EXPECT_EQ(shows(find("geminiPill")), !c.narrowPage);
        const double languageY = find("statLanguage")->mapToScene({0, 0}).y();
        const double captionsY = find("statCaptions")->mapToScene({0, 0}).y();
        // The two figures are side by side exactly when their tops are at the same height.
        EXPECT_EQ(languageY == captionsY, !c.narrowPage);
        QQuickItem* hero = find("liveHero");
        QQuickItem* button = find("startButton");
        QQuickItem* heading = find("heroHeading");
        if (c.narrowHero) {
            EXPECT_EQ(button->width(), hero->width() - 48);
            // In the narrow hero the button lies below the heading's lower edge; in the wide one
            // it lies to the right of the heading's right edge.
            EXPECT_GT(button->mapToScene({0, 0}).y(), heading->mapToScene({0, heading->height()}).y());
        } else {
            EXPECT_EQ(button->width(), 154);
            EXPECT_GT(button->mapToScene({0, 0}).x(), heading->mapToScene({heading->width(), 0}).x());
        }
    }
}

TEST_F(LivePage, ControlsAreNamedInTheInterfaceLanguageAndPressable)
{
    struct Case {
        const char* control;
        const char* english;
        const char* persian;
    };
    const Case cases[] = {
        {"websiteButton", "Website", "وب\u200cسایت"},
        {"editLanguagesButton", "Settings", "تنظیمات"},
        {"fullTranscriptButton", "Full transcript", "همه متن\u200cها"},
        {"startButton", "Start dubbing", "شروع دوبله"},
    };
    for (const char* language : {"en", "fa"}) {
        // Made a string_view so that the characters are compared and not the pointers.
        const bool fa = std::string_view(language) == "fa";
        harness.setLanguage(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.control) + " " + language);
            // A press can lead to another page, so each control is looked up after going back to
            // Live.
            shell().go(ShellState::Live);
            harness.settle();
            // Goes through the interface a screen reader uses, so role, name and action are
            // checked as such a program meets them.
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(find(c.control));
            ASSERT_NE(accessible, nullptr);
            EXPECT_EQ(accessible->role(), QAccessible::Button);
            EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromUtf8(fa ? c.persian : c.english));
            ASSERT_NE(accessible->actionInterface(), nullptr);
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        // What the presses did: the website opened, the page moved, a start was asked.
        ASSERT_FALSE(harness.host->calls.empty());
        EXPECT_TRUE(std::any_of(harness.host->calls.begin(), harness.host->calls.end(), [](const auto& call) {
            return call.method == "openUrl" && FakePlatformHost::text(call.arguments, "url") == "https://quorlin.app";
        }));
        // The start button is the last one pressed, and without a key it leads to Settings.
        EXPECT_EQ(shell().page(), ShellState::Settings);
        EXPECT_EQ(session().error(), QString::fromUtf8(fa ? "برای شروع، کلید Google API را وارد کنید."
                                                          : "Add your Google API key before starting."));
    }

    // A screen reader's toggle of a switch changes the preference it stands for.
    shell().go(ShellState::Live);
    harness.settle();
    QAccessibleInterface* dub =
        QAccessible::queryAccessibleInterface(ViewHarness::findIn(find("dubToggle"), QStringLiteral("toggleSwitch")));
    ASSERT_NE(dub, nullptr);
    // The Persian name is expected because the loop above ended with "fa".
    EXPECT_EQ(dub->text(QAccessible::Name), QStringLiteral("دوبله صوتی"));
    dub->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // An explicit false, so the wait cannot end on a file that lacks the key.
    ASSERT_TRUE(processEventsUntil([&] { return settingsFile().value("dubbingEnabled") == QJsonValue(false); }));
    EXPECT_FALSE(controller().preferences().dubbingEnabled);
}

// Commands from the tray and from later starts of the program act like the button: start
// only starts, stop only stops, toggle does either; a start without the needed key leads to
// the settings page and asks for the window.
TEST_F(LivePage, CommandsFromOutsideTheWindowActLikeTheButton)
{
    ui::SessionRemote remote(*harness.state);
    QSignalSpy windowWanted(&remote, &ui::SessionRemote::windowWanted);
    QSignalSpy actionChanged(&remote, &ui::SessionRemote::actionChanged);
    // Waits for both flags, as a command may begin a start or a stop, and one that changes nothing
    // passes at once.
    const auto settle = [&] {
        return processEventsUntil([&] { return !session().starting() && !session().stopping(); });
    };

    using channel::SessionCommand;
    remote.run(SessionCommand::Start);
    EXPECT_EQ(shell().page(), ShellState::Settings);
    EXPECT_EQ(session().error(), QStringLiteral("Add your Google API key before starting."));
    // The refused start asks for the window once. The same count is checked after the steps, so
    // none of them may ask again.
    EXPECT_EQ(windowWanted.size(), 1);
    EXPECT_EQ(callCount("startAudioCapture"), 0);

    // Takes away the need for a key, so the commands below really start sessions.
    setPreferences([](AppPreferences& p) { p.dubbingEnabled = false; });
    struct Step {
        SessionCommand command;
        bool liveAfter;
        int captureStarts;
        int captureStops;
        const char* action;
    };
    // The capture counts are totals since the beginning of the test. The second Start leaves them
    // at 1 and 0, and the Toggle after it makes them 1 and 1.
    const Step steps[] = {
        {SessionCommand::Stop, false, 0, 0, "Start dubbing"}, // nothing runs: nothing to stop
        {SessionCommand::Start, true, 1, 0, "Stop dubbing"},
        {SessionCommand::Start, true, 1, 0, "Stop dubbing"}, // already running
        {SessionCommand::Toggle, false, 1, 1, "Start dubbing"},
        {SessionCommand::Toggle, true, 2, 1, "Stop dubbing"},
        {SessionCommand::Stop, false, 2, 2, "Start dubbing"},
    };
    for (const Step& step : steps) {
        // The distance from the first element is the step's index, which works only because the
        // loop takes each step by reference.
        SCOPED_TRACE(&step - steps);
        remote.run(step.command);
        ASSERT_TRUE(settle());
        EXPECT_EQ(session().live(), step.liveAfter);
        EXPECT_EQ(callCount("startAudioCapture"), step.captureStarts);
        EXPECT_EQ(callCount("stopAudioCapture"), step.captureStops);
        EXPECT_EQ(remote.actionText(), QString::fromLatin1(step.action));
        EXPECT_TRUE(remote.actionEnabled());
    }
    EXPECT_EQ(windowWanted.size(), 1) << "a start with its key needs no window";
    // Four of the six steps change the session, and 8 allows for two reports from each, so more
    // are accepted but not fewer.
    EXPECT_GE(actionChanged.size(), 8);

    harness.setLanguage("fa");
    EXPECT_EQ(remote.actionText(), QStringLiteral("شروع دوبله"));
    remote.run(SessionCommand::Toggle);
    // Read before any events are processed, while the start is still under way: the action names
    // the connecting state and is disabled.
    EXPECT_EQ(remote.actionText(), QStringLiteral("درحال اتصال"));
    EXPECT_FALSE(remote.actionEnabled());
    ASSERT_TRUE(settle());
    EXPECT_EQ(remote.actionText(), QStringLiteral("توقف"));
}

// The estimate shows on the live page and per day on the transcript page, in either
// interface language; a day over its limit refuses a new session with a banner that says why.
TEST_F(LivePage, UsageEstimateShowsOnBothPagesAndTheLimitRefusesAStart)
{
    struct Case {
        const char* language;
        QString summary;
        QString day;
        QString limitStart;
    };
    // The recorded 0.288 dollars is rounded to $0.29. It counts for today but not for this
    // session, which began after it.
    const Case cases[] = {
        {"en", QStringLiteral("This session: 0 min · about $0.00 · today about $0.29"),
         QStringLiteral("12 min · about $0.29"),
         QStringLiteral("Today's estimated cost has reached your daily limit of $0.10.")},
        // The amounts are isolated left to right, so that "$" stays in front of them.
        {"fa", QStringLiteral("این جلسه: 0 دقیقه · حدود \u2066$0.00\u2069 · امروز حدود \u2066$0.29\u2069"),
         QStringLiteral("12 دقیقه · حدود \u2066$0.29\u2069"),
         QStringLiteral("هزینهٔ تخمینی امروز به سقف روزانهٔ شما (0.10 دلار) رسیده است.")},
    };
    setPreferences([](AppPreferences& p) { p.dubbingEnabled = false; }); // no key needed
    UsageCounts twelveMinutes;
    twelveMinutes.recognitionSeconds = 12 * 60; // 0.288 dollars at the table's price
    controller().recordUsage(twelveMinutes);
    // Without this the twelve minutes would belong to the current session, and its part of the
    // summary would not be 0.
    controller().startUsageSession(); // as if that was an earlier session of today
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        harness.setLanguage(c.language);
        shell().go(ShellState::Live);
        harness.settle();
        // Waits for the text, since the usage totals may reach the page after it has settled.
        EXPECT_TRUE(processEventsUntil([&] { return text(find("usageSummary")) == c.summary; }))
            << text(find("usageSummary")).toStdString();

        shell().go(ShellState::Transcript);
        harness.settle();
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        EXPECT_TRUE(processEventsUntil([&] { return text(find("usageDay")) == today + QStringLiteral("  ") + c.day; }))
            << text(find("usageDay")).toStdString();

        // The limit of 0.1 is below the 0.288 already recorded, so the next start must be refused.
        setPreferences([](AppPreferences& p) { p.dailyLimit = 0.1; });
        shell().go(ShellState::Live);
        harness.settle();
        click(find("startButton"));
        harness.settle();
        EXPECT_TRUE(text(find("errorText")).startsWith(c.limitStart)) << text(find("errorText")).toStdString();
        // The limit is checked before an engine is made and before the host is asked for capture.
        EXPECT_EQ(session().engine(), nullptr);
        EXPECT_EQ(callCount("startAudioCapture"), 0);
        // Takes the limit of 0.1 away again, so that the next language begins without it.
        setPreferences([](AppPreferences& p) { p.dailyLimit = 0; });
    }
}

} // namespace
} // namespace quorlin::test
