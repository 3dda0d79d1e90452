#pragma once

#include <optional>

#include <QtGlobal>
#include <nlohmann/json.hpp>

namespace quorlin {

// What was asked of one translation provider. Tokens are the service's own count, from
// its answer; characters stand in where an answer did not say (a failed request, or a
// service that sends no usage).
struct TranslationUsage {
    qint64 requests = 0;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    qint64 inputCharacters = 0;
    qint64 outputCharacters = 0;

    TranslationUsage& operator+=(const TranslationUsage& other);
    friend bool operator==(const TranslationUsage&, const TranslationUsage&) = default;
};

// What the program asked of the services over some span (a session, a day). Every
// request counts when it is sent, whether or not it succeeds.
struct UsageCounts {
    qint64 recognitionRequests = 0;
    double recognitionSeconds = 0; // audio sent for recognition
    TranslationUsage gemini;
    TranslationUsage custom; // the user's chat-completions endpoint
    qint64 synthesisRequests = 0;
    qint64 synthesisCharacters = 0; // text sent to be spoken
    double synthesisSeconds = 0;    // speech received
    // Audio of the studio path; in the ledger under the keys "liveSecondsSent" and
    // "liveSecondsReceived", the names earlier versions wrote.
    double studioSecondsSent = 0;
    double studioSecondsReceived = 0;

    UsageCounts& operator+=(const UsageCounts& other);
    friend bool operator==(const UsageCounts&, const UsageCounts&) = default;

    // Minutes of audio sent to the services (recognition and the studio path).
    double audioMinutesSent() const { return (recognitionSeconds + studioSecondsSent) / 60.0; }

    nlohmann::ordered_json toJson() const;
    // None unless `object` is an object whose known members are all non-negative
    // numbers (missing ones count as zero).
    static std::optional<UsageCounts> fromJson(const nlohmann::json& object);
};

} // namespace quorlin
