/*
 * Keeps typed key-value pairs (text, bool, integer) in one SQLite table and answers reads from a
 * copy of it in memory. The first use opens the database at the default path, unless openAt has
 * already chosen another, and loads every row into the cache. A write goes to the database first
 * and reaches the cache only when that succeeded, so the two stay in step; a batch restores both
 * on failure. A store that cannot be opened reads as empty, while writing to it throws StoreError.
 * Qt ties a connection to the thread that opened it, so use the store from one thread.
 */
#include "store.h"

#include "log.h"
#include "private_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

namespace vexto {
namespace {

// Stored next to each value so that a value keeps the type it was written with.
enum Kind : int { KindText = 0, KindBool = 1, KindInt = 2 };

constexpr int SqliteCorrupt = 11;
constexpr int SqliteNotADb = 26;

void logLine(const QString &text) { log::line(QStringLiteral("[VEXTO BOOT] Key-value store: ") + text); }

// SQLite may report an extended code whose low byte is the primary one: 267 & 0xff = 11, which is
// SqliteCorrupt. An error without a numeric code gives -1, which matches neither damage code.
int sqliteCode(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

// Decides whether open() may move the file away, so it accepts only errors that speak about the
// file's contents. A busy or unwritable database must not match, or good data would be set aside.
bool isDamage(const QSqlError &e)
{
    const int code = sqliteCode(e);
    return code == SqliteNotADb || code == SqliteCorrupt;
}

QString describe(const QSqlError &e)
{
    QString text = e.text();
    if (!e.nativeErrorCode().isEmpty())
        text += QStringLiteral(" (code %1)").arg(e.nativeErrorCode());
    return text;
}

} // namespace

// One database file and its connection. An empty connection name is the closed state, which the
// store's methods test before they use the database.
struct KeyValueStore::Backend {
    QString path;
    QString connection;   // empty while not open
    QString lastFailure;  // logged once, repeated only when it changes

    ~Backend() { close(); }

    // Asking with open=false keeps a mere lookup from reopening a connection that is closed.
    QSqlDatabase db() const { return QSqlDatabase::database(connection, /*open=*/false); }

    void close()
    {
        if (connection.isEmpty())
            return;
        {
            // This handle must be gone before removeDatabase, which warns and leaves handles
            // unusable while one still refers to the connection; hence the inner block.
            QSqlDatabase d = db();
            d.close();
        }
        QSqlDatabase::removeDatabase(connection);
        connection.clear();
    }

    // Keeps the reason even when it is not logged again, because the StoreError thrown by a later
    // write quotes it.
    void fail(const QString &why)
    {
        if (why == lastFailure)
            return;
        lastFailure = why;
        logLine(why);
    }

    // Damaged lets open() replace the file; Failed leaves it where it is, for example when another
    // process holds the lock for longer than the timeout.
    enum class Outcome { Ok, Damaged, Failed };

    // Opens the connection, sets it up and reads every row into rows.
    Outcome tryOpen(QHash<QString, Value> &rows, QString &error)
    {
        // Created 0600 before SQLite sees it; the journal files SQLite makes
        // take the database's mode, and what an earlier version left wider
        // is narrowed.
        bool narrowed = makePrivateFile(path) || !QFileInfo::exists(path);
        // The call stands before && so that each journal file is narrowed even after an earlier
        // one has failed.
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            narrowed = narrowPrivateFile(path + QLatin1String(suffix)) && narrowed;
        if (!narrowed)
            logLine(QStringLiteral("%1 cannot be made readable by this user only").arg(path));
        // Shared by all Backend objects, since adding a connection under a name already in use
        // would replace the earlier one. The first is vexto-store-1, and each reopening takes the
        // next number.
        static int serial = 0;
        connection = QStringLiteral("vexto-store-%1").arg(++serial);
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        d.setDatabaseName(path);
        // Another process (or a second connection) may hold the write lock briefly.
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!d.open()) {
            error = describe(d.lastError());
            return isDamage(d.lastError()) ? Outcome::Damaged : Outcome::Failed;
        }
        // SQLite reads the file lazily, so a file that is no database may open without complaint
        // and be found out only by these statements. That is why their errors are sorted into
        // Damaged and Failed as well.
        const char *setup[] = {
            "PRAGMA journal_mode=WAL",
            // FULL: a commit is on disk when the write returns.
            "PRAGMA synchronous=FULL",
            "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)",
        };
        for (const char *sql : setup) {
            QSqlQuery q(d);
            if (!q.exec(QString::fromLatin1(sql))) {
                error = describe(q.lastError());
                return isDamage(q.lastError()) ? Outcome::Damaged : Outcome::Failed;
            }
        }
        return readAll(rows, error);
    }

    Outcome readAll(QHash<QString, Value> &rows, QString &error) const
    {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT key, kind, value FROM kv"))) {
            error = describe(q.lastError());
            return isDamage(q.lastError()) ? Outcome::Damaged : Outcome::Failed;
        }
        // Rows are gathered here and handed over only after a complete read, so a failure halfway
        // leaves the caller's rows as they were.
        QHash<QString, Value> out;
        while (q.next()) {
            const QString key = q.value(0).toString();
            const QVariant v = q.value(2);
            switch (q.value(1).toInt()) {
            case KindText: out.insert(key, v.toString()); break;
            case KindBool: out.insert(key, v.toLongLong() != 0); break;
            case KindInt: out.insert(key, qint64(v.toLongLong())); break;
            default: break; // written by a newer version; not ours to read
            }
        }
        // A step that stops early (corrupt page) ends the loop like the last row.
        if (q.lastError().isValid()) {
            error = describe(q.lastError());
            return isDamage(q.lastError()) ? Outcome::Damaged : Outcome::Failed;
        }
        q.finish(); // release the read snapshot
        rows = std::move(out);
        return Outcome::Ok;
    }

    // Moves a damaged file (and its journal) out of the way.
    bool moveAside()
    {
        // If two files are set aside within the same second, the second one's name gets -2 at the
        // end, so an earlier copy is not overwritten.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString target = path + QStringLiteral(".damaged-") + stamp;
        for (int i = 2; QFileInfo::exists(target); ++i)
            target = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(i);
        if (QFileInfo::exists(path) && !QFile::rename(path, target))
            return false;
        // The write-ahead log may hold commits not yet in the main file, so it goes along under
        // the matching name; left behind, it would sit beside a new database it does not belong
        // to. The -shm file is only an index that SQLite rebuilds.
        if (QFileInfo::exists(path + QStringLiteral("-wal")))
            QFile::rename(path + QStringLiteral("-wal"), target + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        logLine(QStringLiteral("%1 is not a usable database; moved to %2, starting empty").arg(path, target));
        return true;
    }

    // Opens (recovering a damaged file once); on failure the store stays closed.
    bool open(QHash<QString, Value> &rows)
    {
        close();
        const QString dir = QFileInfo(path).absolutePath();
        if (!makePrivateDir(dir)) {
            if (!QFileInfo(dir).isDir()) {
                fail(QStringLiteral("cannot create the directory of %1; reading as empty").arg(path));
                return false;
            }
            logLine(QStringLiteral("%1 cannot be made readable by this user only").arg(dir));
        }
        QString error;
        Outcome outcome = tryOpen(rows, error);
        // Recovery is tried once: if the fresh file also comes back as damaged, the check below
        // treats it as an ordinary failure instead of looping.
        if (outcome == Outcome::Damaged) {
            close();
            if (!moveAside()) {
                fail(QStringLiteral("%1 is damaged and cannot be moved aside: %2").arg(path, error));
                return false;
            }
            outcome = tryOpen(rows, error);
        }
        if (outcome != Outcome::Ok) {
            close();
            fail(QStringLiteral("cannot open %1: %2; reading as empty").arg(path, error));
            return false;
        }
        // Forgetting the old reason means the same failure is logged again if it returns after a
        // working spell.
        lastFailure.clear();
        return true;
    }
};

KeyValueStore::KeyValueStore() = default;
KeyValueStore::~KeyValueStore() = default;

KeyValueStore &KeyValueStore::instance()
{
    // Never destroyed: SQL connections must close while Qt's globals still
    // exist, which the post routine below takes care of.
    static KeyValueStore *store = [] {
        auto *s = new KeyValueStore;
        if (QCoreApplication::instance())
            qAddPostRoutine([] {
                // A post routine is a plain function pointer, so the lambda can capture nothing
                // and fetches the store through instance().
                KeyValueStore &st = KeyValueStore::instance();
                st.m_backend.reset();
                st.m_cache.clear();
            });
        return s;
    }();
    return *store;
}

QString KeyValueStore::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
           + QStringLiteral("/vexto-store.sqlite3");
}

// Drops the old backend, closing its connection, before the new one opens. Failure is not reported
// here; isOpen() tells.
void KeyValueStore::openAt(const QString &path)
{
    KeyValueStore &s = instance();
    s.m_backend.reset();
    s.m_cache.clear();
    s.m_backend = std::make_unique<Backend>();
    s.m_backend->path = path;
    s.m_backend->open(s.m_cache);
}

// Tries to open only once: after a failure m_backend stays set, so reads do not repeat the
// attempt. write, remove, batch and reload do try again.
void KeyValueStore::ensureOpen() const
{
    if (m_backend)
        return;
    m_backend = std::make_unique<Backend>();
    m_backend->path = defaultPath();
    m_backend->open(m_cache);
}

QString KeyValueStore::path() const
{
    ensureOpen();
    return m_backend->path;
}

bool KeyValueStore::isOpen() const
{
    ensureOpen();
    return !m_backend->connection.isEmpty();
}

// Values are not converted between types: after setInt on a key, getString gives nullopt for it
// although contains is true. The other getters follow the same rule.
std::optional<QString> KeyValueStore::getString(const QString &key) const
{
    ensureOpen();
    const auto it = m_cache.constFind(key);
    if (it == m_cache.cend())
        return std::nullopt;
    if (const auto *v = std::get_if<QString>(&*it))
        return *v;
    return std::nullopt;
}

std::optional<bool> KeyValueStore::getBool(const QString &key) const
{
    ensureOpen();
    const auto it = m_cache.constFind(key);
    if (it == m_cache.cend())
        return std::nullopt;
    if (const auto *v = std::get_if<bool>(&*it))
        return *v;
    return std::nullopt;
}

std::optional<qint64> KeyValueStore::getInt(const QString &key) const
{
    ensureOpen();
    const auto it = m_cache.constFind(key);
    if (it == m_cache.cend())
        return std::nullopt;
    if (const auto *v = std::get_if<qint64>(&*it))
        return *v;
    return std::nullopt;
}

bool KeyValueStore::contains(const QString &key) const
{
    ensureOpen();
    return m_cache.contains(key);
}

QStringList KeyValueStore::keys() const
{
    ensureOpen();
    return m_cache.keys();
}

// Replaces the whole row, so a key may change its type. When anything throws, the cache has not
// been touched.
void KeyValueStore::write(const QString &key, const Value &value)
{
    ensureOpen();
    if (m_backend->connection.isEmpty() && !m_backend->open(m_cache))
        throw StoreError("key-value store is not available: " + m_backend->lastFailure.toStdString());
    QSqlQuery q(m_backend->db());
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO kv (key, kind, value) VALUES (?, ?, ?)"));
    q.addBindValue(key);
    if (const auto *s = std::get_if<QString>(&value)) {
        q.addBindValue(int(KindText));
        // A null QString would be stored as NULL; store "" as "".
        q.addBindValue(s->isNull() ? QString(QLatin1String("")) : *s);
    } else if (const auto *b = std::get_if<bool>(&value)) {
        q.addBindValue(int(KindBool));
        // Stored as 1 or 0; readAll turns it back into a bool by testing for non-zero, guided by
        // the kind column.
        q.addBindValue(qint64(*b ? 1 : 0));
    } else {
        q.addBindValue(int(KindInt));
        q.addBindValue(std::get<qint64>(value));
    }
    if (!q.exec())
        throw StoreError("cannot write to the key-value store: " + describe(q.lastError()).toStdString());
    m_cache.insert(key, value);
}

void KeyValueStore::setString(const QString &key, const QString &value) { write(key, value); }
void KeyValueStore::setBool(const QString &key, bool value) { write(key, value); }
void KeyValueStore::setInt(const QString &key, qint64 value) { write(key, value); }

// Removing an absent key succeeds, since a DELETE that matches no row is not an error.
void KeyValueStore::remove(const QString &key)
{
    ensureOpen();
    if (m_backend->connection.isEmpty() && !m_backend->open(m_cache))
        throw StoreError("key-value store is not available: " + m_backend->lastFailure.toStdString());
    QSqlQuery q(m_backend->db());
    q.prepare(QStringLiteral("DELETE FROM kv WHERE key = ?"));
    q.addBindValue(key);
    if (!q.exec())
        throw StoreError("cannot write to the key-value store: " + describe(q.lastError()).toStdString());
    m_cache.remove(key);
}

// Runs the writes in one transaction: all are kept, or none if an exception leaves the outermost
// batch or the commit fails. With synchronous=FULL this also means one commit to disk instead of
// one per write.
void KeyValueStore::batch(const std::function<void()> &writes)
{
    // SQLite does not nest plain transactions, so an inner batch joins the outer one and has no
    // commit or rollback of its own.
    if (m_batchDepth > 0) {
        writes();
        return;
    }
    ensureOpen();
    if (m_backend->connection.isEmpty() && !m_backend->open(m_cache))
        throw StoreError("key-value store is not available: " + m_backend->lastFailure.toStdString());
    QSqlDatabase d = m_backend->db();
    if (!d.transaction())
        throw StoreError("cannot start a write to the key-value store: " + describe(d.lastError()).toStdString());
    // Writes update the cache before the commit, so undoing them needs the earlier contents. QHash
    // shares its data, so the copy costs little until the first change.
    const QHash<QString, Value> before = m_cache;
    ++m_batchDepth;
    try {
        writes();
    } catch (...) {
        --m_batchDepth;
        d.rollback();
        m_cache = before;
        throw;
    }
    --m_batchDepth;
    if (!d.commit()) {
        // Taken before the rollback, which could replace the connection's last error.
        const QString why = describe(d.lastError());
        d.rollback();
        m_cache = before;
        throw StoreError("cannot write to the key-value store: " + why.toStdString());
    }
}

// Picks up what another process or connection has written since the cache was filled. A closed
// store gets a new attempt to open instead.
void KeyValueStore::reload()
{
    ensureOpen();
    if (m_backend->connection.isEmpty()) {
        m_backend->open(m_cache);
        return;
    }
    QString error;
    QHash<QString, Value> rows;
    switch (m_backend->readAll(rows, error)) {
    case Backend::Outcome::Ok:
        m_cache = std::move(rows);
        break;
    case Backend::Outcome::Damaged:
        // Emptied first because open() leaves its argument alone on failure, and a closed store
        // must read as empty.
        m_cache.clear();
        m_backend->open(m_cache); // moves the file aside and starts empty
        break;
    case Backend::Outcome::Failed:
        // Keep what we had: better a slightly old value than none.
        m_backend->fail(QStringLiteral("cannot re-read %1: %2").arg(m_backend->path, error));
        break;
    }
}

} // namespace vexto
