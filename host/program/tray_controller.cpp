#include "host/program/tray_controller.h"

#include <QCloseEvent>
#include <QCoreApplication>

namespace quorlin::host {

bool TrayController::showInSystemTray(QSystemTrayIcon& icon)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    icon.show();
    return icon.isVisible();
}

TrayController::TrayController(AudioControl& audio, IconPresenter presenter, QObject* parent)
    : QObject(parent), audio_(audio), presenter_(std::move(presenter))
{
    // Every item follows the interface language: the show and exit items here, the others
    // by the texts the program gives them.
    showAction_ = menu_.addAction(QString());
    sessionAction_ = menu_.addAction(QString());
    sessionAction_->setEnabled(false);
    overlayAction_ = menu_.addAction(QString());
    clickThroughAction_ = menu_.addAction(QString());
    for (QAction* action : {overlayAction_, clickThroughAction_}) {
        action->setCheckable(true);
        action->setEnabled(false);
    }
    menu_.addSeparator();
    exitAction_ = menu_.addAction(QString());
    translateOwnItems();
    // The application passes a change of the interface language on to the menu.
    menu_.installEventFilter(this);
    connect(showAction_, &QAction::triggered, this, &TrayController::showWindow);
    connect(exitAction_, &QAction::triggered, this, &TrayController::exitProgram);
    connect(sessionAction_, &QAction::triggered, this, &TrayController::sessionToggleRequested);
    connect(overlayAction_, &QAction::triggered, this, &TrayController::overlayShownRequested);
    connect(clickThroughAction_, &QAction::triggered, this, &TrayController::clickThroughRequested);
}

void TrayController::translateOwnItems()
{
    showAction_->setText(QCoreApplication::translate("Quorlin", "Show Quorlin"));
    exitAction_->setText(QCoreApplication::translate("Quorlin", "Quit Quorlin"));
}

void TrayController::setOverlayActions(const QString& overlayText, bool shown, const QString& clickThroughText,
                                       bool clickThrough, bool enabled)
{
    overlayAction_->setText(overlayText);
    overlayAction_->setChecked(shown);
    overlayAction_->setEnabled(enabled);
    clickThroughAction_->setText(clickThroughText);
    clickThroughAction_->setChecked(clickThrough);
    clickThroughAction_->setEnabled(enabled);
}

void TrayController::setSessionAction(const QString& text, bool enabled)
{
    sessionAction_->setText(text);
    sessionAction_->setEnabled(enabled);
}

TrayController::~TrayController()
{
    if (window_)
        window_->removeEventFilter(this);
    removeIcon();
}

void TrayController::attachWindow(QWindow* window)
{
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_)
        window_->installEventFilter(this);
}

bool TrayController::addIcon(const QIcon& icon, const QString& toolTip)
{
    if (iconShown_)
        return true;
    icon_ = std::make_unique<QSystemTrayIcon>(icon);
    icon_->setToolTip(toolTip);
    icon_->setContextMenu(&menu_);
    connect(icon_.get(), &QSystemTrayIcon::activated, this, &TrayController::handleActivation);
    iconShown_ = presenter_(*icon_);
    if (!iconShown_)
        icon_.reset();
    return iconShown_;
}

void TrayController::setCloseToTray(bool enabled)
{
    closeToTray_ = enabled;
}

void TrayController::showWindow()
{
    if (!window_)
        return;
    window_->showNormal();
    window_->raise();
    window_->requestActivate();
}

void TrayController::exitProgram()
{
    if (exiting_)
        return;
    exiting_ = true;
    closeToTray_ = false;
    removeIcon();
    audio_.stopCapture();
    if (window_)
        window_->hide();
    emit exitRequested();
}

void TrayController::handleActivation(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        showWindow();
}

bool TrayController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &menu_ && event->type() == QEvent::LanguageChange)
        translateOwnItems();
    if (watched == window_ && event->type() == QEvent::Close && !exiting_) {
        if (closeToTray_ && iconShown_) {
            event->ignore();
            window_->hide();
            return true;
        }
        exitProgram();
    }
    return QObject::eventFilter(watched, event);
}

void TrayController::removeIcon()
{
    if (icon_) {
        icon_->hide();
        icon_.reset();
    }
    iconShown_ = false;
}

} // namespace quorlin::host
