#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vexto {

// The installer of one update attempt.
//
// It is written as a new file into a folder made for this attempt alone
// (readable by the user only, a name nobody can guess), so nothing that
// someone placed beforehand is ever read or started. Once written it is
// sealed: it is then read only through the handle this object holds, and
// stillSealed() tells whether its name still leads to that same file. On
// Windows the sealed handle also keeps everyone from writing, renaming or
// deleting the file until the object goes, so the file verified is the file
// started. The folder is removed with the object unless keep() was called.
class InstallerFile
{
public:
    // Every attempt's folder starts with this, followed by random characters.
    static inline const QString kFolderPrefix = QStringLiteral("Vexto-Dazir-Update-");

    // The folder and the empty file under base; none, with why, when either
    // cannot be made as it must be.
    static std::unique_ptr<InstallerFile> create(const QString &base, const QString &fileName, QString *why);
    // Removes the folders that earlier attempts left under base: a started
    // installer keeps its folder, which the next start of the program clears.
    static void removeLeftovers(const QString &base);

    ~InstallerFile();
    InstallerFile(const InstallerFile &) = delete;
    InstallerFile &operator=(const InstallerFile &) = delete;

    QString folder() const { return m_dir.path(); }
    QString path() const { return m_path; }
    // Where the download writes, until seal().
    QIODevice *sink() { return &m_file; }

    // Ends the writing and takes hold of the written file; false, with why,
    // when it is not there as it was written.
    bool seal(QString *why);
    qint64 size() const { return m_size; }
    // The sealed file for reading (not on Windows, where nativeHandle() is).
    QFile &file() { return m_file; }
#ifdef Q_OS_WIN
    // The sealed handle (a HANDLE): read access, shared for reading only.
    void *nativeHandle() const { return m_lock; }
#endif
    // Whether path() still names the sealed file with its sealed size.
    bool stillSealed(QString *why) const;

    // The started installer runs from the folder: leave it in place.
    void keep() { m_dir.setAutoRemove(false); }

private:
    explicit InstallerFile(const QString &base);

    QTemporaryDir m_dir;
    QString m_path;
    QFile m_file;
    qint64 m_size = -1;
    bool m_sealed = false;
#ifdef Q_OS_WIN
    void *m_lock = nullptr;
    unsigned long m_volume = 0;
    unsigned long long m_index = 0;
#else
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
#endif
};

} // namespace vexto
