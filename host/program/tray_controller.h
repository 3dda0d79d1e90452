#pragma once

#include <functional>
#include <memory>

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWindow>

#include "host/audio_control.h"
#include "host/window_control.h"

namespace quorlin::host {

// The main window's tray icon with its menu, and what closing the window does: while
// close-to-tray is on and the icon exists, closing only hides the window; otherwise,
// and through the menu's exit command, the program ends. Every way out stops capture
// first, so the other programs get their volume back. Main thread only.
class TrayController : public QObject, public WindowControl {
    Q_OBJECT

public:
    // Shows `icon` in the tray; true when it is shown. The default asks the desktop's tray.
    using IconPresenter = std::function<bool(QSystemTrayIcon& icon)>;
    static bool showInSystemTray(QSystemTrayIcon& icon);

    explicit TrayController(AudioControl& audio, IconPresenter presenter = showInSystemTray, QObject* parent = nullptr);
    ~TrayController() override;

    // The window whose closing this controller decides, and which it shows and raises.
    void attachWindow(QWindow* window);

    // Adds the tray icon once; false (and closing then ends the program) when the
    // desktop has no tray or refuses the icon.
    bool addIcon(const QIcon& icon, const QString& toolTip);
    bool iconShown() const { return iconShown_; }

    void setCloseToTray(bool enabled) override;
    bool closeToTray() const { return closeToTray_; }

    QMenu& menu() { return menu_; }
    QAction& showAction() { return *showAction_; }
    // Starts or stops the dubbing session; its text and state come from the program.
    QAction& sessionAction() { return *sessionAction_; }
    void setSessionAction(const QString& text, bool enabled);
    // The caption overlay's two switches: shown, and letting clicks through it. Their texts
    // and states come from the program; they are usable once `enabled`.
    QAction& overlayAction() { return *overlayAction_; }
    QAction& clickThroughAction() { return *clickThroughAction_; }
    void setOverlayActions(const QString& overlayText, bool shown, const QString& clickThroughText, bool clickThrough,
                           bool enabled);
    QAction& exitAction() { return *exitAction_; }

    // Shows the window normally and brings it to the front.
    void showWindow();
    // Removes the icon, stops capture (restoring the other programs' volumes), hides the
    // window and asks the program to end.
    void exitProgram();
    // A click on the tray icon: left click and double click show the window.
    void handleActivation(QSystemTrayIcon::ActivationReason reason);

signals:
    // The program should end now; capture has already been stopped.
    void exitRequested();
    // The menu's session item was chosen.
    void sessionToggleRequested();
    // One of the overlay's switches was flipped; the new state.
    void overlayShownRequested(bool shown);
    void clickThroughRequested(bool enabled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void removeIcon();
    void translateOwnItems();

    AudioControl& audio_;
    IconPresenter presenter_;
    QPointer<QWindow> window_;
    QMenu menu_;
    QAction* showAction_ = nullptr;
    QAction* sessionAction_ = nullptr;
    QAction* overlayAction_ = nullptr;
    QAction* clickThroughAction_ = nullptr;
    QAction* exitAction_ = nullptr;
    std::unique_ptr<QSystemTrayIcon> icon_;
    bool closeToTray_ = true;
    bool iconShown_ = false;
    bool exiting_ = false;
};

} // namespace quorlin::host
