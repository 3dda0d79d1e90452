#include "app/core/price_table.h"

#include <algorithm>

namespace quorlin {

const std::vector<Price>& priceTable()
{
    // The pages named are the ones read; where that was a copy of the provider's own price
    // list, the copy says which list it quotes. The synthesis and Live API prices, first read
    // on 2026-12-17, could not be confirmed on 2026-12-18 (no page found that states them):
    // they stand as first read, and the user can replace them on the settings page.
    static const std::vector<Price> table{
        // Cloud Speech-to-Text v1, standard models, per minute of audio.
        {"recognitionPerMinute", "minute", 0.024, "", "2026-12-18",
         "https://bicov.pro/blog/new-google-speech-to-text-pricing (quotes cloud.google.com/speech-to-text/pricing)"},
        // Gemini 2.5 Flash, text in and out (thinking counts as output).
        {"geminiInputPerMillionTokens", "million tokens", 0.30, "", "2026-12-18",
         "https://deploybase.ai/articles/gemini-2.5-pricing (quotes ai.google.dev/gemini-api/docs/pricing)"},
        {"geminiOutputPerMillionTokens", "million tokens", 2.50, "", "2026-12-18",
         "https://deploybase.ai/articles/gemini-2.5-pricing (quotes ai.google.dev/gemini-api/docs/pricing)"},
        // The chat-completions endpoint is the user's: the default model's prices (gpt-4o-mini).
        {"customInputPerMillionTokens", "million tokens", 0.15, "", "2026-12-18",
         "https://www.promptunit.ai/blog/gpt-4o-mini-pricing-guide"},
        {"customOutputPerMillionTokens", "million tokens", 0.60, "", "2026-12-18",
         "https://www.promptunit.ai/blog/gpt-4o-mini-pricing-guide"},
        // Gemini 3.8 Flash TTS: $0.50 per million text tokens in; $9.00 per million audio
        // tokens out at launch, doubling on 2027-01-01. At 32 audio tokens a second, a minute
        // of speech is 1,920 tokens.
        {"synthesisInputPerMillionTokens", "million tokens", 0.50, "", "2026-12-17",
         "https://github.com/BerriAI/litellm/discussions/42776"},
        {"synthesisPerMinute", "minute", 9.00 * 1920 / 1e6, "", "2026-12-17",
         "https://github.com/BerriAI/litellm/discussions/42776"},
        {"synthesisPerMinute", "minute", 18.00 * 1920 / 1e6, "2027-01-01", "2026-12-17",
         "https://github.com/BerriAI/litellm/discussions/42776"},
        // The Live API's published per-minute prices for its flash live model; no price was
        // published for the translation model itself.
        {"liveInputPerMinute", "minute", 0.005, "", "2026-12-17",
         "https://discuss.ai.google.dev/t/pricing-of-speech-to-speech-live-model/140340"},
        {"liveOutputPerMinute", "minute", 0.018, "", "2026-12-17",
         "https://discuss.ai.google.dev/t/pricing-of-speech-to-speech-live-model/140340"},
    };
    return table;
}

std::vector<std::string> priceKeys()
{
    std::vector<std::string> keys;
    for (const Price& price : priceTable()) {
        if (std::find(keys.begin(), keys.end(), price.key) == keys.end())
            keys.emplace_back(price.key);
    }
    return keys;
}

double tablePrice(const std::string& key, const QDate& day)
{
    double usd = 0;
    for (const Price& price : priceTable()) {
        if (key != price.key)
            continue;
        const QDate from = QDate::fromString(QString::fromLatin1(price.effectiveFrom), Qt::ISODate);
        if (!from.isValid() || !day.isValid() || from <= day)
            usd = price.usd;
    }
    return usd;
}

namespace {

double tokens(qint64 counted, qint64 characters)
{
    return static_cast<double>(counted) + static_cast<double>(characters) / charactersPerToken;
}

} // namespace

double estimateCost(const UsageCounts& counts, const QDate& day, const PriceOverrides& overrides)
{
    const auto price = [&](const char* key) {
        const auto found = overrides.find(key);
        return found != overrides.end() ? found->second : tablePrice(key, day);
    };
    const auto perMillion = [](double amount) { return amount / 1e6; };
    double usd = counts.recognitionSeconds / 60.0 * price("recognitionPerMinute");
    usd += perMillion(tokens(counts.gemini.inputTokens, counts.gemini.inputCharacters))
           * price("geminiInputPerMillionTokens");
    usd += perMillion(tokens(counts.gemini.outputTokens, counts.gemini.outputCharacters))
           * price("geminiOutputPerMillionTokens");
    usd += perMillion(tokens(counts.custom.inputTokens, counts.custom.inputCharacters))
           * price("customInputPerMillionTokens");
    usd += perMillion(tokens(counts.custom.outputTokens, counts.custom.outputCharacters))
           * price("customOutputPerMillionTokens");
    usd += perMillion(tokens(0, counts.synthesisCharacters)) * price("synthesisInputPerMillionTokens");
    usd += counts.synthesisSeconds / 60.0 * price("synthesisPerMinute");
    usd += counts.studioSecondsSent / 60.0 * price("liveInputPerMinute");
    usd += counts.studioSecondsReceived / 60.0 * price("liveOutputPerMinute");
    return usd;
}

} // namespace quorlin
