/*
 * Splits a recogniser's word list into consecutive runs of one speaker and cuts the audio that
 * belongs to a run. groupSpeakerWords walks the JSON words in order, converts their offsets with
 * timeOffsetMs and feeds them to a RunBuilder, which closes a run whenever the label changes.
 * speakerAudio then turns a run's offsets into a byte range of the utterance. Words and offsets
 * that cannot be used are passed over, so a run may lack a start or an end.
 */
#include "app/engine/speaker_runs.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/core/json_member.h"
#include "app/core/json_text.h"
#include "channel/contract.h"
#include "channel/pcm_length.h"

namespace quorlin {

namespace {

// Collects words in spoken order; finish() comes last. Labels A, A, B, A give three runs, since a
// speaker who returns starts a new one.
class RunBuilder {
public:
    void add(const QString& label, const QString& word, std::optional<qint64> start, std::optional<qint64> end)
    {
        // Closing comes before the label is overwritten, because close() stamps the run with
        // currentLabel_.
        if (!pending_.isEmpty() && label != currentLabel_)
            close();
        currentLabel_ = label;
        pending_.append(word);
        // The range only widens, so words out of time order still give the earliest start and
        // latest end, and a word without offsets leaves it alone.
        if (start && (!runStart_ || *runStart_ > *start))
            runStart_ = start;
        if (end && (!runEnd_ || *runEnd_ < *end))
            runEnd_ = end;
    }

    QList<SpeakerUtterance> finish()
    {
        // No label change follows the last run, so it is closed here.
        close();
        return runs_;
    }

private:
    void close()
    {
        const QString text = pending_.join(QLatin1Char(' ')).trimmed();
        if (!text.isEmpty()) {
            runs_.append({currentLabel_.isEmpty() ? QStringLiteral("1") : currentLabel_, text, runStart_, runEnd_});
        }
        // Without these resets the next run would inherit this one's words and offsets.
        pending_.clear();
        runStart_.reset();
        runEnd_.reset();
    }

    QList<SpeakerUtterance> runs_;
    QString currentLabel_;
    QStringList pending_;
    std::optional<qint64> runStart_;
    std::optional<qint64> runEnd_;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Blanks, a sign, digits with at most one point among or around them (at least one
// digit), an exponent, blanks. Read in one pass: a pattern matcher that recurses per
// character overflows the stack on an offset of a few hundred thousand digits.
bool isDecimalNumber(std::string_view text)
{
    std::size_t i = 0;
    // Returns how many digits were passed, so that the callers can insist on at least one.
    const auto skipDigits = [&] {
        const std::size_t start = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        return i - start;
    };
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = skipDigits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        digits += skipDigits();
    }
    // "5." and ".5" pass, while "." or a lone sign stops here.
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (skipDigits() == 0)
            return false;
    }
    while (i < text.size() && isBlank(text[i]))
        ++i;
    // Anything left over, as in "1.3x", rejects the text; strtod alone would accept the leading
    // number.
    return i == text.size();
}

} // namespace

std::optional<qint64> timeOffsetMs(const nlohmann::json* value)
{
    if (!value || value->is_null())
        return std::nullopt;
    QString text = jsonTextForm(value);
    // Only the first "s" goes: "1.300s" becomes "1.300" and then 1300, while "1ss" keeps one and
    // is rejected below.
    if (const auto s = text.indexOf(QLatin1Char('s')); s >= 0)
        text.remove(s, 1);
    const std::string candidate = text.toStdString();
    if (!isDecimalNumber(candidate))
        return std::nullopt;
    const double milliseconds = std::round(std::strtod(candidate.c_str(), nullptr) * 1000.0);
    // Out-of-range values cannot be offsets into an utterance.
    if (!std::isfinite(milliseconds) || std::abs(milliseconds) > 9.0e15)
        return std::nullopt;
    // The range check above keeps this cast defined; a double that does not fit in qint64 must not
    // be converted.
    return static_cast<qint64>(milliseconds);
}

QList<SpeakerUtterance> groupSpeakerWords(const nlohmann::json& words)
{
    RunBuilder runs;
    if (!words.is_array())
        return runs.finish();
    for (const auto& element : words) {
        if (!element.is_object())
            continue;
        const QString word = jsonTextForm(jsonMember(element, "word")).trimmed();
        if (word.isEmpty())
            continue;
        const auto* labelValue = jsonMember(element, "speakerLabel");
        if (!labelValue)
            labelValue = jsonMember(element, "speakerTag");
        const QString label = labelValue ? jsonTextForm(labelValue) : QStringLiteral("1");
        runs.add(label, word, timeOffsetMs(jsonMember(element, "startTime")),
                 timeOffsetMs(jsonMember(element, "endTime")));
    }
    return runs.finish();
}

QByteArrayView speakerAudio(QByteArrayView utterance, const SpeakerUtterance& run)
{
    using std::chrono::milliseconds;
    constexpr milliseconds margin(100);
    constexpr qint64 shortestSlice = 200 * channel::pcmBytesPerFrame;
    const auto bytesAt = [](milliseconds at) { return channel::pcmBytes(at, channel::audioSampleRate); };
    if (run.startMs && run.endMs && *run.startMs < *run.endMs) {
        // Both ends are clamped to the utterance: a run from 1000 to 1500 ms asks for 900 to 1600
        // ms, and one starting at 50 ms begins at byte 0.
        const qint64 end = std::min<qint64>(utterance.size(), bytesAt(milliseconds(*run.endMs) + margin));
        const qint64 start = std::max<qint64>(0, bytesAt(milliseconds(*run.startMs) - margin));
        // Offsets beyond the utterance make the difference negative, so this test also keeps
        // sliced() within its bounds.
        if (end - start >= shortestSlice)
            return utterance.sliced(start, end - start);
    }
    return utterance;
}

} // namespace quorlin
