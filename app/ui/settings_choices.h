#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/core/app_controller.h"
#include "app/core/google_models.h"

namespace quorlin::ui {

class SettingsPageState;

// The settings page's choices: provider and mode, the languages and the dubbing switches.
// Each is stored through the controller at once, also when the value is the one already
// chosen. Part of the page's state. Main thread only.
class SettingsChoices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the settings page's state")

    // All change together when the controller notifies.
    Q_PROPERTY(quorlin::choices::Provider provider READ provider NOTIFY preferencesChanged)
    Q_PROPERTY(quorlin::choices::GoogleMode googleMode READ googleMode NOTIFY preferencesChanged)
    Q_PROPERTY(QString sourceLanguage READ sourceLanguage NOTIFY preferencesChanged)
    Q_PROPERTY(QString targetLanguage READ targetLanguage NOTIFY preferencesChanged)
    Q_PROPERTY(QString interfaceLanguage READ interfaceLanguage NOTIFY preferencesChanged)
    Q_PROPERTY(bool dubbingEnabled READ dubbingEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(bool subtitlesEnabled READ subtitlesEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(bool automaticGender READ automaticGender NOTIFY preferencesChanged)
    Q_PROPERTY(bool voicePerSpeaker READ voicePerSpeaker NOTIFY preferencesChanged)
    Q_PROPERTY(bool catchUp READ catchUp NOTIFY preferencesChanged)
    Q_PROPERTY(bool translationContext READ translationContext NOTIFY preferencesChanged)
    // The model the studio path asks for, named where its key is asked for.
    Q_PROPERTY(QString studioModel READ studioModel CONSTANT)

public:
    explicit SettingsChoices(SettingsPageState& page);

    Provider provider() const { return preferences().provider; }
    GoogleMode googleMode() const { return preferences().googleMode; }
    QString sourceLanguage() const { return preferences().sourceLanguage; }
    QString targetLanguage() const { return preferences().targetLanguage; }
    QString interfaceLanguage() const { return preferences().interfaceLanguage; }
    bool dubbingEnabled() const { return preferences().dubbingEnabled; }
    bool subtitlesEnabled() const { return preferences().subtitlesEnabled; }
    bool automaticGender() const { return preferences().automaticGender; }
    bool voicePerSpeaker() const { return preferences().voicePerSpeaker; }
    bool catchUp() const { return preferences().catchUp; }
    bool translationContext() const { return preferences().translationContext; }
    static QString studioModel() { return QString::fromLatin1(models::studioTranslation); }

    Q_INVOKABLE void setProvider(quorlin::choices::Provider provider);
    Q_INVOKABLE void setGoogleMode(quorlin::choices::GoogleMode mode);
    Q_INVOKABLE void setSourceLanguage(const QString& code);
    Q_INVOKABLE void setTargetLanguage(const QString& code);
    Q_INVOKABLE void setInterfaceLanguage(const QString& code);
    Q_INVOKABLE void setDubbingEnabled(bool enabled);
    Q_INVOKABLE void setSubtitlesEnabled(bool enabled);
    Q_INVOKABLE void setAutomaticGender(bool enabled);
    Q_INVOKABLE void setTranslationContext(bool enabled);
    Q_INVOKABLE void setVoicePerSpeaker(bool enabled);
    Q_INVOKABLE void setCatchUp(bool enabled);

    // The items of a language list ({value, label}) in catalogue order. A stored code the
    // catalogue lacks is added at the end, labelled by the code itself, so the list shows it.
    Q_INVOKABLE QVariantList languageItems(const QString& current) const;
    Q_INVOKABLE QVariantList interfaceLanguageItems(const QString& current) const;

signals:
    void preferencesChanged();

private:
    const AppPreferences& preferences() const;
    // Stores the record with one field changed.
    template <typename Value>
    void change(Value AppPreferences::*field, Value value);
    // Stores the record as `edit` changes it.
    template <typename Edit>
    void editPreferences(Edit edit);

    SettingsPageState& page_;
};

} // namespace quorlin::ui
