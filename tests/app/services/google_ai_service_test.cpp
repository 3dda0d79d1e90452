// GoogleAiService against the local fake of Google's services over real TLS: the exact
// requests, the failure texts, the time limits and the masking of keys.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <gtest/gtest.h>

#include "app/core/exception.h"
#include "app/services/google_ai_service.h"
#include "tests/support/audio_stand_in.h"
#include "tests/support/fake_google_services.h"
#include "tests/support/run_task.h"
#include "tests/support/test_tls.h"

namespace quorlin {
namespace {

using namespace std::chrono_literals;
using test::FakeEndpoint;
using test::FakeGoogleServices;
using test::FakeResponse;
using test::runTask;
namespace shapes = test::google_shapes;

// Keys with characters that must be percent-encoded in a query, so that every form in
// which they could leak is checked.
const QString kGoogleKey = QStringLiteral("AIzaTest+Key/With=Reserved&Chars");
// The same key as a query carries it: + becomes %2B, / becomes %2F, = becomes %3D and & becomes
// %26. It is spelled out here, so the expected targets do not depend on the encoder under test.
const QByteArray kGoogleKeyInQuery = "AIzaTest%2BKey%2FWith%3DReserved%26Chars";
// Only letters, digits and hyphens, which percent-encoding leaves alone, so this key has a single
// form to look for.
const QString kCustomKey = QStringLiteral("sk-custom-Distinct1ve");

// Spliced into the expected JSON bodies as it stands, so it must hold no character that JSON would
// escape. It ends without a space because each continuation begins with one.
const std::string kInstructionStart =
    "Translate the spoken text. Return only the translation, with no explanation. Keep names and numbers "
    "accurate and keep the tone natural for voice dubbing.";

// Throws when the recording cannot be opened, which GoogleTest reports as a failure of the running
// test, so no test goes on with empty audio by mistake.
QByteArray utterance()
{
    QFile file(QStringLiteral(QUORLIN_SERVICES_TEST_DATA "/good-evening-16k.pcm"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing test utterance");
    return file.readAll();
}

// Runs the task to its end and returns the message of the quorlin::Exception it failed with.
// Success, or an exception of another kind, is recorded as a test failure and gives an empty
// string, so a caller that only checks for a non-empty text is still told what went wrong.
template <typename T>
std::string failureOf(QCoro::Task<T> task)
{
    try {
        // A normal return falls through to the failure recorded after the handlers; the result
        // itself is dropped.
        runTask(std::move(task));
    } catch (const Exception& e) {
        return e.message().toStdString();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "not a quorlin::Exception: " << e.what();
        return {};
    }
    ADD_FAILURE() << "the operation succeeded";
    return {};
}

// Turns a task with any result into one without, so that recognition, translation and synthesis
// fit the same std::function type in the tables below. The task is taken by value and so lives in
// this coroutine's frame until it has finished.
template <typename T>
QCoro::Task<> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// One request of each kind, its result discarded.
QCoro::Task<> recognizeOnce(const GoogleAiService& service)
{
    // Two bytes are enough for a request; in base64 they are AQI=, which the phrase hint test
    // expects in the body.
    return discard(service.recognize("\x01\x02"));
}

// The text is five characters long, a length the usage test counts on. Callers pass a temporary
// service, which lives until the end of the full expression, so the task has to be run within that
// same expression.
QCoro::Task<> translateOnce(const GoogleAiService& service)
{
    return discard(service.translate(QStringLiteral("Hello")));
}

// The text has four characters, which the usage test multiplies by the number of requests.
QCoro::Task<> synthesizeOnce(const GoogleAiService& service)
{
    return discard(service.synthesize(QStringLiteral("سلام"), QStringLiteral("MALE")));
}

// Looks for the Google key both as typed and as encoded in a query, and for the custom key. A hit
// prints the whole text, so the place of the leak can be seen.
void expectNoKeyIn(const std::string& text)
{
    for (const QByteArray& form : {kGoogleKey.toUtf8(), kGoogleKeyInQuery, kCustomKey.toUtf8()})
        EXPECT_EQ(text.find(form.toStdString()), std::string::npos) << text;
}

// GoogleTest builds a new fixture for each test, so queued answers, recorded requests and changed
// preferences do not carry over. Tests that leave the preferences alone rely on their defaults:
// Google as the provider, en-US as the source and Persian as the target.
class GoogleAiServiceTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test talks to a server that is
    // not listening.
    void SetUp() override { ASSERT_TRUE(fake.listen()) << fake.errorString().toStdString(); }

    // Points speech and Gemini at the same fake, which tells them apart by path. Call it once the
    // fake is listening, since the origin carries its port. Tests that need other limits or a
    // usage callback change the copy they get.
    GoogleAiConnection connection() const
    {
        GoogleAiConnection connection;
        connection.speechOrigin = fake.origin();
        connection.geminiOrigin = fake.origin();
        connection.tlsConfiguration = test::clientTlsConfigurationTrustingTestAuthority();
        return connection;
    }

    // Builds a new service at each call, so a test can change the preferences between two requests
    // and the next call starts from the new values. Passing an empty key stands for a key the user
    // has not entered.
    GoogleAiService service(QString googleKey = kGoogleKey, QString customKey = kCustomKey) const
    {
        return GoogleAiService(preferences, googleKey, customKey, connection());
    }

    // For use after an exchange that reached the fake: the count is a check that does not stop the
    // test, and back() needs at least one recorded request. Tests that send several requests read
    // the last one directly instead.
    const test::RecordedRequest& onlyRequest() const
    {
        EXPECT_EQ(fake.requests().size(), 1u);
        return fake.requests().back();
    }

    std::string origin() const { return fake.origin().toString().toStdString(); }

    FakeGoogleServices fake;
    AppPreferences preferences;
};

// --- Exact requests -----------------------------------------------------------------

TEST_F(GoogleAiServiceTest, RecognizeSendsTheUtteranceWithTheKeyInTheQuery)
{
    preferences.sourceLanguage = QStringLiteral("de-CH"); // sent as stored, even when unknown
    // Kept in a variable because the decoded content of the request is compared with it further
    // down.
    const QByteArray audio = utterance();
    const nlohmann::json response = shapes::recognizeResponse({{"Good", 0.0, 0.4, 1}, {"evening", 0.4, 1.3, 2}});
    // Answers are queued before the call, because the request is sent and answered while runTask
    // is running.
    fake.enqueue(FakeEndpoint::SpeechRecognize, FakeResponse::json(response));

    // The service's JSON comes back whole; picking words or speakers out of it is not part of
    // recognize.
    EXPECT_EQ(runTask(service().recognize(audio)), response);

    const auto& request = onlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/speech:recognize?key=" + kGoogleKeyInQuery);
    // The line above checks the encoded bytes on the wire, this one that decoding them gives the
    // key back, so a key encoded twice would fail.
    EXPECT_EQ(request.queryValue(QStringLiteral("key")), kGoogleKey);
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.header("accept"), "application/json");
    // Recognition carries the key in the query alone, unlike synthesis, which sends it in this
    // header.
    EXPECT_FALSE(request.hasHeader("x-goog-api-key"));
    EXPECT_FALSE(request.hasHeader("authorization"));

    // Standard base64 with padding, decoding to exactly the utterance.
    const std::string content = request.json()["audio"]["content"];
    // The pattern admits + and / but not the - and _ of the URL-safe alphabet, and padding only at
    // the end.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$")).match(QString::fromStdString(content)).hasMatch());
    EXPECT_EQ(content.size() % 4, 0u);
    // With this option a character outside the alphabet gives an empty result, where the default
    // would skip it and could still match the audio.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(content), QByteArray::AbortOnBase64DecodingErrors),
              audio);
    // Compared as text and not as parsed JSON, so the order of the fields and the absence of
    // blanks are fixed too. A field added or moved in the request has to be changed here as well.
    EXPECT_EQ(request.body.toStdString(),
              R"({"config":{"encoding":"LINEAR16","sampleRateHertz":16000,"languageCode":"de-CH",)"
              R"("enableAutomaticPunctuation":true,"enableWordTimeOffsets":true,"diarizationConfig":)"
              R"({"enableSpeakerDiarization":true,"minSpeakerCount":2,"maxSpeakerCount":4},"model":"latest_short"},)"
              R"("audio":{"content":")"
                  + content + R"("}})");
}

TEST_F(GoogleAiServiceTest, GeminiTranslateSendsTheInstructionAndText)
{
    struct Case {
        QString source;
        QString target;
        std::string instructionEnd;
    };
    // A known code is written as the language's name, fa-XA as Persian, while an unknown one goes
    // into the instruction as it is.
    const std::vector<Case> cases{
        {"en-US", "fa-XA", " Source language: English. Target language: Persian."},
        {"en-US", "xx-Unknown", " Source language: English. Target language: xx-Unknown."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        preferences.sourceLanguage = c.source;
        preferences.targetLanguage = c.target;
        // The blanks and the line break around the answer are there to be trimmed; the expected
        // translation starts and ends with a letter.
        fake.enqueue(FakeEndpoint::GeminiGenerateContent,
                     FakeResponse::json(shapes::geminiText("  سلام، خوش آمدید \n")));

        // The quotation marks show that the text is escaped: the body below must hold them as \"
        // inside the JSON string.
        EXPECT_EQ(runTask(service().translate(QStringLiteral("Hello, \"welcome\"!"))),
                  QStringLiteral("سلام، خوش آمدید"));

        // The loop sends one request per case to the same fake, so the case's own request is the
        // last one and onlyRequest would not fit.
        const auto& request = fake.requests().back();
        EXPECT_EQ(request.target, "/v1beta/models/gemini-2.5-flash:generateContent?key=" + kGoogleKeyInQuery);
        EXPECT_EQ(request.header("content-type"), "application/json");
        EXPECT_FALSE(request.hasHeader("x-goog-api-key"));
        EXPECT_FALSE(request.hasHeader("authorization"));
        EXPECT_EQ(request.body.toStdString(),
                  R"({"systemInstruction":{"parts":[{"text":")" + kInstructionStart + c.instructionEnd
                      + R"("}]},"contents":[{"role":"user","parts":[{"text":"Hello, \"welcome\"!"}]}],)"
                      + R"("generationConfig":{"temperature":0.2}})");
    }
}

TEST_F(GoogleAiServiceTest, CustomTranslateSendsBearerToTheNormalisedEndpoint)
{
    preferences.provider = Provider::Custom;
    preferences.customModel = QStringLiteral("my-model");
    // Blanks, a line break and two closing slashes surround the address. All are removed before
    // /chat/completions is added, so the path becomes /openai/v1/chat/completions with single
    // slashes.
    preferences.customEndpoint = QStringLiteral("  ") + fake.origin().toString() + QStringLiteral("/openai/v1//\n");
    fake.enqueue(FakeEndpoint::ChatCompletions, FakeResponse::json(shapes::chatCompletion(" Hola ")));

    EXPECT_EQ(runTask(service().translate(QStringLiteral("Hello"))), QStringLiteral("Hola"));

    const auto& request = onlyRequest();
    // The whole target is compared, which also shows that no key is added to the query of a custom
    // provider.
    EXPECT_EQ(request.target, "/openai/v1/chat/completions");
    EXPECT_EQ(request.header("authorization"), "Bearer " + kCustomKey.toUtf8());
    EXPECT_FALSE(request.hasHeader("x-goog-api-key"));
    EXPECT_EQ(request.header("accept"), "application/json");
    // Neither language is set in this test, so the names in the instruction come from the default
    // preferences.
    EXPECT_EQ(request.body.toStdString(),
              R"({"model":"my-model","temperature":0.2,"messages":[{"role":"system","content":")" + kInstructionStart
                  + R"( Source language: English. Target language: Persian."},{"role":"user","content":"Hello"}]})");
}

// The glossary's terms are phrase hints for recognition and its lines follow the
// instruction; earlier lines go before the new text as turns already answered. Lines of
// the glossary without both sides are left out.
const QString kGlossary = QStringLiteral("Quorlin = کورلین\n  Ada Lovelace=  ایدا لاولیس \nno equals sign\n= orphan\n"
                                         "Quorlin = کورلین\r\nempty =\n");
// Written as it appears inside a JSON string: in this raw literal \n and \" are the escapes
// themselves. Of the six glossary lines two remain: blanks around each side and the carriage
// return are trimmed, the repeated Quorlin line counts once, and the three lines lacking an equals
// sign or one of the sides are dropped.
const std::string kGlossaryInstruction =
    R"(\nGlossary: translate each term on the left of \"=\" as given on its right.)"
    R"(\nQuorlin = کورلین\nAda Lovelace = ایدا لاولیس)";
// Begins with a space because it directly follows the sentence naming the target language. The
// glossary, when there is one, comes after it.
const std::string kContextSentence =
    " The earlier messages are context that has already been translated: translate only the last message.";

TEST_F(GoogleAiServiceTest, RecognizeCarriesTheGlossaryTermsAsPhraseHints)
{
    preferences.glossary = kGlossary;
    fake.enqueue(FakeEndpoint::SpeechRecognize, FakeResponse::json(nlohmann::json::object()));

    runTask(recognizeOnce(service()));

    const auto& request = onlyRequest();
    // Only the left sides of the glossary are sent, in its order and without the repeated term.
    // The speechContexts field stands at the end of the config; the exact request test above, with
    // no glossary, shows it left out altogether.
    EXPECT_EQ(request.body.toStdString(),
              R"({"config":{"encoding":"LINEAR16","sampleRateHertz":16000,"languageCode":"en-US",)"
              R"("enableAutomaticPunctuation":true,"enableWordTimeOffsets":true,"diarizationConfig":)"
              R"({"enableSpeakerDiarization":true,"minSpeakerCount":2,"maxSpeakerCount":4},"model":"latest_short",)"
              R"("speechContexts":[{"phrases":["Quorlin","Ada Lovelace"]}]},"audio":{"content":"AQI="}})");
}

TEST_F(GoogleAiServiceTest, TranslationCarriesTheGlossaryAndEarlierLines)
{
    // Each turn is the original and its translation, and becomes two messages in the body: one
    // from the user, one as the answer.
    const QList<TranslationTurn> earlier{{QStringLiteral("Good evening."), QStringLiteral("عصر بخیر.")},
                                         {QStringLiteral("I'm Ada."), QStringLiteral("من ایدا هستم.")}};
    const std::string instruction = kInstructionStart + " Source language: English. Target language: Persian.";
    struct Case {
        const char* what;
        QString glossary;
        QList<TranslationTurn> earlier;
        // Both providers get the same instruction and the same turns in different shapes. Gemini
        // holds the instruction apart and calls the answering side "model"; chat completions puts
        // it first among the messages and says "assistant".
        std::string geminiBody;
        std::string chatBody;
    };
    // The second case has a glossary text without any entry, which must leave no trace in the
    // instruction. The third keeps only the later of the two turns and fixes the order: languages,
    // context sentence, glossary. The chat bodies name the default model, since the test sets
    // none.
    const std::vector<Case> cases{
        {"glossary only",
         kGlossary,
         {},
         R"({"systemInstruction":{"parts":[{"text":")" + instruction + kGlossaryInstruction
             + R"("}]},"contents":[{"role":"user","parts":[{"text":"Hello"}]}],"generationConfig":{"temperature":0.2}})",
         R"({"model":"gpt-4o-mini","temperature":0.2,"messages":[{"role":"system","content":")" + instruction
             + kGlossaryInstruction + R"("},{"role":"user","content":"Hello"}]})"},
        {"earlier lines only", QStringLiteral("no entries"), earlier,
         R"({"systemInstruction":{"parts":[{"text":")" + instruction + kContextSentence
             + R"("}]},"contents":[{"role":"user","parts":[{"text":"Good evening."}]},)"
             + R"({"role":"model","parts":[{"text":"عصر بخیر."}]},{"role":"user","parts":[{"text":"I'm Ada."}]},)"
             + R"({"role":"model","parts":[{"text":"من ایدا هستم."}]},{"role":"user","parts":[{"text":"Hello"}]}],)"
             + R"("generationConfig":{"temperature":0.2}})",
         R"({"model":"gpt-4o-mini","temperature":0.2,"messages":[{"role":"system","content":")" + instruction
             + kContextSentence + R"("},{"role":"user","content":"Good evening."},)"
             + R"({"role":"assistant","content":"عصر بخیر."},{"role":"user","content":"I'm Ada."},)"
             + R"({"role":"assistant","content":"من ایدا هستم."},{"role":"user","content":"Hello"}]})"},
        {"both", kGlossary, earlier.mid(1),
         R"({"systemInstruction":{"parts":[{"text":")" + instruction + kContextSentence + kGlossaryInstruction
             + R"("}]},"contents":[{"role":"user","parts":[{"text":"I'm Ada."}]},)"
             + R"({"role":"model","parts":[{"text":"من ایدا هستم."}]},{"role":"user","parts":[{"text":"Hello"}]}],)"
             + R"("generationConfig":{"temperature":0.2}})",
         R"({"model":"gpt-4o-mini","temperature":0.2,"messages":[{"role":"system","content":")" + instruction
             + kContextSentence + kGlossaryInstruction + R"("},{"role":"user","content":"I'm Ada."},)"
             + R"({"role":"assistant","content":"من ایدا هستم."},{"role":"user","content":"Hello"}]})"},
    };
    // Set once for all cases: the Gemini requests go to the origin given by connection(), so the
    // endpoint matters only while the provider is Custom.
    preferences.customEndpoint = fake.origin().toString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        preferences.glossary = c.glossary;
        preferences.provider = Provider::Google;
        fake.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(shapes::geminiText("سلام")));
        // The provider is switched before service() is called, so one case checks both bodies with
        // the same glossary and turns.
        EXPECT_EQ(runTask(service().translate(QStringLiteral("Hello"), c.earlier)), QStringLiteral("سلام"));
        EXPECT_EQ(fake.requests().back().body.toStdString(), c.geminiBody);

        preferences.provider = Provider::Custom;
        fake.enqueue(FakeEndpoint::ChatCompletions, FakeResponse::json(shapes::chatCompletion("سلام")));
        EXPECT_EQ(runTask(service().translate(QStringLiteral("Hello"), c.earlier)), QStringLiteral("سلام"));
        EXPECT_EQ(fake.requests().back().body.toStdString(), c.chatBody);
    }
}

// Every request is counted as it is sent, failed ones too; an answer that gives its
// tokens replaces the characters that stood in for them.
TEST_F(GoogleAiServiceTest, EachRequestIsCountedWhenSentAndCorrectedByItsAnswer)
{
    UsageCounts total;
    int reports = 0;
    GoogleAiConnection counted = connection();
    // Reports are added up, so a correction has to arrive as a difference: tokens are added and
    // the characters counted at sending are taken off again. The lambda refers to the locals
    // above, which outlive every service built here.
    counted.onUsage = [&](const UsageCounts& usage) {
        total += usage;
        ++reports;
    };
    // Hides the fixture's service() so that each request in this test goes through the connection
    // with the usage callback.
    const auto service = [&] { return GoogleAiService(preferences, kGoogleKey, kCustomKey, counted); };
    // The length of the instruction for the default languages without glossary or context;
    // together with the text it is what one translation request counts in characters.
    const qint64 instruction = translationInstruction(QStringLiteral("en-US"), QStringLiteral("fa-XA")).size();
    const qint64 hello = 5;

    fake.enqueue(FakeEndpoint::SpeechRecognize,
                 FakeResponse::json(shapes::error(500, QStringLiteral("Internal"), QStringLiteral("INTERNAL")), 500));
    // The request fails with status 500 and still counts, with the length of its audio. The values
    // 1.5 and, further down, 0.5 are exact in binary, so comparing them for equality is sound.
    EXPECT_FALSE(failureOf(service().recognize(QByteArray(test::capturedBytes(1500ms), '\0'))).empty());
    EXPECT_EQ(total.recognitionRequests, 1);
    EXPECT_EQ(total.recognitionSeconds, 1.5);

    nlohmann::json withTokens = shapes::geminiText(QStringLiteral("سلام"));
    // Thinking tokens count as output, so this answer is worth 40 tokens in and 3 + 9 = 12 out.
    withTokens["usageMetadata"] = {{"promptTokenCount", 40}, {"candidatesTokenCount", 3}, {"thoughtsTokenCount", 9}};
    fake.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(withTokens));
    nlohmann::json withoutTokens = shapes::geminiText(QStringLiteral("سلام"));
    // Removed so that the second answer gives no tokens and its characters have to stand.
    withoutTokens.erase("usageMetadata");
    fake.enqueue(FakeEndpoint::GeminiGenerateContent, FakeResponse::json(withoutTokens));
    runTask(translateOnce(service()));
    runTask(translateOnce(service()));
    // Two requests. The first gave its tokens, 40 in and 12 out, and its characters were taken
    // back; the second gave none, so the instruction and the five letters of Hello remain as input
    // and the four letters of the answer as output.
    EXPECT_EQ(total.gemini, (TranslationUsage{2, 40, 12, instruction + hello, 4}));

    preferences.provider = Provider::Custom;
    preferences.customEndpoint = fake.origin().toString();
    nlohmann::json chat = shapes::chatCompletion(QStringLiteral("Hola"));
    chat["usage"] = {{"prompt_tokens", 30}, {"completion_tokens", 2}, {"total_tokens", 32}};
    fake.enqueue(FakeEndpoint::ChatCompletions, FakeResponse::json(chat));
    fake.enqueue(FakeEndpoint::ChatCompletions, FakeResponse::dropAfterRequest());
    runTask(translateOnce(service()));
    EXPECT_FALSE(failureOf(translateOnce(service())).empty());
    // The answered request leaves 30 and 2 tokens. The dropped one had already been counted, so
    // its input characters stay, and with no answer there are no output characters.
    EXPECT_EQ(total.custom, (TranslationUsage{2, 30, 2, instruction + hello, 0}));

    fake.enqueue(FakeEndpoint::GeminiInteractions,
                 FakeResponse::json(shapes::interactionsAudio(QByteArray(test::dubBytes(500ms), 1))));
    // The second synthesis is refused. It still adds its request and its four characters, but no
    // seconds of audio.
    fake.enqueue(
        FakeEndpoint::GeminiInteractions,
        FakeResponse::json(shapes::error(429, QStringLiteral("quota"), QStringLiteral("RESOURCE_EXHAUSTED")), 429));
    runTask(synthesizeOnce(service()));
    EXPECT_FALSE(failureOf(synthesizeOnce(service())).empty());
    EXPECT_EQ(total.synthesisRequests, 2);
    EXPECT_EQ(total.synthesisCharacters, 2 * 4);
    EXPECT_EQ(total.synthesisSeconds, 0.5);
    // Only that reports arrived is checked, not how many: counting and correcting may be split
    // into any number of calls as long as the sums agree.
    EXPECT_GT(reports, 0);
}

TEST_F(GoogleAiServiceTest, SynthesizeSendsTheKeyHeaderAndTheVoiceForTheGender)
{
    const std::string masculine = "Speak with a natural adult masculine voice.";
    const std::string feminine = "Speak with a natural adult feminine voice.";
    struct Case {
        QString gender;
        // A chosen voice replaces only the voice name; the style sentence still follows the
        // gender, as the last two cases show.
        QString chosenVoice; // empty: the gender's standard voice
        std::string voice;
        std::string style;
    };
    // The gender is read without regard to case, and AUTO gets the feminine voice and style.
    const std::vector<Case> cases{{"MALE", "", "Puck", masculine},           {"male", "", "Puck", masculine},
                                  {"FEMALE", "", "Kore", feminine},          {"AUTO", "", "Kore", feminine},
                                  {"MALE", "Algenib", "Algenib", masculine}, {"FEMALE", "Leda", "Leda", feminine}};
    // Persian with a zero-width non-joiner (U+200C) inside a word.
    const QString text = QStringLiteral("به کورلین خوش آمدید؛ می\u200Cشنوید؟");
    // The zero bytes inside would cut the audio short if it were handled as a C string; synthesize
    // has to return all eight bytes unchanged.
    const QByteArray pcm = QByteArray::fromHex("0100ff7f0080feff");

    for (const auto& [gender, chosenVoice, voice, style] : cases) {
        SCOPED_TRACE(gender.toStdString() + " " + voice);
        fake.enqueue(FakeEndpoint::GeminiInteractions, FakeResponse::json(shapes::interactionsAudio(pcm)));

        EXPECT_EQ(runTask(service().synthesize(text, gender, chosenVoice)), pcm);

        const auto& request = fake.requests().back();
        EXPECT_EQ(request.target, "/v1beta/interactions");
        // Synthesis sends the key as it is in a header, with no percent-encoding, and the target
        // above carries no query.
        EXPECT_EQ(request.header("x-goog-api-key"), kGoogleKey.toUtf8());
        EXPECT_FALSE(request.hasHeader("authorization"));
        EXPECT_EQ(request.body.toStdString(),
                  R"({"model":"gemini-3.8-flash-tts","input":[{"type":"user_input","content":[{"type":"text","text":")"
                      + text.toStdString() + R"(","annotations":[{"type":"speech_metadata","style":")" + style
                      + R"("}]}]}],"response_format":{"type":"audio","mime_type":"audio/l16","sample_rate":24000},)"
                      + R"("generation_config":{"speech_config":[{"voice":")" + voice + R"("}]}})");
    }
    // Every request had a connection of its own.
    EXPECT_EQ(fake.connectionCount(), static_cast<int>(cases.size()));
}

TEST_F(GoogleAiServiceTest, EmptySuccessfulBodyIsAnEmptyObject)
{
    // An empty body is not valid JSON, yet with status 200 it counts as an answer with nothing
    // recognized. With an error status it fails with the status instead, as the 502 case further
    // down shows.
    fake.enqueue(FakeEndpoint::SpeechRecognize, FakeResponse::raw(200, QByteArray()));
    EXPECT_EQ(runTask(service().recognize(utterance())), nlohmann::json::object());
}

// --- Failures before anything is sent -------------------------------------------------

TEST_F(GoogleAiServiceTest, MissingKeysAndMalformedEndpointFailWithoutSending)
{
    struct Case {
        const char* name;
        Provider provider;
        QString endpoint;
        QString googleKey;
        QString customKey;
        // Takes the service as an argument because each case builds one with its own keys.
        std::function<QCoro::Task<>(const GoogleAiService&)> operation;
        std::string expected;
    };
    const std::string googleMissing = "کلید Google API را در تنظیمات وارد کنید.";
    // Where one key is missing the other is present, so neither is accepted in place of the other.
    // The last case has both keys and fails on the blank in the host name; its expected text is
    // asked of Qt for the complete address, path included, so it follows the wording of the Qt in
    // use.
    const std::vector<Case> cases{
        {"recognize", Provider::Google, "", "", kCustomKey, recognizeOnce, googleMissing},
        {"Gemini translate", Provider::Google, "", "", kCustomKey, translateOnce, googleMissing},
        {"custom translate", Provider::Custom, fake.origin().toString(), kGoogleKey, "", translateOnce,
         "کلید API اختصاصی را در تنظیمات وارد کنید."},
        {"synthesize", Provider::Google, "", "", kCustomKey, synthesizeOnce,
         "برای صدای دوبله، کلید Google API لازم است."},
        {"malformed endpoint", Provider::Custom, "https://exa mple.com/v1", kGoogleKey, kCustomKey, translateOnce,
         QUrl("https://exa mple.com/v1/chat/completions", QUrl::StrictMode).errorString().toStdString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences.provider = c.provider;
        preferences.customEndpoint = c.endpoint;
        EXPECT_EQ(failureOf(c.operation(service(c.googleKey, c.customKey))), c.expected);
    }
    // Not even a connection may be opened, which is stricter than finding no request.
    EXPECT_EQ(fake.connectionCount(), 0);
}

// --- Failures of the exchange ---------------------------------------------------------

TEST_F(GoogleAiServiceTest, ErrorResponsesFailWithTheServicesMessage)
{
    const std::string keyInText = kGoogleKey.toStdString();
    const std::string keyInUrl = kGoogleKeyInQuery.toStdString();
    // The messages name host and port, and the port is known only once the fake is listening.
    const std::string host = "127.0.0.1:" + std::to_string(fake.port());
    struct Case {
        const char* name;
        FakeResponse response;
        std::string expected;
    };
    FakeResponse redirect = FakeResponse::raw(307, QByteArray());
    // The redirect leads back to the fake, so following it would add a request and upset the count
    // at the end of the test.
    redirect.headers.append({"Location", fake.origin().toEncoded() + "/v1/elsewhere"});
    // The text is taken from error.message, then from a top-level message, and failing both is
    // HTTP with the status. A message that is not a string is shown as its JSON, so the number 42
    // becomes "42". Unreadable bodies are reported with the host and status, even when the status
    // is 200.
    const std::vector<Case> cases{
        {"error.message",
         FakeResponse::json(shapes::error(400, "Invalid recognition config.", "INVALID_ARGUMENT"), 400),
         "Invalid recognition config."},
        {"top-level message", FakeResponse::json({{"object", "error"}, {"message", "Rate limit reached"}}, 429),
         "Rate limit reached"},
        {"error that is not an object", FakeResponse::json({{"error", "overloaded"}, {"message", "Try later"}}, 503),
         "Try later"},
        {"error without message", FakeResponse::json({{"error", {{"code", 503}, {"status", "UNAVAILABLE"}}}}, 503),
         "HTTP 503"},
        {"message that is not a text", FakeResponse::json({{"error", {{"message", 42}}}}, 400), "42"},
        {"empty object", FakeResponse::json(nlohmann::json::object(), 500), "HTTP 500"},
        {"empty body", FakeResponse::raw(502, QByteArray()), "HTTP 502"},
        {"redirect, not followed", redirect, "HTTP 307"},
        // A body that cannot be read fails as such, whatever the status.
        {"HTML error page", FakeResponse::htmlErrorPage(502),
         host + " answered HTTP 502 with a page that is not JSON."},
        {"HTML page with 200", FakeResponse::raw(200, "<html><body>Sign in to continue</body></html>", "text/html"),
         host + " answered HTTP 200 with a page that is not JSON."},
        {"error wrapped in an array", FakeResponse::raw(400, R"([{"error":{"code":400,"message":"Bad"}}])"),
         host + " answered HTTP 400 with JSON that is not an object."},
        {"top-level array", FakeResponse::raw(200, "[]"), host + " answered HTTP 200 with JSON that is not an object."},
        {"invalid UTF-8", FakeResponse::raw(200, "{\"results\":\"\xC3\x28\"}"),
         host + " answered HTTP 200 with a body that is not valid UTF-8."},
        {"message nested a hundred thousand deep",
         FakeResponse::raw(400, R"({"error":{"message":)" + QByteArray(100000, '[') + QByteArray(100000, ']') + "}}"),
         host + " answered HTTP 400 with JSON nested too deeply."},
        {"key echoed by the service",
         FakeResponse::json(
             shapes::error(400, QString::fromStdString("API key " + keyInText + " not valid (?key=" + keyInUrl + ")"),
                           "INVALID_ARGUMENT"),
             400),
         "API key [کلید API] not valid (?key=[کلید API])"},
    };
    const QByteArray audio = utterance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake.enqueue(FakeEndpoint::SpeechRecognize, c.response);
        // Recognition stands in for the other operations here; headers and custom keys have a test
        // of their own below.
        const std::string failure = failureOf(service().recognize(audio));
        EXPECT_EQ(failure, c.expected);
        expectNoKeyIn(failure);
    }
    // One request per case: no error status, 429 and 503 included, leads to another attempt.
    EXPECT_EQ(fake.requests().size(), cases.size());
}

TEST_F(GoogleAiServiceTest, KeysSentInHeadersAreMaskedToo)
{
    // This key travelled in a header and not in an address, so masking cannot rest on cleaning up
    // the URL alone.
    fake.enqueue(FakeEndpoint::GeminiInteractions,
                 FakeResponse::json(shapes::error(403, "Key " + kGoogleKey + " is blocked", "PERMISSION_DENIED"), 403));
    EXPECT_EQ(failureOf(service().synthesize(QStringLiteral("سلام"), QStringLiteral("FEMALE"))),
              "Key [کلید API] is blocked");

    preferences.provider = Provider::Custom;
    preferences.customEndpoint = fake.origin().toString() + QStringLiteral("/v1");
    // Here the service echoes the custom key, which has to be masked just like the Google key.
    fake.enqueue(FakeEndpoint::ChatCompletions,
                 FakeResponse::json({{"error", {{"message", "Incorrect API key: " + kCustomKey.toStdString()}}}}, 401));
    EXPECT_EQ(failureOf(service().translate(QStringLiteral("Hello"))), "Incorrect API key: [کلید API]");
}

TEST_F(GoogleAiServiceTest, TransportFailuresAndTimeLimits)
{
    struct Case {
        const char* name;
        test::ServerIdentity identity;
        // Changes the server or the connection just before the request; it may also move the
        // connection to another port.
        std::function<void(FakeGoogleServices&, GoogleAiConnection&)> arrange;
        std::function<std::string(const FakeGoogleServices&)> expected; // empty: any text
        // Set where the message ends in words from the system or the TLS library, which differ
        // between machines; only the beginning is then compared.
        bool prefixOnly = false;
    };
    const std::vector<Case> cases{
        {"connection refused", test::ServerIdentity::Trusted,
         [](FakeGoogleServices&, GoogleAiConnection& connection) {
             // The listener is destroyed when this lambda returns, which leaves a port that was
             // free a moment ago and has nobody listening on it.
             QTcpServer closed;
             ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
             connection.speechOrigin.setPort(closed.serverPort());
         },
         [](const FakeGoogleServices&) { return std::string("Could not reach 127.0.0.1:"); }, true},
        {"TLS handshake stalled", test::ServerIdentity::Trusted,
         [](FakeGoogleServices& server, GoogleAiConnection& connection) {
             // The TCP connection is accepted but the handshake does not go on, so this shows that
             // the connection limit covers TLS as well.
             server.setStallHandshakes(true);
             connection.connectTimeout = 500ms;
         },
         [](const FakeGoogleServices& server) {
             return "No connection to 127.0.0.1:" + std::to_string(server.port()) + " within 500 ms.";
         }},
        {"headers stalled", test::ServerIdentity::Trusted,
         [](FakeGoogleServices& server, GoogleAiConnection& connection) {
             // The connection is up and the request has been sent, so the limit on the start of
             // the response applies and the message differs from the one for connecting.
             server.enqueue(FakeEndpoint::SpeechRecognize, FakeResponse::stallBeforeHeaders());
             connection.responseStartTimeout = 500ms;
         },
         [](const FakeGoogleServices& server) {
             return "No response from 127.0.0.1:" + std::to_string(server.port()) + " within 500 ms.";
         }},
        {"reset in the middle of the body", test::ServerIdentity::Trusted,
         [](FakeGoogleServices& server, GoogleAiConnection&) {
             // The headers have arrived by then, so no time limit is involved. The wording is left
             // open; the failure must only be non-empty and free of keys.
             server.enqueue(
                 FakeEndpoint::SpeechRecognize,
                 FakeResponse::json(shapes::recognizeResponse({{"Good", 0, 0.4, 1}, {"evening", 0.4, 1.3, 1}}))
                     .resetMidBody());
         },
         nullptr},
        {"untrusted certificate", test::ServerIdentity::Untrusted, [](FakeGoogleServices&, GoogleAiConnection&) {},
         [](const FakeGoogleServices& server) {
             return "Could not reach 127.0.0.1:" + std::to_string(server.port()) + ": SSL handshake failed";
         },
         true},
    };
    const QByteArray audio = utterance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own server, since the certificate is given at construction and a
        // stalled handshake must not reach the next case.
        FakeGoogleServices::Options options;
        options.tls = test::serverTlsConfiguration(c.identity);
        FakeGoogleServices server(options);
        ASSERT_TRUE(server.listen());
        // The this-> is needed: without it the name would mean the variable being declared. The
        // connection trusts the test authority in every case, so only the server's certificate
        // decides whether the handshake succeeds.
        GoogleAiConnection connection = this->connection();
        connection.speechOrigin = server.origin();
        // Comes after the origin is set, because the refused case changes the port of that origin.
        c.arrange(server, connection);

        const std::string failure =
            failureOf(GoogleAiService(preferences, kGoogleKey, kCustomKey, connection).recognize(audio));
        EXPECT_FALSE(failure.empty());
        if (c.expected && c.prefixOnly) {
            // Searching backwards from position 0 can match only at the start, so this asks
            // whether the failure begins with the expected text.
            EXPECT_EQ(failure.rfind(c.expected(server), 0), 0u) << failure;
        } else if (c.expected) {
            EXPECT_EQ(failure, c.expected(server));
        }
        expectNoKeyIn(failure);
    }
}

// Each request is billed: one that reached the service is never sent again, not even
// when the connection drops before the answer.
TEST_F(GoogleAiServiceTest, ADroppedConnectionFailsAndNothingIsSentTwice)
{
    struct Case {
        const char* name;
        FakeEndpoint endpoint;
        Provider provider;
        std::function<QCoro::Task<>(const GoogleAiService&)> operation;
    };
    const std::vector<Case> cases{
        {"recognize", FakeEndpoint::SpeechRecognize, Provider::Google, recognizeOnce},
        {"Gemini translate", FakeEndpoint::GeminiGenerateContent, Provider::Google, translateOnce},
        {"chat completions", FakeEndpoint::ChatCompletions, Provider::Custom, translateOnce},
        {"synthesize", FakeEndpoint::GeminiInteractions, Provider::Google, synthesizeOnce},
    };
    // The Google cases ignore the endpoint, so it can be set once before the loop.
    preferences.customEndpoint = fake.origin().toString() + QStringLiteral("/v1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences.provider = c.provider;
        // A handler answers every request to the endpoint, so a second attempt would be dropped
        // and recorded too and would show in the count below.
        fake.setHandler(c.endpoint, [](const test::RecordedRequest&) { return FakeResponse::dropAfterRequest(); });

        const std::string failure = failureOf(c.operation(service()));

        EXPECT_EQ(failure, "Could not reach 127.0.0.1:" + std::to_string(fake.port()) + ": Connection closed");
        // Counted per endpoint because the fake keeps the requests of earlier cases; the two
        // translations are told apart by their endpoints.
        EXPECT_EQ(fake.requestsTo(c.endpoint).size(), 1u);
        expectNoKeyIn(failure);
    }
}

TEST_F(GoogleAiServiceTest, SlowBodyIsNotLimited)
{
    GoogleAiConnection limited = connection();
    // Limits only the wait for the response to begin. Five pieces 400 ms apart run to about 2 s,
    // so a limit on the whole exchange would cut this answer off.
    limited.responseStartTimeout = 1s;
    const nlohmann::json response = shapes::recognizeResponse({{"Good", 0, 0.4, 1}, {"evening", 0.4, 1.3, 2}});
    // The body takes about two seconds, twice the response limit.
    fake.enqueue(FakeEndpoint::SpeechRecognize, FakeResponse::json(response).slowly(5, 400ms));

    // Comparing the complete JSON shows that the late pieces arrived as well.
    EXPECT_EQ(runTask(GoogleAiService(preferences, kGoogleKey, kCustomKey, limited).recognize(utterance())), response);
}

} // namespace
} // namespace quorlin
