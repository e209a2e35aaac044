#include "app_info.h"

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

QString &AppInfo::assetsDir()
{
    static QString dir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("assets"));
    return dir;
}

QString AppInfo::assetPath(const QString &nombre) { return QDir(assetsDir()).filePath(nombre); }

} // namespace vexto
