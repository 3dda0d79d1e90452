/*
 * Makes an executor from a QObject's event queue; the queued connection defers the task even on
 * the object's own thread, as Messenger::Gate::post needs while holding its lock.
 */
#include "channel/qt/main_thread_executor.h"

#include <QMetaObject>

namespace quorlin::channel {

MainThreadExecutor qtMainThreadExecutor(QObject* context)
{
    return [context](std::function<void()> task) {
        QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
    };
}

} // namespace quorlin::channel
