// Windows: makes the test code-signing certificate that scripts/windows made
// (a PEM file) a trusted root of the current user, as a real publisher's
// chain is, so that WinVerifyTrust accepts the installers it signed.
#pragma once

#include <QFile>
#include <QString>

#ifdef Q_OS_WIN
#include <windows.h>
#include <wincrypt.h>

// Empty when trusted, else why not.
inline QString confiarCertificadoDePrueba(const QString &pem)
{
    QFile c(pem);
    if (!c.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + pem;
    QByteArray text = c.readAll();
    text.replace("-----BEGIN CERTIFICATE-----", "").replace("-----END CERTIFICATE-----", "");
    const QByteArray der = QByteArray::fromBase64(text.simplified().replace(' ', ""));
    HCERTSTORE raiz = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (!raiz)
        return QStringLiteral("the user's root store could not be opened");
    const BOOL ok = CertAddEncodedCertificateToStore(raiz, X509_ASN_ENCODING,
                                                     reinterpret_cast<const BYTE *>(der.constData()),
                                                     DWORD(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(raiz, 0);
    return ok ? QString() : QStringLiteral("the test certificate could not be trusted");
}
#endif
