#pragma once

#include <QString>
#include <QStringList>

namespace quorlin::host {

// The dubbing session's commands on the program's command line, for desktop shortcuts
// and key bindings: --toggle, --start and --stop. A start with one of them hands it to
// the running program; with none running, the program starts and then carries it out.

// The command's word ("toggle", "start" or "stop") for the last of the three options
// among the arguments after the program's name; "" when there is none.
QString sessionCommand(const QStringList& arguments);

} // namespace quorlin::host
