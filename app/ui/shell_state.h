#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "app/core/app_controller.h"
#include "channel/qt/method_channel.h"

namespace quorlin::ui {

// The frame around the pages: the page shown, the interface language and the product's
// web page. Lives as long as the shell; a change of interface language keeps the page.
// Main thread only.
class ShellState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application state")

    // The page in the page area.
    Q_PROPERTY(Page page READ page NOTIFY pageChanged)
    // The key of the page element: "live", "transcript" or "settings".
    Q_PROPERTY(QString pageKey READ pageKey NOTIFY pageChanged)
    // The title of the current page in the interface language.
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY pageTitleChanged)
    // True when the interface language is Persian.
    Q_PROPERTY(bool fa READ fa NOTIFY faChanged)
    // The product's web page, opened by the live page's "Website" button.
    Q_PROPERTY(QString websiteUrl READ websiteUrl CONSTANT)
    // The program's name beside the sidebar's mark, Persian in both interface languages.
    Q_PROPERTY(QString programName READ programName CONSTANT)

public:
    enum Page { Live, Transcript, Settings };
    Q_ENUM(Page)

    ShellState(AppController& app, channel::Messenger& messenger, QObject* parent = nullptr);
    ~ShellState() override;

    Page page() const { return page_; }
    QString pageKey() const;
    QString pageTitle() const { return title(page_); }
    bool fa() const;
    static QString websiteUrl();
    static QString programName();
    AppController& app() { return app_; }
    const channel::MethodChannel& platform() const { return platform_; }

    Q_INVOKABLE void go(quorlin::ui::ShellState::Page page);
    QString title(Page page) const;
    // Asks the host to open the address; a failure is reported through openFailed.
    Q_INVOKABLE void openWebsite(const QString& url);

signals:
    void pageChanged();
    void pageTitleChanged();
    void faChanged();
    // The host could not open a web address; the text says so in the interface language.
    void openFailed(const QString& text);
    // A save from the settings page could not write the settings file; the text says why.
    void saveFailed(const QString& text);
    // A save from the settings page has stored everything.
    void saveSucceeded();

private:
    static QCoro::Task<> openOnHost(QPointer<ShellState> shell, channel::MethodChannel platform, QString url);
    void onInterfaceLanguageChanged(bool directionChanged);

    AppController& app_;
    channel::MethodChannel platform_;
    Page page_ = Live;
};

} // namespace quorlin::ui
