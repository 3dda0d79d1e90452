// The usage of a session and of each day, the file it is kept in, and the estimate.
#include <gmock/gmock.h>

#include "app/core/usage_ledger.h"
#include "tests/support/manual_clock.h"

namespace quorlin {
namespace {

using namespace std::chrono_literals;

// One request of the given length; the other counts keep their defaults, so two calls added
// together give two requests and the summed seconds.
UsageCounts recognition(double seconds)
{
    UsageCounts counts;
    counts.recognitionRequests = 1;
    counts.recognitionSeconds = seconds;
    return counts;
}

TEST(UsageLedgerTest, CountsGoToTheLocalDayTheyHappenOnAcrossMidnight)
{
    test::ManualClock clock;
    // Thirty seconds before midnight, so the 40 s advance below lands at 00:00:10 on the 18th and
    // the second count belongs to another day than the first.
    clock.setWallClockStart(QDateTime(QDate(2026, 12, 17), QTime(23, 59, 30)));
    UsageLedger ledger(clock);
    ledger.startSession();
    ledger.add(recognition(20));
    clock.advance(40s);
    ledger.add(recognition(10));

    EXPECT_EQ(ledger.day(QDate(2026, 12, 17)).recognitionSeconds, 20);
    EXPECT_EQ(ledger.day(QDate(2026, 12, 18)).recognitionSeconds, 10);
    EXPECT_EQ(ledger.session().recognitionSeconds, 30) << "the session keeps both";
    EXPECT_EQ(ledger.session().recognitionRequests, 2);

    // Written and read back, the days are the same; a new session starts from nothing.
    UsageLedger reread(clock);
    // Going through dump and parse compares what survives as text, not just the JSON value in
    // memory.
    const auto days = UsageLedger::readDays(nlohmann::json::parse(ledger.toJson().dump()));
    ASSERT_TRUE(days);
    EXPECT_EQ(*days, ledger.days());
    // Starting a session clears the session's counts alone: the 10 s of the 18th must still be in
    // its day.
    ledger.startSession();
    EXPECT_EQ(ledger.session(), UsageCounts());
    EXPECT_EQ(ledger.day(QDate(2026, 12, 18)).recognitionSeconds, 10);
}

TEST(UsageLedgerTest, AFileThatIsNotAUsageFileIsLeftOutWhole)
{
    // A valid day, so that in the cases using it the fault lies elsewhere: in the date, or in the
    // day beside it.
    const char* day = R"({"recognitionSeconds":5})";
    const std::vector<std::pair<const char*, std::string>> files{
        {"another program's file", R"({"days":{}})"},
        {"a later version", R"({"format":"quorlin-usage","version":2,"days":{}})"},
        {"days not an object", R"({"format":"quorlin-usage","version":1,"days":[]})"},
        {"a date that is not one",
         R"({"format":"quorlin-usage","version":1,"days":{"2026-13-01":)" + std::string(day) + "}}"},
        {"a negative count",
         R"({"format":"quorlin-usage","version":1,"days":{"2026-12-17":{"recognitionSeconds":-1}}})"},
        {"a count that is text",
         R"({"format":"quorlin-usage","version":1,"days":{"2026-12-17":{"gemini":{"requests":"2"}}}})"},
        {"one good day beside a bad one", R"({"format":"quorlin-usage","version":1,"days":{"2026-12-16":)"
                                              + std::string(day) + R"(,"2026-12-17":null}})"},
    };
    // Every text is well-formed JSON, so parse does not throw and the refusal comes from readDays,
    // as an empty optional.
    for (const auto& [what, text] : files)
        EXPECT_FALSE(UsageLedger::readDays(nlohmann::json::parse(text))) << what;

    const auto read = UsageLedger::readDays(nlohmann::json::parse(
        R"({"format":"quorlin-usage","version":1,"days":{"2026-12-16":{"recognitionSeconds":5,"unknown":true}}})"));
    ASSERT_TRUE(read);
    UsageCounts expected;
    expected.recognitionSeconds = 5;
    EXPECT_EQ(read->at(QDate(2026, 12, 16)), expected) << "unknown members are passed over";
}

TEST(UsageLedgerTest, TheEstimateUsesEachDaysPricesAndTheUsersOwn)
{
    UsageCounts counts;
    counts.recognitionSeconds = 120;          // 2 min at 0.024
    counts.gemini.inputTokens = 1'000'000;    // at 0.30
    counts.gemini.outputCharacters = 400'000; // 100,000 tokens at 2.50
    counts.synthesisSeconds = 60;             // 1 min at 0.01728, then 0.03456
    counts.studioSecondsSent = 600;           // 10 min at 0.005
    // The terms follow the counts above: 2 x 0.024, 1 x 0.30, 0.1 million tokens x 2.50 (four
    // characters a token), 1 x 0.01728 and 10 x 0.005, together 0.66528.
    const double before = 0.048 + 0.30 + 0.25 + 0.01728 + 0.05;
    EXPECT_NEAR(estimateCost(counts, QDate(2026, 12, 31), {}), before, 1e-9);
    // Only the day differs from the line before: the synthesis minute goes from 0.01728 to
    // 0.03456, which adds 0.01728.
    EXPECT_NEAR(estimateCost(counts, QDate(2027, 1, 1), {}), before + 0.01728, 1e-9) << "the launch price ends";
    // The user's prices replace the table's for their keys only. A price of 0 counts as a price,
    // so synthesis drops out entirely, and recognition costs 2 x 0.016 = 0.032; the sum is 0.632.
    EXPECT_NEAR(estimateCost(counts, QDate(2027, 1, 1), {{"synthesisPerMinute", 0}, {"recognitionPerMinute", 0.016}}),
                before - 0.01728 - 0.048 + 0.032, 1e-9);

    // Every price of the table says where and when it was read.
    for (const Price& price : priceTable()) {
        EXPECT_GT(price.usd, 0) << price.key;
        // fromString gives an invalid date for text that is not an ISO date, so a mistyped entry
        // fails here under its key.
        EXPECT_TRUE(QDate::fromString(QString::fromLatin1(price.readOn), Qt::ISODate).isValid()) << price.key;
        EXPECT_TRUE(QString::fromLatin1(price.source).startsWith(QStringLiteral("https://"))) << price.key;
    }
}

} // namespace
} // namespace quorlin
