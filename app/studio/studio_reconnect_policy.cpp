#include "app/studio/studio_reconnect_policy.h"

#include <QRegularExpression>

namespace quorlin {

namespace {

// Close codes for a failure on the server's side or its going away.
bool serverSideCode(int code)
{
    return code == 1001 || (code >= 1011 && code <= 1014);
}

// A reason that blames the request or the key, the way the service words its 4xx-type
// failures: the status name, an HTTP status 400-499, or the usual phrases.
bool blamesTheRequest(const QString& reason)
{
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(\b4\d\d\b|INVALID_ARGUMENT|PERMISSION_DENIED|UNAUTHENTICATED|NOT_FOUND|FAILED_PRECONDITION|)"
            R"(RESOURCE_EXHAUSTED|API.?key|invalid|not (?:found|supported|allowed|permitted)|permission|quota)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(reason).hasMatch();
}

} // namespace

bool StudioReconnectPolicy::worthRetrying(std::optional<int> closeCode, const QString& reason)
{
    if (closeCode && *closeCode != 1006 && !serverSideCode(*closeCode))
        return false;
    return !blamesTheRequest(reason);
}

std::optional<std::chrono::milliseconds> StudioReconnectPolicy::nextPause(std::chrono::milliseconds now)
{
    using namespace std::chrono_literals;
    // Earlier tries were made by now; those a minute old or older cannot share a minute
    // with this one, which is made at now or later.
    while (!tries_.empty() && tries_.front() <= now - 1min)
        tries_.pop_front();
    const auto made = static_cast<int>(tries_.size());
    if (made >= triesPerMinute)
        return std::nullopt;
    const std::chrono::milliseconds pause = 1s * (1 << made);
    tries_.push_back(now + pause);
    return pause;
}

} // namespace quorlin
