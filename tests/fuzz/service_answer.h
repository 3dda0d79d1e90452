#pragma once

#include <QByteArray>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "app/net/http_exchange.h"
#include "app/services/google_ai_service.h"
#include "app/services/google_ai_wire.h"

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

} // namespace quorlin::fuzz
