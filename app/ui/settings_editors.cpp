/*
 * Holds the texts typed on the settings page apart from the stored settings until they are saved.
 * An editor is filled from the controller when first read and keeps its own text from then on.
 * save() copies the texts into the coroutine saveAll, which stores the keys first and then the
 * other settings as one record. A completed save shows a confirmation for two seconds and tells
 * the shell; a described failure goes to the shell as text.
 */
#include "app/ui/settings_editors.h"

#include <cmath>
#include <exception>

#include <QCoreApplication>
#include <QDate>
#include <QVariantMap>

#include "app/core/exception.h"
#include "app/core/price_table.h"
#include "app/ui/settings_page_state.h"

namespace quorlin::ui {

namespace {

// A price or limit as typed: a non-negative number (either decimal mark), or none.
std::optional<double> amount(const QString& text)
{
    bool ok = false;
    // A comma counts as a decimal mark, not as grouping: "1,5" gives 1.5, while "1,234.5" becomes
    // "1.234.5" and is no number.
    const double value = QString(text.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !(value >= 0) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// What each price of the table is for, in the interface language.
QString priceLabel(const std::string& key)
{
    // The macro only marks the texts for translation. The lookup in translate() happens at each
    // call, so this static table stays right when the language changes.
    static const std::map<std::string, const char*> labels{
        {"recognitionPerMinute", QT_TRANSLATE_NOOP("Quorlin", "Speech recognition, per minute")},
        {"geminiInputPerMillionTokens", QT_TRANSLATE_NOOP("Quorlin", "Gemini translation in, per million tokens")},
        {"geminiOutputPerMillionTokens", QT_TRANSLATE_NOOP("Quorlin", "Gemini translation out, per million tokens")},
        {"customInputPerMillionTokens", QT_TRANSLATE_NOOP("Quorlin", "Your endpoint in, per million tokens")},
        {"customOutputPerMillionTokens", QT_TRANSLATE_NOOP("Quorlin", "Your endpoint out, per million tokens")},
        {"synthesisInputPerMillionTokens", QT_TRANSLATE_NOOP("Quorlin", "Text to be spoken, per million tokens")},
        {"synthesisPerMinute", QT_TRANSLATE_NOOP("Quorlin", "Synthesised speech, per minute")},
        {"liveInputPerMinute", QT_TRANSLATE_NOOP("Quorlin", "Live API audio sent, per minute")},
        {"liveOutputPerMinute", QT_TRANSLATE_NOOP("Quorlin", "Live API audio received, per minute")},
    };
    const auto found = labels.find(key);
    // A price key without a label here is shown by its own name.
    if (found == labels.end())
        return QString::fromStdString(key);
    return QCoreApplication::translate("Quorlin", found->second);
}

} // namespace

SettingsEditors::SettingsEditors(SettingsPageState& page) : QObject(&page), page_(page) {}

SettingsEditors::~SettingsEditors() = default;

QString& SettingsEditors::editor(Editor which)
{
    // An unset optional means the editor was not read yet; an empty string means it has no text. A
    // key the user has cleared therefore stays cleared instead of being filled from the store
    // again.
    std::optional<QString>& text = editors_[static_cast<std::size_t>(which)];
    if (text)
        return *text;
    text.emplace();
    if (AppController* app = page_.controller()) {
        switch (which) {
        case Editor::GoogleCloudKey:
            *text = app->googleCloudApiKey();
            break;
        case Editor::GoogleAiStudioKey:
            *text = app->googleAiStudioApiKey();
            break;
        case Editor::CustomKey:
            *text = app->customApiKey();
            break;
        case Editor::Endpoint:
            *text = app->preferences().customEndpoint;
            break;
        case Editor::Model:
            *text = app->preferences().customModel;
            break;
        case Editor::Glossary:
            *text = app->preferences().glossary;
            break;
        case Editor::DailyLimit: {
            // A limit of 0 stands for none and shows as an empty field; saveAll turns the empty
            // field back into 0.
            const double limit = app->preferences().dailyLimit;
            *text = limit > 0 ? QString::number(limit) : QString();
            break;
        }
        }
    }
    return *text;
}

void SettingsEditors::setEditor(Editor which, const QString& text)
{
    // Reading through editor() fills the text first, so the comparison is with what the field
    // shows. Setting the same text again emits nothing.
    QString& current = editor(which);
    if (current == text)
        return;
    current = text;
    emit editorTextChanged();
}

void SettingsEditors::toggleGoogleKeys()
{
    showGoogleKeys_ = !showGoogleKeys_;
    emit showGoogleKeysChanged();
}

void SettingsEditors::toggleCustomKey()
{
    showCustomKey_ = !showCustomKey_;
    emit showCustomKeyChanged();
}

QVariantList SettingsEditors::priceItems()
{
    const AppPreferences& record = page_.preferences();
    // Filled once from the stored overrides, then left to the typed texts. A key without an
    // override has no entry and shows an empty text beside the table's price.
    if (!priceTexts_) {
        priceTexts_.emplace();
        for (const auto& [key, price] : record.priceOverrides)
            (*priceTexts_)[key] = QString::number(price);
    }
    const QDate today = QDate::currentDate();
    QVariantList items;
    for (const std::string& key : priceKeys()) {
        const auto text = priceTexts_->find(key);
        items.append(QVariantMap{
            {QStringLiteral("key"), QString::fromStdString(key)},
            {QStringLiteral("label"), priceLabel(key)},
            {QStringLiteral("price"), QString::number(tablePrice(key, today), 'g', 6)},
            {QStringLiteral("text"), text != priceTexts_->end() ? text->second : QString()},
        });
    }
    return items;
}

void SettingsEditors::setPriceText(const QString& key, const QString& text)
{
    priceItems(); // the editors exist from here on
    (*priceTexts_)[key.toStdString()] = text;
}

void SettingsEditors::save()
{
    AppController* app = page_.controller();
    if (!app)
        return;
    // The coroutine can outlast this object and the controller, so it gets guarded pointers and
    // copies of the texts; typing during the save does not alter what is stored. If the prices
    // were never read, the map is empty and the stored overrides stay as they are.
    saveAll(QPointer<SettingsEditors>(this), QPointer<AppController>(app),
            {editor(Editor::GoogleCloudKey), editor(Editor::GoogleAiStudioKey), editor(Editor::CustomKey),
             editor(Editor::Endpoint), editor(Editor::Model), editor(Editor::Glossary), editor(Editor::DailyLimit),
             priceTexts_.value_or(std::map<std::string, QString>())});
}

// The three keys, then the endpoint, the model, the glossary and the cost settings. A
// failure to store a secret ends the save there: nothing else is applied and no
// confirmation shows. A settings file that cannot be written (on Windows, one that
// another program keeps open) ends it too, and the shell's banner says why; the typed
// texts stay for another save. A limit or price that is not a number leaves the stored
// one as it was.
QCoro::Task<> SettingsEditors::saveAll(QPointer<SettingsEditors> editors, QPointer<AppController> app, Texts texts)
{
    QString failure;
    try {
        co_await app->saveApiKeys(texts.googleCloud, texts.googleAiStudio, texts.custom);
        // The program may have ended while the keyring answered.
        if (!app)
            co_return;
        // Read after the wait, so that preferences changed while the keys were being stored are
        // not overwritten with older values.
        AppPreferences record = app->preferences();
        record.customEndpoint = texts.endpoint.trimmed();
        record.customModel = texts.model.trimmed();
        record.glossary = texts.glossary;
        if (texts.dailyLimit.trimmed().isEmpty())
            record.dailyLimit = 0;
        else if (const std::optional<double> limit = amount(texts.dailyLimit))
            record.dailyLimit = *limit;
        // An empty text removes the override, "0,02" stores 0.02, and "0" is an amount too and
        // stores an override of 0.
        for (const auto& [key, text] : texts.prices) {
            if (text.trimmed().isEmpty())
                record.priceOverrides.erase(key);
            else if (const std::optional<double> price = amount(text))
                record.priceOverrides[key] = *price;
        }
        co_await app->updatePreferences(std::move(record));
    } catch (const SecretStoreTimeout&) {
        // This handler stands before the one for Exception so that a timeout takes this path even
        // if it is a kind of Exception: no confirmation and no failure signal.
        co_return;
    } catch (const Exception& error) {
        failure = describeFailure(error);
    } catch (const std::exception&) {
        co_return;
    }
    // The page's state may have gone during the waits. The settings are handled by then, and only
    // the reporting is skipped.
    if (!editors)
        co_return;
    if (failure.isEmpty()) {
        editors->finishSave();
        if (ShellState* shell = editors->page_.shell())
            emit shell->saveSucceeded();
    } else if (ShellState* shell = editors->page_.shell())
        emit shell->saveFailed(failure);
}

void SettingsEditors::finishSave()
{
    setSaved(true);
    // Each save clears the confirmation two seconds after its own completion.
    std::erase_if(savedTimers_, [](const std::unique_ptr<Timer>& timer) { return !timer->isActive(); });
    // With saves completed at 0 s and 1 s, the first timer hides the confirmation at 2 s; the
    // second fires at 3 s, finds it hidden and changes nothing.
    auto timer = clock_->createTimer(true, [this] { setSaved(false); });
    timer->start(std::chrono::seconds(2));
    // The list owns the timer, which would otherwise be destroyed on return, before it fires.
    // Finished timers are removed at the next save, not inside their own callback.
    savedTimers_.push_back(std::move(timer));
}

void SettingsEditors::setSaved(bool saved)
{
    if (saved_ == saved)
        return;
    saved_ = saved;
    emit savedChanged();
}

} // namespace quorlin::ui
