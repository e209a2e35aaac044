#include "private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vexto {
namespace {

constexpr QFileDevice::Permissions OwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions OwnerDir = OwnerFile | QFileDevice::ExeOwner;

// Qt reports the owner's bits twice (as owner and as user): only the owner's count.
QFileDevice::Permissions ownerView(QFileDevice::Permissions p)
{
    return p & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

bool narrowTo(const QString &path, QFileDevice::Permissions wanted)
{
    if (ownerView(QFile::permissions(path)) == wanted)
        return true;
    return QFile::setPermissions(path, wanted);
}

} // namespace

bool makePrivateDir(const QString &dir)
{
    const QFileInfo info(dir);
    if (!info.isDir()) {
        if (!QDir().mkpath(info.absolutePath()))
            return false;
        // Created without the others' bits; the umask can only take more away.
        if (!QDir().mkdir(dir, OwnerDir) && !QFileInfo(dir).isDir())
            return false;
    }
    return narrowTo(dir, OwnerDir);
}

bool makePrivateFile(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerFile)) {
        // Set again: a umask may have taken the owner's write bit as well.
        const bool ok = f.setPermissions(OwnerFile);
        f.close();
        return ok;
    }
    return QFileInfo(path).isFile() && narrowTo(path, OwnerFile);
}

bool narrowPrivateFile(const QString &path)
{
    return !QFileInfo(path).isFile() || narrowTo(path, OwnerFile);
}

void makeOwnFoldersPrivate()
{
    makePrivateDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    makePrivateDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

} // namespace vexto
