#include <gmock/gmock.h>

#include "app/core/app_preferences.h"

namespace quorlin {
namespace {

using nlohmann::json;

TEST(AppPreferencesTest, DefaultsAreWrittenCompactlyInTheirFixedOrder)
{
    EXPECT_EQ(AppPreferences().toJson().dump(),
              R"({"interfaceLanguage":"fa","sourceLanguage":"en-US","targetLanguage":"fa-XA",)"
              R"("provider":"google","googleMode":"cloud",)"
              R"("customEndpoint":"https://api.openai.com/v1/chat/completions","customModel":"gpt-4o-mini",)"
              R"("subtitlesEnabled":true,"dubbingEnabled":true,"automaticGender":true,)"
              R"("launchAtStartup":false,"closeToTray":true,"originalVolume":0.24,"dubbedVolume":0.92,)"
              R"("captionOverlayShown":false,"captionOverlayX":null,"captionOverlayY":null,)"
              R"("captionOverlayWidth":900,"captionOverlayHeight":170,"captionOverlayFontSize":30,)"
              R"("captionOverlayClickThrough":false,"glossary":"","translationContext":false,"voicePerSpeaker":false,)"
              R"("catchUp":true,"dailyLimit":0.0,"priceOverrides":{}})");
}

struct ReadCase {
    const char* what;
    const char* stored;
    std::function<void(AppPreferences&)> expectedChange; // applied to the defaults
};

class AppPreferencesReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(AppPreferencesReadTest, ReadsWhatIsUsableAndDefaultsTheRest)
{
    AppPreferences expected;
    if (GetParam().expectedChange)
        GetParam().expectedChange(expected);
    EXPECT_EQ(AppPreferences::fromJson(json::parse(GetParam().stored)), expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Files, AppPreferencesReadTest,
    testing::Values(
        ReadCase{"no keys", "{}", nullptr},
        ReadCase{"nulls", R"({"provider":null,"dubbingEnabled":null,"originalVolume":null})", nullptr},
        ReadCase{"wrong types", R"({"provider":1,"dubbingEnabled":"false","originalVolume":"0.5","sourceLanguage":[]})",
                 nullptr},
        ReadCase{"integer volume", R"({"originalVolume":1})", [](AppPreferences& p) { p.originalVolume = 1.0; }},
        ReadCase{"volume out of range kept", R"({"dubbedVolume":3.5})",
                 [](AppPreferences& p) { p.dubbedVolume = 3.5; }},
        ReadCase{"empty provider kept", R"({"provider":""})", [](AppPreferences& p) { p.setProviderWord(""); }},
        ReadCase{"unknown code kept", R"({"targetLanguage":"sv-SE"})",
                 [](AppPreferences& p) { p.targetLanguage = "sv-SE"; }},
        ReadCase{"every field", R"({"interfaceLanguage":"en","sourceLanguage":"de-DE","targetLanguage":"ja-JP",
        "provider":"custom","googleMode":"aiStudio","customEndpoint":"http://localhost:8000/v1/chat/completions",
        "customModel":"llama","subtitlesEnabled":false,"dubbingEnabled":false,"automaticGender":false,
        "launchAtStartup":true,"closeToTray":false,"originalVolume":0,"dubbedVolume":0.5,"theme":"dark"})",
                 [](AppPreferences& p) {
                     p = {"en",
                          "de-DE",
                          "ja-JP",
                          Provider::Custom,
                          GoogleMode::AiStudio,
                          "http://localhost:8000/v1/chat/completions",
                          "llama",
                          false,
                          false,
                          false,
                          true,
                          false,
                          0.0,
                          0.5};
                 }},
        ReadCase{"the caption overlay's keys; whole numbers rounded, a place may be negative",
                 R"({"captionOverlayShown":true,"captionOverlayX":-1200,"captionOverlayY":40.6,)"
                 R"("captionOverlayWidth":640,"captionOverlayHeight":1e12,"captionOverlayFontSize":"big",)"
                 R"("captionOverlayClickThrough":true})",
                 [](AppPreferences& p) {
                     p.captionOverlayShown = true;
                     p.captionOverlayX = -1200;
                     p.captionOverlayY = 41;
                     p.captionOverlayWidth = 640;
                     p.captionOverlayHeight = 1000000000;
                     p.captionOverlayClickThrough = true;
                 }},
        ReadCase{"the cost settings; a price that is not a non-negative number is left out",
                 R"({"dailyLimit":2.5,"priceOverrides":{"recognitionPerMinute":0.016,"liveInputPerMinute":-1,)"
                 R"("synthesisPerMinute":"cheap","customInputPerMillionTokens":0}})",
                 [](AppPreferences& p) {
                     p.dailyLimit = 2.5;
                     p.priceOverrides = {{"recognitionPerMinute", 0.016}, {"customInputPerMillionTokens", 0}};
                 }},
        ReadCase{"the translation aids, the voice per speaker and catching up",
                 R"({"glossary":"Quorlin = کورلین\n","translationContext":true,"voicePerSpeaker":true,)"
                 R"("catchUp":false})",
                 [](AppPreferences& p) {
                     p.glossary = QString::fromUtf8("Quorlin = کورلین\n");
                     p.translationContext = true;
                     p.voicePerSpeaker = true;
                     p.catchUp = false;
                 }},
        ReadCase{"one program to listen to", R"({"listenTo":"firefox","listenToName":"Firefox"})",
                 [](AppPreferences& p) {
                     p.listenTo = "firefox";
                     p.listenToName = "Firefox";
                 }}));

// Everything stays stored as it was (the defaults above have no such key); a chosen
// program is written last and read back.
TEST(AppPreferencesTest, AChosenProgramIsWrittenLastAndReadBack)
{
    AppPreferences chosen;
    chosen.listenTo = "vlc";
    chosen.listenToName = QString::fromUtf8("VLC media player");
    const auto written = chosen.toJson();
    EXPECT_THAT(written.dump(), testing::EndsWith(R"("listenTo":"vlc","listenToName":"VLC media player"})"));
    EXPECT_EQ(AppPreferences::fromJson(json::parse(written.dump())), chosen);
}

// The two choices are read by their exact words; any other word is kept as written, acts
// as neither Custom nor the studio path, and goes back to the file unchanged.
TEST(AppPreferencesTest, ChoicesAreReadByTheirWordsAndUnknownWordsWrittenBack)
{
    struct Case {
        const char* provider;
        const char* googleMode;
        Provider expectedProvider;
        GoogleMode expectedMode;
    };
    for (const Case& c : {Case{"custom", "aiStudio", Provider::Custom, GoogleMode::AiStudio},
                          Case{"google", "cloud", Provider::Google, GoogleMode::Cloud},
                          Case{"Custom", "AiStudio", Provider::Unrecognised, GoogleMode::Unrecognised},
                          Case{"", "live", Provider::Unrecognised, GoogleMode::Unrecognised}}) {
        SCOPED_TRACE(std::string(c.provider) + " " + c.googleMode);
        const json stored = {{"provider", c.provider}, {"googleMode", c.googleMode}};
        const AppPreferences read = AppPreferences::fromJson(stored);
        EXPECT_EQ(read.provider, c.expectedProvider);
        EXPECT_EQ(read.googleMode, c.expectedMode);
        const auto written = read.toJson();
        EXPECT_EQ(written["provider"], c.provider);
        EXPECT_EQ(written["googleMode"], c.googleMode);
        AppPreferences chosenAgain = read;
        chosenAgain.setProviderWord(QStringLiteral("google"));
        EXPECT_TRUE(chosenAgain.unrecognisedProvider.isEmpty()) << "a known choice keeps no stale word";
    }
}

TEST(AppPreferencesTest, WritingBackKeepsValuesAndDropsUnknownKeys)
{
    const auto read = AppPreferences::fromJson(json::parse(R"({"originalVolume":1,"dubbedVolume":3.5,"legacy":true})"));
    const auto written = read.toJson();
    EXPECT_EQ(written.size(), 27u);
    EXPECT_FALSE(written.contains("legacy"));
    EXPECT_THAT(written.dump(), testing::HasSubstr(R"("originalVolume":1.0,"dubbedVolume":3.5)"));
}

} // namespace
} // namespace quorlin
