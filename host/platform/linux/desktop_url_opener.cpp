/*
 * Opens an address through Qt, which needs a QGuiApplication for it; with none, or only a
 * QCoreApplication, the call returns silently.
 */
#include "host/platform/linux/desktop_url_opener.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QString>
#include <QUrl>

namespace quorlin::host {

void openWithDesktop(const std::string& url)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

} // namespace quorlin::host
