#pragma once

#include <exception>
#include <stdexcept>

#include <QString>

namespace quorlin {

// A failure of the application logic that carries a message for the user.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message)
        : std::runtime_error(("Exception: " + message).toStdString()), message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The text that describes a failure: "Exception: " + message for an Exception,
// the failure's own description for anything else.
QString describeFailure(const std::exception& failure);
QString describeFailure(const std::exception_ptr& failure);

// A failure as the error banner shows it: an Exception's message; an error reply of the
// platform channel from its code on ("CODE, message, null, null)"); anything else its own
// description.
QString bannerText(const std::exception_ptr& failure);
// A failure description that arrived as text, as the error banner shows it: its first
// "Exception: " and a leading "PlatformException(" are removed.
QString bannerText(QString description);

} // namespace quorlin
