// The texts of the session and the update check follow the interface language; the
// Persian interface shows exactly the Persian texts it always showed.
#include <functional>

#include <gtest/gtest.h>

#include "app/i18n/interface_texts.h"
#include "app/i18n/interface_translation.h"

namespace quorlin::test {
namespace {

TEST(InterfaceTexts, EnglishInTheEnglishInterfaceAndTheSamePersianInThePersianOne)
{
    struct Case {
        std::function<QString()> text;
        const char* english;
        const char* persian;
    };
    const Case cases[] = {
        {texts::readyToStart, "Ready to start", "آماده برای شروع"},
        {texts::listeningStatus, "Listening to system audio", "درحال شنیدن صدای سیستم"},
        {texts::recognisingStatus, "Recognising and translating speech", "درحال تشخیص و ترجمه گفتار"},
        {texts::stoppedStatus, "Stopped", "متوقف"},
        {texts::readyStatus, "Ready for the next speech", "آماده برای گفتار بعدی"},
        {[] { return texts::speechSkipped(12); }, "12 s of speech left out so that the dub keeps up with the sound",
         "12 ثانیه از گفتار کنار گذاشته شد تا دوبله از صدا عقب نماند"},
        {[] { return texts::speaker(QStringLiteral("3")); }, "Speaker 3", "گوینده 3"},
        {texts::studioSpeaker, "Speaker 1", "گوینده 1"},
        {texts::studioConnected, "Connected live to Google AI Studio", "اتصال زندهٔ Google AI Studio برقرار شد"},
        {texts::studioListening, "Listening to system audio with Google AI Studio",
         "در حال شنیدن صدای سیستم با Google AI Studio"},
        {[] { return texts::studioReconnecting(2); },
         "The connection to Google AI Studio was lost; reconnecting in 2 s",
         "اتصال Google AI Studio قطع شد؛ 2 ثانیه دیگر دوباره وصل می\u200cشود"},
        {[] { return texts::updateCheckFailed(QStringLiteral("Connection closed")); },
         "The version check failed: Connection closed", "بررسی نسخه انجام نشد: Connection closed"},
        {texts::updateTimedOut, "The update server took too long to answer.",
         "ارتباط با سرور به‌روزرسانی زمان‌بر شد."},
        {[] { return texts::updateServerAnswered(503); }, "The update server answered 503.",
         "سرور به‌روزرسانی پاسخ 503 داد."},
        {texts::updateUnreadable, "The update answer could not be read.",
         "پاسخ به‌روزرسانی قابل خواندن نبود."},
        {texts::updateWithoutVersion, "The server's answer did not say which version is new.",
         "اطلاعات نسخهٔ تازه در پاسخ سرور موجود نبود."},
        {[] { return texts::updateReady(QStringLiteral("2.1")); }, "Version 2.1 is ready to download.",
         "نسخهٔ 2.1 آمادهٔ دریافت است."},
        {texts::upToDate, "Quorlin is up to date.", "برنامه به‌روز است."},
        {texts::noNewVersion, "No new version has been released.",
         "نسخهٔ تازه‌ای منتشر نشده است."},
        {texts::updateUnavailable, "No update is available.", "به‌روزرسانی در دسترس نیست."},
        {[] { return texts::updateLinkNotOpened(QStringLiteral("No browser %1.")); },
         "The update link could not be opened: No browser %1.",
         "باز کردن پیوند به‌روزرسانی ناموفق بود: No browser %1."},
    };
    InterfaceTranslation translation;
    for (const char* language : {"en", "fa", "en"}) {
        translation.use(QString::fromLatin1(language));
        const bool persian = QByteArray(language) == "fa";
        for (const auto& c : cases)
            EXPECT_EQ(c.text().toStdString(), persian ? c.persian : c.english) << language << ": " << c.english;
    }
}

} // namespace
} // namespace quorlin::test
