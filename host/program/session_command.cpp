#include "host/program/session_command.h"

namespace quorlin::host {

namespace {

QString commandOf(const QString& argument)
{
    for (const char* word : {"toggle", "start", "stop"}) {
        if (argument == QLatin1String("--") + QLatin1String(word))
            return QString::fromLatin1(word);
    }
    return {};
}

} // namespace

QString sessionCommand(const QStringList& arguments)
{
    QString command;
    for (const QString& argument : arguments) {
        // Whatever follows "--" is not an option.
        if (argument == QLatin1String("--"))
            break;
        if (const QString word = commandOf(argument); !word.isEmpty())
            command = word;
    }
    return command;
}

} // namespace quorlin::host
