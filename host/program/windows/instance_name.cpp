#include "host/program/instance_name.h"

namespace quorlin::host {

QString userInstanceName()
{
    // A named pipe per user name.
    return QStringLiteral("quorlin-") + qEnvironmentVariable("USERNAME") + QStringLiteral(".instance");
}

} // namespace quorlin::host
