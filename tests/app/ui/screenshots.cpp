// Renders the live dubbing page (idle, then running with caption lines, their delays and
// an error), the transcript page, the caption overlay and the settings page in Persian and
// English, wide and narrow, to PNG files for review:
//   quorlin_screenshots <output folder>
#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QtQml/qqmlextensionplugin.h>

#include "app/ui/quorlin_app.h"
#include "app/ui/settings_page_state.h"
#include "tests/app/ui/view_harness.h"
#include "tests/support/fake_update_service.h"

Q_IMPORT_QML_PLUGIN(QuorlinPlugin)

using quorlin::AppPreferences;
using quorlin::TranscriptLine;
using quorlin::test::ViewHarness;
using quorlin::ui::LiveSessionState;
using quorlin::ui::ShellState;

namespace {

constexpr quint64 sampleLineId = 9000;

void addSampleLines(LiveSessionState& session)
{
    const QDate day = QDate::currentDate();
    // Added oldest first; the live page shows the two newest.
    const TranscriptLine lines[] = {
        {QStringLiteral("Welcome back to the channel, today we are testing the new camera."),
         QStringLiteral(
             "به کانال خوش آمدید، امروز دوربین جدید را آزمایش می‌کنیم."),
         QStringLiteral("گوینده 1"), QStringLiteral("MALE"), QDateTime(day, QTime(9, 5))},
        {QStringLiteral("The low-light performance is honestly better than I expected."),
         QStringLiteral("عملکرد در نور کم راستش بهتر از انتظارم بود."), QStringLiteral("گوینده 2"),
         QStringLiteral("FEMALE"), QDateTime(day, QTime(9, 7))},
        {QStringLiteral("Let's take it outside and see how it handles the wind."),
         QStringLiteral("بیایید آن را بیرون ببریم و ببینیم با باد چطور کنار "
                        "می‌آید."),
         QStringLiteral("گوینده 1"), QStringLiteral("AUTO"), QDateTime(day, QTime(23, 59))},
    };
    quint64 id = sampleLineId;
    for (TranscriptLine line : lines) {
        line.id = id++;
        session.addLine(line);
    }
}

// The delays of the sample lines' dubs, as a running session reports them.
void addSampleDelays(LiveSessionState& session)
{
    const int delays[] = {2300, 1800, 2600};
    for (int i = 0; i < 3; ++i)
        session.addDelay(sampleLineId + static_cast<quint64>(i), std::chrono::milliseconds(delays[i]));
}

void setProvider(ViewHarness& harness, quorlin::Provider provider)
{
    AppPreferences preferences = harness.state->controller().preferences();
    preferences.provider = provider;
    quorlin::test::runTask(harness.state->controller().updatePreferences(preferences));
    harness.settle();
}

// The custom provider's fields and the answer of an update check with a newer version.
void showCustomProviderAndUpdate(ViewHarness& harness)
{
    setProvider(harness, quorlin::Provider::Custom);
    QQuickItem* page = harness.find(QStringLiteral("settingsPage"));
    auto* state =
        page ? qobject_cast<quorlin::ui::SettingsPageState*>(page->property("pageState").value<QObject*>()) : nullptr;
    if (!state)
        return;
    // The answer of a local stand-in for the update service.
    quorlin::test::FakeUpdateService service;
    service.enqueue(200,
                    R"({"status":true,"data":{"new_version":"1.2.0",)"
                    R"("download_link":"https://quorlin.app/download/1.2.0",)"
                    R"("sections":{"changelog":"<ul><li>Clearer female voice</li><li>Faster captions</li></ul>"}}})");
    quorlin::UpdateConnection connection;
    connection.address = service.address();
    connection.tlsConfiguration = quorlin::test::clientTlsConfigurationTrustingTestAuthority();
    quorlin::ui::UpdateCheckState& update = *state->updateCheck();
    update.setUpdateConnection(connection);
    update.checkForUpdates();
    quorlin::test::processEventsUntil([&] { return !update.checkingUpdate(); });
    harness.settle();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorlin_screenshots <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    quorlin::ui::prepareApplication();

    ViewHarness harness;
    if (!harness.window || !harness.waitForShell()) {
        std::fprintf(stderr, "quorlin_screenshots: the shell did not load\n");
        return 1;
    }
    int failures = 0;
    const auto shoot = [&](const char* language, int width, const QString& name, int height) {
        harness.resize(width, height);
        harness.settle();
        const QString file =
            QStringLiteral("%1/%2-%3-%4.png").arg(out, QString::fromLatin1(language), QString::number(width), name);
        if (!harness.window->grabWindow().save(file)) {
            std::fprintf(stderr, "quorlin_screenshots: cannot write %s\n", qPrintable(file));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
    };
    const int widths[] = {1280, 760, 480};

    // Before any session: no lines yet; the settings page scrolls, so a tall window shows all of it.
    for (const char* language : {"fa", "en"}) {
        harness.setLanguage(language);
        for (int width : widths) {
            harness.shell().go(ShellState::Live);
            shoot(language, width, QStringLiteral("live"), 1500);
        }
        for (int width : {1280, 760}) {
            harness.shell().go(ShellState::Settings);
            shoot(language, width, QStringLiteral("settings"), 2100);
            showCustomProviderAndUpdate(harness);
            shoot(language, width, QStringLiteral("settings-custom"), 2100);
            setProvider(harness, quorlin::Provider::Google);
        }
    }

    // A running session (voice dubbing off, so no key is needed) with caption lines and
    // an error the engine reported.
    AppPreferences preferences = harness.state->controller().preferences();
    preferences.dubbingEnabled = false;
    quorlin::test::runTask(harness.state->controller().updatePreferences(preferences));
    addSampleLines(harness.session());
    harness.session().toggleLive();
    if (!quorlin::test::processEventsUntil([&] { return !harness.session().starting(); })
        || !harness.session().live()) {
        std::fprintf(stderr, "quorlin_screenshots: the session did not start\n");
        return 1;
    }
    addSampleDelays(harness.session());
    // A Persian text with Latin words and a number in it, as the studio connection reports
    // its close: it must read right to left in both interface languages.
    harness.session().setError(
        QString::fromUtf8("اتصال Google Live API بسته شد — Internal error encountered. (کد 1011)"));
    for (const char* language : {"fa", "en"}) {
        harness.setLanguage(language);
        for (int width : widths) {
            harness.shell().go(ShellState::Live);
            shoot(language, width, QStringLiteral("live-running"), 1500);
        }
        for (int width : {1280, 760}) {
            harness.shell().go(ShellState::Transcript);
            shoot(language, width, QStringLiteral("transcript"), 800);
        }
    }
    // The caption overlay, on its own: its texts do not depend on the interface language,
    // its buttons' names do.
    auto* overlay = harness.window->findChild<QQuickWindow*>(QStringLiteral("captionOverlay"));
    if (!overlay || !harness.state->overlay()) {
        std::fprintf(stderr, "quorlin_screenshots: no caption overlay\n");
        return 1;
    }
    harness.state->overlay()->setShown(true);
    for (const char* language : {"fa", "en"}) {
        harness.setLanguage(language);
        overlay->resize(900, 170);
        harness.settle();
        QQuickTest::qWaitForPolish(overlay);
        const QString file = QStringLiteral("%1/%2-overlay.png").arg(out, QString::fromLatin1(language));
        if (!overlay->grabWindow().save(file)) {
            std::fprintf(stderr, "quorlin_screenshots: cannot write %s\n", qPrintable(file));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
    }
    harness.session().toggleLive();
    quorlin::test::processEventsUntil([&] { return !harness.session().stopping(); });
    return failures == 0 ? 0 : 1;
}
