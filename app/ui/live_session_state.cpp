#include "app/ui/live_session_state.h"

#include <algorithm>

#include <QClipboard>
#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTimer>

#include "app/core/exception.h"
#include "app/core/language_catalogue.h"
#include "app/i18n/interface_texts.h"
#include "app/ui/transcript_export.h"

namespace quorlin::ui {

namespace {

bool shown(const QPointer<LiveSessionState>& session)
{
    return session && !session->disposed();
}

// A session still running when the state goes away: the live connection is closed
// properly, capture stopped and the usage counts written. By value: the engine outlives
// the state, and the controller may be gone when the stop ends.
QCoro::Task<> stopForGood(std::shared_ptr<LiveDubbingEngine> engine, QPointer<AppController> app)
{
    if (engine)
        co_await engine->stop();
    if (app)
        co_await app->flushUsage();
}

} // namespace

LiveSessionState::LiveSessionState(AppController& app, channel::Messenger& messenger, QObject* parent)
    : QObject(parent), app_(app), listenTo_(app, messenger)
{
    environment_.messenger = &messenger;
    connect(&app_, &AppController::preferencesChanged, this, [this] {
        emit preferencesChanged();
        emit usageChanged(); // the prices may have changed
        // The status before a session is read in the language in use.
        if (status_.isEmpty())
            emit statusChanged();
    });
    // Counts change with every chunk streamed: the pages hear of them twice a second at most.
    connect(&app_, &AppController::usageChanged, this, [this] {
        if (usageChangePending_)
            return;
        usageChangePending_ = true;
        QTimer::singleShot(500, this, [this] {
            usageChangePending_ = false;
            emit usageChanged();
        });
    });
    if (!app_.startupProblem().isEmpty())
        setError(app_.startupProblem());
}

QString LiveSessionState::status() const
{
    return status_.isEmpty() ? texts::readyToStart() : status_;
}

LiveSessionState::~LiveSessionState() = default;

QCoro::Task<> LiveSessionState::dispose()
{
    disposed_ = true;
    // A start waiting for a stop ends now.
    emit stopFinished();
    std::shared_ptr<LiveDubbingEngine> running;
    if (engine_ && engine_->running())
        running = engine_;
    return stopForGood(std::move(running), QPointer<AppController>(&app_));
}

QString LiveSessionState::sourceLanguageLabel() const
{
    return languageLabel(app_.preferences().sourceLanguage);
}

QString LiveSessionState::targetLanguageLabel() const
{
    return languageLabel(app_.preferences().targetLanguage);
}

void LiveSessionState::setEngineEnvironment(EngineEnvironment environment)
{
    channel::Messenger* messenger = environment_.messenger;
    environment_ = std::move(environment);
    if (!environment_.messenger)
        environment_.messenger = messenger;
}

void LiveSessionState::toggleLive()
{
    // The start button is disabled while starting; a second start must not begin.
    if (disposed_ || starting_)
        return;
    if (engine_ && engine_->running()) {
        runStop(QPointer<LiveSessionState>(this), engine_);
        return;
    }
    if (refuseStartWithoutKey() || refuseStartOverLimit())
        return;
    runStart(QPointer<LiveSessionState>(this));
}

// By value: the state may be gone when the engine's stop ends.
QCoro::Task<> LiveSessionState::runStop(QPointer<LiveSessionState> session, std::shared_ptr<LiveDubbingEngine> engine)
{
    session->beginStop();
    QCoro::Task<> stopped = engine->stop();
    // The engine is no longer running from here on: the page takes its idle look.
    session->refreshLive();
    co_await stopped;
    if (session)
        session->finishStop();
}

QCoro::Task<> LiveSessionState::runStart(QPointer<LiveSessionState> session)
{
    session->beginStart();
    // The old session's capture must be off before the new one asks for it. The stop's
    // own closing texts are replaced by the start's once it has ended.
    if (session->stopping()) {
        while (shown(session) && session->stopping())
            co_await qCoro(session.data(), &LiveSessionState::stopFinished);
        if (!shown(session))
            co_return;
        session->beginStart();
    }
    const std::shared_ptr<LiveDubbingEngine> engine = session->createEngine();
    std::exception_ptr failure;
    try {
        QCoro::Task<> started = engine->start();
        session->refreshLive();
        co_await started;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!session)
        co_return;
    if (failure)
        session->failStart(bannerText(failure));
    session->finishStart();
}

bool LiveSessionState::refuseStartWithoutKey()
{
    if (!app_.preferences().dubbingEnabled || !app_.activeGoogleKey().isEmpty())
        return false;
    emit keyMissing();
    showError(QCoreApplication::translate("Quorlin", "Add your Google API key before starting."));
    return true;
}

bool LiveSessionState::refuseStartOverLimit()
{
    const std::optional<QString> reached = app_.dailyLimitReached();
    if (reached)
        showError(*reached);
    return reached.has_value();
}

namespace {

QString dollars(double usd)
{
    return QStringLiteral("$") + QString::number(usd, 'f', 2);
}

QString minutes(double value)
{
    return QString::number(std::llround(value));
}

} // namespace

QString LiveSessionState::usageSummary() const
{
    const UsageLedger& usage = app_.usage();
    return QCoreApplication::translate("Quorlin", "This session: %1 min · about %2 · today about %3")
        .arg(minutes(usage.session().audioMinutesSent()), dollars(usage.sessionCost()),
             dollars(usage.dayCost(usage.today())));
}

QVariantList LiveSessionState::usageDays() const
{
    QVariantList days;
    const UsageLedger& usage = app_.usage();
    for (auto day = usage.days().crbegin(); day != usage.days().crend(); ++day) {
        const QString text = QCoreApplication::translate("Quorlin", "%1 min · about %2")
                                 .arg(minutes(day->second.audioMinutesSent()), dollars(usage.dayCost(day->first)));
        days.append(
            QVariantMap{{QStringLiteral("day"), day->first.toString(Qt::ISODate)}, {QStringLiteral("text"), text}});
    }
    return days;
}

void LiveSessionState::beginStop()
{
    stopping_ = true;
}

void LiveSessionState::finishStop()
{
    stopping_ = false;
    app_.flushUsage();
    if (!disposed_) {
        setStatus(QString());
        refreshLive();
    }
    emit stopFinished();
}

void LiveSessionState::beginStart()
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

std::shared_ptr<LiveDubbingEngine> LiveSessionState::createEngine()
{
    // A new session: its transcript for export and its delays start afresh.
    const bool hadLines = canExport();
    sessionLines_.clear();
    delays_.clear();
    catchingUp_ = false;
    if (hadLines)
        emit sessionLinesChanged();
    emit delayChanged();
    app_.startUsageSession();
    emit usageChanged();
    const QPointer<LiveSessionState> self(this);
    // The controller outlives every engine.
    AppController* app = &app_;
    EngineEnvironment environment = environment_;
    environment.onUsage = [app](const UsageCounts& delta) { app->recordUsage(delta); };
    environment.usageStop = [app] { return app->dailyLimitReached(); };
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
            self->setError(text);
            self->refreshLive();
        },
        std::move(environment));
    engine_->setDelayCallback([self](quint64 lineId, std::chrono::milliseconds delay) {
        if (shown(self))
            self->addDelay(lineId, delay);
    });
    engine_->setCatchUpCallback([self](bool catchingUp) {
        if (shown(self))
            self->setCatchingUp(catchingUp);
    });
    return engine_;
}

void LiveSessionState::failStart(const QString& description)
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

void LiveSessionState::finishStart()
{
    if (disposed_)
        return;
    if (starting_) {
        starting_ = false;
        emit startingChanged();
    }
    refreshLive();
}

void LiveSessionState::refreshLive()
{
    const bool now = engine_ && engine_->running();
    if (disposed_ || live_ == now)
        return;
    live_ = now;
    emit liveChanged();
}

void LiveSessionState::changeVolumes(std::optional<double> original, std::optional<double> dubbed)
{
    if (disposed_)
        return;
    storeVolumes(QPointer<LiveSessionState>(this), original, dubbed);
}

// By value: the state may be gone when the write ends. The controller outlives it.
QCoro::Task<> LiveSessionState::storeVolumes(QPointer<LiveSessionState> session, std::optional<double> original,
                                             std::optional<double> dubbed)
{
    AppController* app = &session->app_;
    AppPreferences record = app->preferences();
    if (original)
        record.originalVolume = *original;
    if (dubbed)
        record.dubbedVolume = *dubbed;
    bool stored = true;
    try {
        // The record is in place at once; the sliders follow before the file is written.
        QCoro::Task<> update = app->updatePreferences(record);
        emit session->preferencesChanged();
        co_await update;
    } catch (const std::exception&) {
        // Not shown to the user; nothing is sent to the host then.
        stored = false;
    }
    if (!stored || !shown(session) || !session->engine())
        co_return;
    // The values as they are now: after quick moves the last one reaches the host last.
    const std::shared_ptr<LiveDubbingEngine> engine = session->engine();
    co_await engine->setVolumes(app->preferences().originalVolume, app->preferences().dubbedVolume);
}

void LiveSessionState::setDubbingEnabled(bool enabled)
{
    storeSwitch(&AppPreferences::dubbingEnabled, enabled);
}

void LiveSessionState::setSubtitlesEnabled(bool enabled)
{
    storeSwitch(&AppPreferences::subtitlesEnabled, enabled);
}

void LiveSessionState::storeSwitch(bool AppPreferences::*field, bool enabled)
{
    if (disposed_ || app_.preferences().*field == enabled)
        return;
    AppPreferences record = app_.preferences();
    record.*field = enabled;
    storeRecord(QPointer<LiveSessionState>(this), std::move(record));
}

QCoro::Task<> LiveSessionState::storeRecord(QPointer<LiveSessionState> session, AppPreferences record)
{
    try {
        QCoro::Task<> update = session->app_.updatePreferences(std::move(record));
        emit session->preferencesChanged();
        co_await update;
    } catch (const std::exception&) {
        // Not shown to the user; the record in memory keeps the new value.
    }
}

void LiveSessionState::addLine(TranscriptLine line)
{
    if (disposed_)
        return;
    const bool first = !canExport();
    sessionLines_.append(line);
    lines_.prepend(std::move(line));
    if (first)
        emit sessionLinesChanged();
}

void LiveSessionState::addDelay(quint64 lineId, std::chrono::milliseconds delay)
{
    if (disposed_)
        return;
    lines_.setDelay(lineId, delay);
    delays_.add(delay);
    emit delayChanged();
}

void LiveSessionState::setCatchingUp(bool catchingUp)
{
    if (disposed_ || catchingUp_ == catchingUp)
        return;
    catchingUp_ = catchingUp;
    emit delayChanged();
}

int LiveSessionState::delayMs() const
{
    const std::optional<std::chrono::milliseconds> median = delays_.median();
    return median ? static_cast<int>(median->count()) : -1;
}

bool LiveSessionState::saveTranscript(const QUrl& file, int formatIndex)
{
    // Only a file on this computer. Qt's own dialog hands a typed name over as a bare path.
    QString path = file.isLocalFile() ? file.toLocalFile() : QString();
    if (file.scheme().isEmpty())
        path = file.path();
    if (path.isEmpty() || QFileInfo(path).fileName().isEmpty())
        return false;
    static const char* const extensions[] = {".txt", ".srt", ".vtt"};
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("txt") && suffix != QLatin1String("srt") && suffix != QLatin1String("vtt"))
        path += QLatin1String(extensions[std::clamp(formatIndex, 0, 2)]);

    QSaveFile out(path);
    const QByteArray bytes = exportTranscript(sessionLines_.lines(), formatForFileName(path));
    // Written beside the old file and renamed over it: a failure leaves the old one whole.
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit()) {
        showExportNotice(QCoreApplication::translate("Quorlin", "Saved to %1").arg(QFileInfo(path).fileName()), false);
        return true;
    }
    showExportNotice(
        QCoreApplication::translate("Quorlin", "The transcript could not be saved: %1").arg(out.errorString()), true);
    return false;
}

void LiveSessionState::copyTranscript()
{
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(exportTranscript(sessionLines_.lines(), TranscriptFormat::PlainText)));
    showExportNotice(QCoreApplication::translate("Quorlin", "Copied to the clipboard"), false);
}

void LiveSessionState::showExportNotice(const QString& text, bool failed)
{
    exportNotice_ = text;
    exportFailed_ = failed;
    emit exportNoticeChanged();
}

void LiveSessionState::setStatus(const QString& status)
{
    if (disposed_ || status_ == status)
        return;
    status_ = status;
    emit statusChanged();
}

void LiveSessionState::setError(const QString& error)
{
    showError(bannerText(error));
}

void LiveSessionState::showError(const QString& text)
{
    if (disposed_ || error_ == text)
        return;
    error_ = text;
    emit errorChanged();
}

} // namespace quorlin::ui
