/*
 * Writes the content to a uniquely named sibling file, syncs it and renames it over the target; a
 * failed step skips the later ones and the temporary file is removed.
 */
#include "host/platform/linux/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace quorlin::host {

bool writeFileAtomically(const std::filesystem::path& file, std::string_view content)
{
    std::string temporary = file.string() + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;

    // mkstemp creates the file readable by its owner only, so 0644 is set before the rename puts
    // it in place.
    bool ok = fchmod(fd, 0644) == 0;
    for (std::size_t written = 0; ok && written < content.size();) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0)
            ok = false;
        else
            written += static_cast<std::size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    ok = ok && std::rename(temporary.c_str(), file.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

} // namespace quorlin::host
