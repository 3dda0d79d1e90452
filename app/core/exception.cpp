#include "app/core/exception.h"

#include "app/core/failure_text.h"

#include "channel/qt/platform_exception.h"

namespace quorlin {

namespace {

const QString exceptionPrefix = QStringLiteral("Exception: ");
const QString platformExceptionPrefix = QStringLiteral("PlatformException(");

} // namespace

QString describeFailure(const std::exception& failure)
{
    return withoutCodeNames(QString::fromUtf8(failure.what()));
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

QString bannerText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Exception& e) {
        return e.message();
    } catch (const channel::PlatformException& e) {
        return QString::fromStdString(e.code()) + QStringLiteral(", ") + QString::fromStdString(e.message())
               + QStringLiteral(", null, null)");
    } catch (...) {
    }
    return describeFailure(failure);
}

QString bannerText(QString description)
{
    const qsizetype at = description.indexOf(exceptionPrefix);
    if (at >= 0)
        description.remove(at, exceptionPrefix.size());
    if (description.startsWith(platformExceptionPrefix))
        description.remove(0, platformExceptionPrefix.size());
    return description;
}

} // namespace quorlin
