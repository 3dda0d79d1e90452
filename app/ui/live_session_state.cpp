/*
 * Drives the dubbing engine and turns its reports into properties for the page. toggleLive runs
 * either runStop or, once the key and daily limit checks pass, runStart, which waits out a stop
 * still in progress before it creates and starts an engine. The engine's callbacks feed status,
 * error, lines and delays, while live_ follows the engine's running flag only when refreshLive is
 * called. Coroutines and callbacks hold guarded pointers, so results that arrive after dispose or
 * destruction no longer change what is shown.
 */
#include "app/ui/live_session_state.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>

#include "app/core/exception.h"
#include "app/i18n/interface_texts.h"

namespace quorlin::ui {

namespace {

// Covers both ways a session ends: the object is destroyed, or it still exists but dispose has
// been called.
bool shown(const QPointer<LiveSessionState>& session)
{
    return session && !session->disposed();
}

// A session still running when the state goes away: the studio connection is closed
// properly, capture stopped and the usage counts written. By value: the engine outlives
// the state, and the controller may be gone when the stop ends.
QCoro::Task<> stopForGood(std::shared_ptr<LiveDubbingEngine> engine, QPointer<AppController> app)
{
    // The stop is awaited before the flush so that usage recorded while stopping is included.
    if (engine)
        co_await engine->stop();
    if (app)
        co_await app->flushUsage();
}

} // namespace

// controls_ receives this object while it is still being built; its constructor may store the
// reference and connect, but must not read the session. As a member it is destroyed before the
// QObject base, which therefore does not delete it again as a child.
LiveSessionState::LiveSessionState(AppController& app, channel::Messenger& messenger, QObject* parent)
    : QObject(parent), app_(app), controls_(app, *this), usage_(app, this), listenTo_(app, messenger)
{
    environment_.messenger = &messenger;
    connect(&app_, &AppController::preferencesChanged, this, [this] {
        // The status before a session is read in the language in use.
        if (status_.isEmpty())
            emit statusChanged();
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
    // Set before the signal: a start woken by stopFinished checks this flag and must find it true.
    disposed_ = true;
    // A start waiting for a stop ends now.
    emit stopFinished();
    std::shared_ptr<LiveDubbingEngine> running;
    if (engine_ && engine_->running())
        running = engine_;
    return stopForGood(std::move(running), QPointer<AppController>(&app_));
}

void LiveSessionState::setEngineEnvironment(EngineEnvironment environment)
{
    // Kept aside because the move overwrites it; an environment without a messenger goes on using
    // the present one.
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
    // During a stop the engine already counts as not running, so another toggle goes on to the
    // start path, and runStart does the waiting.
    if (engine_ && engine_->running()) {
        runStop(QPointer<LiveSessionState>(this), engine_);
        return;
    }
    // The key is checked first, and a refusal there skips the limit check, so one message is
    // shown.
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
    // Marks the session as starting before any wait, so that toggleLive ignores further presses
    // meanwhile.
    session->beginStart();
    // The old session's capture must be off before the new one asks for it. The stop's
    // own closing texts are replaced by the start's once it has ended.
    if (session->stopping()) {
        // The flag is tested again after each wake-up, since dispose emits stopFinished too.
        while (shown(session) && session->stopping())
            co_await qCoro(session.data(), &LiveSessionState::stopFinished);
        if (!shown(session))
            co_return;
        session->beginStart();
    }
    // The local pointer keeps the engine alive through its start, whatever happens to the
    // session's own reference.
    const std::shared_ptr<LiveDubbingEngine> engine = session->createEngine();
    std::exception_ptr failure;
    try {
        QCoro::Task<> started = engine->start();
        session->refreshLive();
        co_await started;
    } catch (...) {
        // Kept for after the try block, so that success and failure share the check for a
        // destroyed session and both reach finishStart.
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
    // The key matters only with dubbing on; a session without dubbing starts without one.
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

void LiveSessionState::beginStop()
{
    stopping_ = true;
}

void LiveSessionState::finishStop()
{
    // Cleared before stopFinished, because a waiting start tests it on waking. The flush is begun
    // without waiting for its end, and an empty status makes the page read as ready again.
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
    // The changes are worked out first and all fields set before the first signal, so a slot never
    // sees a half-updated state. On the second call from runStart starting_ is already true, so
    // startingChanged is not repeated.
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
    transcriptExport_.clear();
    // With no delays left, delayMs reads -1 again; the one signal below covers catchingUp_ as
    // well.
    delays_.clear();
    catchingUp_ = false;
    emit delayChanged();
    app_.startUsageSession();
    usage_.refresh();
    const QPointer<LiveSessionState> self(this);
    // The controller outlives every engine.
    AppController* app = &app_;
    // A copy, so the usage hooks added here do not end up in the environment kept for later
    // sessions.
    EngineEnvironment environment = environment_;
    environment.onUsage = [app](const UsageCounts& delta) { app->recordUsage(delta); };
    environment.usageStop = [app] { return app->dailyLimitReached(); };
    engine_ = LiveDubbingEngine::create(
        app_.preferences(), app_.googleCloudApiKey(), app_.googleAiStudioApiKey(), app_.customApiKey(),
        [self](const TranscriptLine& line) {
            if (!shown(self))
                return;
            self->addLine(line);
            // Each report is also an occasion to re-read the running flag, so live_ catches up
            // when the engine has changed it.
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
    // Both callbacks are set before runStart calls start on the returned engine.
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
    // Dropped even after dispose. With no engine, the refreshLive in finishStart turns live_ back
    // to false.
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

void LiveSessionState::addLine(TranscriptLine line)
{
    if (disposed_)
        return;
    // The export takes its line first, because the next step moves it away.
    transcriptExport_.append(line);
    lines_.prepend(std::move(line));
}

void LiveSessionState::addDelay(quint64 lineId, std::chrono::milliseconds delay)
{
    if (disposed_)
        return;
    // The delay goes both to its own line and to the meter behind the session's median.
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

void LiveSessionState::setStatus(const QString& status)
{
    if (disposed_ || status_ == status)
        return;
    status_ = status;
    emit statusChanged();
}

void LiveSessionState::setError(const QString& error)
{
    // Raw failure text passes through bannerText here; callers with a finished message use
    // showError directly.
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
