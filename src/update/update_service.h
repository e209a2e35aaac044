#pragma once

#include "json.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace vexto {

// The backend's answer about this build, ready for the gate page.
struct VextoUpdateResult {
    bool required = false;
    QString latestVersion;
    QString channel;
    QString title;
    QString message;
    QString downloadUrl;
};

// A failed update; what() / mensaje() is the text shown under the button.
class VextoUpdateError : public std::runtime_error
{
public:
    explicit VextoUpdateError(const QString &mensaje)
        : std::runtime_error(mensaje.toStdString()), m_mensaje(mensaje) {}
    QString mensaje() const { return m_mensaje; }

private:
    QString m_mensaje;
};

// The installed program as the update check sees it.
struct VextoRunningBuild {
    QString version;  // "0.1.0"
    int build = 1;    // the build number setting; 1 when it is not a whole number
};

// Whether this build is still supported, and the download and start of the
// installer that replaces it. Static: one process-wide service.
class VextoUpdateService
{
public:
    static inline const QString kInstallerName = QStringLiteral("Vexto-Dazir-Setup.exe");

    // Time limits in ms and the pause before the program ends; tests shorten them.
    struct Limites {
        int check = 12000;
        int download = 60000;
        int exitDelay = 700;
    };
    static Limites &limites();

    // Replaceable steps, so tests neither start programs nor end themselves.
    struct Hooks {
        // Starts the verified installer without arguments; false when it could not.
        std::function<bool(const QString &path)> startProcess;
        // Ends the program with this exit code.
        std::function<void(int code)> quit;
        // Where the installer is written; empty: the system's temporary directory.
        QString directory;
    };
    static Hooks &hooks();
    static void resetForTests();  // default limits and hooks

    // Version and build number from the build's settings.
    static VextoRunningBuild runningBuild();

    // None when the check fails in any way; never throws.
    static QCoro::Task<std::optional<VextoUpdateResult>> checkMobileUpdate();

    // Downloads, verifies and starts the installer, then ends the program.
    // Throws VextoUpdateError with the text for the user. onProgress(received,
    // total) follows every chunk; total is 0 when the server gives no length.
    static QCoro::Task<> startUpdate(VextoUpdateResult result,
                                     std::function<void(qint64, qint64)> onProgress);

    // The value when it is an integer, else its text form read as an integer, else fallback.
    static int toInt(const Json &value, int fallback);

    // Full path of the downloaded installer and of its detached signature.
    static QString installerPath();
    static QString signaturePath();

private:
    static QCoro::Task<> downloadAndOpenWindowsInstaller(QString address,
                                                         std::function<void(qint64, qint64)> onProgress);
};

} // namespace vexto
