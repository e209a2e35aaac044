#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace vexto {

// Secrets of the session (token, source address): the system keychain, or,
// where there is none or it refuses to store, a file in the application data
// directory that only the user can read (mode 0600), with one warning in the
// log. Reads look in the keychain first, then in that file. Values are
// registered with log::addSecret so they never show in a log line. Finding
// out whether there is a keychain takes at most 3 s, any keychain operation
// at most 10 s. Interface thread only.
class SecretStore
{
public:
    enum class Backend { Undecided, Keychain, File };

    // Arguments are taken by value: they must outlive the first suspension.
    // nullopt when the key is absent or the secret store cannot be read.
    static QCoro::Task<std::optional<QString>> read(QString key);
    // false when the value could not be stored.
    static QCoro::Task<bool> write(QString key, QString value);
    // true when the key is gone afterwards (also when it was never there).
    static QCoro::Task<bool> remove(QString key);

    // Which backend is in use; Undecided until the first operation has looked
    // for a keychain. Keychain may still turn into File when a write is refused.
    static Backend backend();

    // Tests: keep secrets in a file in dir, skipping the keychain.
    static void useFileBackendAt(const QString &dir);
    // Back to looking for a keychain on the next operation.
    static void useAutomaticBackend();
    // The file the file backend uses (whether or not it is in use).
    static QString filePath();
};

} // namespace vexto
