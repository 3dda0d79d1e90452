#pragma once

#include <QString>

namespace quorlin {

// A failure description from a library (Qt, the standard library, nlohmann::json) in the
// words a user can read: the code names those libraries put in front of their texts
// ("QWebSocketPrivate::processHandshake: ", "[json.exception.parse_error.101] ") are
// removed, and a description that is nothing but such a name says what happened instead.
QString withoutCodeNames(QString text);

} // namespace quorlin
