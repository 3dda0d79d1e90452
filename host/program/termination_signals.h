#pragma once

#include <QObject>

namespace quorlin::host {

// Turns the termination signals of the session (SIGTERM at logout, SIGINT, SIGHUP) into
// a normal end of the event loop, so the program's way out runs as for the exit command.
// Does nothing on systems without these signals (Windows ends a session through window
// messages, which Qt handles).
void quitOnTerminationSignals(QObject* context);

} // namespace quorlin::host
