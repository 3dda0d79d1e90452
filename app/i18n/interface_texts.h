#pragma once

#include <QCoreApplication>
#include <QString>

// Texts the logic produces that follow the interface language: the session's status
// lines and speaker names, and the update check's messages. Each is read in the
// language in use when it is made; a text already shown or kept (a transcript line's
// speaker) keeps the language it was made in.
namespace quorlin::texts {

// The live page's status before the first session.
inline QString readyToStart()
{
    return QCoreApplication::translate("Quorlin", "Ready to start");
}

// The engine's status lines and speaker names.
inline QString listeningStatus()
{
    return QCoreApplication::translate("Quorlin", "Listening to system audio");
}
// Listening to one program: its sound arrives, or it plays nothing now.
inline QString listeningToProgram(const QString& program)
{
    return QCoreApplication::translate("Quorlin", "Listening to %1").arg(program);
}
inline QString waitingForProgram(const QString& program)
{
    return QCoreApplication::translate("Quorlin", "Waiting for %1 to play sound").arg(program);
}
inline QString recognisingStatus()
{
    return QCoreApplication::translate("Quorlin", "Recognising and translating speech");
}
inline QString stoppedStatus()
{
    return QCoreApplication::translate("Quorlin", "Stopped");
}
inline QString readyStatus()
{
    return QCoreApplication::translate("Quorlin", "Ready for the next speech");
}
// Speech left out because it arrived faster than the services could dub it.
inline QString speechSkipped(qint64 seconds)
{
    return QCoreApplication::translate("Quorlin", "%1 s of speech left out so that the dub keeps up with the sound")
        .arg(seconds);
}
inline QString speaker(const QString& label)
{
    return QCoreApplication::translate("Quorlin", "Speaker %1").arg(label);
}
inline QString studioSpeaker()
{
    return speaker(QStringLiteral("1"));
}

// The studio path's status lines.
inline QString studioConnected()
{
    return QCoreApplication::translate("Quorlin", "Connected live to Google AI Studio");
}
inline QString studioListening()
{
    return QCoreApplication::translate("Quorlin", "Listening to system audio with Google AI Studio");
}
// The server ended the connection unexpectedly; a new one opens after this pause.
inline QString studioReconnecting(qint64 seconds)
{
    return QCoreApplication::translate("Quorlin", "The connection to Google AI Studio was lost; reconnecting in %1 s")
        .arg(seconds);
}

// The update check's results.
inline QString updateCheckFailed(const QString& failure)
{
    return QCoreApplication::translate("Quorlin", "The version check failed: %1").arg(failure);
}
inline QString updateTimedOut()
{
    return QCoreApplication::translate("Quorlin", "The update server took too long to answer.");
}
inline QString updateServerAnswered(int status)
{
    return QCoreApplication::translate("Quorlin", "The update server answered %1.").arg(status);
}
inline QString updateUnreadable()
{
    return QCoreApplication::translate("Quorlin", "The update answer could not be read.");
}
inline QString updateWithoutVersion()
{
    return QCoreApplication::translate("Quorlin", "The server's answer did not say which version is new.");
}
inline QString updateReady(const QString& version)
{
    return QCoreApplication::translate("Quorlin", "Version %1 is ready to download.").arg(version);
}
inline QString upToDate()
{
    return QCoreApplication::translate("Quorlin", "Quorlin is up to date.");
}
inline QString noNewVersion()
{
    return QCoreApplication::translate("Quorlin", "No new version has been released.");
}
inline QString updateUnavailable()
{
    return QCoreApplication::translate("Quorlin", "No update is available.");
}
inline QString updateLinkNotOpened(const QString& failure)
{
    return QCoreApplication::translate("Quorlin", "The update link could not be opened: %1").arg(failure);
}

} // namespace quorlin::texts
