/*
 * Builds the text of a desktop entry and puts it in place or deletes it. The program path is
 * escaped twice, first for the Exec quoting and then as a string value. The finished text goes
 * through the atomic writer, so a session that starts meanwhile does not read half an entry.
 */
#include "host/platform/linux/autostart_entry.h"

#include <system_error>

#include "host/platform/linux/atomic_file.h"

namespace quorlin::host::autostart {

namespace fs = std::filesystem;

std::string execValue(const fs::path& program)
{
    // Inside double quotes the Exec key reserves " ` $ and \, and % starts a field code.
    std::string quoted = "\"";
    for (const char c : program.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';

    // The key's value is itself a string value, with its own escapes.
    std::string value;
    // This pass runs over the quoted text, so the backslashes added above are doubled too: a `$`
    // in the path became `\$` and ends as `\\$`, and a single backslash ends as four.
    for (const char c : quoted) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value += c;
        }
    }
    return value;
}

bool write(const fs::path& entry, const fs::path& program)
{
    const std::string content = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Quorlin\n"
                                "Comment=Live AI dubbing of the computer's sound\n"
                                "Exec="
                                + execValue(program)
                                + "\n"
                                  "Terminal=false\n"
                                  "X-GNOME-Autostart-enabled=true\n";
    std::error_code error;
    // The temporary file is made in this folder, so it must exist first; an existing folder is no
    // error.
    fs::create_directories(entry.parent_path(), error);
    return !error && writeFileAtomically(entry, content);
}

bool remove(const fs::path& entry)
{
    std::error_code error;
    fs::remove(entry, error);
    return !error;
}

} // namespace quorlin::host::autostart
