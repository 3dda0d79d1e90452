#include "host/program/instance_name.h"

#include <QDir>

#include <unistd.h>

namespace quorlin::host {

QString userInstanceName()
{
    // In $XDG_RUNTIME_DIR when it is there; otherwise a name in the temporary folder with
    // the user's id in it.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime + QStringLiteral("/quorlin.instance");
    return QStringLiteral("quorlin-%1.instance").arg(::getuid());
}

} // namespace quorlin::host
