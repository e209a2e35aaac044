// The Windows check of a downloaded installer's Authenticode signature,
// against a real signed installer: VEXTO_SIGNED_INSTALLER names it and
// VEXTO_SIGNING_CERT the test certificate that signed it (scripts/windows
// --installer makes both and passes them on). The certificate is made a
// trusted root of the current user first, as a real publisher's chain is.

#include "installer_file.h"
#include "installer_signature.h"

#include "certificado_prueba.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexto;

// Feeds bytes through the steps of a real update, first a sealed InstallerFile and then the
// signature check, and judges the text that comes back: empty when accepted, a reason when
// refused. initTestCase reads the signed installer into m_firmado once, and the data functions
// build their rows from it, so it has to run before them, as Qt Test does. Off Windows, or without
// the two environment variables, its skip covers the whole class.
class TstAuthenticode : public QObject
{
    Q_OBJECT

    QByteArray m_firmado;
    QTemporaryDir m_base;

    // The bytes as an update's download would leave them: a sealed InstallerFile.
    QString verificar(const QByteArray &bytes, const QString &publisher)
    {
        QString why;
        auto file = InstallerFile::create(m_base.path(), QStringLiteral("Vexto-Dazir-Setup.exe"), &why);
        if (!file)
            return QStringLiteral("not created: ") + why;
        file->sink()->write(bytes);
        if (!file->seal(&why))
            return QStringLiteral("not sealed: ") + why;
        // The second argument stays empty because the signature under test is inside the program
        // itself, not beside it.
        return InstallerSignature::verify(*file, {}, publisher);
    }

private Q_SLOTS:
    void initTestCase()
    {
#ifndef Q_OS_WIN
        QSKIP("Authenticode is Windows' own");
#else
        const QString instalador = qEnvironmentVariable("VEXTO_SIGNED_INSTALLER");
        const QString certificado = qEnvironmentVariable("VEXTO_SIGNING_CERT");
        if (instalador.isEmpty() || certificado.isEmpty())
            QSKIP("no signed installer given (scripts/windows --installer --test)");
        QFile f(instalador);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(instalador));
        m_firmado = f.readAll();
        const QString why = confiarCertificadoDePrueba(certificado);
        QVERIFY2(why.isEmpty(), qPrintable(why));
#endif
    }

    void theSignedInstallerOfThePublisherPasses_data()
    {
        QTest::addColumn<QString>("publisher");
        QTest::newRow("name with CN=") << QStringLiteral("CN=Vexto Dazir Demo Publisher;ed25519:GiiI6fD7IbLLon6runG8v4TQrsDUapiuzsPfIWcUlGU=");
        // The "CN=" prefix may be left out and case does not count, so this row must pass like the
        // one above.
        QTest::newRow("bare name, other case") << QStringLiteral("vexto dazir demo publisher");
    }

    void theSignedInstallerOfThePublisherPasses()
    {
        QFETCH(QString, publisher);
        QCOMPARE(verificar(m_firmado, publisher), QString());
    }

    void anythingElseIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("publisher");
        QTest::addColumn<QString>("motivo");
        QByteArray cambiado = m_firmado;
        // Flips the lowest bit of the middle byte, 0x41 to 0x40 for example: the length stays and
        // only the content differs.
        cambiado[cambiado.size() / 2] = char(cambiado[cambiado.size() / 2] ^ 0x01);
        QTest::newRow("a byte changed") << cambiado << QStringLiteral("CN=Vexto Dazir Demo Publisher") << QStringLiteral("WinVerifyTrust failed");
        // The file is intact, so only the name can refuse it. This name is the beginning of the
        // signer's, which a prefix comparison would accept.
        QTest::newRow("another publisher") << m_firmado << QStringLiteral("CN=Vexto Dazir") << QStringLiteral("not by the expected publisher");
        QTest::newRow("no publisher configured") << m_firmado << QStringLiteral("ed25519:GiiI6fD7IbLLon6runG8v4TQrsDUapiuzsPfIWcUlGU=")
                                                << QStringLiteral("no publisher name");
        QTest::newRow("not a program") << QByteArray(4096, 'x') << QStringLiteral("CN=Vexto Dazir Demo Publisher") << QStringLiteral("WinVerifyTrust failed");
    }

    void anythingElseIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, publisher);
        QFETCH(QString, motivo);
        const QString why = verificar(bytes, publisher);
        // Only part of the reason is compared, as the text may carry more detail around it.
        QVERIFY2(why.contains(motivo), qPrintable(why));
    }
};

QTEST_GUILESS_MAIN(TstAuthenticode)
#include "tst_authenticode.moc"
