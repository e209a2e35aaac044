#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vexto {

// A system keychain as the secret store uses it. Each call starts one
// operation and calls done once, on the interface thread, when it ends; a
// keychain that never answers never calls it. Tests provide their own.
class Keychain
{
public:
    struct Answer {
        enum Kind { Ok, NotFound, Failed };
        Kind kind = Failed;
        QString text;   // the secret, for a read
        QString error;  // why it failed
    };
    using Done = std::function<void(Answer)>;

    virtual ~Keychain() = default;
    virtual void read(const QString &key, Done done) = 0;
    virtual void write(const QString &key, const QString &value, Done done) = 0;
    virtual void remove(const QString &key, Done done) = 0;

    // The system's keychain, or none when the program is built without one.
    static std::shared_ptr<Keychain> system();
};

// Secrets of the session (token, source address): the system keychain, or,
// where there is none or it refuses to store, a file in the application data
// directory that only the user can read (mode 0600), with one warning in the
// log. Values are registered with log::addSecret so they never show in a log
// line. Finding out whether there is a keychain takes at most 3 s, any
// keychain operation at most 10 s, on the program's clock. Interface thread
// only.
//
// The file only ever holds a secret whose latest write the keychain could not
// take (a keychain write that succeeds removes the file's copy), so reads look
// in the file first and then in the keychain, and a secret found in the file
// moves into the keychain as soon as the keychain stores again. A keychain
// that is merely slow to answer at start, or that fails (a locked keyring),
// is still asked for what it holds and to forget what is removed; while it
// fails, a read says the secret is unavailable, not absent.
class SecretStore
{
public:
    enum class Backend { Undecided, Keychain, File };

    // What a read found: the value, or none; unavailable when the keychain
    // may hold the key but did not answer (or failed), so that "absent" is
    // not to be concluded.
    struct Lookup {
        std::optional<QString> value;
        bool unavailable = false;
    };

    // Arguments are taken by value: they must outlive the first suspension.
    // nullopt when the key is absent or the secret store cannot be read.
    static QCoro::Task<std::optional<QString>> read(QString key);
    static QCoro::Task<Lookup> lookup(QString key);
    // false when the value could not be stored.
    static QCoro::Task<bool> write(QString key, QString value);
    // true when the key is gone afterwards from the file and the keychain
    // (also when it was never there).
    static QCoro::Task<bool> remove(QString key);

    // Where new secrets go; Undecided until the first operation has looked
    // for a keychain. Keychain may still turn into File when a write is refused.
    static Backend backend();

    // Tests: keep secrets in a file in dir, skipping the keychain.
    static void useFileBackendAt(const QString &dir);
    // Tests: this keychain, with the file (when one is needed) in dir.
    static void useKeychainAt(std::shared_ptr<Keychain> keychain, const QString &dir);
    // Back to looking for the system keychain on the next operation.
    static void useAutomaticBackend();
    // The file the file backend uses (whether or not it is in use).
    static QString filePath();
};

} // namespace vexto
