// Renders the shell, the transcript page and the settings page in Persian and English, wide and narrow,
// with sample lines, to PNG files for review:
//   quorlin_screenshots <output folder>
#include <cstdio>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QtQml/qqmlextensionplugin.h>

#include "app/ui/quorlin_app.h"
#include "app/ui/settings_page_state.h"
#include "tests/app/ui/view_harness.h"

Q_IMPORT_QML_PLUGIN(QuorlinPlugin)

using quorlin::TranscriptLine;
using quorlin::test::ViewHarness;
using quorlin::ui::HomeShellState;

namespace {

void addSampleLines(HomeShellState& shell)
{
    const QDate day = QDate::currentDate();
    const TranscriptLine lines[] = {
        {QStringLiteral("Welcome back to the channel, today we are testing the new camera."),
         QStringLiteral("به کانال خوش آمدید، امروز دوربین جدید را آزمایش می‌کنیم."),
         QStringLiteral("گوینده 1"), QStringLiteral("MALE"), QDateTime(day, QTime(9, 5))},
        {QStringLiteral("The low-light performance is honestly better than I expected."),
         QStringLiteral("عملکرد در نور کم راستش بهتر از انتظارم بود."),
         QStringLiteral("گوینده 2"), QStringLiteral("FEMALE"), QDateTime(day, QTime(9, 7))},
        {QStringLiteral("Let's take it outside and see how it handles the wind."),
         QStringLiteral("بیایید آن را بیرون ببریم و ببینیم با باد چطور کنار می‌آید."),
         QStringLiteral("گوینده 1"), QStringLiteral("AUTO"), QDateTime(day, QTime(23, 59))},
    };
    for (const TranscriptLine& line : lines)
        shell.addLine(line);
}

int saveShot(ViewHarness& harness, const QString& file)
{
    if (!harness.window->grabWindow().save(file)) {
        std::fprintf(stderr, "quorlin_screenshots: cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("%s\n", qPrintable(file));
    return 0;
}

void setProvider(ViewHarness& harness, const QString& provider)
{
    quorlin::AppPreferences& preferences = harness.state->controller().preferences();
    preferences.provider = provider;
    quorlin::test::runTask(harness.state->controller().updatePreferences(preferences));
    harness.settle();
}

// The custom provider's fields and the answer of an update check with a newer version.
void showCustomProviderAndUpdate(ViewHarness& harness)
{
    setProvider(harness, QStringLiteral("custom"));
    QQuickItem* page = harness.find(QStringLiteral("settingsPage"));
    auto* state = page ? qobject_cast<quorlin::ui::SettingsPageState*>(page->property("pageState").value<QObject*>())
                       : nullptr;
    if (!state)
        return;
    state->finishUpdateCheck({true, QStringLiteral("نسخهٔ 1.2.0 آمادهٔ دریافت است."), QStringLiteral("1.2.0"),
                              QStringLiteral("https://quorlin.app/download/1.2.0"),
                              QStringLiteral("<ul><li>Clearer female voice</li><li>Faster captions</li></ul>")});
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
    addSampleLines(harness.shell());

    int failures = 0;
    for (const char* language : {"fa", "en"}) {
        harness.setLanguage(language);
        for (int width : {1280, 760}) {
            harness.resize(width, 720);
            for (HomeShellState::Page page : {HomeShellState::Home, HomeShellState::History, HomeShellState::Settings}) {
                // The settings page scrolls; a tall window shows all of it at once.
                harness.resize(width, page == HomeShellState::Settings ? 2100 : 720);
                harness.shell().go(page);
                harness.settle();
                const QString name = QStringLiteral("%1/%2-%3-%4")
                                         .arg(out, QString::fromLatin1(language),
                                              width >= 940 ? QStringLiteral("wide") : QStringLiteral("narrow"),
                                              harness.shell().pageKey());
                failures += saveShot(harness, name + QStringLiteral(".png"));
                if (page == HomeShellState::Settings) {
                    showCustomProviderAndUpdate(harness);
                    failures += saveShot(harness, name + QStringLiteral("-custom.png"));
                    setProvider(harness, QStringLiteral("google"));
                }
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
