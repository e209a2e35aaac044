#include "installer_file.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vexto {
namespace {

QString folderTemplate(const QString &base)
{
    return QDir(base).filePath(InstallerFile::kFolderPrefix + QStringLiteral("XXXXXX"));
}

#ifdef Q_OS_WIN
bool fileId(HANDLE h, unsigned long *volume, unsigned long long *index, qint64 *size)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info))
        return false;
    *volume = info.dwVolumeSerialNumber;
    *index = (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    if (size)
        *size = static_cast<qint64>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return true;
}
#else
// The folder is a real directory of this user that no one else may enter.
bool ownerOnlyFolder(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}
#endif

} // namespace

InstallerFile::InstallerFile(const QString &base)
    : m_dir(folderTemplate(base))
{
}

InstallerFile::~InstallerFile()
{
    m_file.close();
#ifdef Q_OS_WIN
    if (m_lock)
        CloseHandle(static_cast<HANDLE>(m_lock));
#endif
}

std::unique_ptr<InstallerFile> InstallerFile::create(const QString &base, const QString &fileName, QString *why)
{
    if (!QDir().mkpath(base)) {
        *why = QStringLiteral("the folder %1 could not be made").arg(base);
        return nullptr;
    }
    std::unique_ptr<InstallerFile> f(new InstallerFile(base));
    if (!f->m_dir.isValid()) {
        *why = f->m_dir.errorString();
        return nullptr;
    }
    f->m_path = QDir(f->m_dir.path()).filePath(fileName);
#ifdef Q_OS_WIN
    // Made new, shared for reading only: while it is written nobody else
    // writes, renames or deletes it. The folder inherits the user's own
    // temporary folder's access rights.
    const std::wstring wide = QDir::toNativeSeparators(f->m_path).toStdWString();
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *why = QStringLiteral("the installer file could not be made (error %1)").arg(GetLastError());
        return nullptr;
    }
    if (!fileId(h, &f->m_volume, &f->m_index, nullptr)) {
        CloseHandle(h);
        *why = QStringLiteral("the installer file could not be read back");
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        *why = QStringLiteral("the installer file could not be opened");
        return nullptr;
    }
    if (!f->m_file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        _close(fd);
        *why = f->m_file.errorString();
        return nullptr;
    }
#else
    // QTemporaryDir makes the folder for the owner alone; make sure of it,
    // whatever the umask or the file system did.
    QFile::setPermissions(f->m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!ownerOnlyFolder(f->m_dir.path())) {
        *why = QStringLiteral("the folder %1 is not private").arg(f->m_dir.path());
        return nullptr;
    }
    // A new file only (O_EXCL): neither an existing file nor a link is opened.
    f->m_file.setFileName(f->m_path);
    if (!f->m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *why = f->m_file.errorString();
        return nullptr;
    }
    struct stat st {};
    if (::fstat(f->m_file.handle(), &st) != 0) {
        *why = QStringLiteral("the installer file could not be read back");
        return nullptr;
    }
    f->m_device = st.st_dev;
    f->m_inode = st.st_ino;
#endif
    return f;
}

void InstallerFile::removeLeftovers(const QString &base)
{
    const QFileInfoList entries = QDir(base).entryInfoList({kFolderPrefix + QLatin1Char('*')},
                                                           QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &e : entries) {
        if (e.isSymLink() || !e.isDir())
            continue;
#ifndef Q_OS_WIN
        if (e.ownerId() != ::geteuid())
            continue;
#endif
        // A started installer may still run from it (Windows refuses then); the next start tries again.
        QDir(e.absoluteFilePath()).removeRecursively();
    }
}

bool InstallerFile::seal(QString *why)
{
    if (m_sealed)
        return true;
    if (!m_file.flush()) {
        *why = m_file.errorString();
        return false;
    }
#ifdef Q_OS_WIN
    // The writing handle must go before the program can be started; the
    // handle that replaces it shares reading only and opens a link as the
    // link, so it is this same file or the check below refuses it.
    m_file.close();
    const std::wstring wide = QDir::toNativeSeparators(m_path).toStdWString();
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *why = QStringLiteral("the installer could not be opened (error %1)").arg(GetLastError());
        return false;
    }
    m_lock = h;
    unsigned long volume = 0;
    unsigned long long index = 0;
    if (!fileId(h, &volume, &index, &m_size) || volume != m_volume || index != m_index) {
        *why = QStringLiteral("the installer was replaced while it was written");
        return false;
    }
#else
    struct stat st {};
    if (::fstat(m_file.handle(), &st) != 0) {
        *why = QStringLiteral("the installer could not be read back");
        return false;
    }
    m_size = st.st_size;
    if (!stillSealed(why))
        return false;
#endif
    m_sealed = true;
    return true;
}

bool InstallerFile::stillSealed(QString *why) const
{
#ifdef Q_OS_WIN
    // Nobody can change, rename or delete the file while the handle is held.
    if (!m_lock) {
        *why = QStringLiteral("the installer is not sealed");
        return false;
    }
    return true;
#else
    struct stat byName {};
    struct stat held {};
    if (::lstat(QFile::encodeName(m_path).constData(), &byName) != 0 || ::fstat(m_file.handle(), &held) != 0) {
        *why = QStringLiteral("the installer is gone");
        return false;
    }
    if (!S_ISREG(byName.st_mode) || static_cast<unsigned long long>(byName.st_dev) != m_device
        || static_cast<unsigned long long>(byName.st_ino) != m_inode) {
        *why = QStringLiteral("the installer was replaced");
        return false;
    }
    if (held.st_size != m_size) {
        *why = QStringLiteral("the installer was changed");
        return false;
    }
    return true;
#endif
}

} // namespace vexto
