#pragma once

#include <memory>

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "app/core/app_controller.h"
#include "app/ui/caption_overlay_state.h"
#include "app/ui/live_session_state.h"
#include "app/ui/shell_state.h"

namespace quorlin::ui {

// The root state of the user interface: owns the one AppController of the run, starts
// its initialisation, and holds the shell's and the live session's state once the
// controller is ready.
// Main thread only.
class QuorlinAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the program's entry")

    // False while the loading screen shows; true for good once start-up has ended.
    Q_PROPERTY(bool initialized READ initialized NOTIFY initializedChanged)
    // True when the interface language is Persian (right to left).
    Q_PROPERTY(bool fa READ fa NOTIFY faChanged)
    // The main window's title, the same in every interface language.
    Q_PROPERTY(QString windowTitle READ windowTitle CONSTANT)
    // The shell's state; null until initialized.
    Q_PROPERTY(quorlin::ui::ShellState* shell READ shell NOTIFY initializedChanged)
    // The live session's state; null until initialized.
    Q_PROPERTY(quorlin::ui::LiveSessionState* session READ session NOTIFY initializedChanged)
    // The caption overlay's state; null until initialized.
    Q_PROPERTY(quorlin::ui::CaptionOverlayState* overlay READ overlay NOTIFY initializedChanged)

public:
    QuorlinAppState(channel::Messenger& messenger, AppController::Options options = AppController::defaultOptions(),
                    QObject* parent = nullptr);
    ~QuorlinAppState() override;

    // Starts the controller's initialisation once; later calls do nothing.
    Q_INVOKABLE void start();

    bool initialized() const { return shell_ != nullptr; }
    bool fa() const;
    static QString windowTitle();
    ShellState* shell() { return shell_.get(); }
    LiveSessionState* session() { return session_.get(); }
    CaptionOverlayState* overlay() { return overlay_.get(); }
    AppController& controller() { return *controller_; }

    // The program's command-line arguments after its name; the logic defines no options.
    const QStringList& arguments() const { return arguments_; }
    void setArguments(QStringList arguments) { arguments_ = std::move(arguments); }

    // For the program's exit: ends the session state and with it a running session. The
    // task ends when that session has stopped (the studio connection closed, capture stopped).
    QCoro::Task<> endSession();

    // Called when the controller's start-up has ended, however it ended.
    void finishStartup(const QString& unexpectedFailure);

signals:
    void initializedChanged();
    void faChanged();
    // The interface language has changed, and with it the translation of every text:
    // the views must read their translated texts again.
    void interfaceLanguageChanged();

private:
    channel::Messenger& messenger_;
    std::unique_ptr<AppController> controller_;
    std::unique_ptr<LiveSessionState> session_;
    std::unique_ptr<ShellState> shell_;
    std::unique_ptr<CaptionOverlayState> overlay_;
    bool started_ = false;
    QStringList arguments_;
    QString shownSaveFailure_; // the save failure the banner shows, until a save succeeds
};

} // namespace quorlin::ui
