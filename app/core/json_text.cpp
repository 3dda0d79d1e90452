#include "app/core/json_text.h"

#include <QStringDecoder>

#include "app/core/json_nesting.h"

namespace quorlin {

QString jsonTextForm(const nlohmann::json* value)
{
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return QString::fromStdString(value->get_ref<const std::string&>());
    return QString::fromStdString(value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

JsonReading readBoundedJson(std::string_view text)
{
    JsonReading reading;
    if (!jsonNestingWithinLimit(text)) {
        reading.fault = JsonReading::Fault::TooDeep;
        return reading;
    }
    try {
        reading.value = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& failure) {
        reading.fault = JsonReading::Fault::NotJson;
        reading.parserMessage = failure.what();
    }
    return reading;
}

} // namespace quorlin
