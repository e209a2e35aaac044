#include "app_identity.h"

#include "log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace vexto {

void setApplicationIdentity()
{
    // Without an organisation name the folders are not nested twice.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("vexto-dazir"));
    // The window title already is the display name, so nothing is appended to it.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Vexto Dazir"));
    QGuiApplication::setDesktopFileName(QStringLiteral("vexto-dazir"));
}

bool adoptLegacyDataFolder(const QString &genericDataDir, const QString &appDataDir)
{
    const QString legacy = genericDataDir + QStringLiteral("/Vexto Dazir/Vexto Dazir");
    if (!QFileInfo(legacy).isDir() || QFileInfo::exists(appDataDir))
        return false;
    QDir().mkpath(QFileInfo(appDataDir).absolutePath());
    if (!QDir().rename(legacy, appDataDir)) {
        log::line(QStringLiteral("[VEXTO BOOT] No se pudo mover la carpeta de datos anterior"));
        return false;
    }
    QDir().rmdir(genericDataDir + QStringLiteral("/Vexto Dazir"));  // only when empty
    log::line(QStringLiteral("[VEXTO BOOT] Carpeta de datos anterior adoptada"));
    return true;
}

} // namespace vexto
