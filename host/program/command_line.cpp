#include "host/program/command_line.h"

#include <algorithm>
#include <array>

namespace quorlin::host {

namespace {

struct OptionHelp {
    std::string_view names;
    std::string_view meaning;
};

// The options in the order --help lists them.
constexpr std::array options{
    OptionHelp{"-h, --help", "print this help and exit"},
    OptionHelp{"-v, --version", "print the version and exit"},
    OptionHelp{"--toggle", "start dubbing, or stop it when it runs"},
    OptionHelp{"--start", "start dubbing"},
    OptionHelp{"--stop", "stop dubbing"},
};

} // namespace

CommandLineRequest readCommandLine(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;
        if (argument == "-h" || argument == "--help")
            return CommandLineRequest::Help;
        if (argument == "-v" || argument == "--version")
            return CommandLineRequest::Version;
    }
    return CommandLineRequest::Run;
}

std::string usageText()
{
    std::string text = "Usage: quorlin [OPTION]\n"
                       "Dubs what the computer plays, live: recognises the speech in the system's sound,\n"
                       "translates it and speaks the translation over the original.\n"
                       "\n"
                       "Without an option Quorlin opens its window, or brings the window of the Quorlin\n"
                       "already running to the front. --toggle, --start and --stop reach the Quorlin\n"
                       "already running (starting it first when none runs), for desktop shortcuts and\n"
                       "key bindings.\n"
                       "\n"
                       "Options:\n";
    std::size_t width = 0;
    for (const OptionHelp& option : options)
        width = std::max(width, option.names.size());
    for (const OptionHelp& option : options) {
        text += "  ";
        text += option.names;
        text.append(width - option.names.size() + 2, ' ');
        text += option.meaning;
        text += '\n';
    }
    text += "\n"
            "Settings are kept in $XDG_CONFIG_HOME/Quorlin (~/.config/Quorlin by default), the API\n"
            "keys in the desktop's secret store.\n"
            "Web site: https://quorlin.app\n";
    return text;
}

std::string versionText(std::string_view version)
{
    return "Quorlin " + std::string(version) + '\n';
}

} // namespace quorlin::host
