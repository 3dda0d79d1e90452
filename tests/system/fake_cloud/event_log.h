#pragma once

// The fake cloud's record of what happened: JSON Lines, one object per event, each
// starting with "t" (milliseconds since the log was opened) and "event", flushed line by
// line so a killed process loses nothing.

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <nlohmann/json.hpp>

namespace quorlin::fakecloud {

class EventLog {
public:
    EventLog();

    // Creates or empties the file; false with errorString() when it cannot be written.
    bool open(const QString& path);
    QString errorString() const { return file_.errorString(); }

    void write(const char* event, const nlohmann::ordered_json& fields = nlohmann::ordered_json::object());

private:
    QElapsedTimer clock_;
    QFile file_;
};

} // namespace quorlin::fakecloud
