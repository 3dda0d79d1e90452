#include "host/program/termination_signals.h"

namespace quorlin::host {

// Windows ends a session through window messages, which Qt already turns into a normal
// end of the event loop; there are no signals to catch.
void quitOnTerminationSignals(QObject*) {}

} // namespace quorlin::host
