#include "host/program/graphics_backend.h"

#include <filesystem>
#include <system_error>

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace quorlin::host {

#ifdef Q_OS_LINUX
namespace {

bool hasGpuRenderNode()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0)
            return true;
    }
    return false;
}

} // namespace
#endif

void chooseGraphicsBackend()
{
#ifdef Q_OS_LINUX
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return;
    if (!hasGpuRenderNode())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
#endif
}

} // namespace quorlin::host
