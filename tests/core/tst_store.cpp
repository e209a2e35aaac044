/*
 * Exercises KeyValueStore and SecretStore against real files in a temporary folder, built by
 * init() before each test. Because the stores, the log sink and the secret masks are process-wide,
 * init() and cleanup() set them up and put them back, and captured log lines collect in one list
 * that the tests count. Where a second process is needed, startChild() launches this same
 * executable, main() sends it to childMain(), and the word "written" on its output tells the
 * parent that the store call has returned. Most checks read once from memory and again after
 * openAt() on the same path, which shows what reached the disk.
 */
#include "log.h"
#include "secrets.h"
#include "store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <cstdio>
#include <limits>

using namespace vexto;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// One list shared by captureLog() and the tests, returned by reference so that init() can empty
// it. Tests compare exact line counts, so leftovers from an earlier test would fail them.
QStringList &logged()
{
    static QStringList lines;
    return lines;
}

void captureLog(const QString &line) { logged().append(line); }

// Child mode: `tst_store --store-child <path> <key> <value|-> [hang]` writes (or,
// with "-", removes) one key, prints "written" and either exits or waits to
// be killed.
int childMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Five arguments at least: program name, --store-child, path, key and value. Exit codes tell
    // the outcomes apart: 2 for bad usage, 3 for a refused write, 0 for done.
    if (argc < 5)
        return 2;
    KeyValueStore::openAt(QString::fromLocal8Bit(argv[2]));
    const QString key = QString::fromUtf8(argv[3]);
    const QString value = QString::fromUtf8(argv[4]);
    try {
        // "-" is reserved for removal, so the child cannot store that text as a value.
        if (value == QLatin1String("-"))
            KeyValueStore::instance().remove(key);
        else
            KeyValueStore::instance().setString(key, value);
    } catch (const StoreError &) {
        // Leaves without printing "written"; startChild() then sees the output end and returns
        // null.
        return 3;
    }
    std::fputs("written\n", stdout);
    // Output to a pipe is buffered, so without the flush a hanging child would keep the word to
    // itself and the parent would wait until its timeout.
    std::fflush(stdout);
    // Hanging keeps the store open, so the kill that follows strikes a live writer and no orderly
    // close runs.
    if (argc > 5 && qstrcmp(argv[5], "hang") == 0) {
        for (;;)
            QThread::sleep(1);
    }
    return 0;
}

// Folders 0700 and files 0600 are POSIX modes. On Windows the program's
// folders are in the user's AppData, whose ACL lets only that user in, and
// stat() only reports the read-only attribute: there is no mode to check.
#ifdef Q_OS_WIN
constexpr bool kPosixModes = false;
#else
constexpr bool kPosixModes = true;
#endif

// Permission bits alone, without the file type: a regular file's 0100600 becomes 0600. A missing
// file gives -1, which equals no expected mode, so a comparison fails instead of passing by
// accident.
int fileMode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

} // namespace

// Qt Test runs the private slots: init() and cleanup() surround each test, and each row of the
// tests that have a _data slot. Every row therefore starts with an empty folder and an open, empty
// store.
class TestStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // The "data" subfolder does not exist in a new temporary folder, so opening this path also
    // makes the store create its folder. The result follows m_dir and changes with every init().
    QString dbPath() const { return m_dir->filePath(QStringLiteral("data/vexto-store.sqlite3")); }

    // Runs this executable as the child writer; returns it once it has said "written".
    std::unique_ptr<QProcess> startChild(const QString &key, const QString &value, bool hang)
    {
        // Owned from the start, so an early return destroys the QProcess, which kills a child
        // still running.
        auto p = std::make_unique<QProcess>();
        QStringList args{QStringLiteral("--store-child"), dbPath(), key, value};
        if (hang)
            args << QStringLiteral("hang");
        // The same binary is started again; main() recognises the first argument and runs no
        // tests.
        p->start(QCoreApplication::applicationFilePath(), args);
        if (!p->waitForStarted(30000))
            return nullptr;
        // Windows ends the child's lines with "\r\n".
        QByteArray out;
        // Output can arrive in pieces, so it is gathered until a whole line is there. The 30
        // seconds apply to each wait, not to the loop as a whole, and a child that exits without
        // the word ends the loop through a failed wait.
        while (!out.contains("written\n") && !out.contains("written\r\n")) {
            if (!p->waitForReadyRead(30000))
                return nullptr;
            out += p->readAllStandardOutput();
        }
        return p;
    }

private Q_SLOTS:
    void init()
    {
        // The store moves to the new folder before the last one is removed:
        // Windows cannot remove a folder holding an open database.
        auto previous = std::move(m_dir);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The list is emptied and the sink set before the store opens, so that anything openAt()
        // logs is counted too.
        logged().clear();
        log::setSink(&captureLog);
        KeyValueStore::openAt(dbPath());
        QVERIFY(KeyValueStore::instance().isOpen());
    }

    // Also runs after a failed test, so global state does not leak into the next one. The folder
    // itself stays until the next init() replaces m_dir, or until the fixture is destroyed.
    void cleanup()
    {
        // Release the file before the directory goes away.
        KeyValueStore::openAt(m_dir->filePath(QStringLiteral("unused/vexto-store.sqlite3")));
        log::setSink(nullptr);
        // Masks left over from one test would alter the log lines another one compares.
        log::clearSecrets();
        SecretStore::useAutomaticBackend();
    }

    void valuesKeepTheirType()
    {
        // This reference is used again after the reopenings below, so the test relies on openAt()
        // keeping the same instance object.
        auto &store = KeyValueStore::instance();
        // The quotes would break an SQL statement pasted together from text, and the other
        // characters need a full Unicode round trip.
        const QString unicode = QString::fromUtf8("Perfil 東京 ñ \"quoted\" 'x'");
        store.setString(QStringLiteral("vexto_text_v1"), unicode);
        // A null QString compares equal to an empty one, so what matters below is that the key
        // exists, not which of the two comes back.
        store.setString(QStringLiteral("vexto_empty_v1"), QString());
        // Text that a lenient reader would turn into true or 1; getBool() and getInt() must both
        // refuse it.
        store.setString(QStringLiteral("vexto_number_text_v1"), QStringLiteral("1"));
        store.setBool(QStringLiteral("vexto_flag_v1"), false);
        // The limits catch a detour through double, which cannot hold 9223372036854775807 and
        // rounds it up to 9223372036854775808.
        store.setInt(QStringLiteral("vexto_max_v1"), std::numeric_limits<qint64>::max());
        store.setInt(QStringLiteral("vexto_min_v1"), std::numeric_limits<qint64>::min());

        // Twice: from the in-memory copy, then from the file after reopening.
        for (int pass = 0; pass < 2; ++pass) {
            auto &s = KeyValueStore::instance();
            QCOMPARE(s.getString(QStringLiteral("vexto_text_v1")), std::optional<QString>(unicode));
            QCOMPARE(s.getString(QStringLiteral("vexto_empty_v1")), std::optional<QString>(QString()));
            QVERIFY(s.contains(QStringLiteral("vexto_empty_v1")));
            QCOMPARE(s.getBool(QStringLiteral("vexto_flag_v1")), std::optional<bool>(false));
            QCOMPARE(s.getInt(QStringLiteral("vexto_max_v1")), std::optional<qint64>(std::numeric_limits<qint64>::max()));
            QCOMPARE(s.getInt(QStringLiteral("vexto_min_v1")), std::optional<qint64>(std::numeric_limits<qint64>::min()));

            // Reading as another type gives nothing, never a converted value.
            QCOMPARE(s.getBool(QStringLiteral("vexto_number_text_v1")), std::optional<bool>());
            QCOMPARE(s.getInt(QStringLiteral("vexto_number_text_v1")), std::optional<qint64>());
            QCOMPARE(s.getString(QStringLiteral("vexto_flag_v1")), std::optional<QString>());
            QCOMPARE(s.getInt(QStringLiteral("vexto_flag_v1")), std::optional<qint64>());
            QCOMPARE(s.getBool(QStringLiteral("vexto_max_v1")), std::optional<bool>());
            QCOMPARE(s.getString(QStringLiteral("vexto_max_v1")), std::optional<QString>());
            QCOMPARE(s.getString(QStringLiteral("vexto_absent_v1")), std::optional<QString>());
            QVERIFY(!s.contains(QStringLiteral("vexto_absent_v1")));

            // Drops the in-memory copy, so the second pass can only see what the file held. The
            // reopening after that pass leaves the store ready for the overwrite below.
            KeyValueStore::openAt(dbPath());
        }

        // Overwriting with another type replaces the type too.
        store.setBool(QStringLiteral("vexto_text_v1"), true);
        QCOMPARE(store.getString(QStringLiteral("vexto_text_v1")), std::optional<QString>());
        QCOMPARE(store.getBool(QStringLiteral("vexto_text_v1")), std::optional<bool>(true));
        // A read of the wrong type or of an absent key is an ordinary answer and must not be
        // logged.
        QVERIFY(logged().isEmpty());
    }

    void removeAndKeys()
    {
        auto &store = KeyValueStore::instance();
        store.setString(QStringLiteral("vexto_perfil_activo_v1"), QStringLiteral("p1"));
        store.setBool(QStringLiteral("vexto_historial_migrado_perfil_v2"), true);
        QCOMPARE(store.keys().size(), 2);

        store.remove(QStringLiteral("vexto_perfil_activo_v1"));
        store.remove(QStringLiteral("vexto_never_written_v1")); // not an error
        QVERIFY(!store.contains(QStringLiteral("vexto_perfil_activo_v1")));
        // With a single key left, the comparison does not depend on the order of keys().
        QCOMPARE(store.keys(), QStringList{QStringLiteral("vexto_historial_migrado_perfil_v2")});

        // The checks above could pass on memory alone; this one shows that the removal reached the
        // file.
        KeyValueStore::openAt(dbPath());
        QVERIFY(!KeyValueStore::instance().contains(QStringLiteral("vexto_perfil_activo_v1")));
        QVERIFY(KeyValueStore::instance().contains(QStringLiteral("vexto_historial_migrado_perfil_v2")));
    }

    void batchIsAllOrNothing()
    {
        auto &store = KeyValueStore::instance();
        const QString a = QStringLiteral("vexto_perfiles_v1"), b = QStringLiteral("vexto_perfil_activo_v1");
        store.setString(a, QStringLiteral("old"));
        store.setString(b, QStringLiteral("old"));

        // A failure half-way leaves neither the file nor the memory copy changed.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, store.batch([&] {
            store.setString(a, QStringLiteral("new"));
            store.remove(b);
            // By now one key is overwritten and the other removed, so the rollback has to undo
            // both kinds of change. The exception must also come out of batch() with its own type,
            // not wrapped in a StoreError.
            throw std::runtime_error("interrupted");
        }));
        QCOMPARE(store.getString(a), std::optional<QString>(QStringLiteral("old")));
        QCOMPARE(store.getString(b), std::optional<QString>(QStringLiteral("old")));
        // Memory was checked first, the file now: a rollback of only one of them would show in one
        // of the two pairs of checks.
        KeyValueStore::openAt(dbPath());
        QCOMPARE(store.getString(a), std::optional<QString>(QStringLiteral("old")));
        QCOMPARE(store.getString(b), std::optional<QString>(QStringLiteral("old")));

        // A nested batch joins the outer one; both keys land together.
        store.batch([&] {
            store.setString(a, QStringLiteral("new"));
            // SQLite refuses a BEGIN inside an open transaction, so the inner call cannot simply
            // start its own. It also changes the second key from text to integer, which must
            // survive the reopening.
            store.batch([&] { store.setInt(b, 7); });
        });
        KeyValueStore::openAt(dbPath());
        QCOMPARE(store.getString(a), std::optional<QString>(QStringLiteral("new")));
        QCOMPARE(store.getInt(b), std::optional<qint64>(7));
    }

    void reloadSeesWritesOfAnotherProcess()
    {
        auto &store = KeyValueStore::instance();
        store.setString(QStringLiteral("vexto_historial_perfil_v2_p1"), QStringLiteral("{\"1\":1000}"));
        store.setString(QStringLiteral("vexto_mi_lista_perfil_v2_p1"), QStringLiteral("[]"));

        // One child overwrites a key and the next removes the other, because reload() has to do
        // both: take in new values and forget keys that are gone from the file. Each child has
        // exited before the reads, so its write is complete.
        auto writer = startChild(QStringLiteral("vexto_historial_perfil_v2_p1"), QStringLiteral("{\"1\":5000}"), false);
        QVERIFY(writer);
        QVERIFY(writer->waitForFinished(30000));
        auto remover = startChild(QStringLiteral("vexto_mi_lista_perfil_v2_p1"), QStringLiteral("-"), false);
        QVERIFY(remover);
        QVERIFY(remover->waitForFinished(30000));

        // Reads come from memory until reload() is asked for.
        QCOMPARE(store.getString(QStringLiteral("vexto_historial_perfil_v2_p1")), std::optional<QString>(QStringLiteral("{\"1\":1000}")));
        store.reload();
        QCOMPARE(store.getString(QStringLiteral("vexto_historial_perfil_v2_p1")), std::optional<QString>(QStringLiteral("{\"1\":5000}")));
        QVERIFY(!store.contains(QStringLiteral("vexto_mi_lista_perfil_v2_p1")));
    }

    void writeSurvivesKill9()
    {
        // Nothing of ours has the file open: the killed writer is its only user.
        KeyValueStore::openAt(m_dir->filePath(QStringLiteral("other/vexto-store.sqlite3")));

        // startChild() returns only after "written", so the kill below cannot come before
        // setString() has finished in the child.
        auto child = startChild(QStringLiteral("vexto_auth_token_v1"), QStringLiteral("survivor"), true);
        QVERIFY(child);
        child->kill(); // SIGKILL, right after the write returned
        QVERIFY(child->waitForFinished(30000));
        // Confirms that the child died from the kill; a normal exit could have closed the database
        // properly and proved nothing.
        QCOMPARE(child->exitStatus(), QProcess::CrashExit);

        // No orderly close took place, so the value may still be only in the WAL, and opening has
        // to recover it from there.
        KeyValueStore::openAt(dbPath());
        QVERIFY(KeyValueStore::instance().isOpen());
        QCOMPARE(KeyValueStore::instance().getString(QStringLiteral("vexto_auth_token_v1")),
                 std::optional<QString>(QStringLiteral("survivor")));
    }

    // The device id, account and history are for this user alone: the
    // store's folder 0700 and the database with its WAL and SHM 0600,
    // whatever the umask, also when an earlier version left them 0755 and
    // 0644 (here with the WAL of a writer that was killed).
    void storeIsForThisUserOnly_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<int>("mask");
        // With no mask, a folder created with the usual 0777 would stay open to everyone.
        QTest::newRow("new folder, umask 000") << false << 0;
        // This mask takes away the owner's write bit as well: a folder requested as 0700 comes out
        // as 0500 and a file requested as 0600 as 0400. Asking for the right mode at creation is
        // therefore not enough.
        QTest::newRow("new folder, umask 277") << false << 0277;
        QTest::newRow("earlier version's folder") << true << 022;
    }
    void storeIsForThisUserOnly()
    {
        if (!kPosixModes)
            QSKIP("POSIX modes and umask: on Windows the store is in the user's AppData, whose ACL lets only that user in");
        QFETCH(bool, earlier);
        QFETCH(int, mask);
        // The "new" folder does not exist yet, so the store creates it under the mask being
        // tested. The earlier case reuses the database that init() has already created.
        const QString path = earlier ? dbPath() : m_dir->filePath(QStringLiteral("new/vexto-store.sqlite3"));
        const QString dir = QFileInfo(path).absolutePath();
        if (earlier) {
            // Lets go of the database first: SQLite deletes the WAL when the last connection
            // closes cleanly, so the killed child must be the last user for its WAL to remain.
            KeyValueStore::openAt(m_dir->filePath(QStringLiteral("other/vexto-store.sqlite3")));
            auto child = startChild(QStringLiteral("vexto_device_id_v1"), QStringLiteral("kept"), true);
            QVERIFY(child);
            child->kill();
            QVERIFY(child->waitForFinished(30000));
            QVERIFY(QFile::exists(path + QStringLiteral("-wal")));
            QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
            // chmod() fails on a missing file, so this also requires all three files to exist
            // before the store reopens them.
            for (const char *suffix : {"", "-wal", "-shm"})
                QVERIFY(::chmod(QFile::encodeName(path + QLatin1String(suffix)).constData(), 0644) == 0);
        }

        // The umask belongs to the whole process, so it is changed only around the opening and one
        // write.
        const mode_t before = ::umask(mode_t(mask));
        KeyValueStore::openAt(path);
        // The outcome is kept and checked after the umask is restored. A failed QVERIFY returns
        // from the function, and an escaping exception would leave it too, so either would pass
        // the test's mask on to later tests.
        bool written = true;
        try {
            KeyValueStore::instance().setString(QStringLiteral("vexto_account_email_v1"), QStringLiteral("ana@example.com"));
        } catch (const StoreError &) {
            written = false;
        }
        ::umask(before);
        QVERIFY(written);

        // Checked while the store is still open, since a clean close by the last connection would
        // delete the WAL and SHM.
        QCOMPARE(fileMode(dir), 0700);
        for (const char *suffix : {"", "-wal", "-shm"}) {
            QVERIFY2(QFile::exists(path + QLatin1String(suffix)), suffix);
            QCOMPARE(fileMode(path + QLatin1String(suffix)), 0600);
        }
        // Narrowing the modes must not cost data: the killed writer's value is still readable.
        if (earlier)
            QCOMPARE(KeyValueStore::instance().getString(QStringLiteral("vexto_device_id_v1")),
                     std::optional<QString>(QStringLiteral("kept")));
    }

    void damagedFileIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        // 23 bytes repeated 50 times, 1150 in all, without the SQLite signature at the start.
        QTest::newRow("text file") << QByteArray("this is not a database\n").repeated(50);
        QByteArray badHeader("SQLite format 3");
        // The signature is 16 bytes long and ends in a NUL, which building from a C string leaves
        // out. With the 4080 bytes that follow, the file has 4096 and a valid signature, so
        // checking only the first bytes would accept it.
        badHeader.append('\0');
        badHeader.append(QByteArray(4080, '\xA5'));
        QTest::newRow("header then garbage") << badHeader;
    }

    void damagedFileIsMovedAside()
    {
        QFETCH(QByteArray, content);
        const QString path = m_dir->filePath(QStringLiteral("damaged/vexto-store.sqlite3"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            // The inner scope closes the file, and so writes it out, before the store opens the
            // same path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }

        KeyValueStore::openAt(path);
        auto &store = KeyValueStore::instance();
        QVERIFY(store.isOpen());
        QVERIFY(store.keys().isEmpty());
        store.setString(QStringLiteral("vexto_perfiles_v1"), QStringLiteral("[]"));

        const QStringList aside = QDir(QFileInfo(path).absolutePath())
                                      .entryList({QStringLiteral("vexto-store.sqlite3.damaged-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile moved(QFileInfo(path).absolutePath() + QLatin1Char('/') + aside.first());
        QVERIFY(moved.open(QIODevice::ReadOnly));
        // Byte for byte the same: the damaged file is kept as it was found, not repaired or cut
        // short.
        QCOMPARE(moved.readAll(), content);
        QCOMPARE(logged().size(), 1);
        QVERIFY2(logged().first().startsWith(QLatin1String("[VEXTO BOOT] ")), qPrintable(logged().first()));

        // The replacement has to be a lasting database too, so the value written after the
        // recovery is read back from disk.
        KeyValueStore::openAt(path);
        QCOMPARE(KeyValueStore::instance().getString(QStringLiteral("vexto_perfiles_v1")),
                 std::optional<QString>(QStringLiteral("[]")));
    }

    void unwritableLocation()
    {
        // A regular file where the directory should be: no file can be created
        // there, whoever runs the test.
        QFile blocker(m_dir->filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        KeyValueStore::openAt(m_dir->filePath(QStringLiteral("blocker/vexto-store.sqlite3")));

        auto &store = KeyValueStore::instance();
        QVERIFY(!store.isOpen());
        QCOMPARE(store.getString(QStringLiteral("vexto_device_id_v1")), std::optional<QString>());
        QVERIFY(!store.contains(QStringLiteral("vexto_device_id_v1")));
        // Reads and reload() on a closed store do nothing and do not throw, while each write below
        // reports StoreError. Callers can start with defaults but are told when something was not
        // saved.
        store.reload();
        QVERIFY_THROWS_EXCEPTION(StoreError, store.setString(QStringLiteral("vexto_device_id_v1"), QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(StoreError, store.setBool(QStringLiteral("vexto_flag_v1"), true));
        QVERIFY_THROWS_EXCEPTION(StoreError, store.remove(QStringLiteral("vexto_device_id_v1")));
        // A refused write must not linger in memory either, or the key would seem stored until the
        // next start.
        QVERIFY(!store.contains(QStringLiteral("vexto_device_id_v1")));
        // One line for the failure, however often it is met again.
        QCOMPARE(logged().size(), 1);
    }

    void secretsInPrivateFile()
    {
        const QString dir = m_dir->filePath(QStringLiteral("secrets"));
        SecretStore::useFileBackendAt(dir);
        QCOMPARE(SecretStore::backend(), SecretStore::Backend::File);
        const QString token = QStringLiteral("tok-3f9a8b7c6d5e");

        // Nothing has been written yet, so a read without any stored secrets must give an empty
        // result. waitFor() runs the event loop until the coroutine ends, which lets this plain
        // slot test asynchronous calls.
        QCOMPARE(QCoro::waitFor(SecretStore::read(QStringLiteral("vexto_auth_token_v1"))), std::optional<QString>());
        QVERIFY(QCoro::waitFor(SecretStore::write(QStringLiteral("vexto_auth_token_v1"), token)));
        QVERIFY(QCoro::waitFor(SecretStore::write(QStringLiteral("vexto_source_url_v1"), QStringLiteral("https://h/x"))));
        QCOMPARE(SecretStore::filePath(), dir + QStringLiteral("/vexto-secrets.json"));
        if (kPosixModes) {
            QCOMPARE(fileMode(SecretStore::filePath()), 0600);
            QCOMPARE(fileMode(dir), 0700);
        }

        // Overwriting must keep the mode at 0600, not only the first write that created the file.
        QVERIFY(QCoro::waitFor(SecretStore::write(QStringLiteral("vexto_auth_token_v1"), token + QStringLiteral("2"))));
        if (kPosixModes)
            QCOMPARE(fileMode(SecretStore::filePath()), 0600);
        QCOMPARE(QCoro::waitFor(SecretStore::read(QStringLiteral("vexto_auth_token_v1"))),
                 std::optional<QString>(token + QStringLiteral("2")));

        QVERIFY(QCoro::waitFor(SecretStore::remove(QStringLiteral("vexto_auth_token_v1"))));
        // Removing a key that is already gone still counts as success, and the other secret must
        // stay untouched.
        QVERIFY(QCoro::waitFor(SecretStore::remove(QStringLiteral("vexto_auth_token_v1"))));
        QCOMPARE(QCoro::waitFor(SecretStore::read(QStringLiteral("vexto_auth_token_v1"))), std::optional<QString>());
        QCOMPARE(QCoro::waitFor(SecretStore::read(QStringLiteral("vexto_source_url_v1"))),
                 std::optional<QString>(QStringLiteral("https://h/x")));

        // A file someone widened is narrowed again on the next read.
        QVERIFY(QFile::setPermissions(SecretStore::filePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QVERIFY(QCoro::waitFor(SecretStore::read(QStringLiteral("vexto_source_url_v1"))));
        if (kPosixModes)
            QCOMPARE(fileMode(SecretStore::filePath()), 0600);

        // What went through the store is masked in the log.
        log::line(QStringLiteral("[VEXTO BOOT] token ") + token);
        // The token has since been overwritten and removed, yet its first value must still be
        // masked.
        QCOMPARE(logged().last(), QStringLiteral("[VEXTO BOOT] token ***"));
    }

    void secretsFindABackendWithoutHanging()
    {
        // No Secret Service on a headless machine: the store must notice in
        // a bounded time and fall back to the private file, with one warning.
        QStandardPaths::setTestModeEnabled(true);
        // Test mode is switched on first, so that standard locations already point to Qt's test
        // folders when a backend is chosen.
        SecretStore::useAutomaticBackend();
        const QString secret = QStringLiteral("auto-secret-value-91");

        // Two operations start before the backend is known: both must finish.
        auto both = [&]() -> QCoro::Task<bool> {
            // QCoro tasks start running when called, so the write and the read are both under way
            // before the first co_await. Awaiting them one after the other still tests operations
            // that overlap.
            auto w = SecretStore::write(QStringLiteral("vexto_test_secret_v1"), secret);
            auto r = SecretStore::read(QStringLiteral("vexto_test_other_v1"));
            const bool ok = co_await w;
            // The value does not matter, only that the second operation ends; a waiter forgotten
            // when the backend is decided would hang here.
            co_await r;
            co_return ok;
        };
        QVERIFY(QCoro::waitFor(both()));
        QVERIFY(SecretStore::backend() != SecretStore::Backend::Undecided);
        QCOMPARE(QCoro::waitFor(SecretStore::read(QStringLiteral("vexto_test_secret_v1"))), std::optional<QString>(secret));

        if (SecretStore::backend() == SecretStore::Backend::File) {
            if (kPosixModes)
                QCOMPARE(fileMode(SecretStore::filePath()), 0600);
            // Both operations met the same failure, yet only one warning may appear.
            const QStringList warnings = logged().filter(QStringLiteral("keychain"), Qt::CaseInsensitive);
            QCOMPARE(warnings.size(), 1);
            QVERIFY(warnings.first().startsWith(QLatin1String("[VEXTO BOOT] ")));
        }
        for (const QString &line : logged())
            QVERIFY2(!line.contains(secret), qPrintable(line));

        // Gone from the file; a keychain that fails (rather than none at all)
        // cannot say it forgot, so only one that stores must confirm it.
        const bool removed = QCoro::waitFor(SecretStore::remove(QStringLiteral("vexto_test_secret_v1")));
        // Whatever remove() reported, a read must no longer return the secret.
        QCOMPARE(QCoro::waitFor(SecretStore::read(QStringLiteral("vexto_test_secret_v1"))), std::optional<QString>());
        if (SecretStore::backend() == SecretStore::Backend::Keychain)
            QVERIFY(removed);
        if (SecretStore::backend() == SecretStore::Backend::File)
            QFile::remove(SecretStore::filePath());
        QStandardPaths::setTestModeEnabled(false);
    }
};

int main(int argc, char **argv)
{
    // Tested before anything else: Qt Test would reject the unknown option, and childMain()
    // creates its own QCoreApplication, of which a process may have only one at a time.
    if (argc > 1 && qstrcmp(argv[1], "--store-child") == 0)
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_store.moc"
