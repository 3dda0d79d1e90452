/*
 * Turns commands from outside the window into a press of the session's live toggle, and answers
 * what a menu needs to draw its items. Session and overlay are null until start-up has ended;
 * until then a command waits in pending_ and the getters give idle answers. connectSession then
 * wires the signals and applies the waiting command. Changes of language, live state and overlay
 * preferences all go out as the one signal actionChanged.
 */
#include "app/ui/session_remote.h"

#include <utility>

#include <QCoreApplication>

#include "app/ui/quorlin_app_state.h"

namespace quorlin::ui {

SessionRemote::SessionRemote(QuorlinAppState& state, QObject* parent) : QObject(parent), state_(state)
{
    connect(&state_, &QuorlinAppState::interfaceLanguageChanged, this, &SessionRemote::actionChanged);
    if (state_.initialized())
        connectSession();
    else
        connect(&state_, &QuorlinAppState::initializedChanged, this, &SessionRemote::connectSession);
}

void SessionRemote::connectSession()
{
    LiveSessionState* session = state_.session();
    if (!session)
        return;
    connect(session, &LiveSessionState::liveChanged, this, &SessionRemote::actionChanged);
    connect(session, &LiveSessionState::startingChanged, this, &SessionRemote::actionChanged);
    connect(state_.overlay(), &CaptionOverlayState::preferencesChanged, this, &SessionRemote::actionChanged);
    emit actionChanged();
    // The exchange empties pending_ before the command runs, so it is applied once.
    if (pending_)
        apply(*std::exchange(pending_, std::nullopt));
}

void SessionRemote::run(channel::SessionCommand command)
{
    if (!state_.session()) {
        // There is one slot and the latest command wins: Start followed by Stop during start-up
        // leaves just Stop.
        pending_ = command;
        return;
    }
    apply(command);
}

void SessionRemote::apply(channel::SessionCommand command)
{
    using channel::SessionCommand;
    LiveSessionState* session = state_.session();
    if (session->starting())
        return;
    // toggleLive is the one call for both directions, so a Start on a live session or a Stop on an
    // idle one has to end here, or it would do the opposite.
    if ((command == SessionCommand::Start && session->live()) || (command == SessionCommand::Stop && !session->live()))
        return;
    // Refused for a missing key: the settings page is where it goes, so it must be seen.
    const QMetaObject::Connection refused =
        connect(session, &LiveSessionState::keyMissing, this, &SessionRemote::windowWanted);
    session->toggleLive();
    // The connection lasts for this one call, so a missing key found through another caller of
    // toggleLive does not ask for the window.
    disconnect(refused);
}

QString SessionRemote::actionText() const
{
    const LiveSessionState* session = state_.session();
    if (session && session->starting())
        return QCoreApplication::translate("Quorlin", "Connecting");
    if (session && session->live())
        return QCoreApplication::translate("Quorlin", "Stop dubbing");
    return QCoreApplication::translate("Quorlin", "Start dubbing");
}

bool SessionRemote::actionEnabled() const
{
    const LiveSessionState* session = state_.session();
    return session && !session->starting();
}

QString SessionRemote::overlayText() const
{
    return QCoreApplication::translate("Quorlin", "Captions over other windows");
}

QString SessionRemote::clickThroughText() const
{
    return QCoreApplication::translate("Quorlin", "Let clicks through them");
}

bool SessionRemote::overlayReady() const
{
    return state_.overlay() != nullptr;
}

bool SessionRemote::overlayShown() const
{
    return state_.overlay() && state_.overlay()->shown();
}

bool SessionRemote::clickThrough() const
{
    return state_.overlay() && state_.overlay()->clickThrough();
}

void SessionRemote::setOverlayShown(bool shown)
{
    if (CaptionOverlayState* overlay = state_.overlay())
        overlay->setShown(shown);
}

void SessionRemote::setClickThrough(bool enabled)
{
    if (CaptionOverlayState* overlay = state_.overlay())
        overlay->setClickThrough(enabled);
}

} // namespace quorlin::ui
