#include "secrets.h"

#include "json.h"
#include "log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <coroutine>
#include <vector>

#if defined(VEXTO_HAVE_KEYCHAIN)
#include <qt6keychain/keychain.h>
#endif

namespace vexto {
namespace {

constexpr auto FileName = "vexto-secrets.json";
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

struct State {
    SecretStore::Backend backend = SecretStore::Backend::Undecided;
    QString fileDir;             // empty: the application data directory
    bool probing = false;
    int generation = 0;          // bumped when tests force a backend mid-probe
    std::vector<std::coroutine_handle<>> waitingForProbe;
};

State &state()
{
    static State s;
    return s;
}

void bootLine(const QString &text) { log::line(QStringLiteral("[VEXTO BOOT] ") + text); }

// ---- file backend -------------------------------------------------------

QString fileDir()
{
    const State &s = state();
    return s.fileDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) : s.fileDir;
}

QString secretsPath() { return fileDir() + QLatin1Char('/') + QLatin1String(FileName); }

Json loadFile()
{
    QFile f(secretsPath());
    if (!f.exists())
        return Json::object();
    if ((f.permissions() & ~(OwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
        f.setPermissions(OwnerOnly);
    if (!f.open(QIODevice::ReadOnly)) {
        bootLine(QStringLiteral("Secret file cannot be read: ") + f.errorString());
        return Json::object();
    }
    return json::decodeObjectOrEmpty(f.readAll());
}

bool saveFile(const Json &all)
{
    if (!QDir().mkpath(fileDir()))
        return false;
    QSaveFile f(secretsPath());
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Set on the temporary file before anything is written to it, so the
    // secrets are never readable by others, not even for a moment.
    if (!f.setPermissions(OwnerOnly))
        return false;
    f.write(json::dumpUtf8(all));
    if (!f.commit()) {
        bootLine(QStringLiteral("Secret file cannot be written: ") + f.errorString());
        return false;
    }
    return true;
}

std::optional<QString> fileRead(const QString &key)
{
    const Json all = loadFile();
    const Json *v = json::find(all, json::toStd(key));
    if (!v || !v->is_string())
        return std::nullopt;
    return json::fromStd(v->get<std::string>());
}

bool fileWrite(const QString &key, const QString &value)
{
    Json all = loadFile();
    all[json::toStd(key)] = json::toStd(value);
    return saveFile(all);
}

bool fileRemove(const QString &key)
{
    Json all = loadFile();
    if (!all.contains(json::toStd(key)))
        return true;
    all.erase(json::toStd(key));
    return saveFile(all);
}

// ---- keychain backend ---------------------------------------------------

#if defined(VEXTO_HAVE_KEYCHAIN)
constexpr auto ServiceName = "Vexto Dazir";
constexpr int ProbeTimeoutMs = 3000;
constexpr int JobTimeoutMs = 10000;

struct JobResult {
    bool finished = false;       // false: timed out
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QString text;
};

// Receives the job's end or the time-out, whichever comes first, exactly once.
// (Awaiting the signal through qCoro() with a time-out is unsafe in QCoro 0.8.)
class JobWaiter : public QObject
{
public:
    JobResult result;
    std::coroutine_handle<> handle;
    bool done = false;
    bool suspending = false;
    QTimer timer;

    void finish()
    {
        if (done)
            return;
        done = true;
        timer.stop();
        if (!suspending)
            handle.resume();
    }
};

struct JobAwaiter {
    QKeychain::Job *job;
    int timeoutMs;
    JobWaiter *waiter = nullptr;

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> h)
    {
        waiter = new JobWaiter;
        JobWaiter *w = waiter;
        w->handle = h;
        w->suspending = true;
        QObject::connect(job, &QKeychain::Job::finished, w, [w](QKeychain::Job *j) {
            w->result.finished = true;
            w->result.error = j->error();
            w->result.errorText = j->errorString();
            if (auto *r = qobject_cast<QKeychain::ReadPasswordJob *>(j))
                w->result.text = r->textData();
            w->finish();
        });
        w->timer.setSingleShot(true);
        QObject::connect(&w->timer, &QTimer::timeout, w, [w] { w->finish(); });
        w->timer.start(timeoutMs);
        job->start();
        w->suspending = false;
        return !w->done; // finished inside start(): carry on without suspending
    }

    JobResult await_resume()
    {
        JobResult r = std::move(waiter->result);
        waiter->deleteLater();
        return r;
    }
};

QCoro::Task<JobResult> runJob(QKeychain::Job *job, QString key, int timeoutMs)
{
    job->setKey(key);
    co_return co_await JobAwaiter{job, timeoutMs};
}
#endif

// ---- backend choice -----------------------------------------------------

struct ProbeWait {
    bool await_ready() const noexcept { return !state().probing; }
    void await_suspend(std::coroutine_handle<> h) { state().waitingForProbe.push_back(h); }
    void await_resume() const noexcept {}
};

// From here on the private file holds every secret; said once, with why.
void useFile(const QString &why)
{
    State &s = state();
    if (s.backend == SecretStore::Backend::File)
        return;
    s.backend = SecretStore::Backend::File;
    bootLine(QStringLiteral("No usable system keychain (%1); secrets are kept in a file readable only by this "
                            "user in the app data directory").arg(why));
}

void settle(SecretStore::Backend backend, int generation, const QString &why)
{
    State &s = state();
    if (generation == s.generation) {
        if (backend == SecretStore::Backend::File)
            useFile(why);
        else
            s.backend = backend;
    }
    s.probing = false;
    const auto waiting = std::exchange(s.waitingForProbe, {});
    for (auto h : waiting)
        h.resume();
}

QCoro::Task<SecretStore::Backend> chooseBackend()
{
    State &s = state();
    if (s.backend != SecretStore::Backend::Undecided)
        co_return s.backend;
    if (s.probing) {
        co_await ProbeWait{};
        co_return s.backend == SecretStore::Backend::Undecided ? SecretStore::Backend::File : s.backend;
    }
    s.probing = true;
    const int generation = s.generation;
#if defined(VEXTO_HAVE_KEYCHAIN)
    // Reading a key that does not exist tells whether a keychain answers at
    // all; the time limit covers a session bus whose keyring never replies.
    auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(ServiceName));
    // Tasks are made before they are awaited: GCC 12 destroys temporaries of a
    // co_await expression twice.
    auto probe = runJob(job, QStringLiteral("vexto_keychain_probe"), ProbeTimeoutMs);
    const JobResult r = co_await std::move(probe);
    if (r.finished && (r.error == QKeychain::NoError || r.error == QKeychain::EntryNotFound))
        settle(SecretStore::Backend::Keychain, generation, {});
    else
        settle(SecretStore::Backend::File, generation,
               r.finished ? r.errorText : QStringLiteral("no answer within %1 ms").arg(ProbeTimeoutMs));
#else
    settle(SecretStore::Backend::File, generation, QStringLiteral("built without keychain support"));
#endif
    co_return s.backend == SecretStore::Backend::Undecided ? SecretStore::Backend::File : s.backend;
}

#if defined(VEXTO_HAVE_KEYCHAIN)
QString failure(const JobResult &r)
{
    return r.finished ? r.errorText : QStringLiteral("no answer in time");
}
#endif

} // namespace

// A keychain can answer reads and still refuse to store (a keyring that is
// locked and has no way to prompt, as on a headless session bus). Then the
// file takes over, and reads look there too, so that secrets stored in it
// while the keychain was unusable are still found when it works again.

QCoro::Task<std::optional<QString>> SecretStore::read(QString key)
{
    const Backend backend = co_await chooseBackend();
    std::optional<QString> value;
#if defined(VEXTO_HAVE_KEYCHAIN)
    if (backend == Backend::Keychain) {
        auto reading = runJob(new QKeychain::ReadPasswordJob(QString::fromLatin1(ServiceName)), key, JobTimeoutMs);
        const JobResult r = co_await std::move(reading);
        if (r.finished && r.error == QKeychain::NoError)
            value = r.text;
        else if (!r.finished || r.error != QKeychain::EntryNotFound)
            bootLine(QStringLiteral("Keychain read of %1 failed: %2").arg(key, failure(r)));
    }
#endif
    if (!value)
        value = fileRead(key);
    if (value)
        log::addSecret(*value);
    co_return value;
}

QCoro::Task<bool> SecretStore::write(QString key, QString value)
{
    log::addSecret(value);
    const Backend backend = co_await chooseBackend();
#if defined(VEXTO_HAVE_KEYCHAIN)
    if (backend == Backend::Keychain) {
        auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(ServiceName));
        job->setTextData(value);
        auto writing = runJob(job, key, JobTimeoutMs);
        const JobResult r = co_await std::move(writing);
        if (r.finished && r.error == QKeychain::NoError) {
            // No clear-text copy may outlive the move into the keychain.
            if (QFileInfo::exists(secretsPath()))
                fileRemove(key);
            co_return true;
        }
        useFile(failure(r));
    }
#else
    Q_UNUSED(backend)
#endif
    co_return fileWrite(key, value);
}

QCoro::Task<bool> SecretStore::remove(QString key)
{
    const Backend backend = co_await chooseBackend();
    bool ok = true;
#if defined(VEXTO_HAVE_KEYCHAIN)
    if (backend == Backend::Keychain) {
        auto removing = runJob(new QKeychain::DeletePasswordJob(QString::fromLatin1(ServiceName)), key, JobTimeoutMs);
        const JobResult r = co_await std::move(removing);
        ok = r.finished && (r.error == QKeychain::NoError || r.error == QKeychain::EntryNotFound);
        if (!ok)
            bootLine(QStringLiteral("Keychain removal of %1 failed: %2").arg(key, failure(r)));
    }
#else
    Q_UNUSED(backend)
#endif
    co_return fileRemove(key) && ok;
}

SecretStore::Backend SecretStore::backend() { return state().backend; }

void SecretStore::useFileBackendAt(const QString &dir)
{
    State &s = state();
    s.fileDir = dir;
    s.backend = Backend::File;
    ++s.generation;
}

void SecretStore::useAutomaticBackend()
{
    State &s = state();
    s.fileDir.clear();
    s.backend = Backend::Undecided;
    ++s.generation;
}

QString SecretStore::filePath() { return secretsPath(); }

} // namespace vexto
