#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vexto {

class InstallerFile;

// Whether a downloaded installer really comes from the service's publisher.
//
// The publisher setting is a list of items separated by ';':
//   - a publisher name ("CN=Vexto Dazir" or "Vexto Dazir"): on Windows the
//     installer must carry a valid Authenticode signature whose signer
//     certificate has that subject name;
//   - "ed25519:<Base64 of the 32-byte public key>": elsewhere the installer
//     must come with a detached signature file (the 64-byte Ed25519 signature
//     of the whole file) made by the matching private key.
// Without the item a platform needs, every installer is refused.
class InstallerSignature
{
public:
    // True where the signature travels in a separate "<installer>.sig" file.
    static bool usesDetachedSignature();

    // Empty when the sealed installer verifies, else why not (for the log).
    // The file is read through the handle it holds, never again by its name;
    // signature is the detached signature's bytes (unused on Windows).
    static QString verify(InstallerFile &installer, const QByteArray &signature, const QString &publisherSetting);

    // The raw Ed25519 public key of the setting, if it holds a valid one.
    static std::optional<QByteArray> ed25519Key(const QString &publisherSetting);
    // The publisher name of the setting without a leading "CN=", or empty.
    static QString publisherName(const QString &publisherSetting);

    // Detached form: Ed25519 check of data against a 64-byte signature.
    static bool verifyEd25519(const QByteArray &publicKey, QByteArrayView data, const QByteArray &signature);
};

} // namespace vexto
