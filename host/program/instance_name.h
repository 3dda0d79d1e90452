#pragma once

#include <QString>

namespace quorlin::host {

// The name of this user's single-instance socket, which each OS builds its own way.
QString userInstanceName();

} // namespace quorlin::host
