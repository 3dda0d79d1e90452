#pragma once

#include <QString>

// The texts the program shows in Persian whatever the interface language is: the
// services' and the studio session's failures, the key mask and the program's name. The
// texts that follow the interface language are English in the code (interface_texts.h
// and the views) and translated by the catalogues beside this file.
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

// The studio session's failures.
inline QString studioUnreadable(const QString& failure)
{
    return QStringLiteral("پاسخ Google AI Studio خوانده نشد: ") + failure;
}
// The connection was closed with a close code, and a reason when the server gave one.
inline QString studioClosed(const QString& reason, const QString& code)
{
    const QString detail = reason.isEmpty() ? QStringLiteral("کد بسته‌شدن: ") + code
                                            : reason + QStringLiteral(" (کد ") + code + QStringLiteral(")");
    return QStringLiteral("اتصال Google Live API بسته شد — ") + detail;
}

} // namespace quorlin::persian
