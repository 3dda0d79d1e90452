#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "app/core/app_controller.h"
#include "app/core/clock.h"

namespace quorlin::ui {

class SettingsPageState;

// The settings page's texts, stored only by save(): the keys, the endpoint, the model,
// the glossary, the daily limit and the prices (each created the first time it is needed
// from what the controller holds then, and kept while the page is shown), the two eye
// switches of the keys and the save confirmation. Part of the page's state. Main thread only.
class SettingsEditors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the settings page's state")

    // The page writes each change; save() stores them all.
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

public:
    explicit SettingsEditors(SettingsPageState& page);
    ~SettingsEditors() override;

    QString googleCloudKeyText() { return editor(Editor::GoogleCloudKey); }
    QString googleAiStudioKeyText() { return editor(Editor::GoogleAiStudioKey); }
    QString customKeyText() { return editor(Editor::CustomKey); }
    QString endpointText() { return editor(Editor::Endpoint); }
    QString modelText() { return editor(Editor::Model); }
    QString glossaryText() { return editor(Editor::Glossary); }
    QString dailyLimitText() { return editor(Editor::DailyLimit); }
    void setGoogleCloudKeyText(const QString& text) { setEditor(Editor::GoogleCloudKey, text); }
    void setGoogleAiStudioKeyText(const QString& text) { setEditor(Editor::GoogleAiStudioKey, text); }
    void setCustomKeyText(const QString& text) { setEditor(Editor::CustomKey, text); }
    void setEndpointText(const QString& text) { setEditor(Editor::Endpoint, text); }
    void setModelText(const QString& text) { setEditor(Editor::Model, text); }
    void setGlossaryText(const QString& text) { setEditor(Editor::Glossary, text); }
    void setDailyLimitText(const QString& text) { setEditor(Editor::DailyLimit, text); }

    bool showGoogleKeys() const { return showGoogleKeys_; }
    bool showCustomKey() const { return showCustomKey_; }
    bool saved() const { return saved_; }

    Q_INVOKABLE void toggleGoogleKeys();
    Q_INVOKABLE void toggleCustomKey();

    // The prices of the cost estimate: {key, label, price (the table's today), text (the
    // user's own price being edited, "" for the table's)}. Stored by save().
    Q_INVOKABLE QVariantList priceItems();
    Q_INVOKABLE void setPriceText(const QString& key, const QString& text);

    Q_INVOKABLE void save();

    // For tests: the clock of the save confirmation.
    void setClock(Clock* clock) { clock_ = clock ? clock : &systemClock_; }

signals:
    void editorTextChanged();
    void showGoogleKeysChanged();
    void showCustomKeyChanged();
    void savedChanged();

private:
    enum class Editor { GoogleCloudKey, GoogleAiStudioKey, CustomKey, Endpoint, Model, Glossary, DailyLimit };

    struct Texts {
        QString googleCloud;
        QString googleAiStudio;
        QString custom;
        QString endpoint;
        QString model;
        QString glossary;
        QString dailyLimit;
        std::map<std::string, QString> prices;
    };
    static QCoro::Task<> saveAll(QPointer<SettingsEditors> editors, QPointer<AppController> app, Texts texts);
    void finishSave();

    QString& editor(Editor which);
    void setEditor(Editor which, const QString& text);
    void setSaved(bool saved);

    SettingsPageState& page_;
    std::array<std::optional<QString>, 7> editors_;
    std::optional<std::map<std::string, QString>> priceTexts_;
    bool showGoogleKeys_ = false;
    bool showCustomKey_ = false;
    bool saved_ = false;
    SystemClock systemClock_;
    Clock* clock_ = &systemClock_;
    std::vector<std::unique_ptr<Timer>> savedTimers_;
};

} // namespace quorlin::ui
