#include "app/ui/shell_state.h"

#include <QCoreApplication>

#include "app/i18n/persian_texts.h"
#include "channel/contract.h"

namespace quorlin::ui {

namespace {

channel::Value urlArgument(const QString& url)
{
    return channel::ValueMap{{channel::platform::OpenUrl::urlKey, url.toStdString()}};
}

} // namespace

ShellState::ShellState(AppController& app, channel::Messenger& messenger, QObject* parent)
    : QObject(parent), app_(app), platform_(messenger, channel::platformChannelName)
{
    connect(&app_, &AppController::interfaceLanguageChanged, this, &ShellState::onInterfaceLanguageChanged);
}

ShellState::~ShellState() = default;

QString ShellState::programName()
{
    return persian::programName();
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
        return QCoreApplication::translate("Quorlin", "Live dubbing");
    case Transcript:
        return QCoreApplication::translate("Quorlin", "Live transcript");
    case Settings:
        return QCoreApplication::translate("Quorlin", "Settings");
    }
    return {};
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
        emit shell->openFailed(QCoreApplication::translate("Quorlin", "Unable to open the browser."));
}

void ShellState::onInterfaceLanguageChanged(bool directionChanged)
{
    if (directionChanged)
        emit faChanged();
    // The controller has switched the translation already.
    emit pageTitleChanged();
}

} // namespace quorlin::ui
