#pragma once

#include <QByteArray>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "app/core/exception.h"
#include "app/net/http_exchange.h"
#include "app/services/google_ai_service.h"
#include "app/services/google_ai_wire.h"
#include "app/services/markdown_text.h"
#include "tests/fuzz/fuzz_support.h"

namespace quorlin::fuzz {

// The response object of an answer with `status` and `body` from `url`, read exactly as
// the services read it; throws quorlin::Exception like they do.
inline nlohmann::json serviceAnswer(const QUrl& url, int status, const QByteArray& body)
{
    net::ExchangeResult outcome;
    outcome.status = status;
    outcome.body = body;
    return interpretOutcome(outcome, url, keyFormsToMask(url, QString(), QString()));
}

// Reads `body` as a successful answer with `read` (failures are allowed, crashes are
// not), then as the body of `errorStatus`, which must fail.
template <typename Reader>
void readAnswerBothWays(const QUrl& url, const QByteArray& body, int errorStatus, Reader read)
{
    try {
        read(serviceAnswer(url, 200, body));
    } catch (const Exception&) {
    }
    try {
        serviceAnswer(url, errorStatus, body);
        check(false, "an error status is a failure");
    } catch (const Exception&) {
    }
}

// Taking Markdown out of `text` only ever removes characters: what is left is `text` with
// some characters left out, in the same order.
inline void checkMarkdownRemoval(const QByteArray& text)
{
    const QString before = QString::fromUtf8(text);
    const QString after = withoutMarkdown(before);
    qsizetype at = 0;
    for (const QChar c : after) {
        while (at < before.size() && before.at(at) != c)
            ++at;
        check(at < before.size(), "Markdown removal only removes characters");
        ++at;
    }
}

} // namespace quorlin::fuzz
