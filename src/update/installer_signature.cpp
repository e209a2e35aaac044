/*
 * Decides whether a sealed installer was signed by the publisher named in a setting, answering
 * with an empty string for yes or a reason for no. verify() ties the parts together: on Windows it
 * takes the publisher name from the setting and runs Authenticode on the held handle; elsewhere it
 * takes the Ed25519 key and checks the detached signature over the whole file. One setting can
 * serve both cases, because each lookup passes over the other's items. The installer must be
 * sealed first, since seal() sets the handle and size used here.
 */
#include "installer_signature.h"

#include "encoding.h"
#include "installer_file.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <openssl/evp.h>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>
#endif

namespace vexto {
namespace {

constexpr int kEd25519KeySize = 32;
constexpr int kEd25519SignatureSize = 64;
const QString kKeyPrefix = QStringLiteral("ed25519:");

// Blank items vanish and the order is kept: " CN=A ; ;ed25519:xyz" gives "CN=A" and "ed25519:xyz".
// Order matters because both lookups take the first item that suits them.
QStringList items(const QString &setting)
{
    QStringList out;
    for (const QString &part : setting.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

#ifdef Q_OS_WIN
// Authenticode check of the open file, then the signer certificate's subject name.
QString verifyAuthenticode(HANDLE handle, const QString &path, const QString &publisher)
{
    // Without this an empty setting would compare equal to a certificate whose name reads as
    // empty.
    if (publisher.isEmpty())
        return QStringLiteral("no publisher name is configured");
    // fileInfo only points into this string, so it has to live until the closing call below.
    const std::wstring file = QDir::toNativeSeparators(path).toStdWString();
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = file.c_str();
    // The check reads this handle, the one that keeps the file from changing.
    fileInfo.hFile = handle;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    // Revocation is checked along the whole certificate chain, not just for the signer.
    data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    // Verifying this way leaves its state open in hWVTStateData; the signer is read from there,
    // and the state must be closed afterwards.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

    QString reason;
    if (status != ERROR_SUCCESS) {
        // The unsigned cast prints a negative status as eight hex digits, such as 0x800b0100.
        reason = QStringLiteral("WinVerifyTrust failed (0x%1)").arg(static_cast<quint32>(status), 8, 16, QLatin1Char('0'));
    } else {
        CRYPT_PROVIDER_DATA *provider = WTHelperProvDataFromStateData(data.hWVTStateData);
        CRYPT_PROVIDER_SGNR *signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        // Element 0 of the chain is the signer's own certificate. It belongs to the provider
        // state, so it is used only before the close.
        PCCERT_CONTEXT cert = (signer && signer->csCertChain > 0) ? signer->pasCertChain[0].pCert : nullptr;
        if (!cert) {
            reason = QStringLiteral("the signer certificate could not be read");
        } else {
            wchar_t name[512] = {};
            CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 512);
            const QString signerName = QString::fromWCharArray(name).trimmed();
            // The whole name must match, ignoring case: "Vexto Dazir" accepts "VEXTO DAZIR" but
            // not "Vexto Dazir Ltd".
            if (signerName.compare(publisher, Qt::CaseInsensitive) != 0)
                reason = QStringLiteral("signed by \"%1\", not by the expected publisher").arg(signerName);
        }
    }
    // Reached after failure as well as success, so the state is released on both paths.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return reason;
}
#endif

} // namespace

bool InstallerSignature::usesDetachedSignature()
{
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

std::optional<QByteArray> InstallerSignature::ed25519Key(const QString &publisherSetting)
{
    for (const QString &item : items(publisherSetting)) {
        if (!item.startsWith(kKeyPrefix, Qt::CaseInsensitive))
            continue;
        // Only the prefix ignores case; the Base64 text is passed on as written. An item that does
        // not give exactly 32 bytes is skipped, so a later good key still counts.
        const auto key = base64Decode(item.mid(kKeyPrefix.size()).trimmed().toLatin1());
        if (key && key->size() == kEd25519KeySize)
            return key;
    }
    return std::nullopt;
}

QString InstallerSignature::publisherName(const QString &publisherSetting)
{
    // Iterates by copy because the item may be shortened: "CN=Vexto Dazir" becomes "Vexto Dazir".
    // The first item that is not a key decides, even if nothing follows its "CN=".
    for (QString item : items(publisherSetting)) {
        if (item.startsWith(kKeyPrefix, Qt::CaseInsensitive))
            continue;
        if (item.startsWith(QStringLiteral("CN="), Qt::CaseInsensitive))
            item = item.mid(3).trimmed();
        return item;
    }
    return {};
}

bool InstallerSignature::verifyEd25519(const QByteArray &publicKey, QByteArrayView data, const QByteArray &signature)
{
    if (publicKey.size() != kEd25519KeySize || signature.size() != kEd25519SignatureSize)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                    static_cast<size_t>(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; it also needs the whole message in
    // one call, hence no update steps.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // An empty view may hold a null pointer, so a real address is passed along with length 0.
    static const unsigned char empty = 0;
    const auto *bytes = data.isEmpty() ? &empty : reinterpret_cast<const unsigned char *>(data.data());
    // Only 1 means a match; 0 and negative values are failures, so a plain truth test would accept
    // errors.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            static_cast<size_t>(signature.size()), bytes, static_cast<size_t>(data.size()))
        == 1;
}

QString InstallerSignature::verify(InstallerFile &installer, const QByteArray &signature,
                                   const QString &publisherSetting)
{
#ifdef Q_OS_WIN
    Q_UNUSED(signature);
    return verifyAuthenticode(static_cast<HANDLE>(installer.nativeHandle()), installer.path(),
                              publisherName(publisherSetting));
#else
    const auto key = ed25519Key(publisherSetting);
    if (!key)
        return QStringLiteral("the publisher setting holds no Ed25519 public key");
    if (signature.isEmpty())
        return QStringLiteral("the installer's signature is missing");
    // verifyEd25519() would refuse this too, but here the log gets a more exact reason.
    if (signature.size() != kEd25519SignatureSize)
        return QStringLiteral("the installer's signature is malformed");
    QFile &file = installer.file();
    const qint64 size = installer.size();
    // The size is -1 until the installer is sealed, so an unsealed file is refused here, as is an
    // empty one.
    if (!file.isOpen() || size <= 0)
        return QStringLiteral("the installer could not be read");
    // Mapped rather than read: an installer can be large.
    const uchar *mapped = file.map(0, size);
    QByteArray whole;
    if (!mapped) {
        // Mapping failed, so read instead; the handle's position may still be where the writing
        // ended.
        file.seek(0);
        whole = file.read(size);
        if (whole.size() != size)
            return QStringLiteral("the installer could not be read");
    }
    // The view owns nothing: the mapping or the buffer must stay until the check is done, so
    // unmapping comes after it.
    const QByteArrayView data = mapped ? QByteArrayView(mapped, size) : QByteArrayView(whole);
    const bool ok = verifyEd25519(*key, data, signature);
    if (mapped)
        file.unmap(const_cast<uchar *>(mapped));
    return ok ? QString() : QStringLiteral("the installer's Ed25519 signature does not match");
#endif
}

} // namespace vexto
