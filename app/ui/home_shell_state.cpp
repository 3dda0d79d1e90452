#include "app/ui/home_shell_state.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QPointer>

#include "app/core/exception.h"
#include "app/core/language_catalogue.h"
#include "app/i18n/persian_texts.h"
#include "channel/channel_names.h"

namespace quorlin::ui {

namespace {

bool shown(const QPointer<HomeShellState>& shell)
{
    return shell && !shell->disposed();
}

// By value: the shell may be gone when the engine's stop ends.
QCoro::Task<> stopSession(QPointer<HomeShellState> shell, std::shared_ptr<LiveDubbingEngine> engine)
{
    shell->beginStop();
    QCoro::Task<> stopped = engine->stop();
    // The engine is no longer running from here on: the page takes its idle look.
    shell->refreshLive();
    co_await stopped;
    if (shell)
        shell->finishStop();
}

// A session still running when the shell goes away: the live connection is closed
// properly and capture stopped. By value: the engine outlives the shell.
QCoro::Task<> stopForGood(std::shared_ptr<LiveDubbingEngine> engine)
{
    if (engine)
        co_await engine->stop();
}

QCoro::Task<> startSession(QPointer<HomeShellState> shell)
{
    shell->beginStart();
    // The old session's capture must be off before the new one asks for it. The stop's
    // own closing texts are replaced by the start's once it has ended.
    if (shell->stopping()) {
        while (shown(shell) && shell->stopping())
            co_await qCoro(shell.data(), &HomeShellState::stopFinished);
        if (!shown(shell))
            co_return;
        shell->beginStart();
    }
    const std::shared_ptr<LiveDubbingEngine> engine = shell->createEngine();
    std::exception_ptr failure;
    try {
        QCoro::Task<> started = engine->start();
        shell->refreshLive();
        co_await started;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!shell)
        co_return;
    if (failure)
        shell->failStart(bannerText(failure));
    shell->finishStart();
}

QCoro::Task<> storeVolumes(QPointer<HomeShellState> shell, AppController* app, std::optional<double> original,
                           std::optional<double> dubbed)
{
    AppPreferences record = app->preferences();
    if (original)
        record.originalVolume = *original;
    if (dubbed)
        record.dubbedVolume = *dubbed;
    bool stored = true;
    try {
        // The record is in place at once; the sliders follow before the file is written.
        QCoro::Task<> update = app->updatePreferences(record);
        emit shell->preferencesChanged();
        co_await update;
    } catch (const std::exception&) {
        // Not shown to the user; nothing is sent to the host then.
        stored = false;
    }
    if (!stored || !shown(shell) || !shell->engine())
        co_return;
    // The values as they are now: after quick moves the last one reaches the host last.
    const std::shared_ptr<LiveDubbingEngine> engine = shell->engine();
    co_await engine->setVolumes(app->preferences().originalVolume, app->preferences().dubbedVolume);
}

QCoro::Task<> storeRecord(QPointer<HomeShellState> shell, AppController* app, AppPreferences record)
{
    try {
        QCoro::Task<> update = app->updatePreferences(std::move(record));
        emit shell->preferencesChanged();
        co_await update;
    } catch (const std::exception&) {
        // Not shown to the user; the record in memory keeps the new value.
    }
}

channel::Value urlArgument(const QString& url)
{
    return channel::ValueMap{{"url", url.toStdString()}};
}

// By value: the shell may be gone when the host answers.
QCoro::Task<> openUrlOnHost(QPointer<HomeShellState> shell, channel::MethodChannel platform,
                            QString url)
{
    bool failed = false;
    try {
        co_await platform.invoke("openUrl", urlArgument(url));
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed && shell)
        shell->reportBrowserFailure();
}

} // namespace

HomeShellState::HomeShellState(AppController& app, channel::Messenger& messenger, QObject* parent)
    : QObject(parent), app_(app), platform_(messenger, channel::platformChannelName),
      lastLanguage_(app.preferences().interfaceLanguage), status_(persian::readyToStart())
{
    environment_.messenger = &messenger;
    listener_ = app_.addListener([this] { onPreferencesChanged(); });
    if (!app_.startupProblem().isEmpty())
        setError(app_.startupProblem());
}

HomeShellState::~HomeShellState()
{
    app_.removeListener(listener_);
}

QString HomeShellState::pageKey() const
{
    switch (page_) {
    case Home:
        return QStringLiteral("home");
    case History:
        return QStringLiteral("history");
    case Settings:
        return QStringLiteral("settings");
    }
    return {};
}

bool HomeShellState::fa() const
{
    return app_.preferences().interfaceLanguage == QLatin1String("fa");
}

void HomeShellState::go(Page page)
{
    if (page_ == page)
        return;
    page_ = page;
    emit pageChanged();
    emit pageTitleChanged();
}

QString HomeShellState::title(Page page) const
{
    switch (page) {
    case Home:
        return QCoreApplication::translate("Quorlin", "Live dubbing");
    case History:
        return QCoreApplication::translate("Quorlin", "Live transcript");
    case Settings:
        return QCoreApplication::translate("Quorlin", "Settings");
    }
    return {};
}

void HomeShellState::openWebsite(const QString& url)
{
    openUrlOnHost(QPointer<HomeShellState>(this), platform_, url);
}

void HomeShellState::reportBrowserFailure()
{
    setError(QCoreApplication::translate("Quorlin", "Unable to open the browser."));
}

QCoro::Task<> HomeShellState::dispose()
{
    disposed_ = true;
    // A start waiting for a stop ends now.
    emit stopFinished();
    std::shared_ptr<LiveDubbingEngine> running;
    if (engine_ && engine_->running())
        running = engine_;
    return stopForGood(std::move(running));
}

QString HomeShellState::sourceLanguageLabel() const
{
    return languageLabel(app_.preferences().sourceLanguage);
}

QString HomeShellState::targetLanguageLabel() const
{
    return languageLabel(app_.preferences().targetLanguage);
}

QString HomeShellState::websiteUrl()
{
    return QStringLiteral("https://quorlin.app");
}

QString HomeShellState::programName()
{
    return persian::programName();
}

void HomeShellState::setEngineEnvironment(EngineEnvironment environment)
{
    channel::Messenger* messenger = environment_.messenger;
    environment_ = std::move(environment);
    if (!environment_.messenger)
        environment_.messenger = messenger;
}

void HomeShellState::toggleLive()
{
    // The start button is disabled while starting; a second start must not begin.
    if (disposed_ || starting_)
        return;
    if (engine_ && engine_->running()) {
        stopSession(QPointer<HomeShellState>(this), engine_);
        return;
    }
    if (refuseStartWithoutKey())
        return;
    startSession(QPointer<HomeShellState>(this));
}

bool HomeShellState::refuseStartWithoutKey()
{
    if (!app_.preferences().dubbingEnabled || !app_.activeGoogleKey().isEmpty())
        return false;
    go(Settings);
    showError(QCoreApplication::translate("Quorlin", "Add your Google API key before starting."));
    return true;
}

void HomeShellState::beginStop()
{
    stopping_ = true;
}

void HomeShellState::finishStop()
{
    stopping_ = false;
    if (!disposed_) {
        setStatus(QCoreApplication::translate("Quorlin", "Ready to start"));
        refreshLive();
    }
    emit stopFinished();
}

void HomeShellState::beginStart()
{
    const bool startingChange = !starting_;
    const bool errorChange = !error_.isEmpty();
    const QString status = QCoreApplication::translate("Quorlin", "Requesting system audio access…");
    const bool statusChange = status_ != status;
    starting_ = true;
    error_.clear();
    status_ = status;
    if (startingChange)
        emit startingChanged();
    if (errorChange)
        emit errorChanged();
    if (statusChange)
        emit statusChanged();
}

std::shared_ptr<LiveDubbingEngine> HomeShellState::createEngine()
{
    const QPointer<HomeShellState> self(this);
    engine_ = LiveDubbingEngine::create(
        app_.preferences(), app_.googleCloudApiKey(), app_.googleAiStudioApiKey(), app_.customApiKey(),
        [self](const TranscriptLine& line) {
            if (!shown(self))
                return;
            self->addLine(line);
            self->refreshLive();
        },
        [self](const QString& text) {
            if (!shown(self))
                return;
            self->setStatus(text);
            self->refreshLive();
        },
        [self](const QString& text) {
            if (!shown(self))
                return;
            self->engineError(text);
            self->refreshLive();
        },
        environment_);
    return engine_;
}

void HomeShellState::failStart(const QString& description)
{
    engine_.reset();
    if (disposed_)
        return;
    const QString status = QCoreApplication::translate("Quorlin", "Capture could not start");
    const bool statusChange = status_ != status;
    const bool errorChange = error_ != description;
    status_ = status;
    error_ = description;
    if (statusChange)
        emit statusChanged();
    if (errorChange)
        emit errorChanged();
}

void HomeShellState::finishStart()
{
    if (disposed_)
        return;
    setStarting(false);
    refreshLive();
}

void HomeShellState::engineError(const QString& text)
{
    showError(bannerText(text));
}

void HomeShellState::refreshLive()
{
    const bool now = engine_ && engine_->running();
    if (disposed_ || live_ == now)
        return;
    live_ = now;
    emit liveChanged();
}

void HomeShellState::changeVolumes(std::optional<double> original, std::optional<double> dubbed)
{
    if (disposed_)
        return;
    storeVolumes(QPointer<HomeShellState>(this), &app_, original, dubbed);
}

void HomeShellState::setDubbingEnabled(bool enabled)
{
    if (disposed_ || app_.preferences().dubbingEnabled == enabled)
        return;
    AppPreferences record = app_.preferences();
    record.dubbingEnabled = enabled;
    storeRecord(QPointer<HomeShellState>(this), &app_, std::move(record));
}

void HomeShellState::setSubtitlesEnabled(bool enabled)
{
    if (disposed_ || app_.preferences().subtitlesEnabled == enabled)
        return;
    AppPreferences record = app_.preferences();
    record.subtitlesEnabled = enabled;
    storeRecord(QPointer<HomeShellState>(this), &app_, std::move(record));
}

void HomeShellState::addLine(TranscriptLine line)
{
    if (disposed_)
        return;
    lines_.prepend(std::move(line));
}

void HomeShellState::setStatus(const QString& status)
{
    if (disposed_ || status_ == status)
        return;
    status_ = status;
    emit statusChanged();
}

void HomeShellState::setError(const QString& error)
{
    showError(bannerText(error));
}

void HomeShellState::showError(const QString& text)
{
    if (disposed_ || error_ == text)
        return;
    error_ = text;
    emit errorChanged();
}

void HomeShellState::setStarting(bool starting)
{
    if (disposed_ || starting_ == starting)
        return;
    starting_ = starting;
    emit startingChanged();
}

void HomeShellState::onPreferencesChanged()
{
    emit preferencesChanged();
    const QString& language = app_.preferences().interfaceLanguage;
    if (language == lastLanguage_)
        return;
    const bool faChange = fa() != (lastLanguage_ == QLatin1String("fa"));
    lastLanguage_ = language;
    if (faChange)
        emit faChanged();
    // The controller has switched the translation already.
    emit pageTitleChanged();
}

} // namespace quorlin::ui
