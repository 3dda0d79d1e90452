#include "app/ui/quorlin_app_state.h"

#include <QPointer>

#include "app/core/exception.h"
#include "app/i18n/persian_texts.h"

namespace quorlin::ui {

namespace {

// By value: the state may be gone when start-up ends.
QCoro::Task<> runStartup(QPointer<QuorlinAppState> state, AppController* controller)
{
    QString failure;
    try {
        co_await controller->initialize();
    } catch (const std::exception& error) {
        // The controller keeps what it could load; the shell shows why.
        failure = describeFailure(error);
    }
    if (state)
        state->finishStartup(failure);
}

QCoro::Task<> noSession()
{
    co_return;
}

} // namespace

QuorlinAppState::QuorlinAppState(channel::Messenger& messenger, AppController::Options options, QObject* parent)
    : QObject(parent), messenger_(messenger),
      controller_(std::make_unique<AppController>(messenger, std::move(options)))
{
    connect(controller_.get(), &AppController::interfaceLanguageChanged, this, [this](bool directionChanged) {
        emit interfaceLanguageChanged();
        if (directionChanged)
            emit faChanged();
    });
}

QuorlinAppState::~QuorlinAppState()
{
    if (session_)
        session_->dispose();
    overlay_.reset();
    shell_.reset();
    session_.reset();
}

void QuorlinAppState::start()
{
    if (started_)
        return;
    started_ = true;
    runStartup(QPointer<QuorlinAppState>(this), controller_.get());
}

QCoro::Task<> QuorlinAppState::endSession()
{
    if (!session_)
        return noSession();
    return session_->dispose();
}

bool QuorlinAppState::fa() const
{
    return controller_->preferences().interfaceLanguage == QLatin1String("fa");
}

QString QuorlinAppState::windowTitle()
{
    return persian::windowTitle();
}

void QuorlinAppState::finishStartup(const QString& unexpectedFailure)
{
    if (shell_)
        return;
    session_ = std::make_unique<LiveSessionState>(*controller_, messenger_);
    shell_ = std::make_unique<ShellState>(*controller_, messenger_);
    overlay_ = std::make_unique<CaptionOverlayState>(*controller_, *session_->lines());
    // A refused start sends the user to the key on the settings page; a browser that
    // cannot be opened and settings that cannot be saved show in the session's error banner.
    connect(session_.get(), &LiveSessionState::keyMissing, shell_.get(), [this] { shell_->go(ShellState::Settings); });
    connect(shell_.get(), &ShellState::openFailed, session_.get(), &LiveSessionState::setError);
    // A save that succeeds takes its predecessor's failure off the banner, and nothing else.
    connect(shell_.get(), &ShellState::saveFailed, session_.get(), [this](const QString& text) {
        session_->setError(text);
        shownSaveFailure_ = session_->error();
    });
    connect(shell_.get(), &ShellState::saveSucceeded, session_.get(), [this] {
        if (!shownSaveFailure_.isEmpty() && session_->error() == shownSaveFailure_)
            session_->setError(QString());
        shownSaveFailure_.clear();
    });
    if (!unexpectedFailure.isEmpty())
        session_->setError(unexpectedFailure);
    emit initializedChanged();
}

} // namespace quorlin::ui
