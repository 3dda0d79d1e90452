// The key never shows: failure texts built around a key drawn by the fuzzer (HTTP error
// bodies, transport failures, Live error members, close reasons and connection failures)
// show none of its forms once the program has masked them.
//
// Input: the key's characters, a NUL byte, then a text in which the bytes 1 to 4 stand
// for the key, percent-encoded, in a request address as Qt shows it, and in an address
// fully encoded; the rest is the server's own words.

#include <cstddef>
#include <cstdint>

#include <QUrlQuery>

#include "app/core/app_preferences.h"
#include "app/core/exception.h"
#include "app/i18n/persian_texts.h"
#include "app/studio/google_ai_studio_live_session.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/service_answer.h"
#include "tests/support/manual_clock.h"

using namespace quorlin;

namespace {

// Characters keys are made of, and those that need care in an address or a text.
constexpr char keyAlphabet[] = "AIzaSyB09_-.~+/=&%# ?@:;,$!'()*[]\"\\<>{}|^`";

QString keyFrom(const QByteArray& bytes)
{
    // Google's keys start so; no text of the program contains it.
    QString key = QStringLiteral("AIza");
    for (const char c : bytes)
        key += QLatin1Char(keyAlphabet[static_cast<unsigned char>(c) % (sizeof keyAlphabet - 1)]);
    if (bytes.size() % 3 == 1)
        key += QStringLiteral("é"); // a pasted key may carry a letter outside ASCII
    return key;
}

// The forms of the key a text may carry: as typed, percent-encoded, and the query value
// of `url` as Qt shows and as it sends it (empty when the key is not in the address).
QStringList keyForms(const QString& key, const QUrl& url)
{
    QStringList forms{key};
    if (QUrlQuery(url).hasQueryItem(QStringLiteral("key"))) {
        forms << QString::fromLatin1(QUrl::toPercentEncoding(key))
              << QUrlQuery(url).queryItemValue(QStringLiteral("key"), QUrl::PrettyDecoded)
              << QUrlQuery(url).queryItemValue(QStringLiteral("key"), QUrl::FullyEncoded);
    }
    return forms;
}

QString withKeys(const QByteArray& carrier, const QString& key, const QUrl& url)
{
    QString text = QString::fromUtf8(carrier);
    text.replace(QChar(1), key);
    text.replace(QChar(2), QString::fromLatin1(QUrl::toPercentEncoding(key)));
    text.replace(QChar(3), url.toString());
    text.replace(QChar(4), QString::fromLatin1(url.toEncoded()));
    return text;
}

void checkHidden(const QString& shown, const QStringList& forms, const char* where)
{
    for (const QString& form : forms) {
        if (shown.contains(form)) {
            fprintf(stderr, "%s shows the key as \"%s\" in: %s\n", where, qPrintable(form), qPrintable(shown));
            fuzz::check(false, "a failure text shows no key");
        }
    }
}

QString failureOf(const net::ExchangeResult& outcome, const QUrl& url, const QString& apiKey, const QString& bearer)
{
    try {
        interpretOutcome(outcome, url, keyFormsToMask(url, apiKey, bearer));
    } catch (const Exception& failure) {
        return failure.message();
    }
    fuzz::check(outcome.answered() && outcome.status / 100 == 2, "only a 2xx answer succeeds");
    return {};
}

QByteArray jsonBody(const nlohmann::json& body)
{
    return QByteArray::fromStdString(body.dump());
}

void checkServices(const QString& key, const QByteArray& carrier)
{
    const QUrl origin(QStringLiteral("https://service.example"));
    struct Request {
        QUrl url;
        QString apiKey; // in a header
        QString bearer;
    };
    const Request requests[] = {
        {recognizeUrl(origin, key), {}, {}},
        {geminiTranslateUrl(origin, key), {}, {}},
        {interactionsUrl(origin), key, {}},
        {chatCompletionsUrl(QStringLiteral("https://chat.example/v1")), {}, key},
    };
    for (const Request& request : requests) {
        const QString text = withKeys(carrier, key, request.url);
        const QStringList forms = keyForms(key, request.url);
        const std::string utf8 = text.toStdString();

        net::ExchangeResult transport;
        transport.outcome = net::ExchangeResult::Outcome::TransportFailed;
        transport.reason = text;
        transport.failure = QStringLiteral("Could not reach service.example: ") + text;
        checkHidden(failureOf(transport, request.url, request.apiKey, request.bearer), forms, "a transport failure");

        nlohmann::json nested;
        nested["error"]["message"] = utf8;
        nlohmann::json flat;
        flat["message"] = utf8;
        nlohmann::json listed;
        listed["error"]["message"] = nlohmann::json::array({utf8, 7});
        for (const QByteArray& body : {jsonBody(nested), jsonBody(flat), jsonBody(listed), text.toUtf8()}) {
            net::ExchangeResult answer;
            answer.status = 403;
            answer.body = body;
            checkHidden(failureOf(answer, request.url, request.apiKey, request.bearer), forms, "an error answer");
        }
    }
}

void checkStudio(const QString& key, const QByteArray& carrier)
{
    // The session's address carries the key in its query, like this one.
    const QUrl address = serviceUrl(QUrl(QStringLiteral("wss://live.example")), QStringLiteral("/ws"), key);
    const QString text = withKeys(carrier, key, address);
    const QStringList forms = keyForms(key, address);

    test::ManualClock clock;
    AppPreferences preferences;
    QStringList shown;
    GoogleAiStudioLiveSession session({.apiKey = key, .preferences = &preferences, .clock = &clock},
                                      {.onTranslatedAudio = [](const QByteArray&) {},
                                       .onError = [&](const QString& failure) { shown << failure; },
                                       .onStatus = [](const QString&) {},
                                       .onTranscript = [](const QString&, const QString&) {}});

    nlohmann::json nested;
    nested["error"]["message"] = text.toStdString();
    nlohmann::json flat;
    flat["error"] = text.toStdString();
    session.onMessage(jsonBody(nested), false);
    session.onMessage(jsonBody(flat), true);
    session.onMessage(text.toUtf8(), false); // not JSON: its parse failure is shown
    for (const QString& failure : shown)
        checkHidden(failure, forms, "a Live error");

    // Close reasons and connection failures pass through the same mask before they show.
    checkHidden(session.safeError(persian::studioClosed(text, QStringLiteral("1008"))), forms, "a Live close reason");
    checkHidden(session.safeError(QStringLiteral("Could not connect to the Google Live API: ") + text), forms,
                "a Live connection failure");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    const qsizetype end = input.indexOf('\0');
    if (end < 0)
        return 0;
    const QString key = keyFrom(input.first(end));
    const QByteArray carrier = input.sliced(end + 1);
    checkServices(key, carrier);
    checkStudio(key, carrier);
    return 0;
}
