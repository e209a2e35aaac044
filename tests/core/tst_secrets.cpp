// The secret store against a scripted keychain in virtual time: which place
// a secret is read from and written to when the keychain is slow, silent,
// refuses to store or cannot forget, and that nothing is lost or left behind
// in the file when it works again.
#include "clock.h"
#include "fake_keychain.h"
#include "json.h"
#include "secrets.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vexto;
using pruebas::enCurso;
using pruebas::FakeKeychain;
using Mode = FakeKeychain::Mode;

namespace {

const QString kToken = QStringLiteral("vexto_auth_token_v1");
const QString kSources = QStringLiteral("vexto_user_sources_v1_7");

// What the private file holds, key by key.
Json fileContents()
{
    QFile f(SecretStore::filePath());
    if (!f.open(QIODevice::ReadOnly))
        return Json::object();
    return json::decodeObjectOrEmpty(f.readAll());
}

} // namespace

class SecretsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<VirtualClock> m_clock;
    std::shared_ptr<FakeKeychain> m_keychain;

    // A new start of the program with the same keychain and file.
    void restart() { SecretStore::useKeychainAt(m_keychain, m_dir->path()); }

    template <typename T>
    T finish(QCoro::Task<T> task, qint64 within = 20000)
    {
        auto r = enCurso(std::move(task));
        for (qint64 t = 0; !r->has_value() && t < within; t += 100)
            m_clock->advance(100);
        if (!r->has_value())
            qFatal("the secret store did not finish within %lld ms", within);
        return **r;
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<VirtualClock>();
        Clock::setInstance(m_clock.get());
        m_keychain = std::make_shared<FakeKeychain>();
        restart();
    }

    void cleanup()
    {
        SecretStore::useAutomaticBackend();
        Clock::setInstance(nullptr);
        m_clock.reset();
    }

    // A keychain that answers after the 3 s probe limit still gives what it
    // holds, and takes the secrets again once it has answered.
    void slowKeychainStillAnswersReads()
    {
        m_keychain->entries[kToken] = QStringLiteral("tok-1");
        m_keychain->reads.delayMs = 4500;
        const SecretStore::Lookup found = finish(SecretStore::lookup(kToken));
        QCOMPARE(found.value, std::optional<QString>(QStringLiteral("tok-1")));
        QVERIFY(!found.unavailable);
        QCOMPARE(SecretStore::backend(), SecretStore::Backend::Keychain);

        QVERIFY(finish(SecretStore::write(kSources, QStringLiteral("[1]"))));
        QCOMPARE(m_keychain->entries[kSources], QStringLiteral("[1]"));
        QVERIFY(!QFile::exists(SecretStore::filePath()));
    }

    // A keychain that never answers: the read says so instead of "absent",
    // the keychain is not waited for again, and new secrets go to the file.
    void silentKeychain()
    {
        m_keychain->entries[kToken] = QStringLiteral("tok-1");
        m_keychain->reads.mode = Mode::Silent;
        m_keychain->writes.mode = Mode::Silent;
        m_keychain->removes.mode = Mode::Silent;
        const SecretStore::Lookup found = finish(SecretStore::lookup(kToken));
        QVERIFY(!found.value);
        QVERIFY(found.unavailable);

        const int asked = m_keychain->calls.size();
        QVERIFY(finish(SecretStore::write(kSources, QStringLiteral("[2]")), 100));
        QVERIFY(fileContents()[json::toStd(kSources)] == Json("[2]"));
        QCOMPARE(finish(SecretStore::read(kSources), 100), std::optional<QString>(QStringLiteral("[2]")));
        QCOMPARE(m_keychain->calls.size(), asked);
        // It cannot be known to be gone from a keychain that does not answer.
        QVERIFY(!finish(SecretStore::remove(kToken), 100));
    }

    // A keychain that fails (a locked keyring, a secret service still
    // starting) is not taken for an empty one: the read says it could not
    // tell, and once the keychain answers, later in the same run, what it
    // holds is read again.
    void failingKeychainIsUnavailableNotEmpty()
    {
        m_keychain->entries[kToken] = QStringLiteral("tok-1");
        m_keychain->reads.mode = Mode::Fail;
        SecretStore::Lookup found = finish(SecretStore::lookup(kToken));
        QVERIFY(!found.value);
        QVERIFY(found.unavailable);
        found = finish(SecretStore::lookup(kToken));
        QVERIFY(found.unavailable);

        m_keychain->reads.mode = Mode::Answer;
        found = finish(SecretStore::lookup(kToken));
        QCOMPARE(found.value, std::optional<QString>(QStringLiteral("tok-1")));
        QVERIFY(!found.unavailable);
        // It stores again, so new secrets go there and not to the file.
        QVERIFY(finish(SecretStore::write(kSources, QStringLiteral("[3]"))));
        QCOMPARE(m_keychain->entries[kSources], QStringLiteral("[3]"));
        QVERIFY(!QFile::exists(SecretStore::filePath()));
    }

    // A keychain that reads but refuses to store: the secrets it already
    // holds stay readable, new ones go to the file, and the file's copies
    // move into the keychain when it stores again.
    void refusedWriteCarriesSecretsOver()
    {
        m_keychain->entries[kToken] = QStringLiteral("tok-1");
        m_keychain->entries[kSources] = QStringLiteral("[old]");
        m_keychain->writes.mode = Mode::Fail;
        QVERIFY(finish(SecretStore::write(kSources, QStringLiteral("[new]"))));
        QCOMPARE(SecretStore::backend(), SecretStore::Backend::File);
        QCOMPARE(finish(SecretStore::read(kToken)), std::optional<QString>(QStringLiteral("tok-1")));
        // The file's newer copy wins over the keychain's older one.
        QCOMPARE(finish(SecretStore::read(kSources)), std::optional<QString>(QStringLiteral("[new]")));

        m_keychain->writes.mode = Mode::Answer;
        restart();
        QCOMPARE(finish(SecretStore::read(kSources)), std::optional<QString>(QStringLiteral("[new]")));
        finish(SecretStore::read(kToken));  // lets the move finish
        QCOMPARE(m_keychain->entries[kSources], QStringLiteral("[new]"));
        QVERIFY(!fileContents().contains(json::toStd(kSources)));
        QCOMPARE(finish(SecretStore::read(kSources)), std::optional<QString>(QStringLiteral("[new]")));
    }

    // Removal reaches both places; a keychain that cannot forget is reported.
    void removeFromEveryPlace_data()
    {
        QTest::addColumn<int>("reads");
        QTest::addColumn<int>("removes");
        QTest::addColumn<bool>("gone");
        QTest::newRow("keychain forgets") << int(Mode::Answer) << int(Mode::Answer) << true;
        QTest::newRow("keychain refuses") << int(Mode::Answer) << int(Mode::Fail) << false;
        QTest::newRow("keychain silent") << int(Mode::Answer) << int(Mode::Silent) << false;
        // Reads that fail (the first one too) do not make it skip the keychain.
        QTest::newRow("reads fail, keychain forgets") << int(Mode::Fail) << int(Mode::Answer) << true;
        QTest::newRow("reads fail, keychain refuses") << int(Mode::Fail) << int(Mode::Fail) << false;
    }
    void removeFromEveryPlace()
    {
        QFETCH(int, reads);
        QFETCH(int, removes);
        QFETCH(bool, gone);
        m_keychain->entries[kToken] = QStringLiteral("tok-old");
        m_keychain->reads.mode = Mode(reads);
        m_keychain->writes.mode = Mode::Fail;
        QVERIFY(finish(SecretStore::write(kToken, QStringLiteral("tok-new"))));  // into the file
        m_keychain->removes.mode = Mode(removes);

        QCOMPARE(finish(SecretStore::remove(kToken)), gone);
        QVERIFY(!fileContents().contains(json::toStd(kToken)));
        QCOMPARE(m_keychain->entries.count(kToken) == 0, gone);
    }
};

QTEST_GUILESS_MAIN(SecretsTest)
#include "tst_secrets.moc"
