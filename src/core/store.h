#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

namespace vexto {

// A write to the key-value store did not reach the disk.
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The program's persistent key-value store: text, boolean and integer values
// in one SQLite file, one process-wide instance, used from the interface
// thread only.
//
// Reads come from an in-memory copy and never fail: a store that cannot be
// read reads as empty (one log line). reload() refreshes the copy from the
// file, for values written meanwhile by another connection or process.
// Writes go to the file first (WAL, synchronous=FULL: durable once the call
// returns, even if the process is killed right after) and throw StoreError
// when they fail. A file that is not a usable database is moved aside with a
// ".damaged-<time>" suffix and the store starts empty.
class KeyValueStore
{
public:
    // Opens lazily at defaultPath() on first use.
    static KeyValueStore &instance();
    // Closes whatever is open and opens the store at path (tests; the
    // directory is created when missing).
    static void openAt(const QString &path);
    // "vexto-store.sqlite3" in the application data directory.
    static QString defaultPath();

    QString path() const;
    // False when the file could not be opened: reads are empty, writes throw.
    bool isOpen() const;

    // Each value keeps the type it was written with: reading it as another
    // type gives nullopt.
    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    bool contains(const QString &key) const;
    QStringList keys() const;

    void setString(const QString &key, const QString &value);
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);
    // Removing an absent key is not an error.
    void remove(const QString &key);

    // Runs writes (set/remove calls) as one transaction: either all of them
    // reach the file or none does, so a value spread over several keys never
    // reads half old, half new after a crash. When one throws, the in-memory
    // copy is put back and the error goes on. Calls nest: an inner batch joins
    // the outer one.
    void batch(const std::function<void()> &writes);

    void reload();

    KeyValueStore(const KeyValueStore &) = delete;
    KeyValueStore &operator=(const KeyValueStore &) = delete;
    ~KeyValueStore();

    using Value = std::variant<QString, bool, qint64>;

private:
    KeyValueStore();
    void ensureOpen() const;
    void write(const QString &key, const Value &value);

    struct Backend;
    mutable std::unique_ptr<Backend> m_backend;
    mutable QHash<QString, Value> m_cache;
    int m_batchDepth = 0;
};

} // namespace vexto
