#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include "channel/session_command.h"

namespace quorlin::host {

// The dubbing session's commands on the program's command line, for desktop shortcuts
// and key bindings: --toggle, --start and --stop. A start with one of them hands it to
// the running program; with none running, the program starts and then carries it out.

// The command of the last of the three options among the arguments after the program's
// name; none when there is none.
std::optional<channel::SessionCommand> sessionCommand(const QStringList& arguments);

// A command's word ("toggle", "start" or "stop"), as a later start hands it to the
// running program, and the command a word names; none for any other word.
QByteArray sessionCommandWord(channel::SessionCommand command);
std::optional<channel::SessionCommand> sessionCommandOfWord(QByteArrayView word);

} // namespace quorlin::host
