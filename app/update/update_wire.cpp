#include "app/update/update_wire.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "app/core/exception.h"
#include "app/core/json_member.h"
#include "app/core/json_text.h"
#include "app/i18n/interface_texts.h"
#include "app/update/app_version.h"

namespace quorlin {

namespace {

[[noreturn]] void failCheck(const char* reason)
{
    throw Exception(texts::updateCheckFailed(QString::fromLatin1(reason)));
}

// A JSON value "as text": a string as it is, null as missing, anything else in its
// JSON form (the number 2 gives "2").
std::optional<QString> textOf(const nlohmann::json& object, const char* key)
{
    const nlohmann::json* value = jsonMember(object, key);
    if (!value)
        return std::nullopt;
    return jsonTextForm(value);
}

// The object a text holds; nullopt when it holds no JSON or no object.
std::optional<nlohmann::json> objectIn(const QString& text)
{
    JsonReading reading = readBoundedJson(text.toStdString());
    if (reading.fault != JsonReading::Fault::None || !reading.value.is_object())
        return std::nullopt;
    return std::move(reading.value);
}

UpdateCheckResult successfulAnswer(const nlohmann::json& answer)
{
    std::optional<nlohmann::json> data;
    const nlohmann::json* member = jsonMember(answer, "data");
    if (member && member->is_object())
        data = *member;
    else if (member && member->is_string() && !member->get_ref<const std::string&>().empty())
        data = objectIn(QString::fromStdString(member->get<std::string>()));
    if (!data)
        return updateMessage(texts::updateUnreadable());

    UpdateCheckResult result;
    result.version = textOf(*data, "new_version").value_or(textOf(*data, "version").value_or(QString()));
    result.downloadLink = textOf(*data, "download_link").value_or(QString());
    if (const nlohmann::json* sections = jsonMember(*data, "sections"); sections && sections->is_object())
        result.changelog = textOf(*sections, "changelog").value_or(QString());
    if (result.version.isEmpty())
        return updateMessage(texts::updateWithoutVersion());
    result.updateAvailable = compareVersionTexts(result.version, QString::fromLatin1(appVersion)) > 0;
    result.message = result.updateAvailable ? texts::updateReady(result.version) : texts::upToDate();
    return result;
}

UpdateCheckResult unsuccessfulAnswer(const nlohmann::json& answer)
{
    const QString message = textOf(answer, "msg").value_or(QString());
    if (message.toLower().contains(QLatin1String("no update found")))
        return updateMessage(texts::noNewVersion());
    return updateMessage(message.isEmpty() ? texts::updateUnavailable() : message);
}

std::vector<qint64> versionNumbers(const QString& version)
{
    static const QRegularExpression separators(QStringLiteral("[^0-9]+"));
    std::vector<qint64> numbers;
    for (const QString& piece : version.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok);
        numbers.push_back(ok ? number : 0);
    }
    return numbers;
}

} // namespace

UpdateCheckResult updateMessage(const QString& message)
{
    UpdateCheckResult result;
    result.message = message;
    return result;
}

QNetworkRequest updateRequest(const QUrl& address, const QSslConfiguration& tlsConfiguration)
{
    QNetworkRequest request(address);
    request.setSslConfiguration(tlsConfiguration);
    request.setRawHeader("user-agent", QByteArray("Quorlin/") + appVersion);
    request.setRawHeader("accept", "application/json");
    return request;
}

UpdateCheckResult readUpdateAnswer(int status, const QByteArray& body)
{
    if (status < 200 || status > 299)
        return updateMessage(texts::updateServerAnswered(status));
    const std::optional<QString> text = strictUtf8(body);
    if (!text)
        failCheck("The response is not valid UTF-8.");
    const JsonReading reading = readBoundedJson(text->trimmed().toStdString());
    if (reading.fault == JsonReading::Fault::TooDeep)
        failCheck("The response is nested too deeply.");
    if (reading.fault == JsonReading::Fault::NotJson)
        failCheck("The response is not valid JSON.");
    const nlohmann::json& answer = reading.value;
    if (!answer.is_object())
        failCheck("The response is not a JSON object.");
    const nlohmann::json* flag = jsonMember(answer, "status");
    if (flag && flag->is_boolean() && flag->get<bool>())
        return successfulAnswer(answer);
    return unsuccessfulAnswer(answer);
}

int compareVersionTexts(const QString& remote, const QString& local)
{
    const std::vector<qint64> theirs = versionNumbers(remote);
    const std::vector<qint64> ours = versionNumbers(local);
    const size_t length = std::max(theirs.size(), ours.size());
    for (size_t i = 0; i < length; ++i) {
        const qint64 a = i < theirs.size() ? theirs[i] : 0;
        const qint64 b = i < ours.size() ? ours[i] : 0;
        if (a != b)
            return a > b ? 1 : -1;
    }
    return 0;
}

QString plainChangelog(const QString& changelog)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    return QString(changelog).replace(tags, QStringLiteral(" ")).trimmed();
}

} // namespace quorlin
