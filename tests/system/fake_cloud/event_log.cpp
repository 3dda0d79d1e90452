/*
 * Stamps events with the milliseconds since construction, not since open(), and writes each as one
 * JSON line; open() has to succeed first.
 */
#include "tests/system/fake_cloud/event_log.h"

namespace quorlin::fakecloud {

EventLog::EventLog()
{
    clock_.start();
}

bool EventLog::open(const QString& path)
{
    file_.setFileName(path);
    return file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void EventLog::write(const char* event, const nlohmann::ordered_json& fields)
{
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["t"] = clock_.elapsed();
    line["event"] = event;
    // Added after "t" and "event", so a field with either name would replace that value.
    for (const auto& [name, value] : fields.items())
        line[name] = value;
    // Invalid UTF-8 from a client is written replaced, never thrown on.
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
    file_.write(text.data(), static_cast<qint64>(text.size()));
    file_.flush();
}

} // namespace quorlin::fakecloud
