#include "secrets.h"

#include "async.h"
#include "json.h"
#include "log.h"
#include "private_files.h"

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
    SecretStore::Backend backend = SecretStore::Backend::Undecided;  // where new secrets go
    QString fileDir;             // empty: the application data directory
    bool probing = false;
    int generation = 0;          // bumped when tests force a backend mid-probe
    std::vector<std::coroutine_handle<>> waitingForProbe;
    std::shared_ptr<Keychain> keychain;  // none: no keychain
    bool keychainChosen = false; // the keychain above is the one to use
    bool keychainAbsent = false; // there is no keychain at all: nothing can be in it
    bool keychainSilent = false; // it stopped answering: not asked again this run
    bool writesRefused = false;  // it refused to store: new secrets stay in the file
    QString failureSaid;         // the keychain's failure the log last gave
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
    // A folder that cannot be narrowed still takes the file, which is 0600 itself.
    if (!makePrivateDir(fileDir()) && !QFileInfo(fileDir()).isDir())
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

// ---- keychain ----------------------------------------------------------

constexpr int ProbeTimeoutMs = 3000;
constexpr int JobTimeoutMs = 10000;

#if defined(VEXTO_HAVE_KEYCHAIN)
constexpr auto ServiceName = "Vexto Dazir";

// QtKeychain's jobs behind the program's keychain interface.
class SystemKeychain : public Keychain
{
public:
    void read(const QString &key, Done done) override { run(new QKeychain::ReadPasswordJob(service()), key, std::move(done)); }
    void write(const QString &key, const QString &value, Done done) override
    {
        auto *job = new QKeychain::WritePasswordJob(service());
        job->setTextData(value);
        run(job, key, std::move(done));
    }
    void remove(const QString &key, Done done) override
    {
        run(new QKeychain::DeletePasswordJob(service()), key, std::move(done));
    }

private:
    static QString service() { return QString::fromLatin1(ServiceName); }
    static void run(QKeychain::Job *job, const QString &key, Done done)
    {
        job->setKey(key);
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *j) {
            Answer a;
            a.error = j->errorString();
            if (j->error() == QKeychain::NoError) {
                a.kind = Answer::Ok;
                if (auto *r = qobject_cast<QKeychain::ReadPasswordJob *>(j))
                    a.text = r->textData();
            } else {
                a.kind = j->error() == QKeychain::EntryNotFound ? Answer::NotFound : Answer::Failed;
            }
            done(std::move(a));
        });
        job->start();
    }
};
#endif

struct Asked {
    bool answered = false;  // false: no answer within the limit
    Keychain::Answer answer;
};

// Runs one keychain operation under a time limit on the program's clock. A
// late answer is dropped.
QCoro::Task<Asked> ask(std::function<void(Keychain::Done)> start, int timeoutMs)
{
    auto finished = std::make_shared<Completion>();
    auto answer = std::make_shared<Keychain::Answer>();
    start([finished, answer](Keychain::Answer a) {
        if (finished->isDone())
            return;
        *answer = std::move(a);
        finished->complete();
    });
    auto waiting = finished->wait(timeoutMs);
    const bool answered = co_await std::move(waiting);
    co_return Asked{answered, *answer};
}

QString failure(const Asked &r) { return r.answered ? r.answer.error : QStringLiteral("no answer in time"); }

// ---- backend choice -----------------------------------------------------

struct ProbeWait {
    bool await_ready() const noexcept { return !state().probing; }
    void await_suspend(std::coroutine_handle<> h) { state().waitingForProbe.push_back(h); }
    void await_resume() const noexcept {}
};

// From here on new secrets go to the private file; said once, with why.
void useFile(const QString &why)
{
    State &s = state();
    if (s.backend == SecretStore::Backend::File)
        return;
    s.backend = SecretStore::Backend::File;
    s.failureSaid = why;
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

// Whether the keychain is still worth asking for what it may hold.
bool keychainAskable()
{
    const State &s = state();
    return s.keychain && !s.keychainAbsent && !s.keychainSilent;
}

// The keychain answered: when only its slowness at start sent secrets to the
// file, it stores them again from now on.
void keychainAnswered()
{
    State &s = state();
    s.failureSaid.clear();
    if (s.backend == SecretStore::Backend::File && !s.writesRefused && !s.keychainAbsent) {
        s.backend = SecretStore::Backend::Keychain;
        bootLine(QStringLiteral("The system keychain answers; secrets are kept there again"));
    }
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
    if (!s.keychain && !s.keychainChosen) {
        s.keychain = Keychain::system();
        s.keychainChosen = true;
    }
    if (!s.keychain) {
        s.keychainAbsent = true;
        settle(SecretStore::Backend::File, generation, QStringLiteral("built without keychain support"));
        co_return SecretStore::Backend::File;
    }
    // Reading a key that does not exist tells whether a keychain answers at
    // all; the time limit covers a session bus whose keyring is slow or never
    // replies. A keychain that is only slow, or that fails (a locked keyring,
    // a secret service still starting), may still hold secrets: it is still
    // asked on reads and removals, and a failed read says "unavailable".
    std::shared_ptr<Keychain> keychain = s.keychain;
    auto probe = ask([keychain](Keychain::Done done) { keychain->read(QStringLiteral("vexto_keychain_probe"), std::move(done)); },
                     ProbeTimeoutMs);
    const Asked r = co_await std::move(probe);
    if (r.answered && r.answer.kind != Keychain::Answer::Failed)
        settle(SecretStore::Backend::Keychain, generation, {});
    else
        settle(SecretStore::Backend::File, generation,
               r.answered ? r.answer.error : QStringLiteral("no answer within %1 ms").arg(ProbeTimeoutMs));
    co_return s.backend == SecretStore::Backend::Undecided ? SecretStore::Backend::File : s.backend;
}

// Moves a secret found in the file into a keychain that stores again.
QCoro::Task<> moveIntoKeychain(QString key, QString value)
{
    std::shared_ptr<Keychain> keychain = state().keychain;
    auto writing = ask([keychain, key, value](Keychain::Done done) { keychain->write(key, value, std::move(done)); },
                       JobTimeoutMs);
    const Asked r = co_await std::move(writing);
    if (r.answered && r.answer.kind == Keychain::Answer::Ok) {
        // Only when the file still holds what was moved: a newer write wins.
        if (fileRead(key) == value)
            fileRemove(key);
    }
}

} // namespace

std::shared_ptr<Keychain> Keychain::system()
{
#if defined(VEXTO_HAVE_KEYCHAIN)
    return std::make_shared<SystemKeychain>();
#else
    return nullptr;
#endif
}

QCoro::Task<SecretStore::Lookup> SecretStore::lookup(QString key)
{
    auto choosing = chooseBackend();
    const Backend backend = co_await std::move(choosing);
    Lookup found;
    if (std::optional<QString> inFile = fileRead(key)) {
        found.value = inFile;
        log::addSecret(*inFile);
        if (backend == Backend::Keychain && keychainAskable())
            startDetached(moveIntoKeychain(key, *inFile));
        co_return found;
    }
    if (!keychainAskable())
        co_return found;

    std::shared_ptr<Keychain> keychain = state().keychain;
    auto reading = ask([keychain, key](Keychain::Done done) { keychain->read(key, std::move(done)); }, JobTimeoutMs);
    const Asked r = co_await std::move(reading);
    if (keychain != state().keychain)
        co_return found;  // tests changed the keychain meanwhile
    if (!r.answered)
        state().keychainSilent = true;
    if (r.answered && r.answer.kind == Keychain::Answer::Ok) {
        keychainAnswered();
        found.value = r.answer.text;
        log::addSecret(r.answer.text);
    } else if (r.answered && r.answer.kind == Keychain::Answer::NotFound) {
        keychainAnswered();
    } else {
        found.unavailable = true;
        // A keychain that keeps failing the same way is said once, not at every read.
        if (failure(r) != state().failureSaid) {
            state().failureSaid = failure(r);
            bootLine(QStringLiteral("Keychain read of %1 failed: %2").arg(key, failure(r)));
        }
    }
    co_return found;
}

QCoro::Task<std::optional<QString>> SecretStore::read(QString key)
{
    auto looking = lookup(std::move(key));
    const Lookup found = co_await std::move(looking);
    co_return found.value;
}

QCoro::Task<bool> SecretStore::write(QString key, QString value)
{
    log::addSecret(value);
    auto choosing = chooseBackend();
    const Backend backend = co_await std::move(choosing);
    if (backend == Backend::Keychain && keychainAskable()) {
        std::shared_ptr<Keychain> keychain = state().keychain;
        auto writing = ask([keychain, key, value](Keychain::Done done) { keychain->write(key, value, std::move(done)); },
                           JobTimeoutMs);
        const Asked r = co_await std::move(writing);
        if (r.answered && r.answer.kind == Keychain::Answer::Ok) {
            // No clear-text copy may outlive the move into the keychain.
            if (QFileInfo::exists(secretsPath()) && !fileRemove(key)) {
                bootLine(QStringLiteral("The secret file still holds %1").arg(key));
                co_return false;
            }
            co_return true;
        }
        if (!r.answered)
            state().keychainSilent = true;
        state().writesRefused = true;
        useFile(failure(r));
    }
    co_return fileWrite(key, value);
}

QCoro::Task<bool> SecretStore::remove(QString key)
{
    auto choosing = chooseBackend();
    co_await std::move(choosing);
    const bool fileOk = fileRemove(key);
    const State &s = state();
    if (s.keychainAbsent || !s.keychain)
        co_return fileOk;
    if (s.keychainSilent) {
        bootLine(QStringLiteral("Keychain removal of %1 not possible: the keychain does not answer").arg(key));
        co_return false;
    }
    // Also after a move to the file: an older copy may still be in the keychain.
    std::shared_ptr<Keychain> keychain = s.keychain;
    auto removing = ask([keychain, key](Keychain::Done done) { keychain->remove(key, std::move(done)); }, JobTimeoutMs);
    const Asked r = co_await std::move(removing);
    if (!r.answered && keychain == state().keychain)
        state().keychainSilent = true;
    const bool ok = r.answered && r.answer.kind != Keychain::Answer::Failed;
    if (!ok)
        bootLine(QStringLiteral("Keychain removal of %1 failed: %2").arg(key, failure(r)));
    co_return fileOk && ok;
}

SecretStore::Backend SecretStore::backend() { return state().backend; }

namespace {

// Starts over for tests, keeping the bookkeeping of a probe still running so
// that whoever waits on it is resumed; that probe no longer decides anything.
State &startOver()
{
    State &s = state();
    State fresh;
    fresh.generation = s.generation + 1;
    fresh.probing = s.probing;
    fresh.waitingForProbe = std::move(s.waitingForProbe);
    s = std::move(fresh);
    return s;
}

} // namespace

void SecretStore::useFileBackendAt(const QString &dir)
{
    State &s = startOver();
    s.fileDir = dir;
    s.backend = Backend::File;
    s.keychainChosen = true;
    s.keychainAbsent = true;
}

void SecretStore::useKeychainAt(std::shared_ptr<Keychain> keychain, const QString &dir)
{
    State &s = startOver();
    s.fileDir = dir;
    s.keychain = std::move(keychain);
    s.keychainChosen = true;
}

void SecretStore::useAutomaticBackend() { startOver(); }

QString SecretStore::filePath() { return secretsPath(); }

} // namespace vexto
