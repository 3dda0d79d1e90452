#pragma once

#include <QString>

// The texts the program shows in Persian whatever the interface language is: the
// session's status lines and speaker names, the services' and the update check's own
// messages, and the program's name. The texts that follow the interface language are
// English in the code and translated by the catalogues beside this file.
namespace quorlin::persian {

// The program's name: the window title, and the name beside the sidebar's mark.
inline QString windowTitle()
{
    return QStringLiteral("کورلین | Quorlin");
}
inline QString programName()
{
    return QStringLiteral("کورلین");
}

// The live page's status before the first session.
inline QString readyToStart()
{
    return QStringLiteral("آماده برای شروع");
}

// The engine's status lines and speaker names.
inline QString listeningStatus()
{
    return QStringLiteral("درحال شنیدن صدای سیستم");
}
inline QString recognisingStatus()
{
    return QStringLiteral("درحال تشخیص و ترجمه گفتار");
}
inline QString stoppedStatus()
{
    return QStringLiteral("متوقف");
}
inline QString readyStatus()
{
    return QStringLiteral("آماده برای گفتار بعدی");
}
// Speech left out because it arrived faster than the services could dub it.
inline QString speechSkipped(qint64 seconds)
{
    return QString::number(seconds) + QStringLiteral(" ثانیه از گفتار کنار گذاشته شد تا دوبله از صدا عقب نماند");
}
inline QString speaker(const QString& label)
{
    return QStringLiteral("گوینده ") + label;
}
inline QString liveSpeaker()
{
    return QStringLiteral("گوینده 1");
}

// The Google services' own failures.
inline QString missingGoogleKey()
{
    return QStringLiteral("کلید Google API را در تنظیمات وارد کنید.");
}
inline QString missingCustomKey()
{
    return QStringLiteral("کلید API اختصاصی را در تنظیمات وارد کنید.");
}
inline QString missingSynthesisKey()
{
    return QStringLiteral("برای صدای دوبله، کلید Google API لازم است.");
}
inline QString noSynthesizedAudio()
{
    return QStringLiteral("Google TTS پاسخ صوتی نداد.");
}
// Stands in for an API key inside any text the user may see.
inline QString keyMask()
{
    return QStringLiteral("[کلید API]");
}

// The live translation session's status lines and failures.
inline QString liveConnected()
{
    return QStringLiteral("اتصال زندهٔ Google AI Studio برقرار شد");
}
inline QString liveListening()
{
    return QStringLiteral("در حال شنیدن صدای سیستم با Google AI Studio");
}
inline QString liveUnreadable(const QString& failure)
{
    return QStringLiteral("پاسخ Google AI Studio خوانده نشد: ") + failure;
}
// The connection was closed with a close code, and a reason when the server gave one.
inline QString liveClosed(const QString& reason, const QString& code)
{
    const QString detail = reason.isEmpty() ? QStringLiteral("کد بسته‌شدن: ") + code
                                            : reason + QStringLiteral(" (کد ") + code + QStringLiteral(")");
    return QStringLiteral("اتصال Google Live API بسته شد — ") + detail;
}

// The update check's results.
inline QString updateCheckFailed(const QString& failure)
{
    return QStringLiteral("بررسی نسخه انجام نشد: ") + failure;
}
inline QString updateTimedOut()
{
    return QStringLiteral("ارتباط با سرور به‌روزرسانی زمان‌بر شد.");
}
inline QString updateServerAnswered(int status)
{
    return QStringLiteral("سرور به‌روزرسانی پاسخ ") + QString::number(status)
           + QStringLiteral(" داد.");
}
inline QString updateUnreadable()
{
    return QStringLiteral("پاسخ به‌روزرسانی قابل خواندن نبود.");
}
inline QString updateWithoutVersion()
{
    return QStringLiteral("اطلاعات نسخهٔ تازه در پاسخ سرور موجود نبود.");
}
inline QString updateReady(const QString& version)
{
    return QStringLiteral("نسخهٔ ") + version + QStringLiteral(" آمادهٔ دریافت است.");
}
inline QString upToDate()
{
    return QStringLiteral("برنامه به‌روز است.");
}
inline QString noNewVersion()
{
    return QStringLiteral("نسخهٔ تازه‌ای منتشر نشده است.");
}
inline QString updateUnavailable()
{
    return QStringLiteral("به‌روزرسانی در دسترس نیست.");
}
inline QString updateLinkNotOpened(const QString& failure)
{
    return QStringLiteral("باز کردن پیوند به‌روزرسانی ناموفق بود: ") + failure;
}

} // namespace quorlin::persian
