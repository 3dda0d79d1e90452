#include "app/core/exception.h"

namespace quorlin {

QString describeFailure(const std::exception& failure)
{
    return QString::fromUtf8(failure.what());
}

QString describeFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return describeFailure(e);
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

} // namespace quorlin
