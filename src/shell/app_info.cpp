/*
 * Answers the interface's questions about the running program. Version, channel and update gate
 * come from the current settings on each call, while asset paths are built on one directory kept
 * for the whole process. Both start-up log lines are guarded by static flags, so no state belongs
 * to an instance.
 */
#include "app_info.h"

#include "log.h"
#include "settings.h"
#include "startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlEngine>

namespace vexto {

AppInfo *AppInfo::create(QQmlEngine *, QJSEngine *) { return new AppInfo(); }

QString AppInfo::version() const { return Settings::current().version; }
QString AppInfo::channel() const { return Settings::current().channel; }
bool AppInfo::updateGate() const { return usarUpdateGate(Settings::current().channel); }

// Next to the executable in a build folder; <prefix>/share/vexto-dazir/assets
// when installed (found relative to <prefix>/bin, so a moved prefix works).
QString &AppInfo::assetsDir()
{
    // Worked out on the first call, so the application object must exist by then; later calls
    // return the same string, or whatever a caller has since assigned through the reference.
    static QString dir = [] {
        const QDir programa(QCoreApplication::applicationDirPath());
        const QString junto = programa.filePath(QStringLiteral("assets"));
        const QString instalado = QDir::cleanPath(programa.filePath(QStringLiteral("../share/vexto-dazir/assets")));
        // The installed folder wins only if it exists and the one beside the executable does not;
        // with neither present the path beside the executable is returned.
        return QDir(junto).exists() || !QDir(instalado).exists() ? junto : instalado;
    }();
    return dir;
}

void AppInfo::pantallaUtilizable(const QString &pagina)
{
    static bool dicho = false;
    if (dicho)
        return;
    dicho = true;
    log::line(QStringLiteral("[VEXTO BOOT] pantalla utilizable: %1").arg(pagina));
}

void AppInfo::logoEnPantalla()
{
    static bool dicho = false;
    if (dicho)
        return;
    dicho = true;
    log::line(QStringLiteral("[VEXTO SPLASH] logo en pantalla"));
}

QString AppInfo::assetPath(const QString &nombre) { return QDir(assetsDir()).filePath(nombre); }
QUrl AppInfo::assetUrl(const QString &nombre) { return QUrl::fromLocalFile(assetPath(nombre)); }

} // namespace vexto
