#include "host/program/session_command.h"

namespace quorlin::host {

namespace {

using channel::SessionCommand;

struct CommandWord {
    SessionCommand command;
    const char* word;
};

constexpr CommandWord commandWords[] = {
    {SessionCommand::Toggle, "toggle"}, {SessionCommand::Start, "start"}, {SessionCommand::Stop, "stop"}};

} // namespace

QByteArray sessionCommandWord(SessionCommand command)
{
    for (const CommandWord& known : commandWords) {
        if (known.command == command)
            return QByteArray(known.word);
    }
    return {};
}

std::optional<SessionCommand> sessionCommandOfWord(QByteArrayView word)
{
    for (const CommandWord& known : commandWords) {
        if (word == QByteArrayView(known.word))
            return known.command;
    }
    return std::nullopt;
}

std::optional<SessionCommand> sessionCommand(const QStringList& arguments)
{
    std::optional<SessionCommand> command;
    for (const QString& argument : arguments) {
        // Whatever follows "--" is not an option.
        if (argument == QLatin1String("--"))
            break;
        if (!argument.startsWith(QLatin1String("--")))
            continue;
        if (const auto named = sessionCommandOfWord(argument.mid(2).toUtf8()))
            command = named;
    }
    return command;
}

} // namespace quorlin::host
