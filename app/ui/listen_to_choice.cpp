/*
 * Builds the list of sound sources the user can pick from and keeps the pick in the preferences.
 * refresh asks the host over the platform channel and replaces the cached programs with its
 * answer. items is put together on each read from that cache and the stored choice, so the two may
 * disagree: a chosen program can be absent from the cache. The asynchronous steps are static
 * coroutines that hold a guarded pointer instead of relying on this.
 */
#include "app/ui/listen_to_choice.h"

#include <algorithm>

#include <QCoreApplication>
#include <QVariantMap>

#include "channel/contract.h"
#include "channel/qt/platform_exception.h"

namespace quorlin::ui {

using channel::platform::ListAudioPrograms;

namespace {

QVariantMap item(const QString& id, const QString& name, const QString& icon)
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("name"), name}, {QStringLiteral("icon"), icon}};
}

// The host's answer, read tolerantly: an entry without a usable name shows its id. By
// name, whatever the case.
std::vector<ListenToChoice::Program> readPrograms(const channel::Value& answer)
{
    std::vector<ListenToChoice::Program> programs;
    const auto* map = answer.as<channel::ValueMap>();
    if (!map)
        return programs;
    for (const auto& [id, entry] : *map) {
        // The empty id stands for everything the computer plays, so a program may not use it.
        if (id.empty())
            continue;
        // The id serves as the name until the entry's fields supply a better one; the icon stays
        // empty without them.
        ListenToChoice::Program program{QString::fromStdString(id), QString::fromStdString(id), {}};
        if (const auto* fields = entry.as<channel::ValueMap>()) {
            const auto text = [fields](const char* key) -> QString {
                const auto found = fields->find(key);
                const auto* value = found == fields->end() ? nullptr : found->second.as<std::string>();
                return value ? QString::fromStdString(*value) : QString();
            };
            if (const QString name = text(ListAudioPrograms::nameKey); !name.isEmpty())
                program.name = name;
            program.icon = text(ListAudioPrograms::iconKey);
        }
        programs.push_back(std::move(program));
    }
    // Stable, so names that differ only in case keep the map's order.
    std::stable_sort(programs.begin(), programs.end(),
                     [](const auto& a, const auto& b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    return programs;
}

} // namespace

ListenToChoice::ListenToChoice(AppController& app, channel::Messenger& messenger, QObject* parent)
    : QObject(parent), app_(app), platform_(messenger, channel::platformChannelName)
{
    connect(&app_, &AppController::preferencesChanged, this, [this] {
        emit currentChanged();
        emit itemsChanged(); // names follow the interface language; the chosen one may be new
    });
}

QVariantList ListenToChoice::items() const
{
    QVariantList result;
    result.append(item({}, QCoreApplication::translate("Quorlin", "Everything the computer plays"), {}));
    const QString chosen = current();
    // Choosing everything needs no extra entry, as it is already first in the list.
    bool chosenPlays = chosen.isEmpty();
    for (const Program& program : playing_) {
        result.append(item(program.id, program.name, program.icon));
        chosenPlays = chosenPlays || program.id == chosen;
    }
    if (!chosenPlays) {
        // The stored name is used because the host's last answer does not contain this program;
        // without one the id is shown.
        const QString name = app_.preferences().listenToName.isEmpty() ? chosen : app_.preferences().listenToName;
        result.append(item(chosen, QCoreApplication::translate("Quorlin", "%1 (plays nothing now)").arg(name), {}));
    }
    return result;
}

int ListenToChoice::currentIndex() const
{
    const QVariantList entries = items();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].toMap().value(QStringLiteral("id")).toString() == current())
            return static_cast<int>(i);
    }
    return 0;
}

void ListenToChoice::refresh()
{
    askHost(QPointer<ListenToChoice>(this), platform_);
}

// By value: the choice may be gone when the host answers.
QCoro::Task<> ListenToChoice::askHost(QPointer<ListenToChoice> choice, channel::MethodChannel platform)
{
    channel::Value answer;
    bool unavailable = false;
    try {
        answer = co_await platform.invoke(ListAudioPrograms::method);
    } catch (const channel::PlatformException& e) {
        unavailable = e.code() == ListAudioPrograms::unavailableCode;
    } catch (const std::exception&) {
        // A host that cannot list programs offers only everything.
    }
    // The object may have been destroyed during the await, so the pointer is tested before any
    // member is touched.
    if (!choice)
        co_return;
    // Both fields are set before the one signal, because items, currentIndex and unavailable all
    // notify through itemsChanged. A failed call also replaces the earlier list.
    choice->playing_ = readPrograms(answer);
    choice->unavailable_ = unavailable;
    emit choice->itemsChanged();
}

void ListenToChoice::choose(const QString& id, const QString& name)
{
    // Only the id is compared: the same id with a new name stores nothing.
    if (app_.preferences().listenTo == id)
        return;
    AppPreferences record = app_.preferences();
    record.listenTo = id;
    record.listenToName = id.isEmpty() ? QString() : name;
    store(QPointer<ListenToChoice>(this), std::move(record));
}

QCoro::Task<> ListenToChoice::store(QPointer<ListenToChoice> choice, AppPreferences record)
{
    try {
        // The call puts the new record in memory before the write ends, so the signals come
        // between the call and the await and their readers see the new choice. The pointer is not
        // used after the await.
        QCoro::Task<> update = choice->app_.updatePreferences(std::move(record));
        emit choice->currentChanged();
        emit choice->itemsChanged();
        co_await update;
    } catch (const std::exception&) {
        // Not shown to the user; the record in memory keeps the new choice.
    }
}

} // namespace quorlin::ui
