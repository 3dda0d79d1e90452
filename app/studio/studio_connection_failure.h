#pragma once

#include <QString>

namespace quorlin {

// What a user reads when the connection to the Live API could not be opened, from the
// WebSocket's own failure description: a refused upgrade names its HTTP status with its
// meaning and what to do about it; any other failure gives the reason in plain words.
QString studioConnectionFailureText(const QString& socketFailure);

} // namespace quorlin
