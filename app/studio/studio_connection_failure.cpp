/*
 * Turns a WebSocket's failure description into one sentence for the user. The description is
 * searched for an HTTP status. When one is found, the sentence is built from that number and the
 * table of known refusals; otherwise the description itself is kept, after passing through
 * withoutCodeNames.
 */
#include "app/studio/studio_connection_failure.h"

#include <QRegularExpression>

#include "app/core/failure_text.h"

namespace quorlin {

namespace {

struct Refusal {
    int status;
    const char* meaning;
    // Has no closing full stop, because refusalText adds one after it.
    const char* hint;
};

// The statuses a key or a request can earn, each with what the user can do about it.
constexpr Refusal knownRefusals[] = {
    {400, "Bad Request", "the service did not accept the request; check the target language on the settings page"},
    {401, "Unauthorized", "check the Google AI Studio key on the settings page"},
    {403, "Forbidden", "check the Google AI Studio key on the settings page"},
    {404, "Not Found",
     "the live translation model is not available; check the Google AI Studio key on the settings page"},
    {429, "Too Many Requests",
     "the key's quota or rate limit is used up; wait a minute or check the quota in Google AI Studio"},
};

QString refusalText(int status, const QString& givenMeaning)
{
    // Stays in use only for a status outside the table; a table entry replaces it.
    QString meaning = givenMeaning;
    QString hint;
    for (const Refusal& refusal : knownRefusals) {
        if (refusal.status == status) {
            meaning = QLatin1String(refusal.meaning);
            hint = QLatin1String(refusal.hint);
        }
    }
    // With 503 and "Service Unavailable" the text ends "(HTTP 503 Service Unavailable): the
    // service has a problem; try again later." A status like 418 gets no hint and ends right after
    // the bracket.
    if (hint.isEmpty() && status >= 500)
        hint = QStringLiteral("the service has a problem; try again later");
    QString text = QStringLiteral("The Google Live API refused the connection (HTTP ") + QString::number(status);
    if (!meaning.isEmpty())
        text += QLatin1Char(' ') + meaning;
    text += QLatin1Char(')');
    if (!hint.isEmpty())
        text += QStringLiteral(": ") + hint;
    return text + QLatin1Char('.');
}

} // namespace

QString studioConnectionFailureText(const QString& socketFailure)
{
    // Qt words a refused upgrade as "...: Unhandled http status code: 403 (Forbidden).".
    static const QRegularExpression statusCode(QStringLiteral(R"(status code:?\s*(\d{3})(?:\s*\(([^)]*)\))?)"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch refused = statusCode.match(socketFailure);
    // The second group is empty when no bracketed meaning follows the status; refusalText then
    // relies on the table or shows the bare number.
    if (refused.hasMatch())
        return refusalText(refused.captured(1).toInt(), refused.captured(2).trimmed());
    return QStringLiteral("Could not connect to the Google Live API: ") + withoutCodeNames(socketFailure);
}

} // namespace quorlin
