#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/core/clock.h"
#include "app/ui/shell_state.h"
#include "app/update/update_checker.h"

namespace quorlin::ui {

// The settings page's state: the text editors of the keys, the endpoint, the model and the glossary
// (each created the first time it is needed and kept while the page is shown), the two
// eye switches, the save confirmation and the update check. Created when the page is
// shown and destroyed when it is left, which drops unsaved text and late results.
// Choices are stored through the controller at once; texts only by save().
// Main thread only.
class SettingsPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(quorlin::ui::ShellState* shell READ shell WRITE setShell NOTIFY shellChanged)

    // The preferences the page shows; all change together when the controller notifies.
    Q_PROPERTY(QString provider READ provider NOTIFY preferencesChanged)
    Q_PROPERTY(QString googleMode READ googleMode NOTIFY preferencesChanged)
    Q_PROPERTY(QString sourceLanguage READ sourceLanguage NOTIFY preferencesChanged)
    Q_PROPERTY(QString targetLanguage READ targetLanguage NOTIFY preferencesChanged)
    Q_PROPERTY(QString interfaceLanguage READ interfaceLanguage NOTIFY preferencesChanged)
    Q_PROPERTY(bool dubbingEnabled READ dubbingEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(bool subtitlesEnabled READ subtitlesEnabled NOTIFY preferencesChanged)
    Q_PROPERTY(bool automaticGender READ automaticGender NOTIFY preferencesChanged)
    Q_PROPERTY(bool voicePerSpeaker READ voicePerSpeaker NOTIFY preferencesChanged)
    Q_PROPERTY(bool catchUp READ catchUp NOTIFY preferencesChanged)
    Q_PROPERTY(bool launchAtStartup READ launchAtStartup NOTIFY preferencesChanged)
    Q_PROPERTY(bool closeToTray READ closeToTray NOTIFY preferencesChanged)
    Q_PROPERTY(bool translationContext READ translationContext NOTIFY preferencesChanged)

    // The texts of the editors. The first read of one creates it from what the controller
    // holds at that moment; the page writes each change, and save() stores them all.
    Q_PROPERTY(QString googleCloudKeyText READ googleCloudKeyText WRITE setGoogleCloudKeyText NOTIFY editorTextChanged)
    Q_PROPERTY(QString googleAiStudioKeyText READ googleAiStudioKeyText WRITE setGoogleAiStudioKeyText NOTIFY
                   editorTextChanged)
    Q_PROPERTY(QString customKeyText READ customKeyText WRITE setCustomKeyText NOTIFY editorTextChanged)
    Q_PROPERTY(QString endpointText READ endpointText WRITE setEndpointText NOTIFY editorTextChanged)
    Q_PROPERTY(QString modelText READ modelText WRITE setModelText NOTIFY editorTextChanged)
    Q_PROPERTY(QString glossaryText READ glossaryText WRITE setGlossaryText NOTIFY editorTextChanged)
    // The daily limit in US dollars; "" for none.
    Q_PROPERTY(QString dailyLimitText READ dailyLimitText WRITE setDailyLimitText NOTIFY editorTextChanged)

    Q_PROPERTY(bool showGoogleKeys READ showGoogleKeys NOTIFY showGoogleKeysChanged)
    Q_PROPERTY(bool showCustomKey READ showCustomKey NOTIFY showCustomKeyChanged)
    Q_PROPERTY(bool saved READ saved NOTIFY savedChanged)

    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(bool checkingUpdate READ checkingUpdate NOTIFY checkingUpdateChanged)
    Q_PROPERTY(bool hasUpdateResult READ hasUpdateResult NOTIFY updateResultChanged)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY updateResultChanged)
    Q_PROPERTY(QString updateMessage READ updateMessage NOTIFY updateResultChanged)
    Q_PROPERTY(QString downloadLink READ downloadLink NOTIFY updateResultChanged)
    // The change notes with their markup tags replaced by blanks.
    Q_PROPERTY(QString changelog READ changelog NOTIFY updateResultChanged)

public:
    explicit SettingsPageState(QObject* parent = nullptr);
    ~SettingsPageState() override;

    ShellState* shell() const { return shell_; }
    void setShell(ShellState* shell);

    QString provider() const { return preferences().providerWord(); }
    QString googleMode() const { return preferences().googleModeWord(); }
    QString sourceLanguage() const { return preferences().sourceLanguage; }
    QString targetLanguage() const { return preferences().targetLanguage; }
    QString interfaceLanguage() const { return preferences().interfaceLanguage; }
    bool dubbingEnabled() const { return preferences().dubbingEnabled; }
    bool subtitlesEnabled() const { return preferences().subtitlesEnabled; }
    bool automaticGender() const { return preferences().automaticGender; }
    bool voicePerSpeaker() const { return preferences().voicePerSpeaker; }
    bool catchUp() const { return preferences().catchUp; }
    bool launchAtStartup() const { return preferences().launchAtStartup; }
    bool closeToTray() const { return preferences().closeToTray; }
    bool translationContext() const { return preferences().translationContext; }

    bool showGoogleKeys() const { return showGoogleKeys_; }
    bool showCustomKey() const { return showCustomKey_; }
    bool saved() const { return saved_; }

    QString appVersion() const { return QString::fromLatin1(quorlin::appVersion); }
    bool checkingUpdate() const { return checkingUpdate_; }
    bool hasUpdateResult() const { return updateResult_.has_value(); }
    bool updateAvailable() const { return updateResult_ && updateResult_->updateAvailable; }
    QString updateMessage() const { return updateResult_ ? updateResult_->message : QString(); }
    QString downloadLink() const { return updateResult_ ? updateResult_->downloadLink : QString(); }
    QString changelog() const;

    QString googleCloudKeyText() { return editor(Editor::GoogleCloudKey); }
    QString googleAiStudioKeyText() { return editor(Editor::GoogleAiStudioKey); }
    QString customKeyText() { return editor(Editor::CustomKey); }
    QString endpointText() { return editor(Editor::Endpoint); }
    QString modelText() { return editor(Editor::Model); }
    QString glossaryText() { return editor(Editor::Glossary); }
    QString dailyLimitText() { return editor(Editor::DailyLimit); }
    void setDailyLimitText(const QString& text) { setEditor(Editor::DailyLimit, text); }
    void setGoogleCloudKeyText(const QString& text) { setEditor(Editor::GoogleCloudKey, text); }
    void setGoogleAiStudioKeyText(const QString& text) { setEditor(Editor::GoogleAiStudioKey, text); }
    void setCustomKeyText(const QString& text) { setEditor(Editor::CustomKey, text); }
    void setEndpointText(const QString& text) { setEditor(Editor::Endpoint, text); }
    void setModelText(const QString& text) { setEditor(Editor::Model, text); }
    void setGlossaryText(const QString& text) { setEditor(Editor::Glossary, text); }

    // The choices: each stores the record with the new value and writes the settings at
    // once, also when the value is the one already chosen.
    Q_INVOKABLE void setProvider(const QString& provider);
    Q_INVOKABLE void setGoogleMode(const QString& mode);
    Q_INVOKABLE void setSourceLanguage(const QString& code);
    Q_INVOKABLE void setTargetLanguage(const QString& code);
    Q_INVOKABLE void setInterfaceLanguage(const QString& code);
    Q_INVOKABLE void setDubbingEnabled(bool enabled);
    Q_INVOKABLE void setSubtitlesEnabled(bool enabled);
    Q_INVOKABLE void setAutomaticGender(bool enabled);
    Q_INVOKABLE void setTranslationContext(bool enabled);
    Q_INVOKABLE void setVoicePerSpeaker(bool enabled);
    Q_INVOKABLE void setCatchUp(bool enabled);
    // The two system options: they change only once the host has accepted them.
    Q_INVOKABLE void setLaunchAtStartup(bool enabled);
    Q_INVOKABLE void setCloseToTray(bool enabled);

    Q_INVOKABLE void toggleGoogleKeys();
    Q_INVOKABLE void toggleCustomKey();

    // The items of a language list ({value, label}) in catalogue order. A stored code the
    // catalogue lacks is added at the end, labelled by the code itself, so the list shows it.
    Q_INVOKABLE QVariantList languageItems(const QString& current) const;
    Q_INVOKABLE QVariantList interfaceLanguageItems(const QString& current) const;

    // The prices of the cost estimate: {key, label, price (the table's today), text (the
    // user's own price being edited, "" for the table's)}. Stored by save().
    Q_INVOKABLE QVariantList priceItems();
    Q_INVOKABLE void setPriceText(const QString& key, const QString& text);

    Q_INVOKABLE void save();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void openUpdate();

    // For tests: the update service and the clock of the save confirmation.
    void setUpdateConnection(UpdateConnection connection) { updateConnection_ = std::move(connection); }
    void setClock(Clock* clock) { clock_ = clock ? clock : &systemClock_; }

    // Steps of the asynchronous actions, run only while the page still exists.
    void finishSave();
    void finishUpdateCheck(UpdateCheckResult result);
    void reportOpenFailure(const QString& failure);
    void refreshPreferences() { emit preferencesChanged(); }

signals:
    void shellChanged();
    void preferencesChanged();
    void editorTextChanged();
    void showGoogleKeysChanged();
    void showCustomKeyChanged();
    void savedChanged();
    void checkingUpdateChanged();
    void updateResultChanged();

private:
    enum class Editor { GoogleCloudKey, GoogleAiStudioKey, CustomKey, Endpoint, Model, Glossary, DailyLimit };

    const AppPreferences& preferences() const;
    AppController* controller() const;
    QString& editor(Editor which);
    void setEditor(Editor which, const QString& text);
    // Stores the record with one field changed.
    template <typename Value>
    void change(Value AppPreferences::*field, Value value);
    // Stores the record as `edit` changes it.
    template <typename Edit>
    void editPreferences(Edit edit);
    void setSaved(bool saved);

    QPointer<ShellState> shell_;
    QMetaObject::Connection preferencesConnection_;
    std::array<std::optional<QString>, 7> editors_;
    std::optional<std::map<std::string, QString>> priceTexts_;
    bool showGoogleKeys_ = false;
    bool showCustomKey_ = false;
    bool saved_ = false;
    bool checkingUpdate_ = false;
    std::optional<UpdateCheckResult> updateResult_;
    UpdateConnection updateConnection_;
    SystemClock systemClock_;
    Clock* clock_ = &systemClock_;
    std::vector<std::unique_ptr<Timer>> savedTimers_;
};

} // namespace quorlin::ui
