/*
 * Lists the interface languages and swaps the installed translation catalogue when the language
 * changes. With no catalogue installed, Qt returns the source texts, so a failed load needs no
 * handling.
 */
#include "app/i18n/interface_translation.h"

#include <QCoreApplication>
#include <QTranslator>

namespace quorlin {

std::span<const InterfaceLanguage> interfaceLanguages()
{
    static const InterfaceLanguage languages[] = {
        {"fa", QT_TRANSLATE_NOOP("Quorlin", "Persian")},
        {"en", QT_TRANSLATE_NOOP("Quorlin", "English")},
    };
    return languages;
}

InterfaceTranslation::InterfaceTranslation() = default;

// The translator leaves the application as it is destroyed.
InterfaceTranslation::~InterfaceTranslation() = default;

void InterfaceTranslation::use(const QString& code)
{
    if (code_ == code)
        return;
    code_ = code;
    // Destroying a QTranslator removes it from the application, so the old language is gone before
    // the new one loads.
    translator_.reset();
    auto translator = std::make_unique<QTranslator>();
    if (!code.isEmpty() && translator->load(QStringLiteral(":/i18n/quorlin_") + code)
        && QCoreApplication::installTranslator(translator.get()))
        translator_ = std::move(translator);
}

} // namespace quorlin
