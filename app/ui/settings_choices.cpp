/*
 * Passes the settings page's choices on to the controller and builds the items of its language
 * lists. No value is kept here: reads go through the page's preferences, and each setter edits a
 * copy of the controller's record and stores it whole. The page's preferencesChanged is relayed,
 * which makes bound views read all the properties again.
 */
#include "app/ui/settings_choices.h"

#include <QCoreApplication>
#include <QVariantMap>

#include "app/core/language_catalogue.h"
#include "app/i18n/interface_translation.h"
#include "app/ui/settings_page_state.h"

namespace quorlin::ui {

namespace {

QVariantMap item(const QString& value, const QString& label)
{
    return {{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
}

} // namespace

SettingsChoices::SettingsChoices(SettingsPageState& page) : QObject(&page), page_(page)
{
    connect(&page_, &SettingsPageState::preferencesChanged, this, &SettingsChoices::preferencesChanged);
}

const AppPreferences& SettingsChoices::preferences() const
{
    return page_.preferences();
}

// The path of every setter. The edit works on a copy, so the controller receives the old and new
// values as separate records and the fields not edited keep their current values. Without a
// controller the choice is dropped.
template <typename Edit>
void SettingsChoices::editPreferences(Edit edit)
{
    AppController* app = page_.controller();
    if (!app)
        return;
    AppPreferences record = app->preferences();
    edit(record);
    app->updatePreferences(std::move(record));
}

// Value is deduced from the field and from the argument, so the two must agree in type: a QString
// field takes a QString, a bool field a bool.
template <typename Value>
void SettingsChoices::change(Value AppPreferences::*field, Value value)
{
    editPreferences([&](AppPreferences& record) { record.*field = std::move(value); });
}

void SettingsChoices::setProvider(Provider provider)
{
    // Goes through the record's own method instead of change(), which would assign the one field
    // and nothing else. The Google mode is set the same way.
    editPreferences([&](AppPreferences& record) { record.chooseProvider(provider); });
}

void SettingsChoices::setGoogleMode(GoogleMode mode)
{
    editPreferences([&](AppPreferences& record) { record.chooseGoogleMode(mode); });
}

void SettingsChoices::setSourceLanguage(const QString& code)
{
    change(&AppPreferences::sourceLanguage, code);
}

void SettingsChoices::setTargetLanguage(const QString& code)
{
    change(&AppPreferences::targetLanguage, code);
}

void SettingsChoices::setInterfaceLanguage(const QString& code)
{
    change(&AppPreferences::interfaceLanguage, code);
}

void SettingsChoices::setDubbingEnabled(bool enabled)
{
    change(&AppPreferences::dubbingEnabled, enabled);
}

void SettingsChoices::setSubtitlesEnabled(bool enabled)
{
    change(&AppPreferences::subtitlesEnabled, enabled);
}

void SettingsChoices::setAutomaticGender(bool enabled)
{
    change(&AppPreferences::automaticGender, enabled);
}

void SettingsChoices::setTranslationContext(bool enabled)
{
    change(&AppPreferences::translationContext, enabled);
}

void SettingsChoices::setVoicePerSpeaker(bool enabled)
{
    change(&AppPreferences::voicePerSpeaker, enabled);
}

void SettingsChoices::setCatchUp(bool enabled)
{
    change(&AppPreferences::catchUp, enabled);
}

QVariantList SettingsChoices::languageItems(const QString& current) const
{
    QVariantList items;
    bool known = false;
    for (const auto& [code, label] : languageChoices()) {
        items.append(item(code, label));
        // Stays true after the first match, whatever codes follow; if it is still false after the
        // loop, the current code gets an item of its own.
        known |= code == current;
    }
    if (!known)
        items.append(item(current, current));
    return items;
}

QVariantList SettingsChoices::interfaceLanguageItems(const QString& current) const
{
    QVariantList items;
    bool known = false;
    for (const InterfaceLanguage& language : interfaceLanguages()) {
        // The name is translated at each call, so a list built after a language change has its
        // labels in the new language.
        items.append(item(QString::fromLatin1(language.code), QCoreApplication::translate("Quorlin", language.name)));
        known |= current == QLatin1String(language.code);
    }
    if (!known)
        items.append(item(current, current));
    return items;
}

} // namespace quorlin::ui
