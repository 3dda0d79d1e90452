#include "app/ui/shell_state.h"

#include "channel/contract.h"

namespace quorlin::ui {

namespace {

channel::Value urlArgument(const QString& url)
{
    return channel::ValueMap{{channel::platform::OpenUrl::urlKey, url.toStdString()}};
}

} // namespace

ShellState::ShellState(AppController& app, channel::Messenger& messenger, QObject* parent)
    : QObject(parent), app_(app), platform_(messenger, channel::platformChannelName), lastFa_(fa())
{
    listener_ = app_.addListener([this] { onPreferencesChanged(); });
}

ShellState::~ShellState()
{
    app_.removeListener(listener_);
}

QString ShellState::pageKey() const
{
    switch (page_) {
    case Live:
        return QStringLiteral("live");
    case Transcript:
        return QStringLiteral("transcript");
    case Settings:
        return QStringLiteral("settings");
    }
    return {};
}

bool ShellState::fa() const
{
    return app_.preferences().interfaceLanguage == QLatin1String("fa");
}

void ShellState::go(Page page)
{
    if (page_ == page)
        return;
    page_ = page;
    emit pageChanged();
    emit pageTitleChanged();
}

QString ShellState::title(Page page) const
{
    switch (page) {
    case Live:
        return tr(QStringLiteral("Live dubbing"), QStringLiteral("دوبله زنده"));
    case Transcript:
        return tr(QStringLiteral("Live transcript"), QStringLiteral("متن زنده"));
    case Settings:
        return tr(QStringLiteral("Settings"), QStringLiteral("تنظیمات"));
    }
    return {};
}

QString ShellState::tr(const QString& english, const QString& persian) const
{
    return fa() ? persian : english;
}

QString ShellState::websiteUrl()
{
    return QStringLiteral("https://quorlin.app");
}

void ShellState::openWebsite(const QString& url)
{
    openOnHost(QPointer<ShellState>(this), platform_, url);
}

// By value: the shell may be gone when the host answers.
QCoro::Task<> ShellState::openOnHost(QPointer<ShellState> shell, channel::MethodChannel platform, QString url)
{
    bool failed = false;
    try {
        co_await platform.invoke(channel::platform::OpenUrl::method, urlArgument(url));
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed && shell)
        emit shell->openFailed(shell->tr(QStringLiteral("Unable to open the browser."),
                                         QStringLiteral("مرورگر باز نشد.")));
}

void ShellState::onPreferencesChanged()
{
    const bool nowFa = fa();
    if (nowFa == lastFa_)
        return;
    lastFa_ = nowFa;
    emit faChanged();
    emit pageTitleChanged();
}

} // namespace quorlin::ui
