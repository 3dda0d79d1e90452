#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include "channel/session_command.h"

namespace quorlin::ui {

class QuorlinAppState;

// The session and its captions from outside the window: the tray menu and later starts
// of the program (--toggle, --start, --stop). A command does what the live page's button
// would do, so a start without the needed key leads to the settings page and asks for the
// window. The caption overlay's two switches are here too, so that letting clicks through
// it can always be undone from the tray. Main thread only; must not outlive the state.
class SessionRemote : public QObject {
    Q_OBJECT

public:
    explicit SessionRemote(QuorlinAppState& state, QObject* parent = nullptr);

    // A command that comes before start-up has ended waits for it; one given while a start
    // is under way is dropped, as the button is disabled then.
    void run(channel::SessionCommand command);

    // The tray item in the interface language: "Start dubbing", "Stop dubbing", or
    // "Connecting" (disabled) while a start is under way.
    QString actionText() const;
    bool actionEnabled() const;

    // The caption overlay's switches, with their texts in the interface language; off and
    // unusable until start-up has ended.
    QString overlayText() const;
    QString clickThroughText() const;
    bool overlayReady() const;
    bool overlayShown() const;
    bool clickThrough() const;
    void setOverlayShown(bool shown);
    void setClickThrough(bool enabled);

signals:
    // A text or state of the actions changed.
    void actionChanged();
    // The user has to see the window: a start needs a key the settings page asks for.
    void windowWanted();

private:
    void connectSession();
    void apply(channel::SessionCommand command);

    QuorlinAppState& state_;
    std::optional<channel::SessionCommand> pending_;
};

} // namespace quorlin::ui
