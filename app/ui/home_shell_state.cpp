#include "app/ui/home_shell_state.h"

#include <QPointer>

#include "channel/channel_names.h"

namespace quorlin::ui {

namespace {

const QString exceptionPrefix = QStringLiteral("Exception: ");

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
      lastFa_(fa()), status_(QStringLiteral("آماده برای شروع"))
{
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
        return tr(QStringLiteral("Live dubbing"), QStringLiteral("دوبله زنده"));
    case History:
        return tr(QStringLiteral("Live transcript"), QStringLiteral("متن زنده"));
    case Settings:
        return tr(QStringLiteral("Settings"), QStringLiteral("تنظیمات"));
    }
    return {};
}

QString HomeShellState::tr(const QString& english, const QString& persian) const
{
    return fa() ? persian : english;
}

void HomeShellState::openWebsite(const QString& url)
{
    openUrlOnHost(QPointer<HomeShellState>(this), platform_, url);
}

void HomeShellState::reportBrowserFailure()
{
    setError(tr(QStringLiteral("Unable to open the browser."), QStringLiteral("مرورگر باز نشد.")));
}

void HomeShellState::dispose()
{
    disposed_ = true;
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
    if (disposed_)
        return;
    QString text = error.startsWith(exceptionPrefix) ? error.mid(exceptionPrefix.size()) : error;
    if (error_ == text)
        return;
    error_ = std::move(text);
    emit errorChanged();
}

void HomeShellState::setStarting(bool starting)
{
    if (disposed_ || starting_ == starting)
        return;
    starting_ = starting;
    emit startingChanged();
}

void HomeShellState::setLive(bool live)
{
    if (disposed_ || live_ == live)
        return;
    live_ = live;
    emit liveChanged();
}

void HomeShellState::onPreferencesChanged()
{
    const bool nowFa = fa();
    if (nowFa == lastFa_)
        return;
    lastFa_ = nowFa;
    emit faChanged();
    emit pageTitleChanged();
}

} // namespace quorlin::ui
