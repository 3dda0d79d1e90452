#pragma once

#include <QObject>

#include "channel/messenger.h"

namespace quorlin::channel {

// Posts tasks to the thread of `context` through its event queue, which keeps the
// order of tasks posted from one thread. `context` must outlive the messenger.
MainThreadExecutor qtMainThreadExecutor(QObject* context);

} // namespace quorlin::channel
